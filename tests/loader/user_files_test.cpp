// Every kind of file the user keeps (battery RAM, controller memory and
// clock, disk side, copier battery, state, the IBM PC's CMOS, settings,
// stored choices) against every way its file can go wrong: unreadable,
// read-only, in a read-only folder, a full disk (a failure injected in the
// file layer), a pipe or a folder in its place. Each row reads the file as
// the program does, changes what it holds and writes it back, then checks
// the file (bytes and mode, or that the pipe or folder is still there), the
// log line and whether the box was shown. Permission bits decide in the file
// layer, so the rows hold when the tests run as root.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <unistd.h>

#include "frame/folders.h"
#include "frame/sram.h"
#include "frame/state.h"
#include "nes/disk_writer.h"
#include "platform/host.h"
#include "shell/frameloop.h"
#include "shell/registry.h"
#include "shell/settings.h"
#include "systems/gb/dmg_mbc.h"
#include "systems/ibmpc/ibm_rtc.h"
#include "tests/loader/loader_fixture.h"

using namespace loader_test;

namespace {

// The seven ways a user file can stand on disk for one row; kWritable is the control row, where
// both the read and the write are expected to succeed.
enum TFault { kWritable, kUnreadable, kReadOnly, kReadOnlyFolder, kDiskFull, kPipe, kFolder };

struct TFaultRow {
  TFault Fault;
  const char* Name;
  const char* ReadReason;   // nullptr: the read succeeds
  const char* WriteReason;  // nullptr: the write succeeds
};

// The reasons are what the log line carries in parentheses after the kind's ReadWhat or WriteWhat.
// A read-only file, read-only folder or full disk still reads, so only its write fails. In the
// unreadable row the write is refused because the read failed, and the file is left as it is.
const TFaultRow kFaults[] = {
    {kWritable, "writable", nullptr, nullptr},
    {kUnreadable, "unreadable", "permission denied", "it could not be read, kept as it is"},
    {kReadOnly, "read-only", nullptr, "read-only file"},
    {kReadOnlyFolder, "read-only folder", nullptr, "read-only folder"},
    {kDiskFull, "full disk", nullptr, "disk full"},
    {kPipe, "pipe in its place", "not a regular file", "not a regular file"},
    {kFolder, "folder in its place", "is a folder", "is a folder"},
};

// A global, because FailWrites is handed to Host_SetFileFault as a plain function and cannot
// capture the path.
std::string FailingWritePath;
// Injects ENOSPC only for a write to FailingWritePath. Every other operation or path gets 0,
// meaning no fault, so reads of that same file still succeed.
int FailWrites(const std::string& path, THostFileOp op) {
  return op == HOST_FILE_WRITE && path == FailingWritePath ? ENOSPC : 0;
}

// The disk image is a 15-byte header, 41 bytes counting up from 0x20, then 0x02 and 0x00: 58 bytes
// in all, zero-padded to 65500.
Bytes DiskImage() {
  Bytes d = {0x01, '*', 'N', 'I', 'N', 'T', 'E', 'N', 'D', 'O', '-', 'H', 'V', 'C', '*'};
  for (int i = 0; i < 41; i++) d.push_back(static_cast<uint8_t>(0x20 + i));
  d.push_back(0x02);
  d.push_back(0x00);
  d.resize(65500, 0);
  return d;
}

class UserFileFaults : public LoaderTest {
 protected:
  // One kind of user file: where it is, what it holds beforehand, how the
  // program reads it, changes it and writes it, and what it reports.
  struct TKind {
    const char* Name;
    // Makes the row's image and other files; returns the user file's path.
    std::function<std::string(const std::string& stem)> Setup;
    // Empty means the row has no prepared contents: the loop makes the program write the file
    // itself and takes that as the "before" bytes.
    Bytes Contents;
    std::function<void()> Read, Change, Write;
    const char* ReadWhat;
    const char* WriteWhat;
    // The boxes: for a failed read (empty: none) and a failed write.
    std::function<std::string(const std::string& path)> ReadBox, WriteBox;
  };

  std::string Games() const { return temp.Path("games"); }

  // The image path and registry are held in shared pointers. Setup fills them in and the Read,
  // Change and Write lambdas copied into each TKind read them later, after Kinds has returned.
  std::vector<TKind> Kinds() {
    std::vector<TKind> kinds;
    auto image = std::make_shared<std::string>();
    auto registry = std::make_shared<TRegistry>();
    // Reads *image at call time, so it loads whatever image the latest Setup wrote.
    auto loadImage = [image] { GamePak_Load(*image); };
    auto writeBattery = [](const std::string&) { return std::string("The battery RAM could not be saved."); };
    auto readBattery = [](const std::string& path) { return "The battery file could not be read:\r" + path; };
    auto readDefault = [](const std::string& path) { return path + " could not be read."; };
    auto writeDefault = [](const std::string& path) { return path + " could not be saved."; };
    auto noBox = [](const std::string&) { return std::string(); };

    // For the battery-like kinds, Write is Chip_DetachAll: the file is written back when the chips
    // are detached, as closing a game does.
    kinds.push_back({"battery",
                     [this, image](const std::string& stem) {
                       *image = Write("games/" + stem + ".nes", INESImage(2, 1, 0x02, 0x00, 0));
                       return Games() + "/" + stem + ".sav";
                     },
                     Bytes(8192, 0x5A), loadImage, [] { SRAMBuffer[0] ^= 0xFF; }, Chip_DetachAll,
                     "Unable to read battery file", "Unable to write battery file", readBattery,
                     writeBattery});
    kinds.push_back({"controller memory (MBC2)",
                     [this, image](const std::string& stem) {
                       *image = Write("games/" + stem + ".gb", GameBoyImage(0x8000, 0x06, 0, 0));
                       return Games() + "/" + stem + ".mbc";
                     },
                     Bytes(512, 0x0A), loadImage, [] { MBC2Block[4] ^= 0x0F; }, Chip_DetachAll,
                     "Unable to read controller file", "Unable to write controller file",
                     readDefault, writeDefault});
    kinds.push_back({"clock (MBC3)",
                     [this, image](const std::string& stem) {
                       *image = Write("games/" + stem + ".gb", GameBoyImage(0x8000, 0x0F, 0, 0));
                       return Games() + "/" + stem + ".mbc";
                     },
                     Bytes(7, 0x05), loadImage, [] { MBC3Block[4] ^= 0x01; }, Chip_DetachAll,
                     "Unable to read controller file", "Unable to write controller file",
                     readDefault, writeDefault});
    // Besides the image, this writes an 8192-byte file into the program folder. The user file
    // lives in DisksFolder, not beside the image, under the stem with a ".1" suffix.
    kinds.push_back({"disk side",
                     [this, image](const std::string& stem) {
                       Write("program/nes/disksys.rom", Bytes(8192, 0xEA));
                       *image = Write("games/" + stem + ".fds", DiskImage());
                       return DisksFolder + stem + ".1";
                     },
                     Bytes(kFDSSideBytes, 0x33), loadImage,
                     [] {
                       // Besides flipping a byte, the change sets the side's modified flag.
                       DiskSides[0].data[100] ^= 0xFF;
                       DiskSides[0].modified = true;
                     },
                     Chip_DetachAll, "Unable to read disk side", "Unable to write disk side",
                     readDefault, writeDefault});
    // The first 512 bytes are zero except bytes 8, 9 and 10. The remaining 32768 bytes are 0x66.
    Bytes bbd(512 + 32768, 0x66);
    std::fill(bbd.begin(), bbd.begin() + 512, 0);
    bbd[8] = 0xAA;
    bbd[9] = 0xBB;
    bbd[10] = 5;
    kinds.push_back({"copier battery",
                     [this, image](const std::string& stem) {
                       *image = Write("games/" + stem + ".swc",
                                      Concat(BlockHeader(128, 0x00), SFCImage().Build()));
                       return Games() + "/" + stem + ".bbd";
                     },
                     bbd, loadImage, [] { SRAMBuffer[0] ^= 0xFF; }, Chip_DetachAll,
                     "Unable to read battery file", "Unable to write battery file", readBattery,
                     writeBattery});
    // A state has no prepared contents. Its Change runs one frame so the next save holds different
    // bytes, and Write saves through State_SaveFile rather than by detaching.
    kinds.push_back({"state",
                     [this, image](const std::string& stem) {
                       *image = Write("games/" + stem + ".nes", INESImage(2, 1, 0x00, 0x00, 0));
                       return State_FileName(*image);
                     },
                     Bytes(), [image] {
                       // The state is loaded only when the image loaded.
                       if (GamePak_Load(*image)) State_LoadFile(*image);
                     },
                     Main_RunFrame, [image] { State_SaveFile(*image); }, "Unable to read state file",
                     "Unable to write state file", noBox,
                     [](const std::string&) { return std::string("The state could not be saved."); }});
    // Copies a file from the source tree's demo folder into the user folder's ibm subfolder before
    // the image is loaded from the demo folder.
    kinds.push_back({"CMOS",
                     [](const std::string&) {
                       testing_support::WriteFile(
                           UserFolder + "ibm/bios.bin",
                           testing_support::ReadFile(testing_support::SourceFolder() + "/demo/ibmpc/morvane-bios.bin"));
                       return UserFolder + "ibm/rtc.bin";
                     },
                     Bytes(64, 0x21),
                     [] { GamePak_Load(testing_support::SourceFolder() + "/demo/ibmpc/ibmpc-demo.286"); },
                     [] { IBMRTC.CMOS[0x30] ^= 0xFF; }, Chip_DetachAll, "Unable to read CMOS file",
                     "Unable to write CMOS file", readDefault, writeDefault});
    // Shared by the settings and stored-choices kinds. Each Setup assigns it before that kind's
    // Read runs, and the rows run one after another.
    auto settingsPath = std::make_shared<std::string>();
    kinds.push_back({"settings",
                     [settingsPath](const std::string& stem) {
                       return *settingsPath = ConfigFolder + stem + ".cfg";
                     },
                     Bytes(432, 0x11), [settingsPath] { Settings_Load(*settingsPath); },
                     [] { SettingsRecord.Slot[0].Left ^= 0x7F; },
                     [settingsPath] { Settings_Save(*settingsPath); }, "Unable to read settings file",
                     "Unable to write settings file", noBox, writeDefault});
    std::string ini = "[General]\nSilence=true\n";
    kinds.push_back({"stored choices",
                     [settingsPath](const std::string& stem) {
                       return *settingsPath = ConfigFolder + stem + ".ini";
                     },
                     Bytes(ini.begin(), ini.end()),
                     [settingsPath, registry] { Registry_Load(*settingsPath, *registry); },
                     [registry] { Registry_WriteInteger(*registry, "Format", 1); },
                     [settingsPath, registry] { Registry_Save(*settingsPath, *registry); },
                     "Unable to read settings file", "Unable to write settings file", noBox,
                     writeDefault});
    return kinds;
  }

  // Returns only the permission and special bits (st_mode & 07777), so a read-only regular file
  // gives 0444; gives 0 when stat fails.
  static mode_t ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  // Text before the last '/'. A path with no slash comes back whole, since substr(0, npos) takes
  // it all.
  static std::string Folder(const std::string& path) { return path.substr(0, path.rfind('/')); }

  // Runs step, failing (not hanging) when it blocks, as an open of a pipe
  // would.
  static void WithoutBlocking(const std::function<void()>& step, const std::string& pipe) {
    // Runs the step on another thread, so an open that blocks on a pipe cannot hang the test
    // itself.
    auto run = std::async(std::launch::async, step);
    if (run.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Opening the pipe read-write and non-blocking supplies the missing other end, which
      // releases an open still waiting on it. This matters because FAIL returns, and the future's
      // destructor then waits for the step to finish.
      close(open(pipe.c_str(), O_RDWR | O_NONBLOCK));
      FAIL() << "blocked";
    }
    // Waits for the step and rethrows any exception it threw.
    run.get();
  }

  bool Logged(const std::string& line) const {
    // Only lines with colour 12 count, and the text must match exactly.
    for (const auto& [colour, text] : log.Lines())
      if (colour == 12 && text == line) return true;
    return false;
  }
  // Matches a colour-12 line that mentions the path anywhere, to check that a successful row
  // logged nothing about the file.
  bool LoggedAbout(const std::string& path) const {
    for (const auto& [colour, text] : log.Lines())
      if (colour == 12 && text.find(path) != std::string::npos) return true;
    return false;
  }
  // Prefix match: a box may add text after its first line, as the state box does with the file and
  // reason.
  static bool Shown(const std::string& start) {
    for (const auto& box : MessageBoxCapture::Boxes())
      if (box.Text.starts_with(start)) return true;
    return false;
  }

  MessageBoxCapture boxes;
};

TEST_F(UserFileFaults, EveryKindKeepsTheUsersFileAndReportsTheFailure) {
  ASSERT_TRUE(Host_CreateFolder(Games()));
  int row = 0;
  for (const TKind& kind : Kinds()) {
    for (const TFaultRow& fault : kFaults) {
      SCOPED_TRACE(std::string(kind.Name) + ", " + fault.Name);
      // Row numbers run across kinds, so every row has its own stem and files. The third kind's
      // first fault, for example, is r14 (2 × 7 + 0).
      const std::string stem = 'r' + std::to_string(row++);
      const std::string path = kind.Setup(stem);
      // The file as the user has it: for a state, one the program saved.
      Bytes before = kind.Contents;
      // The state kind makes its own "before" file: read, save, then take what was saved.
      if (before.empty()) {
        kind.Read();
        kind.Write();
        before = testing_support::ReadFile(path);
        ASSERT_FALSE(before.empty());
      } else {
        testing_support::WriteFile(path, before);
      }
      // The default 0644 is kept for the folder and full-disk rows. Unreadable gets 0200 (write
      // only) and read-only gets 0444.
      mode_t mode = 0644;
      switch (fault.Fault) {
        case kUnreadable: mode = 0200; break;
        case kReadOnly: mode = 0444; break;
        case kPipe:
          // The file must be gone first, or mkfifo fails because the path exists.
          std::filesystem::remove(path);
          ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
          break;
        case kFolder:
          std::filesystem::remove(path);
          ASSERT_TRUE(Host_CreateFolder(path));
          break;
        default: break;
      }
      if (fault.Fault != kPipe && fault.Fault != kFolder) { ASSERT_EQ(chmod(path.c_str(), mode), 0); }

      // Read, as loading the image (or the settings) does.
      log.Clear();
      MessageBoxCapture::Boxes().clear();
      // Runs under WithoutBlocking because opening a pipe for reading would wait for a writer.
      WithoutBlocking(kind.Read, path);
      if (fault.ReadReason) {
        EXPECT_TRUE(Logged(std::string(kind.ReadWhat) + " (" + fault.ReadReason + "): " + path));
        const std::string box = kind.ReadBox(path);
        // Kinds whose ReadBox is empty must show no box at all, even though the read failed.
        if (box.empty()) EXPECT_TRUE(MessageBoxCapture::Boxes().empty());
        else EXPECT_TRUE(Shown(box));
      } else {
        EXPECT_FALSE(LoggedAbout(path));
        EXPECT_TRUE(MessageBoxCapture::Boxes().empty());
      }

      // Change it and write it back, as closing (or saving) does.
      kind.Change();
      log.Clear();
      MessageBoxCapture::Boxes().clear();
      // The folder is locked only after the read, so the read still succeeds and only the write
      // meets the read-only folder.
      if (fault.Fault == kReadOnlyFolder) { ASSERT_EQ(chmod(Folder(path).c_str(), 0555), 0); }
      if (fault.Fault == kDiskFull) {
        FailingWritePath = path;
        Host_SetFileFault(FailWrites);
      }
      WithoutBlocking(kind.Write, path);
      // The fault and the folder mode are reset before any EXPECT, so a failing row cannot leave
      // them in place for later rows.
      Host_SetFileFault(nullptr);
      chmod(Folder(path).c_str(), 0755);
      if (fault.WriteReason) {
        EXPECT_TRUE(Logged(std::string(kind.WriteWhat) + " (" + fault.WriteReason + "): " + path));
        EXPECT_TRUE(Shown(kind.WriteBox(path)));
      } else {
        EXPECT_FALSE(LoggedAbout(path));
        EXPECT_TRUE(MessageBoxCapture::Boxes().empty());
      }

      // The file afterwards.
      EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
      if (fault.Fault == kPipe) {
        EXPECT_TRUE(std::filesystem::is_fifo(path));
      } else if (fault.Fault == kFolder) {
        EXPECT_TRUE(std::filesystem::is_directory(path));
      } else {
        // A failed or successful write must keep the file's mode; for example, the read-only row
        // must still be 0444 afterwards.
        EXPECT_EQ(ModeOf(path), mode);
        const Bytes after = testing_support::ReadFile(path);
        // Only the writable row may change the bytes; every failure must leave the user's file
        // exactly as it was.
        if (fault.Fault == kWritable) EXPECT_NE(after, before) << "the write never happened";
        else EXPECT_EQ(after, before);
      }
      // Detaches before removing, so the next row starts with nothing attached.
      Chip_DetachAll();
      // remove_all removes a file, a pipe or a folder alike.
      std::filesystem::remove_all(path);
    }
  }
}

// A state that cannot be saved: the box keeps its first line and adds the
// file and the reason the log line gives.
TEST_F(UserFileFaults, AStateThatCannotBeSavedSaysWhy) {
  ASSERT_TRUE(Host_CreateFolder(Games()));
  const std::string image = Write("games/why.nes", INESImage(2, 1, 0x00, 0x00, 0));
  ASSERT_TRUE(GamePak_Load(image));
  const std::string file = State_FileName(image);
  const struct {
    TFault Fault;
    const char* Reason;
  } rows[] = {{kFolder, "is a folder"}, {kReadOnlyFolder, "read-only folder"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Reason);
    if (row.Fault == kFolder) {
      ASSERT_TRUE(Host_CreateFolder(file));
    } else {
      ASSERT_EQ(chmod(Folder(file).c_str(), 0555), 0);
    }
    log.Clear();
    MessageBoxCapture::Boxes().clear();
    // State_SaveFile reports the failure by returning false.
    EXPECT_FALSE(State_SaveFile(image));
    // Cleanup runs before the checks so the ASSERT below, if it returns early, cannot leave the
    // folder read-only or a folder in place of the state file.
    chmod(Folder(file).c_str(), 0755);
    std::filesystem::remove_all(file);
    EXPECT_TRUE(Logged(std::string("Unable to write state file (") + row.Reason + "): " + file));
    ASSERT_EQ(MessageBoxCapture::Boxes().size(), 1u);
    EXPECT_EQ(MessageBoxCapture::Boxes()[0].Text,
              "The state could not be saved.\r\r" + file + ": " + row.Reason);
    EXPECT_EQ(MessageBoxCapture::Boxes()[0].Icon, HOST_ICON_ERROR);
  }
}

}  // namespace
