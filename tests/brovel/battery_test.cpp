// Super Brovel's battery files: names, what each layout holds, reading any
// of them back, "BS-X.SRM", and files that cannot be written.
#include "tests/brovel/cart_fixture.h"

#include <cstdlib>
#include <filesystem>

namespace brovel_cart_test {
namespace {

using BrovelBattery = CartTest;

// The whole text of the box shown when neither the battery file nor a kept copy of it can be
// written; the test compares it whole against a box whose buttons are OK and Cancel.
const char* const kSaveError =
    "An error occured attempting to write BackupRAM to disk.  \rMake sure the specified BackupRAM path exists."
    "\r\rClick Cancel to continue without writing to disk.";

// A LoROM cartridge with battery RAM of the given size byte.
std::vector<uint8_t> BatteryCart(uint8_t sizeByte, const char* title = "BATTERY") {
  // The size byte is what the tests vary; a size byte of 3 gives the 8192-byte .srm file the rows
  // below expect.
  THeader h;
  h.RomType = 0x02;
  h.SramSize = sizeByte;
  h.Title = title;
  return LoRom(0x40000, h);
}

TEST_F(BrovelBattery, FileNames) {
  struct TRow {
    const char* BackupPath;
    uint8_t Format;
    const char* Name;
  };
  // Rows show the file sitting beside the image when BackupPath is empty, format 0 giving .srm, 1
  // .bbd and 2 .b01, an unknown format such as 9 falling back to .srm, and a BackupPath with or
  // without its trailing slash giving a single slash.
  for (const TRow& row : {TRow{"", 0, "/games/snes/game.srm"}, TRow{"", 1, "/games/snes/game.bbd"},
                          TRow{"", 2, "/games/snes/game.b01"}, TRow{"", 9, "/games/snes/game.srm"},
                          TRow{"/saves", 1, "/saves/game.bbd"}, TRow{"/saves/", 0, "/saves/game.srm"}}) {
    Settings.BackupPath = row.BackupPath;
    Settings.BackupFormat = row.Format;
    EXPECT_EQ(Cart_BatteryFileName("/games/snes/game.sfc"), row.Name);
  }
  // With no BackupPath the BS-X file goes under the configuration folder of the temporary root,
  // not beside any image.
  Settings.BackupPath.clear();
  EXPECT_EQ(Cart_BsxSramName(), Temp.Root() + "/config/brovel/BS-X.SRM");
  Settings.BackupPath = "/saves";
  EXPECT_EQ(Cart_BsxSramName(), "/saves/BS-X.SRM");
}

TEST_F(BrovelBattery, TrimmedSizeCoversTheLastChangedByte) {
  struct TRow {
    uint32_t SramSize;
    int32_t Changed;  // offset of the one byte that is not $FF, -1 none
    uint32_t Size;
  };
  // Each row expects the smallest power of two that holds the changed byte, but never less than
  // the cartridge's SramSize or 1024. For example, a byte at 5000 needs 5001 bytes, which rounds
  // up to 8192; a byte at 70000 gives 131072; a byte at 0 with no SramSize still gives 1024.
  const TRow rows[] = {
      {8192, -1, 8192},  // at least the cartridge's RAM
      {2048, 5000, 8192},
      {2048, 70000, 131072},
      {2048, 0, 2048},          // byte 0 counts
      {0, 0, 1024},             // never the 512 bytes the reader takes for a header
      {0, 300, 1024},
      {8192, 200 * 1024, 262144},  // the upper half of a 256 KB BW-RAM
      {262144, -1, 262144},
  };
  for (const TRow& row : rows) {
    // Filling with $FF makes every byte unchanged, so only the row's one byte decides the size.
    Common_FillBytes(BatteryRAM, 0xFF, kBatteryRAMSize);
    if (row.Changed >= 0) BatteryRAM[row.Changed] = 0;
    Cart.SramSize = row.SramSize;
    EXPECT_EQ(Cart_TrimmedSRAMSize(), row.Size) << row.SramSize << " " << row.Changed;
  }
}

TEST_F(BrovelBattery, EachLayoutWrittenAndReadBack) {
  struct TRow {
    uint8_t Format;
    const char* Ext;
    uint8_t SizeByte;
    int32_t Changed;
    uint32_t FileSize;
  };
  // .srm keeps the trimmed size (8192 here), .b01 at least 32 KB, and .bbd a 512-byte header in
  // front of at least 32 KB. A byte at 40000 raises .bbd to 512 + 65536, and a byte at 100000
  // raises .b01 to 131072.
  const TRow rows[] = {
      {kBackupSrm, ".srm", 3, 100, 8192},
      {kBackupBbd, ".bbd", 3, 100, 512 + 32768},
      {kBackupB01, ".b01", 3, 100, 32768},
      // More than 32 KB in use: the copier layouts keep all of it.
      {kBackupBbd, ".bbd", 3, 40000, 512 + 65536},
      {kBackupB01, ".b01", 3, 100000, 131072},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(testing::Message() << row.Ext << " " << row.Changed);
    Settings.BackupFormat = row.Format;
    const std::string image = Load("bat.sfc", BatteryCart(row.SizeByte));
    // Marking byte 0 and the row's byte lets the file check find both marks, measured from where
    // the data starts.
    BatteryRAM[row.Changed] = 0x12;
    BatteryRAM[0] = 0x34;
    ASSERT_TRUE(Cart_SaveBackupRAM());
    const std::vector<uint8_t> file = testing_support::ReadFile(Path(std::string("bat") + row.Ext));
    ASSERT_EQ(file.size(), row.FileSize);
    // Only .bbd puts its 512-byte header before the data; the other layouts start at offset 0.
    const uint32_t data = row.Format == kBackupBbd ? 512 : 0;
    if (data) {
      // The header's fixed bytes at 8 to 11, then the title from 16. The title is padded with
      // spaces, so the 7 letters of BATTERY are followed by a space at 16+20 and a 0 at 16+21.
      EXPECT_EQ(file[8], 0xAA);
      EXPECT_EQ(file[9], 0xBB);
      EXPECT_EQ(file[10], 0x05);
      EXPECT_EQ(file[11], 0xCC);
      EXPECT_EQ(std::string(file.begin() + 16, file.begin() + 23), "BATTERY");
      EXPECT_EQ(file[16 + 20], ' ');
      EXPECT_EQ(file[16 + 21], 0);
    }
    EXPECT_EQ(file[data], 0x34);
    EXPECT_EQ(file[data + row.Changed], 0x12);
    // The next load of the image reads it back.
    Cart.CartBattery = 0;
    Cart_Load(image);
    EXPECT_EQ(BatteryRAM[0], 0x34);
    EXPECT_EQ(BatteryRAM[row.Changed], 0x12);
    // The byte after the mark was $FF when saved, so it shows the RAM came from the file rather
    // than keeping its old contents.
    EXPECT_EQ(BatteryRAM[row.Changed + 1], 0xFF);
    // Cleared again so the next row's Load does not save this RAM under the next row's format.
    Cart.CartBattery = 0;
  }
}

TEST_F(BrovelBattery, HeaderRecognisedBySizeAlone) {
  const std::string image = Write("size.sfc", BatteryCart(3));
  struct TRow {
    uint32_t FileSize;
    uint32_t Skipped;
  };
  // The rows expect 512 bytes to be skipped when the size is 512 more than a multiple of 1024, and
  // none otherwise. A file of exactly 512 bytes is all header and leaves the RAM at $FF.
  for (const TRow& row : {TRow{8192, 0}, TRow{512 + 32768, 512}, TRow{512 + 65536, 512}, TRow{512, 512},
                          TRow{32768 + 1024, 0}}) {
    std::vector<uint8_t> file(row.FileSize);
    for (uint32_t i = 0; i < row.FileSize; i++) file[i] = static_cast<uint8_t>(i * 7 + 1);
    testing_support::WriteFile(Path("size.srm"), file);
    Cart.CartBattery = 0;
    Cart_Load(image);
    EXPECT_EQ(BatteryRAM[0], row.FileSize > row.Skipped ? file[row.Skipped] : 0xFF) << row.FileSize;
    // The byte just past the data read is still $FF, so the load copies only the file minus the
    // skipped header.
    EXPECT_EQ(BatteryRAM[row.FileSize - row.Skipped], 0xFF);
  }
}

TEST_F(BrovelBattery, OutgoingCartridgeIsSavedBeforeTheNextLoad) {
  const std::string first = Load("first.sfc", BatteryCart(3));
  // A write to bank $70 at $0010 lands at battery RAM offset $10, as the saved file's byte $10
  // shows.
  BUS_WriteByte(0x70, 0x0010, 0x99);
  Load("second.sfc", LoRom(0x40000));
  const std::vector<uint8_t> file = testing_support::ReadFile(Path("first.srm"));
  ASSERT_EQ(file.size(), 8192u);
  EXPECT_EQ(file[0x10], 0x99);
  // The second cartridge has no battery RAM, so no file is made for it.
  EXPECT_FALSE(testing_support::FileExists(Path("second.srm")));
  Cart_Load(first);
  EXPECT_EQ(Peek(0x700010), 0x99);
}

TEST_F(BrovelBattery, ReadOnlyBatteryFileIsLeftAsItWas) {
  const std::string first = Load("ro.sfc", BatteryCart(3));
  std::vector<uint8_t> saved(8192, 0x42);
  testing_support::WriteFile(Path("ro.srm"), saved);
  chmod(Path("ro.srm").c_str(), 0444);
  // Without this, loading the same image would save the RAM first, and the failed write would come
  // before the read being checked.
  Cart.CartBattery = 0;
  Cart_Load(first);
  EXPECT_EQ(BatteryRAM[5], 0x42);
  // A changed byte means a save on the next load would have something different to write.
  BatteryRAM[5] = 0x00;
  Recorder().Messages.clear();
  // A failed write to a read-only file does not stop the load.
  EXPECT_TRUE(Cart_Load(Write("next.sfc", LoRom(0x40000))));
  ASSERT_EQ(Recorder().Messages.size(), 1u) << Messages();
  // Only the text before the blank line is compared; it names the file and the reason.
  EXPECT_EQ(Recorder().Messages[0].Text.substr(0, Recorder().Messages[0].Text.find("\r\r")),
            "An error occured attempting to write BackupRAM to disk.  \r" + Path("ro.srm") + ": read-only file");
  EXPECT_EQ(testing_support::ReadFile(Path("ro.srm")), saved);
}

// The folder of the battery file went away: the battery RAM is kept in
// Super Brovel's own folder, a box says where, and the load goes on. Only
// when that copy cannot be made either does the box ask; OK (what the box
// answers by itself) stops the load and the cartridge runs on with its
// battery RAM, and every later load tries both again.
TEST_F(BrovelBattery, BatteryRamThatCannotBeWrittenIsKept) {
  Settings.BackupPath = Path("saves");
  Host_CreateFolder(Settings.BackupPath);
  const std::string first = Load("first.sfc", BatteryCart(3));
  BUS_WriteByte(0x70, 0x0010, 0x99);
  std::filesystem::remove_all(Settings.BackupPath);
  const std::string kept = Cart_KeptBatteryName(Settings.BackupPath + "/first.srm");
  // The kept copy sits under the configuration home's BackupRAM folder, followed by the battery
  // file's whole absolute path.
  EXPECT_EQ(kept, std::string(std::getenv("XDG_CONFIG_HOME")) + "/brovel/BackupRAM" + Settings.BackupPath + "/first.srm");
  const std::string next = Write("next.sfc", LoRom(0x40000));
  // The load goes on: it returns true and the new image becomes the current cartridge.
  EXPECT_TRUE(Cart_Load(next));
  EXPECT_EQ(Cart.CartFileName, next);
  ASSERT_EQ(Recorder().Messages.size(), 1u) << Messages();
  EXPECT_EQ(Recorder().Messages[0].Text, "An error occured attempting to write BackupRAM to disk.  \r" +
                                             Settings.BackupPath + "/first.srm: not found\r\rIt was saved to " +
                                             kept + " instead.");
  EXPECT_EQ(Recorder().Messages[0].Caption, "Save BackupRAM");
  EXPECT_EQ(Recorder().Messages[0].Icon, HOST_ICON_WARNING);
  EXPECT_EQ(Recorder().Messages[0].Buttons, HOST_BUTTONS_OK);
  std::vector<uint8_t> file = testing_support::ReadFile(kept);
  ASSERT_EQ(file.size(), 8192u);
  EXPECT_EQ(file[0x10], 0x99);

  // Nowhere to keep it either: a file stands where the folder would be.
  Cart_Load(first);
  BUS_WriteByte(0x70, 0x0010, 0x77);
  // Removing the kept folder and putting a one-byte file where the BackupRAM folder would go
  // leaves nowhere for the copy to be made.
  std::filesystem::remove_all(Settings_UserFolder() + kKeptBatteryFolder);
  testing_support::WriteFile(Settings_UserFolder() + "BackupRAM", std::vector<uint8_t>(1, 0));
  Recorder().Messages.clear();
  // The recorder's own answer, OK, ends the load, so Cart_Load returns false.
  EXPECT_FALSE(Cart_Load(next));
  ASSERT_EQ(Recorder().Messages.size(), 1u) << Messages();
  EXPECT_EQ(Recorder().Messages[0].Text, kSaveError);
  EXPECT_EQ(Recorder().Messages[0].Buttons, HOST_BUTTONS_OKCANCEL);
  // The outgoing cartridge stays loaded with its unsaved RAM, so the next load can try again.
  EXPECT_EQ(Cart.CartFileName, first);
  EXPECT_EQ(Cart.GameLoaded, 1);
  EXPECT_EQ(Peek(0x700010), 0x77);
  // Once the copy can be made again, the next load goes on.
  std::filesystem::remove(Settings_UserFolder() + "BackupRAM");
  EXPECT_TRUE(Cart_Load(next));
  file = testing_support::ReadFile(kept);
  ASSERT_EQ(file.size(), 8192u);
  EXPECT_EQ(file[0x10], 0x77);
}

// Each battery file is kept under its whole path, so two cartridges of one
// name in different folders keep their own copies; a relative name is
// taken from the working folder, and no name leads out of the folder.
TEST_F(BrovelBattery, KeptCopiesOfCartridgesOfOneNameStayApart) {
  const std::string folder = Settings_UserFolder() + kKeptBatteryFolder;
  const std::string cwd = std::filesystem::current_path().string();
  struct TRow {
    std::string Battery, Kept;
  };
  // Rows show . and .. resolved before the path is joined, and .. above the root going nowhere, so
  // /../../pak.srm stays inside the folder.
  for (const TRow& row : {TRow{"/games/a/pak.srm", "games/a/pak.srm"}, TRow{"/games/b/pak.srm", "games/b/pak.srm"},
                          TRow{"/games/b/../a/./pak.srm", "games/a/pak.srm"}, TRow{"/../../pak.srm", "pak.srm"},
                          TRow{"pak.srm", cwd.substr(1) + "/pak.srm"}})
    EXPECT_EQ(Cart_KeptBatteryName(row.Battery), folder + row.Kept) << row.Battery;

  Host_CreateFolder(Path("a"));
  Host_CreateFolder(Path("b"));
  Load("a/pak.sfc", BatteryCart(3));
  BUS_WriteByte(0x70, 0x0010, 0x11);
  std::filesystem::remove_all(Path("a"));
  // This load saves the outgoing a/pak cartridge, whose folder is gone, into a kept copy; the load
  // at 428 does the same for b/pak, giving two boxes.
  Load("b/pak.sfc", BatteryCart(3));
  BUS_WriteByte(0x70, 0x0010, 0x22);
  std::filesystem::remove_all(Path("b"));
  EXPECT_TRUE(Cart_Load(Write("next.sfc", LoRom(0x40000))));
  ASSERT_EQ(Recorder().Messages.size(), 2u) << Messages();
  const std::vector<uint8_t> a = testing_support::ReadFile(Cart_KeptBatteryName(Path("a/pak.srm")));
  const std::vector<uint8_t> b = testing_support::ReadFile(Cart_KeptBatteryName(Path("b/pak.srm")));
  ASSERT_EQ(a.size(), 8192u);
  ASSERT_EQ(b.size(), 8192u);
  EXPECT_EQ(a[0x10], 0x11);
  EXPECT_EQ(b[0x10], 0x22);
}

TEST_F(BrovelBattery, FailingDiskKeepsTheOldFile) {
  Load("disk.sfc", BatteryCart(3));
  std::vector<uint8_t> saved(8192, 0x24);
  testing_support::WriteFile(Path("disk.srm"), saved);
  BatteryRAM[0] = 0;
  // Every write to a path holding .srm fails with ENOSPC. The kept copy's name also ends in .srm,
  // so it fails too and the box is shown.
  Host_SetFileFault([](const std::string& path, THostFileOp op) {
    return op == HOST_FILE_WRITE && path.find(".srm") != std::string::npos ? ENOSPC : 0;
  });
  // Cancel continues without writing, so the save still reports success.
  Recorder().Answer = HOST_ANSWER_CANCEL;
  EXPECT_TRUE(Cart_SaveBackupRAM());
  Host_SetFileFault(nullptr);
  // The failed write leaves the earlier file exactly as it was.
  EXPECT_EQ(testing_support::ReadFile(Path("disk.srm")), saved);
  ASSERT_EQ(Recorder().Messages.size(), 1u);
  Recorder().Answer = HOST_ANSWER_OK;
  // With every write failing and the answer OK, the save reports failure.
  Host_SetFileFault([](const std::string&, THostFileOp op) { return op == HOST_FILE_WRITE ? EIO : 0; });
  EXPECT_FALSE(Cart_SaveBackupRAM());
  Host_SetFileFault(nullptr);
}

TEST_F(BrovelBattery, UnreadableBatteryFileIsReportedAndNotWrittenOver) {
  const std::string image = Write("locked.sfc", BatteryCart(3));
  testing_support::WriteFile(Path("locked.srm"), std::vector<uint8_t>(8192, 0x11));
  // Write-only permission makes the file unreadable, so the load leaves the RAM at $FF and shows a
  // warning.
  chmod(Path("locked.srm").c_str(), 0222);
  Cart_Load(image);
  EXPECT_EQ(BatteryRAM[0], 0xFF);
  ASSERT_EQ(Recorder().Messages.size(), 1u) << Messages();
  EXPECT_EQ(Recorder().Messages[0].Icon, HOST_ICON_WARNING);
  // With Cancel, the load that follows does not replace the file it could not read.
  Recorder().Answer = HOST_ANSWER_CANCEL;
  Load("other.sfc", LoRom(0x40000));
  // The read permission is given back only so that the test can read the file.
  chmod(Path("locked.srm").c_str(), 0644);
  EXPECT_EQ(testing_support::ReadFile(Path("locked.srm")), std::vector<uint8_t>(8192, 0x11));
}

TEST_F(BrovelBattery, BsxSramInTheConfigurationFolder) {
  THeader h;
  // This title is what makes the load treat the cartridge as the BS-X base unit.
  h.Title = "Satellaview BS-X";
  Load("bsx.sfc", LoRom(0x40000, h));
  EXPECT_EQ(Cart.BsxBaseUnit, 1);
  BatteryRAM[0x7FFF] = 0x3E;
  BatteryRAM[0x8000] = 0x3F;
  Load("plain.sfc", LoRom(0x40000));
  const std::vector<uint8_t> file = testing_support::ReadFile(Temp.Root() + "/config/brovel/BS-X.SRM");
  // Only the first 32768 bytes are saved, so byte $8000 is not kept and reads back as $FF.
  ASSERT_EQ(file.size(), 32768u);
  EXPECT_EQ(file[0x7FFF], 0x3E);
  Load("bsx.sfc", LoRom(0x40000, h));
  EXPECT_EQ(BatteryRAM[0x7FFF], 0x3E);
  EXPECT_EQ(BatteryRAM[0x8000], 0xFF);
  // With BackupPath set it lives there.
  Settings.BackupPath = Temp.Root();
  Load("plain.sfc", LoRom(0x40000));
  EXPECT_TRUE(testing_support::FileExists(Path("BS-X.SRM")));
}

TEST_F(BrovelBattery, NesBatteryIsReadBack) {
  // The flags byte 0x02 sets the iNES battery bit, and the assertion checks that the load saw it.
  const std::string game = Load("zelda.nes", Ines(2, 1, 0x02));
  ASSERT_EQ(Cart.CartBattery, 1);
  SFX_WriteRAM8K(0x00, 0x6010, 0x42);
  Load("other.sfc", LoRom(0x40000));
  // The NES cartridge's 8 KB RAM is saved to an .srm file when the next cartridge loads.
  EXPECT_EQ(testing_support::ReadFile(Path("zelda.srm")).size(), 8192u);
  Cart_Load(game);
  EXPECT_EQ(SFX_ReadRAM8K(0x00, 0x6010), 0x42);
}

}  // namespace
}  // namespace brovel_cart_test
