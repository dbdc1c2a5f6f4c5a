// The Game Boy machine on images made by the test: the post-boot state
// without a boot ROM, the timer's edge cases, STAT timing, the window line
// counter, sprite priority, LCD off and on, the controllers' bank tables and
// ".mbc" files and the RAM size limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/sram.h"
#include "frame/state.h"
#include "shell/video.h"
#include "systems/gb/dmg.h"
#include "systems/gb/dmg_apu.h"
#include "systems/gb/dmg_cart.h"
#include "systems/gb/dmg_cpu.h"
#include "systems/gb/dmg_mbc.h"
#include "systems/gb/dmg_ppu.h"
#include "tests/systems/gb/gb_image.h"

namespace {

using gbimage::Load;
using gbimage::Make;
using gbimage::RunCycles;
using testing_support::TempFolders;

const std::vector<uint8_t> kIdle = {0x18, 0xFE};  // JR -2

uint8_t Read(uint16_t a) { return DMG_BusRead(a); }
void Write(uint16_t a, uint8_t v) { DMG_BusWrite(a, v); }

void RunUntilLY(uint8_t ly, uint32_t limit = 40000) {
  for (uint32_t i = 0; i < limit && DMGPPU.LY != ly; i++) RunCycles(1);
}

// ---- start-up ----

TEST(DMGMachine, StartsInThePostBootStateWithoutABootROMAtPowerOnAndReset) {
  TempFolders temp;
  testing_support::LogCapture log;
  std::vector<uint8_t> image = Make(kIdle);
  image[0x0000] = 0x5A;
  ASSERT_TRUE(Load(temp, image));
  for (int pass = 0; pass < 2; pass++) {
    TSM83Registers r;
    DMG_CPU_GetRegisters(r);
    EXPECT_EQ(r.PC, 0x0100);
    EXPECT_EQ(r.AF, 0x01B0);
    EXPECT_EQ(r.BC, 0x0013);
    EXPECT_EQ(r.DE, 0x00D8);
    EXPECT_EQ(r.HL, 0x014D);
    EXPECT_EQ(r.SP, 0xFFFE);
    EXPECT_EQ(Read(0x0000), 0x5A) << "the boot page is off";
    EXPECT_EQ(Read(0xFF40), 0x91);
    EXPECT_EQ(Read(0xFF47), 0xFC);
    EXPECT_EQ(Read(0xFF04), 0xAB);
    EXPECT_EQ(Read(0xFF0F), 0xE1);
    EXPECT_EQ(Read(0xFF00), 0xCF);
    EXPECT_EQ(Read(0xFF26), 0xF1);
    EXPECT_TRUE(log.Contains("No boot ROM: the machine starts in the post-boot state at $0100."));
    log.Clear();
    RunCycles(30000);  // the program runs on: its first interrupt does not restart it
    Chip_ResetAll();
  }
}

TEST(DMGMachine, WithABootROMStartsAtZeroWithTheBootPageOn) {
  TempFolders temp;
  std::filesystem::create_directories(temp.Path("program/dmg"));
  std::vector<uint8_t> boot(256, 0x00);
  // LD A,1; JP $00FC ... $00FC: LDH ($50),A; then $00FE-$00FF of the
  // cartridge (NOPs here) and its entry at $0100.
  const uint8_t code[] = {0x3E, 0x01, 0xC3, 0xFC, 0x00};
  std::memcpy(boot.data(), code, sizeof(code));
  boot[0xFC] = 0xE0;
  boot[0xFD] = 0x50;
  testing_support::WriteFile(temp.Path("program/dmg/boot.rom"), boot);
  std::vector<uint8_t> image = Make(kIdle);
  image[0x0000] = 0x5A;
  ASSERT_TRUE(Load(temp, image));
  EXPECT_EQ(DMGCPU.PC, 0x0000);
  EXPECT_EQ(Read(0x0000), 0x3E);
  ASSERT_TRUE(gbimage::RunToPC(0x0150, 100)) << std::hex << DMGCPU.PC;
  EXPECT_EQ(Read(0x0000), 0x5A);
  Chip_ResetAll();
  EXPECT_EQ(DMGCPU.PC, 0x0000);
  EXPECT_EQ(Read(0x0000), 0x3E) << "a reset maps the boot ROM again";
}

// ---- timer ----

TEST(DMGTimer, OverflowReadsZeroForOneCycleThenReloads) {
  TempFolders temp;
  ASSERT_TRUE(Load(temp, Make(kIdle)));
  Write(0xFF06, 0x80);
  Write(0xFF07, 0x05);  // 262,144 Hz: every 4 cycles
  Write(0xFF05, 0xFF);
  DMGIO.IF = 0;
  int ticks = 0;
  while (DMGIO.TIMA <= 0xFF && ticks < 16) {
    DMG_TimerTick();
    ticks++;
  }
  ASSERT_LE(ticks, 4);
  EXPECT_EQ(Read(0xFF05), 0x00);
  EXPECT_EQ(DMGIO.IF & 0x04, 0);
  DMG_TimerTick();
  EXPECT_EQ(Read(0xFF05), 0x80);
  EXPECT_EQ(DMGIO.IF & 0x04, 0x04);
}

TEST(DMGTimer, WritingTIMAInTheReloadCycleCancelsReloadAndInterrupt) {
  TempFolders temp;
  ASSERT_TRUE(Load(temp, Make(kIdle)));
  Write(0xFF06, 0x80);
  Write(0xFF07, 0x05);
  Write(0xFF05, 0xFF);
  DMGIO.IF = 0;
  while (DMGIO.TIMA <= 0xFF) DMG_TimerTick();
  Write(0xFF05, 0x10);
  DMG_TimerTick();
  EXPECT_EQ(Read(0xFF05), 0x10);
  EXPECT_EQ(DMGIO.IF & 0x04, 0);
}

TEST(DMGTimer, CountsEvery4Or256CyclesAndOnceMoreWhenDIVIsResetOnAHighBit) {
  TempFolders temp;
  ASSERT_TRUE(Load(temp, Make(kIdle)));
  Write(0xFF04, 0);
  Write(0xFF07, 0x05);
  Write(0xFF05, 0x00);
  // The counter runs 0, 1, 2 ...: the selected bit falls at 4, 8, 12 ...
  for (int i = 0; i <= 400; i++) DMG_TimerTick();
  EXPECT_EQ(Read(0xFF05), 100);
  Write(0xFF04, 0);
  Write(0xFF07, 0x04);
  Write(0xFF05, 0x00);
  for (int i = 0; i <= 1024; i++) DMG_TimerTick();
  EXPECT_EQ(Read(0xFF05), 4);
  // The selected bit (bit 1 at $05) is high: a DIV write is a falling edge.
  Write(0xFF07, 0x05);
  while (!(DMGIO.Counter & 0x02)) DMG_TimerTick();
  DMG_TimerTick();  // the level follows the high bit
  Write(0xFF05, 0x00);
  Write(0xFF04, 0x00);
  DMG_TimerTick();
  EXPECT_EQ(Read(0xFF05), 1);
}

// ---- picture unit ----

TEST(DMGPicture, LineModesAndTheLYCInterrupt) {
  TempFolders temp;
  ASSERT_TRUE(Load(temp, Make(kIdle)));
  RunUntilLY(10);
  RunUntilLY(11);
  int counts[4] = {0, 0, 0, 0};
  int first = Read(0xFF41) & 3;
  int cycles = 0;
  while (DMGPPU.LY == 11) {
    counts[Read(0xFF41) & 3]++;
    RunCycles(1);
    cycles++;
  }
  EXPECT_EQ(first, 0) << "the first 4 dots of a line read mode 0";
  EXPECT_EQ(cycles, 114);
  EXPECT_EQ(counts[2], 20);
  EXPECT_EQ(counts[3], 42);
  EXPECT_EQ(counts[0], 52);
  // LY=LYC with its interrupt source on: IF bit 1 when line 20 begins.
  Write(0xFF45, 20);
  Write(0xFF41, 0x40);
  DMGIO.IF = 0;
  RunUntilLY(19);
  EXPECT_EQ(DMGIO.IF & 0x02, 0);
  RunUntilLY(20);
  RunCycles(2);
  EXPECT_EQ(DMGIO.IF & 0x02, 0x02);
  EXPECT_EQ(Read(0xFF41) & 0x04, 0x04);
  // The OAM source fires at line 144 too.
  Write(0xFF41, 0x20);
  RunUntilLY(143);
  DMGIO.IF = 0;
  RunUntilLY(144);
  EXPECT_EQ(DMGIO.IF & 0x02, 0x02);
}

// The frame loop sets the scheduler's clock back to 0 between frames
// (Sched_Rebase). Drawing, which runs behind, keeps its dots' times across
// that: a register written in the middle of mode 3 after the rebase draws
// the dots up to that moment only, and the line leaves mode 3 at the same
// cycle as without the rebase.
TEST(DMGPicture, DrawingKeepsItsTimesAcrossTheClocksRebase) {
  TempFolders temp;
  int cycles[2] = {0, 0};
  for (int rebase = 0; rebase < 2; rebase++) {
    ASSERT_TRUE(Load(temp, Make(kIdle)));
    RunUntilLY(11);
    while ((Read(0xFF41) & 3) != 3) RunCycles(1);
    RunCycles(5);
    if (rebase) Sched_Rebase();
    Write(0xFF42, 3);  // SCY: the dots so far are drawn first
    for (; (Read(0xFF41) & 3) == 3 && cycles[rebase] < 100; cycles[rebase]++) RunCycles(1);
  }
  EXPECT_GT(cycles[0], 30);
  EXPECT_EQ(cycles[1], cycles[0]);
}

// A line drawn while LY reads 144-153 (a loaded state can start one there)
// finds its sprites as on any line, from the same OAM scan: the entries of
// OAM 30-39 sit on line 0, sprites are on, and LY jumps to 150 before the
// drawing starts.
TEST(DMGPicture, ALineDrawnBelowTheDisplayScansOAMInBounds) {
  TempFolders temp;
  ASSERT_TRUE(Load(temp, Make(kIdle)));
  Write(0xFF40, 0x93);  // display, sprites, background
  for (int i = 30; i < 40; i++) {
    DMGPPU.OAM[4 * i] = 16;
    DMGPPU.OAM[4 * i + 1] = static_cast<uint8_t>(8 * (i - 29));
  }
  RunUntilLY(9);
  RunUntilLY(10);
  while ((Read(0xFF41) & 3) != 2) RunCycles(1);
  DMGPPU.LY = 150;
  RunUntilLY(0);
  EXPECT_EQ(DMGPPU.LY, 0);
}

// OAM DMA from video memory while a line is drawn reads $FF (video memory
// is locked) on the video bus: the processor's reads of ROM, on the
// external bus, are not taken over by the DMA's byte, whatever bus the
// processor used last.
TEST(DMGPicture, DMAFromVideoMemoryWhileDrawingHoldsTheVideoBus) {
  TempFolders temp;
  ASSERT_TRUE(Load(temp, Make(kIdle)));
  RunUntilLY(20);
  while ((Read(0xFF41) & 3) != 3) RunCycles(1);
  Write(0xFF46, 0x80);
  Read(0x0150);  // the external bus last
  RunCycles(3);
  ASSERT_EQ(Read(0xFF41) & 3, 3);
  EXPECT_EQ(DMGPPU.DMAIndex, 2);
  EXPECT_EQ(DMGDMABus.Class, 3);
  EXPECT_EQ(Read(0x0150), 0x18);
}

TEST(DMGPicture, WindowLineCounterCountsOnlyLinesThatShowTheWindow) {
  TempFolders temp;
  ASSERT_TRUE(Load(temp, Make(kIdle)));
  Write(0xFF4A, 10);
  Write(0xFF4B, 7);
  Write(0xFF40, 0xB1);
  uint8_t work[8];
  RunUntilLY(0);
  RunUntilLY(144);
  DMG_PPU_StoreWork(work);
  EXPECT_EQ(work[3], 134);
  RunUntilLY(50);
  Write(0xFF40, 0x91);
  RunUntilLY(60);
  Write(0xFF40, 0xB1);
  RunUntilLY(144);
  DMG_PPU_StoreWork(work);
  EXPECT_EQ(work[3], 124);
}

TEST(DMGPicture, SpriteEarlierInOAMWinsAtEqualX) {
  TempFolders temp;
  ASSERT_TRUE(Load(temp, Make(kIdle)));
  Write(0xFF40, 0x00);
  std::memset(VideoRAM, 0, 0x2000);
  for (int row = 0; row < 8; row++) {
    VideoRAM[16 + 2 * row] = 0xFF;      // tile 1: colour 1
    VideoRAM[32 + 2 * row] = 0xFF;      // tile 2: colour 3
    VideoRAM[32 + 2 * row + 1] = 0xFF;
  }
  std::memset(DMGPPU.OAM, 0, 160);
  const uint8_t sprites[8] = {40, 40, 1, 0, 40, 40, 2, 0};
  std::memcpy(DMGPPU.OAM, sprites, 8);
  Write(0xFF47, 0xE4);
  Write(0xFF48, 0xE4);
  Write(0xFF40, 0x93);
  for (int f = 0; f < 3; f++) {
    RunUntilLY(0);
    RunUntilLY(144);
  }
  EXPECT_EQ(FrameLines[2 * 26][2 * 34], DMGShadeColors[1]);
  std::memcpy(DMGPPU.OAM, sprites + 4, 4);
  std::memcpy(DMGPPU.OAM + 4, sprites, 4);
  RunUntilLY(0);
  RunUntilLY(144);
  EXPECT_EQ(FrameLines[2 * 26][2 * 34], DMGShadeColors[3]);
  EXPECT_EQ(FrameLines[2 * 26][2 * 60], DMGShadeColors[0]) << "background beside the sprites";
}

TEST(DMGPicture, LCDOffMidFrameBlanksOnceAndSkipsTheFirstFrameAfterOn) {
  TempFolders temp;
  ASSERT_TRUE(Load(temp, Make(kIdle)));
  RunUntilLY(0);
  RunUntilLY(50);
  Write(0xFF40, 0x11);
  EXPECT_EQ(Read(0xFF44), 0);
  EXPECT_EQ(Read(0xFF41) & 3, 0);
  const uint32_t blits = FramesBlitted;
  RunCycles(17556 + 10);
  EXPECT_EQ(FramesBlitted, blits + 1) << "one blank frame";
  EXPECT_EQ(FrameLines[100][100], DMGShadeColors[0]);
  RunCycles(17556 * 2);
  EXPECT_EQ(FramesBlitted, blits + 1);
  Write(0xFF40, 0x91);
  RunCycles(17556 + 10);
  EXPECT_EQ(FramesBlitted, blits + 1) << "the first frame after on is not shown";
  RunCycles(17556);
  EXPECT_EQ(FramesBlitted, blits + 2);
}

// ---- controllers ----

// An image of n 16 KB banks whose last byte holds the bank number.
std::vector<uint8_t> BankedImage(uint8_t type, uint8_t ramCode, uint32_t banks) {
  std::vector<uint8_t> image = Make(kIdle, type, ramCode, banks * 0x4000);
  for (uint32_t b = 0; b < banks; b++) image[b * 0x4000 + 0x3FFF] = static_cast<uint8_t>(b);
  return image;
}

TEST(DMGControllers, MBC1BankTablesInBothModes) {
  TempFolders temp;
  ASSERT_TRUE(Load(temp, BankedImage(0x01, 0x00, 64)));
  EXPECT_EQ(Read(0x7FFF), 1);
  Write(0x2000, 0x05);
  EXPECT_EQ(Read(0x7FFF), 5);
  for (uint8_t v : {0x00, 0x20, 0x40, 0x60}) {
    Write(0x2000, v);
    EXPECT_EQ(Read(0x7FFF), 1) << "bank value " << int(v);
  }
  Write(0x4000, 0x01);
  Write(0x2000, 0x00);
  EXPECT_EQ(Read(0x7FFF), 0x21);
  Write(0x2000, 0x03);
  EXPECT_EQ(Read(0x7FFF), 0x23);
  Write(0x6000, 0x01);  // mode 1: the upper bits go to the RAM bank
  EXPECT_EQ(Read(0x7FFF), 0x03);
  EXPECT_EQ(Read(0x3FFF), 0x00);
}

TEST(DMGControllers, MBC3BanksAndClockRegistersNeverReachBatteryRAM) {
  TempFolders temp;
  ASSERT_TRUE(Load(temp, BankedImage(0x13, 0x03, 16)));
  EXPECT_EQ(SRAMSize, 32768);
  Write(0x2000, 0x05);
  EXPECT_EQ(Read(0x7FFF), 5);
  Write(0x2000, 0x00);
  EXPECT_EQ(Read(0x7FFF), 1);
  Write(0x0000, 0x0A);
  Write(0x4000, 0x01);
  Write(0xA000, 0x55);
  EXPECT_EQ(SRAMBuffer[0x2000], 0x55);
  for (uint8_t sel = 0x08; sel <= 0x0C; sel++) {
    Write(0x4000, sel);
    Write(0xA000, static_cast<uint8_t>(0x70 + sel));
    EXPECT_EQ(Read(0xA123), 0x70 + sel);
    EXPECT_EQ(MBC3Block[4 + sel - 8], 0x70 + sel);
  }
  for (uint32_t bank = 0; bank < 4; bank++)
    EXPECT_NE(SRAMBuffer[bank * 0x2000], 0x78) << "the clock writes stayed out of RAM";
  Write(0x0000, 0x00);
  EXPECT_EQ(Read(0xA000), 0xFF) << "disabled RAM reads $FF";
}

TEST(DMGControllers, MBC3ClockBytesAndMBC2CellsSurviveInTheMbcFile) {
  TempFolders temp;
  ASSERT_TRUE(Load(temp, BankedImage(0x10, 0x03, 8), "clock.gb"));
  Write(0x0000, 0x0A);
  for (uint8_t sel = 0x08; sel <= 0x0C; sel++) {
    Write(0x4000, sel);
    Write(0xA000, static_cast<uint8_t>(0x30 + sel));
  }
  MBC3Block[9] = 0x5C;
  MBC3Block[10] = 0x5D;
  Chip_DetachAll();
  std::vector<uint8_t> file = testing_support::ReadFile(temp.Path("clock.mbc"));
  ASSERT_EQ(file.size(), 7u);
  EXPECT_EQ(file[0], 0x38);
  EXPECT_EQ(file[6], 0x5D);
  std::memset(MBC3Block, 0, sizeof(MBC3Block));
  ASSERT_TRUE(GamePak_Load(temp.Path("clock.gb")));
  for (int i = 0; i < 7; i++) EXPECT_EQ(MBC3Block[4 + i], file[i]);

  ASSERT_TRUE(Load(temp, BankedImage(0x06, 0x00, 8), "cells.gb"));
  Write(0x0000, 0x0A);
  Write(0xA000, 0x03);
  Write(0xA3FF, 0x0E);  // cell $1FF
  EXPECT_EQ(Read(0xA200), 0xF3) << "$A200 is the cell of $A000";
  Write(0x2000, 0x03);
  EXPECT_EQ(Read(0x7FFF), 1) << "a bank write needs address bit 8";
  Write(0x2100, 0x03);
  EXPECT_EQ(Read(0x7FFF), 3);
  Chip_DetachAll();
  file = testing_support::ReadFile(temp.Path("cells.mbc"));
  ASSERT_EQ(file.size(), 512u);
  EXPECT_EQ(file[0], 0x03);
  EXPECT_EQ(file[0x1FF], 0x0E);
  ASSERT_TRUE(GamePak_Load(temp.Path("cells.gb")));
  Write(0x0000, 0x0A);
  EXPECT_EQ(Read(0xA1FF), 0xFE);
}

TEST(DMGControllers, MBC5AndOtherControllers) {
  TempFolders temp;
  ASSERT_TRUE(Load(temp, BankedImage(0x19, 0x00, 8)));
  Write(0x2000, 0x00);
  EXPECT_EQ(Read(0x7FFF), 0) << "MBC5 maps bank 0 at $4000";
  Write(0x2000, 0x03);
  Write(0x3000, 0x01);
  EXPECT_EQ(Read(0x7FFF), 3) << "bit 8 waits for the next low write";
  Write(0x2000, 0x82);  // bank $182 -> $02 (only 128 banks are reachable)
  EXPECT_EQ(Read(0x7FFF), 2);

  ASSERT_TRUE(Load(temp, BankedImage(0xFD, 0x00, 32)));
  Write(0xA001, 10);
  EXPECT_EQ(Read(0xA000), 0xF1) << "TAMA5 register 10";
  Write(0xA001, 0);
  Write(0xA000, 0x05);
  Write(0xA001, 1);
  Write(0xA000, 0x01);
  EXPECT_EQ(Read(0x7FFF), 0x15);

  ASSERT_TRUE(Load(temp, BankedImage(0xFF, 0x00, 8)));
  Write(0x2000, 0x05);
  EXPECT_EQ(Read(0x7FFF), 1) << "HuC1 keeps the first 32 KB";

  ASSERT_TRUE(Load(temp, BankedImage(0x0B, 0x00, 128)));
  EXPECT_EQ(Read(0x3FFF), 126) << "MMM01 shows the last 32 KB after reset";
  EXPECT_EQ(Read(0x7FFF), 127);
  Write(0x2000, 0x24);
  Write(0x0000, 0x40);  // lock: mask $60, base := $24 and $60
  EXPECT_EQ(Read(0x3FFF), 0x20);
  EXPECT_EQ(Read(0x7FFF), 0x24);
  Write(0x2000, 0x10);
  EXPECT_EQ(Read(0x7FFF), 0x30);
  Write(0x2000, 0x44);
  Write(0x0000, 0x40);  // already locked
  EXPECT_EQ(Read(0x3FFF), 0x20);

  ASSERT_TRUE(Load(temp, BankedImage(0xFC, 0x03, 8)));
  SRAMBuffer[5] = 0x66;
  EXPECT_EQ(Read(0xA005), 0x66) << "Camera RAM reads without enable";
  Write(0x4000, 0x10);
  EXPECT_EQ(Read(0xA005), 0x00);
}

// ---- limits and restored indexes ----

TEST(DMGCartridge, RAMSizeCode5IsClampedToTheBatteryStoreAndLargerFilesAreRefused) {
  TempFolders temp;
  std::vector<uint8_t> big(kSRAMBufferSize + 1000, 0xAB);
  testing_support::WriteFile(temp.Path("big.sav"), big);
  testing_support::LogCapture log;
  ASSERT_TRUE(Load(temp, BankedImage(0x1B, 0x05, 8), "big.gb"));
  EXPECT_EQ(SRAMSize, static_cast<int32_t>(kSRAMBufferSize));
  EXPECT_EQ(SRAMMask, kSRAMBufferSize - 1);
  EXPECT_EQ(SRAMBuffer[0], 0x00) << "the oversized battery file was not read";
  EXPECT_TRUE(log.Contains("Battery file larger than the cartridge RAM, not used: " + temp.Path("big.sav")));
  Write(0x0000, 0x0A);
  Write(0x4000, 0x0F);
  Write(0xBFFF, 0x12);
  EXPECT_EQ(SRAMBuffer[0x1FFFF], 0x12);
  Chip_DetachAll();
  EXPECT_EQ(testing_support::ReadFile(temp.Path("big.sav")).size(), big.size()) << "kept as it was";
}

// ---- sound ----

TEST(DMGSound, NoiseRegisterPeriods) {
  auto period = [](bool narrow) {
    uint16_t r = 1;
    for (int i = 0; i < 200; i++) r = DMG_APU_NoiseStep(r, narrow);  // settle
    const uint16_t start = r;
    int n = 0;
    do {
      r = DMG_APU_NoiseStep(r, narrow);
      n++;
    } while (r != start && n < 70000);
    return n;
  };
  EXPECT_EQ(period(true), 127);
  EXPECT_EQ(period(false), 32767);
}

// NR43's top shifts give the noise channel a period past 16 bits (kept as
// 0: a step every 65,536 clocks); a state holding it loads it as it is.
TEST(DMGSound, NoisePeriodOfTheTopShiftsLoadsAsSaved) {
  TempFolders temp;
  ASSERT_TRUE(Load(temp, Make(kIdle)));
  Write(0xFF26, 0x80);
  Write(0xFF22, 0xF0);
  ASSERT_EQ(DMGAPUState.Noise.Period, 0);
  ASSERT_TRUE(State_SaveFile(ImageName));
  Write(0xFF22, 0x00);
  ASSERT_TRUE(State_LoadFile(ImageName));
  EXPECT_EQ(DMGAPUState.Noise.Period, 0);
}

// Wave RAM read while channel 3 plays gives the byte under the play
// position at the read: the channel runs up to the read first. After the
// trigger's first period (1,024 cycles), a sample every 8 cycles, so reads
// 16 cycles apart give the bytes in turn.
TEST(DMGSound, WaveRAMReadWhilePlayingFollowsThePlayPosition) {
  TempFolders temp;
  ASSERT_TRUE(Load(temp, Make(kIdle)));
  Write(0xFF26, 0x80);  // sound on
  Write(0xFF1A, 0x00);  // channel 3 off: wave RAM takes the bytes
  for (int i = 0; i < 16; i++) Write(static_cast<uint16_t>(0xFF30 + i), static_cast<uint8_t>(i * 0x11));
  Write(0xFF1A, 0x80);
  Write(0xFF1D, 0xF0);
  Write(0xFF1E, 0x87);  // trigger at $7F0: 16 half clocks a sample
  RunCycles(1100);
  uint8_t previous = Read(0xFF30);
  for (int i = 0; i < 8; i++) {
    RunCycles(16);
    const uint8_t byte = Read(0xFF30);
    EXPECT_EQ(byte, static_cast<uint8_t>(previous + 0x11)) << "read " << i;
    previous = byte;
  }
}

}  // namespace

namespace {

TEST(DMGDebugger, SingleStepStopsAtTheNextFetchAndGivesUpInsideHalt) {
  TempFolders temp;
  // $0150: LD B,$12; HALT (interrupts off, IE 0: it never ends)
  ASSERT_TRUE(Load(temp, Make({0x06, 0x12, 0x76})));
  ASSERT_TRUE(gbimage::RunToPC(0x0150));
  CycleBudget = 0;  // between frames, as when the inspector steps
  DMG_CPU_StepInstruction();
  TSM83Registers r;
  DMG_CPU_GetRegisters(r);
  EXPECT_EQ(r.PC, 0x0152);
  EXPECT_EQ(r.BC >> 8, 0x12);
  DMG_CPU_StepInstruction();  // the HALT: 4,096 events, then back
  DMG_CPU_GetRegisters(r);
  EXPECT_EQ(r.PC, 0x0153);
  DMG_CPU_StepInstruction();
  DMG_CPU_GetRegisters(r);
  EXPECT_EQ(r.PC, 0x0153) << "still waiting";
}

}  // namespace
