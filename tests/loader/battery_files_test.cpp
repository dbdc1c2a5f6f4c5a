// Battery files are never lost: a file that cannot be read is kept, a file
// the user made read-only is not replaced, and a save that fails while the
// machine is dismantled is shown to the user, not only logged.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "frame/rom.h"
#include "frame/sram.h"
#include "platform/host.h"
#include "tests/loader/loader_fixture.h"

using namespace loader_test;

namespace {

constexpr char kNotSaved[] = "The battery RAM could not be saved.";

// Reads of battery files fail, as on a failing disk.
int FailBatteryReads(const std::string& path, THostFileOp op) {
  return op == HOST_FILE_READ && (path.ends_with(".sav") || path.ends_with(".bbd")) ? EIO : 0;
}

int ColourOf(const testing_support::LogCapture& log, const std::string& text) {
  for (const auto& [colour, line] : log.Lines())
    if (line == text) return colour;
  return -1;
}

struct ReadFault {
  ReadFault() { Host_SetFileFault(FailBatteryReads); }
  ~ReadFault() { Host_SetFileFault(nullptr); }
};

bool ShownBox(const std::string& start) {
  for (const auto& box : MessageBoxCapture::Boxes())
    if (box.Text.starts_with(start)) return true;
  return false;
}

class BatteryFiles : public LoaderTest {
 protected:
  // An NES image with battery RAM (8 KB at $6000), its save beside it.
  std::string LoadWithSave(const Bytes& save) {
    std::string image = Write("game.nes", INESImage(2, 1, 0x02, 0x00, 0));
    testing_support::WriteFile(temp.Path("game.sav"), save);
    EXPECT_TRUE(GamePak_Load(image));
    EXPECT_TRUE(RAMFile.Enabled);
    return image;
  }
  Bytes Save() const { return testing_support::ReadFile(temp.Path("game.sav")); }
  MessageBoxCapture boxes;
};

// A save that exists but cannot be read: the game starts with blank battery
// RAM, the user is told, and neither closing nor loading the next image
// writes the blank RAM over the file.
TEST_F(BatteryFiles, UnreadableSaveIsKept) {
  const Bytes save(8192, 0x5A);
  {
    ReadFault fault;
    LoadWithSave(save);
  }
  EXPECT_TRUE(Host_FileIsKept(RAMFile.Name));
  EXPECT_EQ(SRAMBuffer[0], 0x00);  // as the NES loader cleared it
  const std::string line = "Unable to read battery file (input/output error): " + temp.Path("game.sav");
  EXPECT_EQ(ColourOf(log, line), 12);
  EXPECT_TRUE(ShownBox("The battery file could not be read:\r" + temp.Path("game.sav")));

  SRAMBuffer[0] = 0x11;  // the game writes its RAM
  MessageBoxCapture::Boxes().clear();
  Load("other.sfc", SFCImage().Build());  // the next load dismantles the machine
  EXPECT_EQ(Save(), save);
  EXPECT_TRUE(ShownBox(kNotSaved));

  // Readable again, the save loads and the flag is gone.
  LoadWithSave(save);
  EXPECT_FALSE(Host_FileIsKept(RAMFile.Name));
  EXPECT_EQ(SRAMBuffer[0], 0x5A);
}

// Saves that cannot be written at close: a file the user made read-only (in
// a writable folder, where a rename would replace it) and a folder that is
// gone. Each keeps what was there, is logged in colour 12 and shown.
TEST_F(BatteryFiles, FailedSaveAtCloseIsShown) {
  const Bytes save(8192, 0x33);
  for (bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly ? "read-only" : "folder gone");
    LoadWithSave(save);
    EXPECT_EQ(SRAMBuffer[1], 0x33);
    SRAMBuffer[1] = 0x44;
    if (readOnly)
      ASSERT_EQ(chmod(temp.Path("game.sav").c_str(), 0444), 0);
    else
      RAMFile.Name = temp.Path("gone/game.sav");
    MessageBoxCapture::Boxes().clear();
    log.Clear();
    Chip_DetachAll();
    EXPECT_TRUE(ShownBox(kNotSaved));
    EXPECT_EQ(ColourOf(log, std::string("Unable to write battery file (") +
                                (readOnly ? "read-only file" : "not found") + "): " + RAMFile.Name),
              12);
    EXPECT_EQ(Save(), save);
    EXPECT_FALSE(std::filesystem::exists(temp.Path("game.sav.tmp")));
    chmod(temp.Path("game.sav").c_str(), 0644);
  }
  // Writable again: the same steps save the RAM.
  LoadWithSave(save);
  SRAMBuffer[1] = 0x44;
  MessageBoxCapture::Boxes().clear();
  Chip_DetachAll();
  EXPECT_TRUE(MessageBoxCapture::Boxes().empty());
  EXPECT_EQ(Save()[1], 0x44);
}

// The copier machine's ".bbd": a file not in its form or not readable is
// kept; no file is made for a copier image whose battery RAM never changed;
// a failed write is reported like the other battery files.
TEST_F(BatteryFiles, CopierBatteryFile) {
  const Bytes image = Concat(BlockHeader(128, 0x00), SFCImage().Build());
  const std::string bbd = temp.Path("copier.bbd");
  Load("copier.swc", image);
  Chip_DetachAll();
  EXPECT_FALSE(std::filesystem::exists(bbd));  // nothing changed, nothing written

  const Bytes foreign(2048, 0x77);  // some other program's file of that name
  testing_support::WriteFile(bbd, foreign);
  log.Clear();
  Load("copier.swc", image);
  EXPECT_TRUE(Host_FileIsKept(RAMFile.Name));
  EXPECT_TRUE(log.Contains("Not a copier battery file, kept as it is: " + bbd));
  SRAMBuffer[0] = 0x12;
  MessageBoxCapture::Boxes().clear();
  Chip_DetachAll();
  EXPECT_EQ(testing_support::ReadFile(bbd), foreign);
  EXPECT_TRUE(ShownBox(kNotSaved));

  Bytes saved(512 + 32768, 0);
  saved[8] = 0xAA;
  saved[9] = 0xBB;
  saved[10] = 5;
  saved[512] = 0x66;
  testing_support::WriteFile(bbd, saved);
  {
    ReadFault fault;
    Load("copier.swc", image);
  }
  EXPECT_TRUE(Host_FileIsKept(RAMFile.Name));
  EXPECT_TRUE(ShownBox("The battery file could not be read:\r" + bbd));
  SRAMBuffer[0] = 0x13;
  Chip_DetachAll();
  EXPECT_EQ(testing_support::ReadFile(bbd), saved);

  // Read-only: read, but a changed battery RAM is not written over it.
  ASSERT_EQ(chmod(bbd.c_str(), 0444), 0);
  Load("copier.swc", image);
  EXPECT_EQ(SRAMBuffer[0], 0x66);
  SRAMBuffer[0] = 0x14;
  MessageBoxCapture::Boxes().clear();
  log.Clear();
  Chip_DetachAll();
  EXPECT_EQ(testing_support::ReadFile(bbd), saved);
  EXPECT_TRUE(ShownBox(kNotSaved));
  EXPECT_TRUE(log.Contains("Unable to write battery file (read-only file): " + bbd));
  chmod(bbd.c_str(), 0644);
}

}  // namespace
