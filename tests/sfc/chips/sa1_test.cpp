// The SA-1 in the machine: who may write and read each register, the
// interrupt lines both ways and the vectors, the arithmetic unit, the bit
// reader, both memory maps with the bitmap views and ROM banks, DMA,
// character conversion types 1 and 2, and the processor's timing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame/chip.h"
#include "frame/sched.h"
#include "frame/sram.h"
#include "sfc/chips/sa1.h"
#include "sfc/sfc_cpu.h"
#include "shell/frameloop.h"
#include "tests/sfc/chips/cart_fixture.h"

namespace {

using sfc_chips::Cartridge;

struct SA1Machine : Cartridge {
  SA1Machine() {
    Header(0x23, 0x35, 0x05);  // SA-1, BW-RAM with battery, 32 KB
    // The ROM's bytes tell their file offset: byte k is k xor (k >> 8).
    for (uint32_t k = 0x100; k < rom.size(); k++)
      if (k < 0x7FB0 || k >= 0x8000) rom[k] = static_cast<uint8_t>(k ^ (k >> 8));
  }
  // The SA-1's own accesses.
  static void SA1Write(uint32_t address, uint8_t value) {
    SA1_BusWrite(static_cast<uint8_t>(address >> 16), static_cast<uint16_t>(address), value);
  }
  static uint8_t SA1Read(uint32_t address, uint8_t open = 0) {
    return SA1_BusRead(static_cast<uint8_t>(address >> 16), static_cast<uint16_t>(address), open);
  }
  static uint32_t MR() { return static_cast<uint32_t>(SA1.MR); }
  // Starts the SA-1 at address (bank 0), from its reset.
  static void StartAt(uint16_t address) {
    Write(0x2200, 0x20);
    Write16(0x2203, address);
    Write(0x2200, 0x00);
  }
};

// ---- registers and interrupt lines ----

TEST_F(SA1Machine, ResetHoldsTheSA1WithTheRegistersReset) {
  Load();
  EXPECT_TRUE(Chip_IsAttached(SA1Chip));
  EXPECT_EQ(SA1.CCNT, 0x20);
  EXPECT_EQ(SA1.BWPA, 0xFF);
  EXPECT_EQ(SA1.XB[3], 3);
  EXPECT_FALSE(Sched_IsPending(SA1Event));
  EXPECT_EQ(SA1CPU.Step, 2u) << "the reset run is next";
  EXPECT_EQ(Read(0x230E), 0x10) << "VC";
}

TEST_F(SA1Machine, EachRegisterHasItsWriterAndReader) {
  Load();
  Write(0x2209, 0x85);  // SCNT is the SA-1's
  EXPECT_EQ(SA1.SCNT, 0);
  SA1Write(0x2201, 0x80);  // SIE is the S-CPU's
  EXPECT_EQ(SA1.SIE, 0);
  Write(0x2210, 0x11);  // TMC: both
  EXPECT_EQ(SA1.TMC, 0x11);
  SA1Write(0x2210, 0x22);
  EXPECT_EQ(SA1.TMC, 0x22);
  SA1Write(0x2209, 0x05);
  Write(0x2200, 0x23);  // message 3, SA-1 still held
  EXPECT_EQ(Read(0x2300), 0x05) << "SFR: SCNT's message";
  EXPECT_EQ(SA1Read(0x2301), 0x03) << "CFR: CCNT's message";
  EXPECT_EQ(Read(0x2301, 0x77), 0x77) << "CFR is the SA-1's: the bus keeps its byte";
  EXPECT_EQ(SA1Read(0x2300, 0x66), 0x66);
  EXPECT_EQ(SA1Read(0x230E, 0x55), 0x55);
}

TEST_F(SA1Machine, CCNTStopsAndStartsTheSA1FromItsResetVector) {
  std::vector<uint8_t> loop = {0xEA, 0x80, 0xFD};  // NOP; BRA back
  Put(0x1234, loop);                               // $00:9234
  Load();
  Write(0x2200, 0xA0);  // IRQ flag to the SA-1, still held
  EXPECT_EQ(SA1.CFlags & 0x80, 0x80);
  EXPECT_FALSE(Sched_IsPending(SA1Event));
  StartAt(0x9234);
  EXPECT_TRUE(Sched_IsPending(SA1Event));
  Line();
  T65816Registers r;
  SA1_GetRegisters(r);
  EXPECT_EQ(r.PB, 0);
  EXPECT_EQ(r.E, 1);
  EXPECT_GE(r.PC, 0x9234);
  EXPECT_LE(r.PC, 0x9237);
  // Held at once, and every start runs the reset again.
  Write(0x2200, 0x20);
  EXPECT_FALSE(Sched_IsPending(SA1Event));
  EXPECT_EQ(SA1CPU.Step, 2u);
  Write(0x2200, 0x00);
  Line();
  SA1_GetRegisters(r);
  EXPECT_GE(r.PC, 0x9234);
  EXPECT_LE(r.PC, 0x9237);
}

TEST_F(SA1Machine, NMIFromCCNTComesOnceUntilCICClearsTheFlag) {
  Load();
  SA1Write(0x220A, 0x10);  // CIE: NMI
  Write(0x2200, 0x30);
  EXPECT_EQ(SA1.NMIPending, 1);
  SA1.NMIPending = 0;
  Write(0x2200, 0x30);
  EXPECT_EQ(SA1.NMIPending, 0) << "the flag stands: no new edge";
  SA1Write(0x220B, 0x10);  // CIC
  Write(0x2200, 0x30);
  EXPECT_EQ(SA1.NMIPending, 1);
}

TEST_F(SA1Machine, TheSA1TakesItsNMIWithIMaskedAndItsIRQOnlyWithout) {
  // In I-RAM: SEI, then NOPs; the NMI handler at $0400, the IRQ handler at
  // $0700.
  Load();
  SA1.IRAM[0] = 0x78;
  for (int i = 1; i < 0x800; i++) SA1.IRAM[i] = 0xEA;
  Write16(0x2205, 0x0400);  // CNV
  Write16(0x2207, 0x0700);  // CIV
  StartAt(0x0000);
  Line();
  SA1Write(0x220A, 0x90);  // CIE: IRQ and NMI
  Write(0x2200, 0x80);     // IRQ to the SA-1: masked by I
  Line();
  T65816Registers r;
  SA1_GetRegisters(r);
  EXPECT_LT(r.PC, 0x0400);
  Write(0x2200, 0x90);  // and the NMI: taken all the same
  Line();
  SA1_GetRegisters(r);
  EXPECT_GE(r.PC, 0x0400);
  EXPECT_LT(r.PC, 0x0700);
  EXPECT_EQ(SA1.NMIPending, 0) << "cleared when taken";
}

TEST_F(SA1Machine, SCNTReachesTheSCPUThroughSIEAtTheNextRecomputation) {
  Load();
  SFCIRQLines = 0x80;  // the H/V timer's bit stays as it is
  SA1Write(0x2209, 0x80);
  EXPECT_EQ(SFCIRQLines, 0x80) << "SIE is 0";
  Write(0x2201, 0x80);
  EXPECT_EQ(SFCIRQLines, 0x80) << "SIE alone recomputes nothing";
  Write(0x2202, 0x00);
  EXPECT_EQ(SFCIRQLines, 0x88) << "a SIC write does";
  Write(0x2202, 0x80);
  EXPECT_EQ(SFCIRQLines, 0x80);
}

TEST_F(SA1Machine, VectorsComeFromTheRegisters) {
  Load();
  EXPECT_EQ(Read(0xFFEA), rom[0x7FEA]) << "SCNT bit 4 clear: the ROM";
  Write16(0x2205, 0x1234);  // CNV
  Write16(0x2203, 0x5678);  // CRV
  Write16(0x2207, 0x9ABC);  // CIV
  SA1Write(0x220C, 0x11);   // SNV
  SA1Write(0x220E, 0x22);   // SIV
  SA1Write(0x2209, 0x50);   // SCNT: both substitutions
  EXPECT_EQ(Read(0xFFEA), 0x11);
  EXPECT_EQ(Read(0xFFFA), 0x11);
  EXPECT_EQ(Read(0xFFEE), 0x22);
  EXPECT_EQ(Read(0xFFFC), rom[0x7FFC]) << "the S-CPU's reset vector stays";
  EXPECT_EQ(SA1Read(0xFFEA), 0x34);
  EXPECT_EQ(SA1Read(0xFFFB), 0x12);
  EXPECT_EQ(SA1Read(0xFFFC), 0x78);
  EXPECT_EQ(SA1Read(0xFFEF), 0x9A);
  EXPECT_EQ(SA1Read(0xFFE4), rom[0x7FE4]);
}

TEST_F(SA1Machine, IRAMWriteEnablesPerPage) {
  Load();
  Write(0x3000, 0x11);
  EXPECT_EQ(SA1.IRAM[0], 0) << "SIWP 0";
  Write(0x2229, 0x01);
  Write(0x3000, 0x11);
  Write(0x3100, 0x22);
  EXPECT_EQ(SA1.IRAM[0], 0x11);
  EXPECT_EQ(SA1.IRAM[0x100], 0) << "only $3000-$30FF";
  AccessClass = 0;
  EXPECT_EQ(Read(0x3000), 0x11);
  EXPECT_EQ(AccessClass, SFC_CLASS_PORT);
  SA1Write(0x0100, 0x33);
  EXPECT_EQ(SA1.IRAM[0x100], 0) << "CIWP 0";
  SA1Write(0x222A, 0x02);
  SA1Write(0x0100, 0x33);
  SA1Write(0x3101, 0x44);
  EXPECT_EQ(SA1.IRAM[0x100], 0x33);
  EXPECT_EQ(SA1.IRAM[0x101], 0x44);
  EXPECT_EQ(SA1Read(0x3000), 0x11);
  EXPECT_EQ(SA1.Class, SA1_CLASS_IRAM);
}

// ---- arithmetic ----

TEST_F(SA1Machine, MultiplyDivideAndSum) {
  Load();
  struct Row {
    uint8_t mcnt;
    uint16_t a, b;
    uint64_t mr;
    uint8_t of;
  } rows[] = {
      {0x00, 0x1234, 0xFFFE, 0xFFFFFFDB98ull, 0},  // MR byte 4 kept from before ($FF)
      {0x01, 100, 0xFFF9, 0xFF0002FFF2ull, 0},     // -14 remainder 2
      {0x01, 0xFF9C, 7, 0xFFFFFEFFF2ull, 0},       // -100 / 7: -14 remainder -2
      {0x01, 0x8000, 0xFFFF, 0xFF00008000ull, 0},  // -32768 / -1: $8000 remainder 0
      {0x03, 9, 2, 0xFF00010004ull, 0},            // bit 0 divides whatever bit 1 says
      {0x01, 5, 0, 0xFF00010004ull, 0x80},         // by 0: OF, MR kept
  };
  SA1.MR = 0xFF00000000ull;
  for (const Row& row : rows) {
    SA1.MCNT = row.mcnt;  // as stored, without the clear of a sum's start
    Write16(0x2251, row.a);
    Write16(0x2253, row.b);
    EXPECT_EQ(SA1.MR, row.mr) << std::hex << row.a << " " << row.b;
    EXPECT_EQ(Read(0x230B), 0) << "OF is the SA-1's";
    EXPECT_EQ(SA1.OF, row.of);
  }
  Write(0x2250, 0x02);  // sum: MR := 0
  EXPECT_EQ(SA1.MR, 0u);
  for (int i = 0; i < 5; i++) {
    Write16(0x2251, 0x4000);
    Write16(0x2253, 0x4000);
  }
  EXPECT_EQ(SA1.MR, 0x0050000000ull);
  EXPECT_EQ(SA1Read(0x230A), 0x00);
  EXPECT_EQ(SA1Read(0x2309), 0x50);
  EXPECT_EQ(SA1Read(0x230B), 0);
  // Up to the 40-bit limit: 512 sums of $7FFF x $7FFF stay below it, the
  // next one passes it.
  Write(0x2250, 0x02);
  for (int i = 0; i < 512; i++) {
    Write16(0x2251, 0x7FFF);
    Write16(0x2253, 0x7FFF);
  }
  EXPECT_EQ(SA1.OF, 0);
  Write16(0x2251, 0x7FFF);
  Write16(0x2253, 0x7FFF);
  EXPECT_EQ(SA1.OF, 0x80);
  EXPECT_EQ(SA1Read(0x230B), 0x80);
}

// ---- bit reader ----

TEST_F(SA1Machine, BitReaderStepsThroughTheROM) {
  Put(0x1000, {0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB});  // $00:9000
  Load();
  Write16(0x2259, 0x9000);
  Write(0x225B, 0x00);
  Write(0x2258, 0x84);  // step 4, automatic, position 4
  const uint16_t want[] = {0x5432, 0x6543, 0x7654, 0x8765};
  for (uint16_t w : want) {
    const uint8_t low = SA1Read(0x230C);
    const uint8_t high = SA1Read(0x230D);
    EXPECT_EQ(low | (high << 8), w);
  }
  EXPECT_EQ(SA1.VDA, 0x009002u) << "16 bits in: VDA moved on by 2 after the third read";
  EXPECT_EQ(SA1.BitPos, 4);
  // Without bit 7 the position stands; a VDA write sets it to 0.
  Write(0x2258, 0x05);
  SA1Read(0x230D);
  EXPECT_EQ(SA1.BitPos, 4);
  Write(0x2258, 0x80);  // step 16
  EXPECT_EQ(SA1.BitPos, 16);
  Write(0x2259, 0x00);
  EXPECT_EQ(SA1.BitPos, 0);
}

TEST_F(SA1Machine, BitReaderTakesEachByteThroughTheBankMap) {
  Load();
  // $01:FFFE is the end of the 64 KB image; the next 24-bit address, bank
  // $02, shows page 0 again, not what lies past the image.
  Write16(0x2259, 0xFFFE);
  Write(0x225B, 0x01);
  Write(0x2258, 0x00);
  const uint8_t low = SA1Read(0x230C);
  const uint8_t high = SA1Read(0x230D);
  EXPECT_EQ(low, rom[0xFFFE]);
  EXPECT_EQ(high, rom[0xFFFF]);
  Write(0x2258, 0x90);  // position 16: the two bytes from bank $02
  EXPECT_EQ(SA1Read(0x230C), rom[0x0000]);
  EXPECT_EQ(SA1Read(0x230D), rom[0x0001]);
}

TEST_F(SA1Machine, TheDebuggersReadNeitherWaitsNorMovesTheBitReader) {
  Put(0x1000, {0x21, 0x43, 0x65});
  Load();
  Write16(0x2259, 0x9000);
  Write(0x225B, 0x00);
  Write(0x2258, 0x84);
  SA1.Wait = 1;
  SRAMBuffer[0x10] = 0x77;
  EXPECT_EQ(SA1_BusReadUntimed(0x40, 0x0010), 0x77);
  EXPECT_EQ(SA1_BusReadUntimed(0x00, 0x230D), 0x54);
  EXPECT_EQ(SA1_BusReadUntimed(0x00, 0x230D), 0x54);
  EXPECT_EQ(SA1.Wait, 1);
  EXPECT_EQ(SA1.BitPos, 4);
  T65816Registers r;
  SA1_GetRegisters(r);
  EXPECT_EQ(r.E, 1);
  EXPECT_EQ(r.P & 0x34, 0x34);
}

// ---- memory maps ----

TEST_F(SA1Machine, BitmapViewsOfBWRAM) {
  Load();
  SA1Write(0x223F, 0x00);  // 4 bits per pixel
  SA1Write(0x600000, 0x05);
  SA1Write(0x600001, 0x0A);
  EXPECT_EQ(SRAMBuffer[0], 0xA5);
  EXPECT_EQ(SA1Read(0x600001), 0x0A);
  SA1Write(0x223F, 0x80);  // 2 bits per pixel
  const uint8_t pixels[] = {1, 2, 3, 0};
  for (int i = 0; i < 4; i++) SA1Write(0x600004 + i, pixels[i]);
  EXPECT_EQ(SRAMBuffer[1], 0x39);
  EXPECT_EQ(SA1Read(0x600006), 3);
  // BMAP $81 with 4 bits: $6000 is pixel $2000, BW-RAM byte $1000 bits 0-3.
  SA1Write(0x223F, 0x00);
  SA1Write(0x2225, 0x81);
  SRAMBuffer[0x1000] = 0x70;
  SA1Write(0x006000, 0x0C);
  EXPECT_EQ(SRAMBuffer[0x1000], 0x7C);
  EXPECT_EQ(SA1.Class, SA1_CLASS_BWRAM);
  // BMAP $01: plain BW-RAM from $2000.
  SA1Write(0x2225, 0x01);
  EXPECT_EQ(SA1Read(0x007000), SRAMBuffer[0x3000]);
  // The SA-1's banks $40-$5F and the S-CPU's $40-$4F, $6000-$7FFF by BMAPS.
  SA1Write(0x5F1234, 0x99);
  EXPECT_EQ(SRAMBuffer[0x1234 | (0x1F0000 & SRAMMask)], 0x99);
  Write(0x2224, 0x02);
  AccessClass = 0;
  EXPECT_EQ(Read(0x006000), SRAMBuffer[0x4000]);
  EXPECT_EQ(AccessClass, SFC_CLASS_SRAM);
  Write(0x401234, 0x98);
  EXPECT_EQ(SRAMBuffer[0x1234], 0x98);
  EXPECT_EQ(Read(0x500000, 0x42), 0x42) << "bank $50 is not the S-CPU's";
}

TEST_F(SA1Machine, BWRAMAndROMAccessesDelayTheSA1) {
  Load();
  SA1.Wait = 1;
  SA1Read(0x400000);
  SA1Write(0x400000, 1);
  EXPECT_EQ(SA1.Wait, 3);
  SA1Read(0x008000);
  EXPECT_EQ(SA1.Wait, 3) << "the SA-1's own ROM reads cost nothing";
  EXPECT_EQ(SA1.Class, SA1_CLASS_ROM);
  Read(0x008000);
  EXPECT_EQ(SA1.Wait, 4) << "an S-CPU ROM read while the SA-1 reads ROM";
  SA1.Class = SA1_CLASS_IRAM;
  Read(0x008000);
  EXPECT_EQ(SA1.Wait, 4);
}

TEST_F(SA1Machine, ROMBanksFollowCXBToFXB) {
  rom.resize(0x400000);  // 4 MB: page p starts with p
  for (uint32_t p = 0; p < 128; p++) rom[p * 0x8000 + 0x10] = static_cast<uint8_t>(p);
  Load();
  auto page = [](uint32_t address) { return Read(address + 0x10); };
  EXPECT_EQ(page(0x008000), 0);
  EXPECT_EQ(page(0x3F8000), 63);
  EXPECT_EQ(page(0xC00000), 0);
  EXPECT_EQ(page(0xC08000), 1);
  EXPECT_EQ(page(0xF00000), 96);
  Write(0x2220, 0x83);  // CXB: banks $00-$1F from the fourth megabyte
  EXPECT_EQ(page(0x008000), 96);
  EXPECT_EQ(page(0x1F8000), 127);
  EXPECT_EQ(page(0xC00000), 96);
  Write(0x2220, 0x03);  // bit 7 clear: $00-$1F stay, $C0-$CF follow
  EXPECT_EQ(page(0x008000), 0);
  EXPECT_EQ(page(0xC00000), 96);
  EXPECT_EQ(SA1Read(0xC00010), 96) << "the SA-1 sees the same banks";
}

// ---- DMA ----

TEST_F(SA1Machine, DMAFromROMIntoIRAM) {
  Load();
  SA1Write(0x222A, 0xFF);
  SA1Write(0x2230, 0x80);
  Write16(0x2232, 0x9000);
  Write(0x2234, 0x00);
  SA1Write(0x2238, 0x10);
  SA1Write(0x2239, 0x00);
  Write(0x2237, 0x00);
  Write(0x2235, 0x00);
  SA1.Wait = 1;
  Write(0x2236, 0x01);  // the middle byte starts it
  for (int i = 0; i < 16; i++) EXPECT_EQ(SA1.IRAM[0x100 + i], rom[0x1000 + i]) << i;
  EXPECT_EQ(SA1.SDA, 0x009010u);
  EXPECT_EQ(SA1.DDA, 0x000110u);
  EXPECT_EQ(SA1.DTC, 0);
  EXPECT_EQ(SA1.Wait, 17) << "one period a byte";
  EXPECT_EQ(SA1.CFlags & 0x20, 0x20);
}

TEST_F(SA1Machine, DMAOfZeroBytesMoves65536AndWrapsInTheBank) {
  Load();
  SA1Write(0x222A, 0xFF);
  SA1.IRAM[0] = 0x5A;
  SA1Write(0x2230, 0x84);  // to BW-RAM
  Write16(0x2232, 0x8000);
  Write(0x2234, 0x00);
  SA1Write(0x2238, 0x00);
  SA1Write(0x2239, 0x00);
  Write16(0x2235, 0x0000);
  Write(0x2237, 0x40);  // the bank byte starts it
  EXPECT_EQ(SA1.SDA, 0x008000u) << "wrapped within bank $00";
  EXPECT_EQ(SA1.DDA, 0x400000u);
  // The second half came from $00:0000-$7FFF: byte 0 from I-RAM.
  EXPECT_EQ(SRAMBuffer[0], 0x5A);
}

TEST_F(SA1Machine, ADMAWritingItsOwnStartRegistersStartsNothing) {
  Put(0x1000, {0x00, 0x01, 0x00});
  Load();
  SA1Write(0x2230, 0x00);
  Write16(0x2235, 0x2236);
  Write(0x2237, 0x00);
  Write16(0x2232, 0x9000);
  Write(0x2234, 0x00);
  SA1Write(0x2238, 0x03);
  SA1Write(0x2239, 0x00);
  SA1Write(0x2230, 0x80);
  Write(0x2236, 0x22);  // start: $9000 -> $00:2236, $2237, $2238
  EXPECT_EQ(SA1.DTC, 0);
  EXPECT_EQ(SA1.SDA, 0x009003u) << "three bytes, no transfer inside it";
  EXPECT_EQ(SA1.DMARunning, 0);
}

// ---- character conversion ----

// Planar rows of a character from 8 x 8 pixel values, as the picture unit
// reads them.
std::vector<uint8_t> Character(const uint8_t (&pixels)[8][8], int depth) {
  std::vector<uint8_t> c(depth * 8);
  for (int y = 0; y < 8; y++)
    for (int plane = 0; plane < depth; plane++) {
      uint8_t b = 0;
      for (int x = 0; x < 8; x++) b = static_cast<uint8_t>((b << 1) | ((pixels[y][x] >> plane) & 1));
      c[16 * (plane / 2) + 2 * y + (plane & 1)] = b;
    }
  return c;
}

TEST_F(SA1Machine, Type1ConvertsAsTheSCPUReads) {
  Load();
  // A virtual bitmap of 4 bits per pixel, two characters per line (CDMA
  // $05: 4 bits, 2 characters, a stride of 8 bytes).
  uint8_t a[8][8], b[8][8];
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) {
      a[y][x] = static_cast<uint8_t>((x + 3 * y) & 15);
      b[y][x] = static_cast<uint8_t>((7 * x + y + 1) & 15);
    }
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x += 2) {
      SRAMBuffer[0x100 + y * 8 + x / 2] = static_cast<uint8_t>(a[y][x] | (a[y][x + 1] << 4));
      SRAMBuffer[0x100 + y * 8 + 4 + x / 2] = static_cast<uint8_t>(b[y][x] | (b[y][x + 1] << 4));
    }
  Write(0x2201, 0x20);  // SIE: conversion interrupt
  Write(0x2231, 0x05);
  SA1Write(0x2230, 0xB0);
  Write16(0x2232, 0x0100);
  Write(0x2234, 0x40);
  Write(0x2235, 0x00);
  Write(0x2236, 0x00);  // starts it: the first character is ready
  EXPECT_EQ(SFCIRQLines & 0x02, 0x02);
  EXPECT_EQ(Read(0x2300) & 0x20, 0x20);
  const std::vector<uint8_t> first = Character(a, 4), second = Character(b, 4);
  for (int i = 0; i < 32; i++) EXPECT_EQ(Read(0x400000 + i * 3), first[i]) << "byte " << i;
  // The 32nd read converted the second character; the 33rd returns its first byte.
  for (int i = 0; i < 32; i++) EXPECT_EQ(Read(0x4F1234), second[i]) << "byte " << i;
  EXPECT_EQ(SA1.SDA & 0xFFFF, 0x0100 + 64) << "a line of characters done: SDA moves 8 rows on";
  // CDMA bit 7 ends it: the bank reads BW-RAM again.
  Write(0x2231, 0x85);
  EXPECT_EQ(Read(0x400101), SRAMBuffer[0x101]);
}

TEST_F(SA1Machine, Type2PacksEachRowAndAlternatesBuffers) {
  Load();
  Write(0x2231, 0x01);  // 4 bits per pixel: characters of 32 bytes
  SA1Write(0x2230, 0xA0);
  Write16(0x2235, 0x0200);
  uint8_t pixels[9][8];
  for (int r = 0; r < 9; r++)
    for (int i = 0; i < 8; i++) pixels[r][i] = static_cast<uint8_t>((3 * r + 5 * i) & 15);
  for (int r = 0; r < 9; r++)
    for (int i = 0; i < 8; i++) Write(((r & 1) ? 0x2248 : 0x2240) + i, pixels[r][i]);  // both copies of BRF
  uint8_t first[8][8];
  for (int r = 0; r < 8; r++)
    for (int i = 0; i < 8; i++) first[r][i] = pixels[r][i];
  const std::vector<uint8_t> want = Character(first, 4);
  for (int i = 0; i < 32; i++) EXPECT_EQ(SA1.IRAM[0x200 + i], want[i]) << "byte " << i;
  EXPECT_EQ(SA1.DDA & 0xFFFF, 0x0220) << "the second buffer";
  EXPECT_EQ(SA1.IRAM[0x220], 0x55);
  EXPECT_EQ(SA1.IRAM[0x221], 0x33);
  EXPECT_EQ(SA1.IRAM[0x230], 0x5A);
  EXPECT_EQ(SA1.IRAM[0x231], 0xC9);
}

TEST_F(SA1Machine, CDMASelectsDepthCharactersAndStride) {
  Load();
  struct Row {
    uint8_t cdma, depth, size, perLine;
    uint16_t stride;
  } rows[] = {{0x00, 8, 64, 1, 8}, {0x01, 4, 32, 1, 4}, {0x02, 2, 16, 1, 2},
              {0x03, 4, 32, 1, 8}, {0x0D, 4, 32, 8, 32}, {0x1E, 2, 16, 128, 256}};
  for (const Row& r : rows) {
    Write(0x2231, r.cdma);
    EXPECT_EQ(SA1.Depth, r.depth);
    EXPECT_EQ(SA1.CharSize, r.size);
    EXPECT_EQ(SA1.CharsPerLine, r.perLine);
    EXPECT_EQ(SA1.Stride, r.stride) << int(r.cdma);
  }
}

// ---- timing ----

TEST_F(SA1Machine, AStepAPeriodInIRAMHalfThatInBWRAM) {
  // LDA #$EA over and over: every micro-step reads the next code byte.
  Load();
  for (int i = 0; i < 0x800; i++) SA1.IRAM[i] = (i & 1) ? 0xEA : 0xA9;
  StartAt(0x0000);
  Line();
  T65816Registers before, after;
  SA1_GetRegisters(before);
  Line();
  SA1_GetRegisters(after);
  EXPECT_EQ(after.PC - before.PC, 682);
  // The same loop in BW-RAM through the $6000 window.
  for (int i = 0; i < 0x2000; i++) SRAMBuffer[i] = (i & 1) ? 0xEA : 0xA9;
  StartAt(0x6000);
  Line();
  SA1_GetRegisters(before);
  Line();
  SA1_GetRegisters(after);
  EXPECT_EQ(after.PC - before.PC, 341);
}

TEST_F(SA1Machine, TheSCPUWakesFromWAIAsWithSingleClocks) {
  // The S-CPU waits in WAI; its IRQ handler latches the H counter, logs it
  // at $0200 + n and clears the request. The SA-1 raises one after a delay
  // that grows with every report.
  Put(0x0000, {0x78, 0x18, 0xFB,              // SEI CLC XCE
               0xA9, 0x00, 0x8D, 0x03, 0x22,  // CRV = $9000
               0xA9, 0x90, 0x8D, 0x04, 0x22,  //
               0xA9, 0x80, 0x8D, 0x01, 0x22,  // SIE
               0x9C, 0x00, 0x22,              // CCNT = 0: the SA-1 runs
               0x58, 0xCB, 0x80, 0xFD});      // CLI, WAI, BRA to the WAI
  Put(0x0F00, {0xAD, 0x37, 0x21,              // $8F00: LDA $2137
               0xAD, 0x3C, 0x21,              // LDA $213C
               0xA6, 0x00, 0x9D, 0x00, 0x02,  // LDX $00, STA $0200,X
               0xE6, 0x00,                    // INC $00
               0xA9, 0x80, 0x8D, 0x02, 0x22,  // SIC
               0x40});                        // RTI
  Put(0x1000, {0x78,                          // $9000: SEI
               0xC8, 0x98, 0x29, 0x3F,        // INY, TYA, AND #$3F
               0xAA, 0xE8, 0xCA, 0xD0, 0xFD,  // TAX, INX, DEX, BNE
               0xA9, 0x80, 0x8D, 0x09, 0x22,  // SCNT: IRQ to the S-CPU
               0x80, 0xF0});                  // BRA to the INY
  rom[0x7FEE] = 0x00;
  rom[0x7FEF] = 0x8F;
  struct Trail {
    std::vector<uint8_t> Memory;
    T65816Registers SA1Registers;
  };
  auto run = [this](bool single) {
    SFCSingleClocks = single;
    std::memset(WorkRAM, 0, 0x300);  // the shared buffer keeps what the last run left
    Load();
    for (int i = 0; i < 3; i++) Main_RunFrame();
    SFCSingleClocks = false;
    Trail t{std::vector<uint8_t>(WorkRAM, WorkRAM + 0x300), {}};
    SA1_GetRegisters(t.SA1Registers);
    return t;
  };
  const Trail single = run(true), runs = run(false);
  EXPECT_GT(single.Memory[0], 20) << "reports taken";
  EXPECT_TRUE(runs.Memory == single.Memory);
  EXPECT_EQ(std::memcmp(&runs.SA1Registers, &single.SA1Registers, sizeof(T65816Registers)), 0);
}

}  // namespace
