/*
 * Tests the battery RAM store (sizing, bus handlers, save file), the default bus handlers, the ROM
 * arena that hands out power-of-two blocks, the log, and the search order for data files. The
 * tests share globals such as DataBus, RAMFile, RomNext and the state block list, so each resets
 * what it depends on first.
 */
#include <cstring>

#include <gtest/gtest.h>

#include <filesystem>

#include "frame/bus.h"
#include "frame/log.h"
#include "frame/rom.h"
#include "frame/sram.h"
#include "tests/support/test_support.h"

using namespace testing_support;

TEST(BatteryRAM, SetSizeAndHandlers) {
  // Clearing the state blocks first puts SRAM's block at a known place in the list once
  // SRAM_SetSize registers it.
  State_ClearBlocks();
  SRAM_Reset();
  SRAM_SetSize(9);
  EXPECT_EQ(SRAMSize, 1);
  SRAM_SetSize(3);
  EXPECT_EQ(SRAMSize, 8192);
  EXPECT_EQ(SRAMMask, 0x1FFFu);
  EXPECT_EQ(SRAMStateBlock.Size, 8192u);
  EXPECT_EQ(State_BlockList()->Next, &SRAMStateBlock);
  SRAMBuffer[5] = 0x77;
  // The mask is the size minus one, so 0x2005 reads byte 5 and 0x4006 writes byte 6.
  SRAMReadHandler(0x2005);
  EXPECT_EQ(DataBus, 0x77);
  DataBus = 0x42;
  SRAMWriteHandler(0x4006);
  EXPECT_EQ(SRAMBuffer[6], 0x42);
}

TEST(BatteryRAM, FileRoundTripAndRefusals) {
  TempFolders temp;
  RAMFile.Name = temp.Path("game.srm");
  SRAM_Reset();
  // A board that never sized the store does not overwrite an existing save.
  WriteFile(RAMFile.Name, std::vector<uint8_t>(2048, 0xAB));
  // Saving a store that was never sized reports success but writes nothing, so the 2048-byte file
  // stays as it was.
  EXPECT_TRUE(SRAM_SaveFile());
  EXPECT_EQ(ReadFile(RAMFile.Name).size(), 2048u);

  SRAM_SetSize(1);
  std::memset(SRAMBuffer, 0, 2048);
  SRAM_LoadFile();
  // Size 1 gives a 2048-byte store, which the load fills from the file; the load also sets
  // RAMFile.Time.
  EXPECT_EQ(SRAMBuffer[0], 0xAB);
  EXPECT_EQ(SRAMBuffer[2047], 0xAB);
  EXPECT_NE(RAMFile.Time, 0u);
  SRAMBuffer[0] = 0x12;
  EXPECT_TRUE(SRAM_SaveFile());
  auto saved = ReadFile(RAMFile.Name);
  ASSERT_EQ(saved.size(), 2048u);
  EXPECT_EQ(saved[0], 0x12);

  // A write that fails is logged in colour 12 and leaves no partial file.
  RAMFile.Name = temp.Path("missing/folder/game.srm");
  LogCapture log;
  EXPECT_FALSE(SRAM_SaveFile());
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].first, 12);

  SRAMSize = 0;
  RAMFile.Name = temp.Path("none.srm");
  // A store of size zero also counts as saved, and no file is created.
  EXPECT_TRUE(SRAM_SaveFile());
  EXPECT_FALSE(FileExists(RAMFile.Name));
}

TEST(BusTables, DefaultsAndDebugRead) {
  Bus_ResetHandlers();
  DataBus = 0x5A;
  AccessClass = 3;
  ReadHandlers[0x80](0x8000);
  EXPECT_EQ(DataBus, 0x5A);
  // The default handler leaves DataBus at its open-bus value and resets AccessClass to 0.
  EXPECT_EQ(AccessClass, 0);
  DebugReadHook = Bus_OpenBusRead;
  AccessClass = 3;
  // A debug read returns the hook's value, resets AccessClass to 0 and leaves DataBus untouched.
  EXPECT_EQ(Bus_DebugRead(0x123456), 0);
  EXPECT_EQ(AccessClass, 0);
  EXPECT_EQ(DataBus, 0x5A);
}

TEST(RomArena, PowerOfTwoBlocks) {
  const uint32_t pow2[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {0x300000, 0x400000}};
  for (auto& c : pow2) EXPECT_EQ(Rom_NextPow2(c[0]), c[1]);
  Rom_ResetArena();
  Rom_TakeBlock(0x300000);
  // 0x300000 rounds up to 0x400000; with 0x1C00000 left after that, the arena holds 0x2000000
  // bytes after a reset.
  EXPECT_EQ(RomNext, ImageBase + 0x400000);
  EXPECT_EQ(Rom_ArenaLeft(), 0x1C00000u);
  Rom_TakeBlock(0x4000000);  // larger than what is left: ignored
  EXPECT_EQ(Rom_ArenaLeft(), 0x1C00000u);

  TRomFile f;
  Rom_ReadFile("/nonexistent/file.bin", f);
  EXPECT_EQ(f.Size, 0u);
  EXPECT_EQ(f.Mask, 0u);
  // A missing file gets size and mask 0 but still takes a block: 0 rounds up to 1, so RomNext
  // moves by one byte.
  EXPECT_EQ(RomNext, ImageBase + 0x400001);

  TempFolders temp;
  WriteFile(temp.Path("bios.bin"), std::vector<uint8_t>(3000, 7));
  Rom_ResetArena();
  Rom_ReadFile(temp.Path("bios.bin"), f);
  EXPECT_EQ(f.Size, 3000u);
  // 3000 bytes take a 4096-byte block, so the mask is 4095 and the data starts at the arena's
  // base.
  EXPECT_EQ(f.Mask, 4095u);
  EXPECT_EQ(f.Data, ImageBase);
  EXPECT_EQ(RomNext, ImageBase + 4096);
}

TEST(Log, LinesGoToFileAndTerminal) {
  TempFolders temp;
  LogCapture capture;
  Log_Close();
  Log_Line("before open");
  ASSERT_TRUE(Log_Open(temp.Path("log.txt")));
  Log_Line("first");
  Log_Text("part");
  Log_FileNotFound(false, "/data/missing.rom");
  Log_Close();
  auto bytes = ReadFile(temp.Path("log.txt"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "first\r\npartfile not found: /data/missing.rom\r\n");
  EXPECT_EQ(capture.Lines().at(0).second, "before open");
  // Lines end with "\r\n" and Log_Text adds none. A line logged before Log_Open reaches only the
  // terminal, and a missing file is logged in colour 12.
  EXPECT_EQ(capture.Lines().back().first, 12);
  char line[300];
  // The 4 matches the two characters plus the "\r\n" that ends each line in the file.
  EXPECT_EQ(Log_FormatLine(line, TShortStr("ab")), 4u);
}

// Data files come from the user's data folder first, then from the
// program's folder; a file in neither is named by the first place looked.
TEST(DataFiles, UserFolderFirstThenProgramFolder) {
  testing_support::TempFolders temp;
  const std::string user = temp.Path("data/morvane/nes/palette.bin");
  const std::string program = temp.Path("program/nes/palette.bin");
  EXPECT_EQ(Common_DataFile("nes/palette.bin"), user);
  std::filesystem::create_directories(temp.Path("program/nes"));
  testing_support::WriteFile(program, std::string("p"));
  // Only the program folder's copy exists here, so it is returned; once the user's copy exists
  // too, the user's copy wins.
  EXPECT_EQ(Common_DataFile("nes/palette.bin"), program);
  std::filesystem::create_directories(temp.Path("data/morvane/nes"));
  testing_support::WriteFile(user, std::string("u"));
  EXPECT_EQ(Common_DataFile("nes/palette.bin"), user);
}
