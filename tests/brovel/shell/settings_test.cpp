// Super Brovel's settings file (BrovelSettings): first start, values read
// back as written, and stored values the program must not take.
#include "brovel/shell/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "brovel/core/joypad.h"
#include "brovel/core/settings.h"
#include "shell/transfer.h"
#include "tests/support/test_support.h"

namespace {

using namespace brovel;

// Fixture copies the core settings, the shell settings and both joypad bindings when it is built
// and puts them back in TearDown, so each test may overwrite these globals freely.
class BrovelSettings : public ::testing::Test {
 protected:
  testing_support::TempFolders temp_;
  TBrovelSettings savedCore_ = Settings;
  TShellSettings savedShell_ = ShellSettings;
  TJoypadConfig saved1_ = Joypad.Joypad1, saved2_ = Joypad.Joypad2;
  // file_ can be built from temp_ because members are initialized in declaration order and temp_
  // is declared first.
  std::string file_ = temp_.Path("brovel.ini");

  void TearDown() override {
    Settings = savedCore_;
    ShellSettings = savedShell_;
    Joypad.Joypad1 = saved1_;
    Joypad.Joypad2 = saved2_;
  }
  // Loads a file of "[General]" lines.
  void LoadLines(const std::string& lines) {
    // The section head is prepended so each test writes only key=value lines; the load must report
    // success.
    testing_support::WriteFile(file_, "[General]\n" + lines);
    ASSERT_TRUE(ShellSettings_Load(file_));
  }
};

// Compares the whole binding byte for byte, device and every key together.
bool SameBinding(const TJoypadConfig& a, const TJoypadConfig& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

// The values set first all differ from the defaults, so the checks show that loading a missing
// file replaces them rather than leaving them.
TEST_F(BrovelSettings, FirstStartHasTheDefaults) {
  Joypad.Joypad1.Device = kDeviceNone;
  Settings.WMInitialValue = 0;
  ShellSettings.Brightness = 3;
  // A missing file reports false, yet every value below still ends at its default.
  EXPECT_FALSE(ShellSettings_Load(temp_.Path("none.ini")));
  EXPECT_TRUE(SameBinding(Joypad.Joypad1, kDefaultJoypad1));
  EXPECT_EQ(Joypad.Joypad1.Device, kDeviceJoypad);
  EXPECT_EQ(Joypad.Joypad1.Keys[kKeyUp], 0x26);
  EXPECT_EQ(Joypad.Joypad1.Keys[kKeySelect], 0x20);
  EXPECT_EQ(Joypad.Joypad1.Keys[kKeyStart], 0x0D);
  EXPECT_EQ(Joypad.Joypad2.Device, kDeviceNone);
  EXPECT_EQ(Joypad.Joypad2.Keys[kKeyR], 0x2E);
  EXPECT_EQ(ShellSettings.Brightness, 50);
  EXPECT_EQ(ShellSettings.Author, "Jnr Brovel");
  EXPECT_TRUE(ShellSettings.SendBackupRAM);
  EXPECT_TRUE(ShellSettings.TransferPath.empty());
  EXPECT_EQ(Settings.WMInitialValue, 85);
  EXPECT_TRUE(Settings.BitmapTransfer);
  EXPECT_FALSE(Settings.SRAMTransfer);
  EXPECT_EQ(Settings.RecentCount, 0u);
}

// Every value written at the end is read back at the next start; the
// program folder is no setting and stays.
TEST_F(BrovelSettings, WrittenValuesAreReadBack) {
  // Starts from the defaults, then sets each field to a value other than its default
  // (WMInitialValue 0 against 85, Brightness 100 against 50), so a field that was not written
  // would show up on reload.
  ShellSettings_Defaults();
  Settings.ProgramFolder = "/opt/brovel";
  // A path of over 300 characters checks that recent names are not cut on the way through the
  // file.
  const std::string longPath = "/games/" + std::string(300, 'x') + "/pak.sfc";
  Settings.RecentFiles[0] = longPath;
  Settings.RecentFiles[1] = "/games/b.smc";
  Settings.RecentCount = 2;
  Settings.RecentStatus[1] = kRecentVerified;
  Joypad.Joypad2.Device = kDeviceScope;
  Joypad.Joypad1.Keys[kKeyA] = 0x5A;
  ShellSettings.TransferDevice = kTransferGameDoctor;
  ShellSettings.TransferPort = kTransferPortDisk;
  ShellSettings.TransferPath = "";
  ShellSettings.SendBackupRAM = false;
  ShellSettings.Brightness = 100;
  ShellSettings.CaptureFormat = kCapture512x478;
  ShellSettings.SearchPath = "/s";
  // The '=' matches the key/value separator of the file's lines, so the value must survive being
  // split on it.
  ShellSettings.CapturePath = "/c=d;e";
  ShellSettings.BreakPointPath = std::string(400, 'q');
  ShellSettings.FilterIndex = 6;
  // Quotes and a comma in the author text must come back unchanged.
  ShellSettings.Author = "\"Quoted\" name, with comma";
  ShellSettings.ThumbPreview = false;
  Settings.LastDirectory = "/last";
  Settings.BackupPath = "/backup";
  Settings.BackupFormat = kBackupB01;
  Settings.WMInitialValue = 0;
  Settings.BitmapTransfer = false;
  Settings.SRAMTransfer = true;
  Settings.AutoCreateHeader = false;
  // Copies of what was written, kept because the reload below first resets the globals to their
  // defaults.
  const TShellSettings shell = ShellSettings;
  const TBrovelSettings core = Settings;
  const TJoypadConfig pad1 = Joypad.Joypad1, pad2 = Joypad.Joypad2;
  ASSERT_TRUE(ShellSettings_Save(file_));

  ShellSettings_Defaults();
  ASSERT_TRUE(ShellSettings_Load(file_));
  EXPECT_EQ(Settings.ProgramFolder, "/opt/brovel");
  EXPECT_EQ(Settings.RecentCount, 2u);
  EXPECT_EQ(Settings.RecentFiles[0], longPath);  // full length
  EXPECT_EQ(Settings.RecentFiles[1], "/games/b.smc");
  EXPECT_EQ(std::memcmp(Settings.RecentStatus, core.RecentStatus, kRecentFileCount), 0);
  EXPECT_TRUE(SameBinding(Joypad.Joypad1, pad1));
  EXPECT_TRUE(SameBinding(Joypad.Joypad2, pad2));
  EXPECT_EQ(ShellSettings.TransferDevice, shell.TransferDevice);
  EXPECT_EQ(ShellSettings.TransferPort, shell.TransferPort);
  // Written empty, read back as the folder that stands for the first drive.
  Transfer_SetDrivePath(std::string());
  // An empty transfer path reads back as whatever DrivePath holds after Transfer_SetDrivePath with
  // an empty string, and that is not empty.
  EXPECT_EQ(ShellSettings.TransferPath, DrivePath);
  EXPECT_FALSE(ShellSettings.TransferPath.empty());
  EXPECT_EQ(ShellSettings.SendBackupRAM, false);
  EXPECT_EQ(ShellSettings.Brightness, 100);
  EXPECT_EQ(ShellSettings.CaptureFormat, kCapture512x478);
  EXPECT_EQ(ShellSettings.SearchPath, shell.SearchPath);
  EXPECT_EQ(ShellSettings.CapturePath, shell.CapturePath);
  EXPECT_EQ(ShellSettings.BreakPointPath, shell.BreakPointPath);
  EXPECT_EQ(ShellSettings.FilterIndex, 6);
  EXPECT_EQ(ShellSettings.Author, shell.Author);
  EXPECT_FALSE(ShellSettings.ThumbPreview);
  EXPECT_EQ(Settings.LastDirectory, "/last");
  EXPECT_EQ(Settings.BackupPath, "/backup");
  EXPECT_EQ(Settings.BackupFormat, kBackupB01);
  EXPECT_EQ(Settings.WMInitialValue, 0);
  EXPECT_FALSE(Settings.BitmapTransfer);
  EXPECT_TRUE(Settings.SRAMTransfer);
  EXPECT_FALSE(Settings.AutoCreateHeader);

  // A shorter list written later does not bring the old second name back.
  Settings.RecentCount = 1;
  ASSERT_TRUE(ShellSettings_Save(file_));
  ASSERT_TRUE(ShellSettings_Load(file_));
  // Count 1 back means the second save left no second name for the appending load to pick up.
  EXPECT_EQ(Settings.RecentCount, 1u);
}

// Stored values outside their range, of another length or not numbers
// keep their defaults; values at the ends of the ranges are taken.
TEST_F(BrovelSettings, ValuesOutsideTheirRangeKeepTheirDefaults) {
  // Each value is just out of its range or of the wrong form: Brightness 150 over 100,
  // WMInitialValue 256, FilterIndex 0, TransferDevice 2, TransferPort 9, CaptureFormat 7,
  // BackupFormat -1, a Joypad1 of only 3 bytes, a Joypad2 with device byte 4, ReloadIcons of 11
  // bytes, and a SendBackupRAM that is not a boolean.
  LoadLines(
      "Brightness=150\nCaptureFormat=7\nTransferPort=9\nTransferDevice=2\n"
      "BackupFormat=-1\nWMInitialValue=256\nFilterIndex=0\n"
      "Joypad1=@ByteArray(\\x1\\x2\\x3)\nJoypad2=@ByteArray(\\x4ZZZZZZZZZZZZ)\n"
      "ReloadIcons=@ByteArray(\\x1\\x1\\x1\\x1\\x1\\x1\\x1\\x1\\x1\\x1\\x1)\n"
      "SendBackupRAM=maybe\n");
  EXPECT_EQ(ShellSettings.Brightness, 50);
  EXPECT_EQ(ShellSettings.CaptureFormat, kCapture256x224);
  EXPECT_EQ(ShellSettings.TransferPort, 0);
  EXPECT_EQ(ShellSettings.TransferDevice, kTransferWildcard);
  EXPECT_EQ(Settings.BackupFormat, kBackupSrm);
  EXPECT_EQ(Settings.WMInitialValue, 85);
  EXPECT_EQ(ShellSettings.FilterIndex, 1);
  EXPECT_TRUE(SameBinding(Joypad.Joypad1, kDefaultJoypad1));
  EXPECT_TRUE(SameBinding(Joypad.Joypad2, kDefaultJoypad2));  // device 4: no such device
  EXPECT_EQ(Settings.RecentStatus[0], 0);
  EXPECT_TRUE(ShellSettings.SendBackupRAM);

  struct Case {
    const char* Line;
    int32_t Expected;
  };
  // -5 and 101 sit just outside 0..100, "12x" has trailing text, "" is empty and the 20-digit
  // number overflows; all give 50, while the ends 0 and 100 are taken.
  const Case brightness[] = {{"-5", 50}, {"0", 0}, {"100", 100}, {"101", 50}, {"12x", 50}, {"", 50}, {"99999999999999999999", 50}};
  for (const Case& c : brightness) {
    SCOPED_TRACE(c.Line);
    // Each file holds only this key, and "101" after "100" still gives 50, so a load starts again
    // from the defaults rather than keeping the earlier value.
    LoadLines(std::string("Brightness=") + c.Line + "\n");
    EXPECT_EQ(ShellSettings.Brightness, c.Expected);
  }
  LoadLines("TransferDevice=-1\nTransferPort=-3\nCaptureFormat=-2\n");
  EXPECT_EQ(ShellSettings.TransferDevice, kTransferWildcard);
  EXPECT_EQ(ShellSettings.TransferPort, 0);
  EXPECT_EQ(ShellSettings.CaptureFormat, kCapture256x224);
  // The top accepted values: device 1, port 4, format 3, and a Joypad2 of 13 bytes whose first
  // byte 3 is the scope.
  LoadLines("TransferDevice=1\nTransferPort=4\nCaptureFormat=3\nJoypad2=@ByteArray(\\x3ZZZZZZZZZZZZ)\n");
  EXPECT_EQ(ShellSettings.TransferDevice, kTransferGameDoctor);
  EXPECT_EQ(ShellSettings.TransferPort, kTransferPortDisk);
  EXPECT_EQ(ShellSettings.CaptureFormat, kCapture512x478);
  EXPECT_EQ(Joypad.Joypad2.Device, kDeviceScope);
  EXPECT_EQ(Joypad.Joypad2.Keys[kKeyR], 'Z');
  // The scope plugs into port 2 only.
  LoadLines("Joypad1=@ByteArray(\\x3ZZZZZZZZZZZZ)\n");
  // Device 3 in Joypad1 rejects the whole binding, keys included, leaving the default.
  EXPECT_TRUE(SameBinding(Joypad.Joypad1, kDefaultJoypad1));
}

// The author text is cut to 32 characters, whole ones; recent names are
// appended in the order of their numbers, gaps closed.
TEST_F(BrovelSettings, AuthorCutAndRecentFilesAppended) {
  // 31 'a' plus two two-byte characters plus "zz": the cut keeps the first two-byte character as
  // the 32nd character (33 bytes) and drops the rest.
  LoadLines("Author=" + std::string(31, 'a') + "\xc3\xa9\xc3\xa9zz\nFile0=/a.sfc\nFile2=/c.sfc\nFile9=/j.sfc\n");
  EXPECT_EQ(ShellSettings.Author, std::string(31, 'a') + "\xc3\xa9");
  // File0, File2 and File9 fill places 0, 1 and 2 in number order, so the count is 3.
  ASSERT_EQ(Settings.RecentCount, 3u);
  EXPECT_EQ(Settings.RecentFiles[0], "/a.sfc");
  EXPECT_EQ(Settings.RecentFiles[1], "/c.sfc");
  EXPECT_EQ(Settings.RecentFiles[2], "/j.sfc");
}

}  // namespace
