// Copier images: block-header and "GAME DOCTOR SF 3" sets, split parts,
// short files and what the arena holds beyond them.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frame/rom.h"
#include "frame/sram.h"
#include "sfc/copier.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_header.h"
#include "tests/loader/loader_fixture.h"

using namespace loader_test;

namespace {

using CopierLoad = LoaderTest;

uint8_t Read(uint32_t address24) {
  return SFC_BusReadUntimed(static_cast<uint8_t>(address24 >> 16), static_cast<uint16_t>(address24), 0xEE);
}

TEST_F(CopierLoad, BlockHeaderImageRunsOnTheCopierMachine) {
  SFCImage image;
  image.Destination = 2;
  image.Title = "COPIER GAME";
  Load("game.swc", Concat(BlockHeader(128, 0x00), image.Build()));
  EXPECT_EQ(ImageKind, KIND_SWC);
  EXPECT_EQ(ImageSize, 0x100000);
  EXPECT_EQ(CartImage.Data, ImageBase + 512);
  EXPECT_EQ(RAMFile.Name, temp.Path("game.bbd"));
  EXPECT_FALSE(RAMFile.Enabled);
  EXPECT_TRUE(IsAttached("MAGICOM"));
  EXPECT_TRUE(IsAttached("SFC-EMU"));
  EXPECT_EQ(std::memcmp(SFCHeaderCopy.Title, "COPIER GAME", 11), 0);
  EXPECT_TRUE(PALMode);
  EXPECT_EQ(Read(0x018000), 1);
  EXPECT_TRUE(log.Contains("        Map Mode: 20"));
}

// Parts named game.1, game.2, ...: each part's blocks follow the image.
TEST_F(CopierLoad, SplitBlockHeaderImage) {
  SFCImage image;
  image.Size = 0x180000;
  Bytes all = image.Build();
  Bytes part1(all.begin(), all.begin() + 0x80000);
  Bytes part2(all.begin() + 0x80000, all.begin() + 0x100000);
  Bytes part3(all.begin() + 0x100000, all.end());
  Write("game.1", Concat(BlockHeader(64, 0x40), part1));
  Write("game.2", Concat(BlockHeader(64, 0x40), part2));
  Write("game.3", Concat(BlockHeader(64, 0x10), part3));
  Write("game.4", Concat(BlockHeader(64, 0x00), part3));  // not reached: game.3 ends the set
  ASSERT_TRUE(GamePak_Load(temp.Path("game.1")));
  EXPECT_EQ(ImageSize, 0x180000);
  EXPECT_EQ(SWCHeader[0] | (SWCHeader[1] << 8), 192);
  EXPECT_EQ(SWCHeader[2], 0x10);  // the last part's flags
  EXPECT_EQ(std::memcmp(CartImage.Data, all.data(), all.size()), 0);

  // A missing part ends the set with what was read.
  std::remove(temp.Path("game.2").c_str());
  ASSERT_TRUE(GamePak_Load(temp.Path("game.1")));
  EXPECT_EQ(ImageSize, 0x80000);

  // An invalid part header ends it too.
  Write("game.2", Concat(BlockHeader(64, 0x40, 5), part2));
  ASSERT_TRUE(GamePak_Load(temp.Path("game.1")));
  EXPECT_EQ(ImageSize, 0x80000);
}

// A part that would run past the 32 MB arena is not read; the load goes on
// with the parts before it.
TEST_F(CopierLoad, SplitPartBeyondTheArenaStopsWithAnError) {
  Write("big.1", Concat(BlockHeader(0x400, 0x40), Bytes(0x8000, 0x11)));
  Write("big.2", Concat(BlockHeader(0xC00, 0x40), Bytes(0x8000, 0x22)));
  ASSERT_TRUE(GamePak_Load(temp.Path("big.1")));
  EXPECT_EQ(ImageSize, 0x800000);
  bool reported = false;
  for (const auto& line : log.Lines())
    if (line.first == 12 && line.second == "Split image does not fit in the ROM arena, part not loaded: big.2")
      reported = true;
  EXPECT_TRUE(reported);

  // With the count of blocks wrapping at 16 bits, 0x400 + 0xFC00 blocks
  // would have looked like 0; such a part is refused the same way.
  Write("big.2", Concat(BlockHeader(0xFC00, 0x40), Bytes(0x8000, 0x22)));
  ASSERT_TRUE(GamePak_Load(temp.Path("big.1")));
  EXPECT_EQ(ImageSize, 0x800000);
}

// Bytes a header announces but the file lacks read as zero, never as what
// an earlier, larger image left in the arena.
TEST_F(CopierLoad, ShortFilesNeverShowTheImageBefore) {
  Load("large.md", Bytes(13 * 1024 * 1024, 0xAB));
  Write("short.1", Concat(BlockHeader(0x400, 0x40), Bytes(0x400, 0x11)));
  Write("short.2", Concat(BlockHeader(0x300, 0x00), Bytes(0x400, 0x22)));
  log.Clear();
  ASSERT_TRUE(GamePak_Load(temp.Path("short.1")));
  EXPECT_EQ(ImageSize, 0xE00000);
  EXPECT_EQ(CartImage.Data[0x3FF], 0x11);
  EXPECT_EQ(CartImage.Data[0x400], 0x00);
  EXPECT_EQ(CartImage.Data[0x7FFFFF], 0x00);
  EXPECT_EQ(CartImage.Data[0x800000], 0x22);
  EXPECT_EQ(CartImage.Data[0x800400], 0x00);
  EXPECT_EQ(CartImage.Data[0xC80000], 0x00);  // above 12 MB, where the old image lay
  EXPECT_EQ(CartImage.Data[0xDFFFFF], 0x00);
  EXPECT_TRUE(log.Contains("Image is shorter than its header says; the missing bytes read as zero."));

  // Beyond an image, the arena holds the copier fill up to 12 MB and zeros above.
  Load("large.md", Bytes(13 * 1024 * 1024, 0xAB));
  Load("tiny.md", Bytes(16, 0x01));
  EXPECT_EQ(RomArena[16], 0xFF);  // FF FF 00 00 ...
  EXPECT_EQ(RomArena[17], 0xFF);
  EXPECT_EQ(RomArena[18], 0x00);
  EXPECT_EQ(RomArena[19], 0x00);
  EXPECT_EQ(RomArena[12 * 1024 * 1024], 0x00);
  EXPECT_EQ(RomArena[13 * 1024 * 1024 - 1], 0x00);
}

// An iNES file shorter than its header announces is refused by the NES
// machine before the running one is ended: that one goes on, with the same
// bytes of its image, and the box gives the log's reason. A patch beside an
// image is applied to what that check sees, never to the running game's
// image, so whatever the patch does to the image (nothing that matters, a
// header that asks for more ROM, bytes past the file's end that count in
// its size) the refusal still comes before the running game ends, and
// its reason names the patch.
TEST_F(CopierLoad, ShortINESImageIsRefused) {
  MessageBoxCapture boxes;
  const std::string game = Load("game.sfc", SFCImage().Build());
  const int32_t gameSize = ImageSize;
  const Bytes gameImage(CartImage.Data, CartImage.Data + ImageSize);
  Bytes image = INESImage(2, 1, 0, 0, 0);
  image.resize(16 + 100);
  const std::string path = Write("short.nes", image);
  const std::string patched = Write("patched.nes", INESImage(2, 1, 0, 0, 0));
  // Byte 4: 4 x 16 KB of PRG ROM.
  Write("patched.ips", Bytes{'P', 'A', 'T', 'C', 'H', 0, 0, 4, 0, 1, 4, 'E', 'O', 'F'});
  const std::string shortPatched = Write("shortpatched.nes", image);
  Write("shortpatched.ips", Bytes{'P', 'A', 'T', 'C', 'H', 0, 0, 0x20, 0, 1, 0x60, 'E', 'O', 'F'});
  const std::string longer = Write("longer.nes", image);
  // 100 bytes of $EA at 30000: the image ends at 30100, 30084 behind the header.
  Write("longer.ips", Bytes{'P', 'A', 'T', 'C', 'H', 0, 0x75, 0x30, 0, 0, 0, 100, 0xEA, 'E', 'O', 'F'});
  const struct {
    std::string Path;
    const char* Reason;
  } rows[] = {
      {path, "iNES image refused: the header announces 40960 bytes of ROM, the image holds 100."},
      {patched,
       "iNES image refused: the header announces 73728 bytes of ROM, the image holds 40960. The patch "
       "\"patched.ips\" was applied first."},
      {shortPatched,
       "iNES image refused: the header announces 40960 bytes of ROM, the image holds 100. The patch "
       "\"shortpatched.ips\" was applied first."},
      {longer,
       "iNES image refused: the header announces 40960 bytes of ROM, the image holds 30084. The patch "
       "\"longer.ips\" was applied first."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Path);
    log.Clear();
    MessageBoxCapture::Boxes().clear();
    EXPECT_FALSE(GamePak_Load(row.Path));
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().back(), std::make_pair(uint8_t{12}, std::string(row.Reason)));
    ASSERT_EQ(MessageBoxCapture::Boxes().size(), 1u);
    EXPECT_EQ(MessageBoxCapture::Boxes()[0].Text,
              "The specified file could not be loaded.\r\r" + std::string(row.Reason) + "\r" + row.Path);
    EXPECT_TRUE(RecentFiles.empty() || RecentFiles[0] != row.Path);
    EXPECT_EQ(CurrentSystem, sysSFC);
    EXPECT_EQ(ImageName, game);
    EXPECT_EQ(ImageSize, gameSize);
    EXPECT_TRUE(std::equal(gameImage.begin(), gameImage.end(), CartImage.Data)) << "the game's image changed";
    EXPECT_TRUE(IsAttached("SFC-EMU"));
  }
}

// A file too short to hold its own header is refused as too short, naming
// the file; the sizes in the reason are the file's, not the arena's fill.
TEST_F(CopierLoad, HeaderNotAllThereIsTooShort) {
  Bytes cut = BlockHeader(128, 0x00);
  cut.resize(100);
  Bytes doctor(16);
  std::memcpy(doctor.data(), "GAME DOCTOR SF 3", 16);
  struct Case {
    const char* Name;
    Bytes Data;
    const char* Line;
  } cases[] = {
      {"four.nes", Bytes{'N', 'E', 'S', 0x1A},
       "iNES image refused: \"four.nes\" is too short: 4 bytes, its header needs 16."},
      {"nina.unf", Bytes{'N', 'I', 'N', 'A', 0, 0, 0, 0, 1, 2},
       "NINA image refused: \"nina.unf\" is too short: 10 bytes, its header needs 56."},
      {"cut.swc", cut,
       "Copier image refused: \"cut.swc\" is too short: 100 bytes, its header needs 512."},
      {"doctor.078", doctor,
       "Copier image refused: \"doctor.078\" is too short: 16 bytes, its header needs 512."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    log.Clear();
    const TSystemCode before = CurrentSystem;
    EXPECT_FALSE(GamePak_Load(Write(c.Name, c.Data)));
    EXPECT_EQ(CurrentSystem, before);
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().back().first, 12);
    EXPECT_EQ(log.Lines().back().second, c.Line);
  }
}

// A "GAME DOCTOR SF 3" set: 512 KB units over files whose stems count up.
TEST_F(CopierLoad, GameDoctorSet) {
  SFCImage image;
  image.Title = "DOCTOR GAME";
  Bytes all = image.Build();
  Bytes header(512, 0);
  std::memcpy(header.data(), "GAME DOCTOR SF 3", 16);
  header[16] = 0x81;  // 8 KB battery RAM
  header[17 + 0] = 0x20;  // banks $00-$0F: block 0
  header[17 + 1] = 0x21;  // banks $10-$1F: block 1
  header[17 + 7] = 0x40;  // battery RAM, banks $70-$7F upper halves
  header[41] = 0x02;      // windows in banks $10-$1F
  Write("SF8SMALL.078", Concat(header, Bytes(all.begin(), all.begin() + 0x80000)));
  Write("SF8SMALM.078", Bytes(all.begin() + 0x80000, all.end()));
  ASSERT_TRUE(GamePak_Load(temp.Path("SF8SMALL.078")));
  EXPECT_EQ(ImageKind, KIND_GD3);
  EXPECT_EQ(ImageSize, 0x100000);
  EXPECT_EQ(CartImage.Size, 0x100000u);
  EXPECT_EQ(RAMFile.Name, temp.Path("SF8SMALL.b01"));
  EXPECT_TRUE(RAMFile.Enabled);
  EXPECT_EQ(SRAMMask, 0x1FFFu);
  EXPECT_EQ(Read(0x008000), 0);
  EXPECT_EQ(Read(0x0F8000), 15);
  EXPECT_EQ(Read(0x108000), 16);
  EXPECT_EQ(Read(0x1F8000), 31);
  EXPECT_EQ(Read(0x208000), 0xEE);  // region 2 maps nothing
  SFC_BusWriteUntimed(0x70, 0x8003, 0x5C);
  EXPECT_EQ(SRAMBuffer[3], 0x5C);
  SFC_BusWriteUntimed(0x10, 0x6004, 0x6D);
  EXPECT_EQ(SRAMBuffer[4], 0x6D);
  EXPECT_EQ(std::memcmp(SFCHeaderCopy.Title, "DOCTOR GAME", 11), 0);
  EXPECT_TRUE(log.Contains("loading \"SF8SMALL.078\", 1048576"));

  // Without the second file the set ends with the first unit.
  std::remove(temp.Path("SF8SMALM.078").c_str());
  ASSERT_TRUE(GamePak_Load(temp.Path("SF8SMALL.078")));
  EXPECT_EQ(ImageSize, 0x80000);
}

// The copier machine keeps its battery RAM in a file with its own header.
TEST_F(CopierLoad, CopierBatteryFileRoundTrip) {
  SFCImage image;
  std::string path = Load("save.swc", Concat(BlockHeader(128, 0x00), image.Build()));
  for (int i = 0; i < 32768; i++) SRAMBuffer[i] = static_cast<uint8_t>(i * 7);
  Chip_DetachAll();
  Bytes file = testing_support::ReadFile(temp.Path("save.bbd"));
  ASSERT_EQ(file.size(), 512u + 32768u);
  EXPECT_EQ(file[8], 0xAA);
  EXPECT_EQ(file[9], 0xBB);
  EXPECT_EQ(file[10], 5);
  EXPECT_EQ(file[512 + 100], static_cast<uint8_t>(700));

  ASSERT_TRUE(GamePak_Load(path));
  for (int i = 0; i < 32768; i++) ASSERT_EQ(SRAMBuffer[i], static_cast<uint8_t>(i * 7)) << i;

  // A battery file without the header is not read, and not written over.
  file[10] = 4;
  testing_support::WriteFile(temp.Path("save.bbd"), file);
  Chip_DetachAll();
  testing_support::WriteFile(temp.Path("save.bbd"), file);
  ASSERT_TRUE(GamePak_Load(path));
  EXPECT_EQ(SRAMBuffer[100], 0xFF);  // as the loader filled it
  SRAMBuffer[100] = 0;
  Chip_DetachAll();
  EXPECT_EQ(testing_support::ReadFile(temp.Path("save.bbd")), file);
}

}  // namespace
