// The host layer's file services: reads that refuse anything but a regular
// file, the read-failure seam, and atomic writes that leave a read-only file
// alone.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/host.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

bool FailEverything(const std::string&) { return true; }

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
  EXPECT_EQ(Host_ReadFile(temp.Root(), buffer, 8, got), HOST_READ_FAILED);
  EXPECT_EQ(Host_OpenRegularFile(temp.Path("pipe.sav")), nullptr);
  EXPECT_EQ(errno, ENODEV);
  EXPECT_EQ(Host_OpenRegularFile(temp.Root()), nullptr);
  EXPECT_EQ(errno, EISDIR);

  // The seam: a file that is there but whose read fails.
  Host_SetReadFault(FailEverything);
  EXPECT_EQ(Host_ReadFile(temp.Path("short.sav"), buffer, 8, got), HOST_READ_FAILED);
  EXPECT_EQ(Host_ReadFile(temp.Path("missing.sav"), buffer, 8, got), HOST_READ_MISSING);
  Host_SetReadFault(nullptr);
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

}  // namespace
