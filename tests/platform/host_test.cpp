// The file layer: reads that refuse anything but a regular file the user may
// read, the unreadable-file memory, atomic writes that refuse what the rules
// forbid and leave the old file as it was, the one failure report, and the
// fault seam. Permission bits decide, so the tests hold when run as root.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

int FailEveryRead(const std::string&, THostFileOp op) { return op == HOST_FILE_READ ? EIO : 0; }
int DiskFull(const std::string&, THostFileOp op) { return op == HOST_FILE_WRITE ? ENOSPC : 0; }

// A read of path that fails as on a failing disk.
void FailedRead(const std::string& path) {
  Host_SetFileFault(FailEveryRead);
  uint8_t b[8];
  size_t got;
  EXPECT_EQ(Host_ReadFile(path, b, sizeof(b), got), HOST_READ_FAILED);
  Host_SetFileFault(nullptr);
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(HostFiles, ReadFileOutcomes) {
  TempFolders temp;
  uint8_t buffer[8] = {};
  size_t got = 99;
  EXPECT_EQ(Host_ReadFile(temp.Path("missing.sav"), buffer, 8, got), HOST_READ_MISSING);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(Host_ReadFile(temp.Path("no/folder/x.sav"), buffer, 8, got), HOST_READ_MISSING);

  WriteFile(temp.Path("short.sav"), std::vector<uint8_t>{1, 2, 3});
  EXPECT_EQ(Host_ReadFile(temp.Path("short.sav"), buffer, 8, got), HOST_READ_OK);
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(buffer[2], 3);

  // Anything there that is not a regular file fails at once; a pipe is never
  // opened (that would block until a writer came).
  ASSERT_EQ(mkfifo(temp.Path("pipe.sav").c_str(), 0644), 0);
  EXPECT_EQ(Host_ReadFile(temp.Path("pipe.sav"), buffer, 8, got), HOST_READ_FAILED);
  EXPECT_EQ(Host_LastFileError(), ENODEV);
  EXPECT_EQ(Host_ReadFile(temp.Root(), buffer, 8, got), HOST_READ_FAILED);
  EXPECT_EQ(Host_LastFileError(), EISDIR);
  EXPECT_EQ(Host_OpenRegularFile(temp.Path("pipe.sav")), nullptr);
  EXPECT_EQ(errno, ENODEV);
  EXPECT_EQ(Host_OpenRegularFile(temp.Root()), nullptr);
  EXPECT_EQ(errno, EISDIR);

  // The bits decide: a file the user may not read is not read, even by root.
  ASSERT_EQ(chmod(temp.Path("short.sav").c_str(), 0200), 0);
  EXPECT_EQ(Host_ReadFile(temp.Path("short.sav"), buffer, 8, got), HOST_READ_FAILED);
  EXPECT_EQ(Host_LastFileError(), EACCES);
  EXPECT_EQ(Host_OpenRegularFile(temp.Path("short.sav")), nullptr);
  ASSERT_EQ(chmod(temp.Path("short.sav").c_str(), 0644), 0);

  // The seam: a file that is there but whose read fails.
  Host_SetFileFault(FailEveryRead);
  EXPECT_EQ(Host_ReadFile(temp.Path("short.sav"), buffer, 8, got), HOST_READ_FAILED);
  EXPECT_EQ(Host_LastFileError(), EIO);
  EXPECT_EQ(Host_ReadFile(temp.Path("missing.sav"), buffer, 8, got), HOST_READ_MISSING);
  Host_SetFileFault(nullptr);
}

// A bounded read of part of a file, and the whole-file and size reads.
TEST(HostFiles, PartReads) {
  TempFolders temp;
  std::vector<uint8_t> bytes(1000);
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<uint8_t>(i * 7);
  const std::string path = temp.Path("image.bin");
  WriteFile(path, bytes);

  uint8_t part[16] = {};
  size_t got = 0;
  ASSERT_EQ(Host_ReadFilePart(path, 990, part, sizeof(part), got), HOST_READ_OK);
  EXPECT_EQ(got, 10u);  // only what the file holds
  EXPECT_EQ(part[0], bytes[990]);
  EXPECT_EQ(part[9], bytes[999]);
  EXPECT_EQ(Host_ReadFilePart(path, 5000, part, sizeof(part), got), HOST_READ_OK);
  EXPECT_EQ(got, 0u);

  uint64_t size = 0;
  EXPECT_EQ(Host_FileSize(path, size), HOST_READ_OK);
  EXPECT_EQ(size, 1000u);
  EXPECT_EQ(Host_FileSize(temp.Root(), size), HOST_READ_FAILED);
  EXPECT_EQ(Host_FileSize(temp.Path("none"), size), HOST_READ_MISSING);

  std::vector<uint8_t> all;
  ASSERT_EQ(Host_ReadFileAll(path, all, 600), HOST_READ_OK);
  EXPECT_EQ(all, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 600));
  ASSERT_EQ(Host_ReadFileAll(path, all, 1 << 20), HOST_READ_OK);
  EXPECT_EQ(all, bytes);
}

// Read-only is decided from the permission bits, so it holds for root too.
TEST(HostFiles, ReadOnlyFileIsNotReplaced) {
  TempFolders temp;
  std::string path = temp.Path("game.sav");
  EXPECT_FALSE(Host_FileIsReadOnly(path));  // missing
  ASSERT_TRUE(Host_WriteFileAtomic(path, "old", 3));
  EXPECT_FALSE(Host_FileIsReadOnly(path));
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_TRUE(Host_FileIsReadOnly(path));
  EXPECT_FALSE(Host_WriteFileAtomic(path, "new!", 4));
  EXPECT_EQ(Host_LastFileError(), HOST_ERROR_READ_ONLY);
  EXPECT_EQ(Host_CreateTempFile(path), nullptr);
  EXPECT_EQ(ReadFile(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  // Made read-only while the new contents were being written.
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  FILE* f = Host_CreateTempFile(path);
  ASSERT_NE(f, nullptr);
  std::fputs("new!", f);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(Host_CommitTempFile(f, path, true));
  EXPECT_EQ(ReadFile(path).size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  EXPECT_TRUE(Host_WriteFileAtomic(path, "new!", 4));
  EXPECT_EQ(ReadFile(path).size(), 4u);
}

// Every refusal of a whole-file write: nothing changes where the file is,
// no temporary file is left, and the reason says why.
TEST(HostFiles, RefusedWritesLeaveEverythingAsItWas) {
  TempFolders temp;
  struct Case {
    const char* what;
    int reason;
    std::string text;
  };
  const Case cases[] = {
      {"pipe in its place", ENODEV, "not a regular file"},
      {"folder in its place", EISDIR, "is a folder"},
      {"unreadable file", HOST_ERROR_KEPT, "it could not be read, kept as it is"},
      {"read failed earlier", HOST_ERROR_KEPT, "it could not be read, kept as it is"},
      {"read-only folder", HOST_ERROR_READ_ONLY_FOLDER, "read-only folder"},
      {"disk full", ENOSPC, "disk full"},
      {"folder missing", ENOENT, "not found"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = temp.Path('f' + std::to_string(n++));
    ASSERT_TRUE(Host_CreateFolder(folder));
    std::string path = folder + "/file.dat";
    const std::string what = c.what;
    if (what == "pipe in its place") ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    else if (what == "folder in its place") ASSERT_TRUE(Host_CreateFolder(path));
    else if (what == "folder missing") path = folder + "/gone/file.dat";
    else WriteFile(path, std::string("previous"));
    if (what == "unreadable file") { ASSERT_EQ(chmod(path.c_str(), 0200), 0); }
    if (what == "read-only folder") { ASSERT_EQ(chmod(folder.c_str(), 0555), 0); }
    if (what == "read failed earlier") {
      FailedRead(path);
      EXPECT_TRUE(Host_FileIsKept(path));
    }
    if (what == "disk full") Host_SetFileFault(DiskFull);

    EXPECT_FALSE(Host_WriteFileAtomic(path, "replacement", 11));
    EXPECT_EQ(Host_LastFileError(), c.reason);
    EXPECT_EQ(Host_FileErrorText(Host_LastFileError()), c.text);
    Host_SetFileFault(nullptr);
    chmod(folder.c_str(), 0755);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    if (what == "pipe in its place") EXPECT_TRUE(std::filesystem::is_fifo(path));
    else if (what == "folder in its place") EXPECT_TRUE(std::filesystem::is_directory(path));
    else if (what == "folder missing") EXPECT_FALSE(std::filesystem::exists(folder + "/gone"));
    else EXPECT_EQ(ReadFile(path), std::vector<uint8_t>(std::begin("previous"), std::end("previous") - 1));
  }
}

// A file that could not be read is kept until a read of it succeeds (or
// finds it gone); a replaced file takes the old one's permission bits.
TEST(HostFiles, UnreadableFileMemory) {
  TempFolders temp;
  const std::string path = temp.Path("game.mbc");
  WriteFile(path, std::string("clock"));
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  FailedRead(path);
  EXPECT_TRUE(Host_FileIsKept(path));
  EXPECT_FALSE(Host_WriteFileAtomic(path, "x", 1));
  // Log and trace files are not kept: they may always start afresh.
  FILE* stream = Host_CreateStreamFile(path);
  ASSERT_NE(stream, nullptr);
  std::fclose(stream);
  WriteFile(path, std::string("clock"));

  uint8_t b[8];
  size_t got;
  EXPECT_EQ(Host_ReadFile(path, b, 8, got), HOST_READ_OK);
  EXPECT_FALSE(Host_FileIsKept(path));
  EXPECT_TRUE(Host_WriteFileAtomic(path, "new clock", 9));
  EXPECT_EQ(ModeOf(path), 0600u);

  Host_KeepFile(path);  // a unit's own verdict (not in its form)
  EXPECT_FALSE(Host_WriteFileAtomic(path, "x", 1));
  ASSERT_EQ(std::remove(path.c_str()), 0);
  EXPECT_EQ(Host_ReadFile(path, b, 8, got), HOST_READ_MISSING);
  EXPECT_FALSE(Host_FileIsKept(path));
  EXPECT_TRUE(Host_WriteFileAtomic(path, "x", 1));
}

// Streams and files written in place are refused the same way, a pipe at
// once.
TEST(HostFiles, StreamsAndInPlaceFiles) {
  TempFolders temp;
  const std::string pipe = temp.Path("log.txt");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  EXPECT_EQ(Host_CreateStreamFile(pipe), nullptr);
  EXPECT_EQ(Host_LastFileError(), ENODEV);
  EXPECT_EQ(Host_OpenFileInPlace(pipe, true), -1);
  EXPECT_EQ(Host_LastFileError(), ENODEV);

  const std::string tape = temp.Path("tape.wav");
  EXPECT_EQ(Host_OpenFileInPlace(tape, false), -1);
  int fd = Host_OpenFileInPlace(tape, true);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(chmod(tape.c_str(), 0444), 0);
  EXPECT_EQ(Host_OpenFileInPlace(tape, true), -1);
  EXPECT_EQ(Host_LastFileError(), HOST_ERROR_READ_ONLY);
  EXPECT_TRUE(std::filesystem::exists(tape));
  EXPECT_FALSE(Host_RemoveFile(pipe));
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

// The one report: the log line with its reason and colour, and the box (the
// unit's text or the default of the operation).
std::vector<std::pair<int, std::string>> logged;
struct TBox {
  std::string text, caption;
  THostIcon icon;
};
std::vector<TBox> shown;

TEST(HostFiles, FailureReport) {
  TempFolders temp;
  logged.clear();
  shown.clear();
  THostLogProc oldLog = Host_SetLogProc([](uint8_t colour, const std::string& line) {
    logged.emplace_back(colour, line);
  });
  THostMessageBoxProc oldBox =
      Host_SetMessageBoxProc([](const std::string& text, const std::string& caption, THostIcon icon,
                                THostButtons) {
        shown.push_back({text, caption, icon});
        return HOST_ANSWER_OK;
      });
  const std::string path = temp.Path("ro/game.mbc");
  ASSERT_TRUE(Host_CreateFolder(temp.Path("ro")));
  ASSERT_EQ(chmod(temp.Path("ro").c_str(), 0555), 0);
  EXPECT_FALSE(Host_WriteFileAtomic(path, "x", 1));
  Host_ReportFileFailure(HOST_FILE_WRITE, "Unable to write controller file", path);
  Host_ReportFileFailure(HOST_FILE_WRITE, "Unable to write battery file", path,
                         "The battery RAM could not be saved.");
  chmod(temp.Path("ro").c_str(), 0755);
  ASSERT_EQ(mkfifo(temp.Path("game.sym").c_str(), 0644), 0);
  uint8_t b[4];
  size_t got;
  EXPECT_EQ(Host_ReadFile(temp.Path("game.sym"), b, 4, got), HOST_READ_FAILED);
  Host_LogFileFailure(HOST_FILE_READ, "Unable to read symbol file", temp.Path("game.sym"));
  Host_ReportFileFailure(HOST_FILE_READ, "Unable to read disk side", temp.Path("game.sym"));
  Host_SetLogProc(oldLog);
  Host_SetMessageBoxProc(oldBox);

  ASSERT_EQ(logged.size(), 4u);
  EXPECT_EQ(logged[0], std::make_pair(12, "Unable to write controller file (read-only folder): " + path));
  EXPECT_EQ(logged[1].second, "Unable to write battery file (read-only folder): " + path);
  EXPECT_EQ(logged[2], std::make_pair(12, "Unable to read symbol file (not a regular file): " +
                                              temp.Path("game.sym")));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, path + " could not be saved.");
  EXPECT_EQ(shown[0].caption, "morvane");
  EXPECT_EQ(shown[0].icon, HOST_ICON_ERROR);
  EXPECT_EQ(shown[1].text, "The battery RAM could not be saved.");
  EXPECT_EQ(shown[2].text, temp.Path("game.sym") +
                               " could not be read. It is kept as it is, and nothing is saved over "
                               "it while it is in use.");
  EXPECT_EQ(shown[2].icon, HOST_ICON_WARNING);
}

}  // namespace
