// The S-CPU's I/O registers at $4016/$4017 and $4200-$421F, through the bus.
#include <cstring>

#include "tests/brovel/brovel_fixture.h"

namespace brovel_test {
namespace {

// Counts of the hook calls the fixture installs; SetUp zeroes the counts for each test, while
// HdmaValue keeps whatever the HDMA enable hook last received.
int CounterLatches = 0;
int HdmaWrites = 0;
uint8_t HdmaValue = 0;
int HdmaResets = 0, ImageResets = 0;

// Each test starts and ends on a powered-up machine; TearDown puts back do-nothing hooks so later
// tests no longer bump these counters.
struct BrovelIO : ::testing::Test {
  void SetUp() override {
    PowerUpMachine();
    CounterLatches = HdmaWrites = HdmaResets = ImageResets = 0;
    IO_CounterLatchHook = [] { CounterLatches++; };
    IO_HdmaEnableHook = [](uint8_t v) {
      HdmaWrites++;
      HdmaValue = v;
    };
    IO_HdmaResetHook = [] { HdmaResets++; };
    IO_RtsImageResetHook = [] { ImageResets++; };
  }
  void TearDown() override {
    PowerUpMachine();
    IO_CounterLatchHook = [] {};
    IO_HdmaEnableHook = [](uint8_t) {};
    IO_HdmaResetHook = [] {};
    IO_RtsImageResetHook = [] {};
  }
  // All accesses go through the bus at bank $00; R16 reads the low byte, then the high byte, as
  // two separate reads.
  static void W(uint16_t address, uint8_t v) { BUS_WriteByte(0x00, address, v); }
  static uint8_t R(uint16_t address) { return BUS_ReadByte(0x00, address); }
  static uint16_t R16(uint16_t address) { return static_cast<uint16_t>(R(address) | (R(address + 1) << 8)); }
};

// $1234 / 0 gives quotient $FFFF with the dividend as remainder; $1234 / $10 gives $0123 remainder
// 4; 255 × 255 = $FE01 lands in $4216 alone.
TEST_F(BrovelIO, MultiplyAndDivideGiveTheirResultsAtOnce) {
  W(0x4204, 0x34);
  W(0x4205, 0x12);
  W(0x4206, 0x00);
  EXPECT_EQ(R16(0x4214), 0xFFFF);
  EXPECT_EQ(R16(0x4216), 0x1234);
  W(0x4206, 0x10);
  EXPECT_EQ(R16(0x4214), 0x0123);
  EXPECT_EQ(R16(0x4216), 0x0004);
  W(0x4202, 255);
  W(0x4203, 255);
  EXPECT_EQ(R16(0x4216), 255 * 255);
  EXPECT_EQ(R16(0x4214), 0x0123) << "the quotient stays";
}

// Bits 4-6 come from open bus and the read clears bit 7: $82 | ($FF & $70) = $F2, then $02 | ($50
// & $70) = $52, which also becomes the new open-bus value.
TEST_F(BrovelIO, TheNMIFlagReadsOnceWithOpenBusInBitsFourToSix) {
  IO.RDNMI = 0x82;
  Bus.OpenBusValue = 0xFF;
  EXPECT_EQ(R(0x4210), 0xF2);
  Bus.OpenBusValue = 0x50;
  EXPECT_EQ(R(0x4210), 0x52);
  EXPECT_EQ(Bus.OpenBusValue, 0x52);
}

// RDNMI bit 7 marks V-blank; only the 0→1 change of enable bit 7 raises the NMI, so the second
// write, with bit 7 already set, raises nothing.
TEST_F(BrovelIO, EnablingNMIInsideVBlankRaisesItOnce) {
  IO.RDNMI = 0x82;
  W(0x4200, 0x80);
  EXPECT_EQ(SCPU.NmiPending, 1);
  SCPU.NmiPending = 0;
  W(0x4200, 0x81);
  EXPECT_EQ(SCPU.NmiPending, 0);
}

// Only bit 0 of the high byte is kept: $FF gives $134, and $02 drops to $010.
TEST_F(BrovelIO, TimerRegistersKeepNineBits) {
  W(0x4208, 0xFF);
  W(0x4207, 0x34);
  EXPECT_EQ(IO.HTIME, 0x134);
  W(0x420A, 0x02);
  W(0x4209, 0x10);
  EXPECT_EQ(IO.VTIME, 0x010);
}

// With only the V timer enabled and VTIME equal to the current line, the enable write sets TIMEUP
// and IRQ source bit 0 at once, and the dispatcher switches from CPU_ExecuteE to
// CPU_ModeDispatchE.
TEST_F(BrovelIO, AVTimerOnTheCurrentLineWithoutHTimerFiresAtOnce) {
  CPU_UnpackFlags(SCPU, 0x0134);
  SCPU.CpuDispatch = CPU_ExecuteE;
  Bus.VCounter = 0x45;
  W(0x4209, 0x45);
  W(0x4200, 0x20);
  EXPECT_EQ(IO.TIMEUP, 0x80);
  EXPECT_EQ(SCPU.IrqSources & 1, 1);
  EXPECT_EQ(SCPU.CpuDispatch, CPU_ModeDispatchE);
}

// The target is HTIME × 2, armed only when it lies ahead of LineClock: 100 gives 200 ahead of 150;
// 101 gives 202, behind 250, so $7FFF; with V and H enabled, the line must also match VTIME.
TEST_F(BrovelIO, TheHTimerTargetIsArmedOnlyAheadOfTheLinePosition) {
  W(0x4207, 100);
  LineClock = 150;
  W(0x4200, 0x10);
  EXPECT_EQ(IO.IrqTarget, 200);
  LineClock = 250;
  W(0x4207, 101);
  EXPECT_EQ(IO.IrqTarget, 0x7FFF) << "a target already passed on this line";
  W(0x4200, 0x30);  // V and H timer: the V timer's line is not this one
  Bus.VCounter = 7;
  W(0x4209, 8);
  EXPECT_EQ(IO.IrqTarget, 0x7FFF);
  LineClock = 0;
  W(0x4209, 7);
  EXPECT_EQ(IO.IrqTarget, 202);
}

// The read returns bit 7 over open bus bits 0-6 ($80 | $7F = $FF) and clears only IRQ source bit
// 0.
TEST_F(BrovelIO, ReadingTIMEUPAcknowledgesTheTimerButNotTheChip) {
  IO.TIMEUP = 0x80;
  SCPU.IrqSources = 3;
  Bus.OpenBusValue = 0x7F;
  EXPECT_EQ(R(0x4211), 0xFF);
  EXPECT_EQ(IO.TIMEUP, 0);
  EXPECT_EQ(SCPU.IrqSources, 2);
}

// Mended: changing the timer enables clears the timer's request alone; a
// cartridge chip's request stays until the chip acknowledges it.
TEST_F(BrovelIO, ChangingTheTimerEnablesKeepsAChipRequestPending) {
  SCPU.IrqSources = 3;
  IO.TIMEUP = 0x80;
  W(0x4200, 0x10);
  EXPECT_EQ(SCPU.IrqSources, 2);
  EXPECT_EQ(IO.TIMEUP, 0);
  SCPU.IrqSources = 3;
  W(0x4200, 0x11);  // the enables did not change
  EXPECT_EQ(SCPU.IrqSources, 3);
}

// Mended likewise: the restore derives the timer's request from TIMEUP and
// leaves the chip's to the chip units.
TEST_F(BrovelIO, TheRestoreDerivesOnlyTheTimerRequest) {
  SCPU.IrqSources = 2;
  IO.TIMEUP = 0x80;
  IO_Restore();
  EXPECT_EQ(SCPU.IrqSources, 3);
  IO.TIMEUP = 0;
  IO_Restore();
  EXPECT_EQ(SCPU.IrqSources, 2);
}

// Each unclaimed read costs one clock (0 → 2 after two reads); $4212 costs none and mixes open bus
// bits 1-5: ($3D & $3E) | $81 = $BD; a write to $4217 costs one clock.
TEST_F(BrovelIO, UnclaimedRegistersAreOpenBusAndStatusReadsAreFree) {
  Bus.OpenBusValue = 0x3D;
  LineClock = 0;
  EXPECT_EQ(R(0x4200), 0x3D);
  EXPECT_EQ(R(0x420F), 0x3D);
  EXPECT_EQ(LineClock, 2);
  IO.HVBJOY = 0x81;
  EXPECT_EQ(R(0x4212), (0x3D & 0x3E) | 0x81);
  EXPECT_EQ(LineClock, 2);
  W(0x4217, 0x00);  // a status register takes no write
  EXPECT_EQ(LineClock, 3);
}

// WRIO powers up as $FF, so $7F is a falling bit 7 and latches once; $00 and the rising $80 latch
// nothing, and $4213 then reads the $80 back.
TEST_F(BrovelIO, WRIOLatchesTheCountersOnAFallingBitSeven) {
  W(0x4201, 0x7F);
  EXPECT_EQ(CounterLatches, 1);
  W(0x4201, 0x00);
  EXPECT_EQ(CounterLatches, 1);
  W(0x4201, 0x80);
  EXPECT_EQ(R(0x4213), 0x80);
  EXPECT_EQ(CounterLatches, 1);
}

// In V-blank the write is stored without reaching the hook; outside it, rewriting the same value
// skips the hook too.
TEST_F(BrovelIO, HDMAENReachesTheDMAUnitOnlyOutsideVBlankAndWhenChanged) {
  W(0x420C, 0x03);
  EXPECT_EQ(HdmaWrites, 1);
  EXPECT_EQ(HdmaValue, 0x03);
  W(0x420C, 0x03);
  EXPECT_EQ(HdmaWrites, 1);
  IO.HVBJOY = 0x80;
  W(0x420C, 0x07);
  EXPECT_EQ(HdmaWrites, 1);
  EXPECT_EQ(IO.HDMAEN, 0x07);
  W(0x420B, 0x21);
  EXPECT_EQ(IO.MDMAEN, 0x21);
}

TEST_F(BrovelIO, ResetKeepsTheStatusAndAutoReadCells) {
  IO.HVBJOY = 0x81;
  IO.JOY[2] = 0x1234;
  IO.NMITIMEN = 0xB1;
  IO.RDNMI = 0x82;
  IO.MEMSEL = 1;
  LineClock = 300;
  Bus.VCounter = 100;
  IO_Reset();
  EXPECT_EQ(IO.HVBJOY, 0x81);
  EXPECT_EQ(IO.JOY[2], 0x1234);
  EXPECT_EQ(IO.NMITIMEN, 0);
  EXPECT_EQ(IO.WRIO, 0xFF);
  EXPECT_EQ(IO.RDIO, 0xFF);
  EXPECT_EQ(IO.RDNMI, 2);
  EXPECT_EQ(LineClock, 0);
  EXPECT_EQ(Bus.VCounter, 0);
  EXPECT_EQ(Bus.BankAccessTime[0x80], 1);
  EXPECT_EQ(HdmaResets, 1);
  EXPECT_EQ(ImageResets, 1);
}

// The report's byte 3 bit 7 becomes bit 15 of the shift register; only a 0→1 write reloads it.
TEST_F(BrovelIO, AStrobeLatchesOnlyOnARisingEdge) {
  Joypad.PortReport1[3] = 0x80;  // B held
  W(0x4016, 1);
  EXPECT_EQ(IO.JoyShift1, 0x8000);
  Joypad.PortReport1[3] = 0x00;
  W(0x4016, 1);
  EXPECT_EQ(IO.JoyShift1, 0x8000) << "already 1: nothing reloads";
  W(0x4016, 0);
  W(0x4016, 1);
  EXPECT_EQ(IO.JoyShift1, 0x0000);
}

// Bits 2-7 come from open bus and bit 0 carries the report, most significant bit first, so bytes
// $80 and $80 read back as $8080.
TEST_F(BrovelIO, SerialReadsShiftOutTheReportThenTheFillBit) {
  // Port 1 holds the default pad: after 16 reads the fill bit 1.
  Joypad.PortReport1[3] = 0x80;  // B
  Joypad.PortReport1[2] = 0x80;  // A
  W(0x4016, 1);
  W(0x4016, 0);
  Bus.OpenBusValue = 0xFC;
  uint32_t bits = 0;
  for (int i = 0; i < 16; i++) {
    const uint8_t v = R(0x4016);
    EXPECT_EQ(v & 0xFC, 0xFC & 0xFC);
    bits = (bits << 1) | (v & 1);
  }
  EXPECT_EQ(bits, 0x8080u);
  EXPECT_EQ(R(0x4016) & 1, 1);
  // Port 2 holds nothing: bits 2-4 read 1, bit 0 is 0 for ever.
  Bus.OpenBusValue = 0xFF;
  // $FF from open bus becomes $FC, and $00 becomes $1C, so bits 2-4 are forced on and bits 0-1 are
  // 0.
  for (int i = 0; i < 20; i++) EXPECT_EQ(R(0x4017), 0xFC) << i;
  Bus.OpenBusValue = 0x00;
  EXPECT_EQ(R(0x4017), 0x1C);
}

TEST_F(BrovelIO, ThePeekReadsRegistersWithoutTheirEffects) {
  IO.TIMEUP = 0x80;
  SCPU.IrqSources = 1;
  IO.JoyShift1 = 0x8000;
  EXPECT_EQ(BUS_PeekByte(0x00, 0x4211) & 0x80, 0x80);
  EXPECT_EQ(BUS_PeekByte(0x80, 0x4016) & 1, 1);
  EXPECT_EQ(IO.TIMEUP, 0x80);
  EXPECT_EQ(SCPU.IrqSources, 1);
  EXPECT_EQ(IO.JoyShift1, 0x8000);
}

// Offsets checked: 0 NMITIMEN, 4-5 WRDIV, 14 RDNMI, 22-23 JOY[0]; loading rebuilds IRQ source bit
// 0 from TIMEUP, and a second save matches byte for byte.
TEST_F(BrovelIO, TheStateBytesRoundTrip) {
  IO.NMITIMEN = 0x31;
  IO.WRIO = 0x7F;
  IO.WRDIV = 0xBEEF;
  IO.HTIME = 0x1FF;
  IO.VTIME = 0x0C0;
  IO.RDNMI = 0x82;
  IO.TIMEUP = 0x80;
  IO.RDMPY = 0x4321;
  IO.JOY[0] = 0x8080;
  uint8_t bytes[kIOStateSize];
  IO_SaveState(bytes);
  EXPECT_EQ(bytes[0], 0x31);
  EXPECT_EQ(bytes[4] | (bytes[5] << 8), 0xBEEF);
  EXPECT_EQ(bytes[14], 0x82);
  EXPECT_EQ(bytes[22] | (bytes[23] << 8), 0x8080);
  PowerUpMachine();
  SCPU.IrqSources = 0;
  IO_LoadState(bytes);
  EXPECT_EQ(IO.WRDIV, 0xBEEF);
  EXPECT_EQ(IO.VTIME, 0x0C0);
  EXPECT_EQ(SCPU.IrqSources, 1);
  uint8_t again[kIOStateSize];
  IO_SaveState(again);
  EXPECT_EQ(std::memcmp(bytes, again, kIOStateSize), 0);
  // A timer position past 9 bits (the NES mode's scanline counter sets
  // VTIME to $FFFF) comes back as it was saved.
  bytes[9] = bytes[10] = 0xFF;
  // Bytes 9 and 10 hold VTIME, and the load keeps all 16 bits instead of masking them to 9.
  IO_LoadState(bytes);
  EXPECT_EQ(IO.VTIME, 0xFFFF);
}

}  // namespace
}  // namespace brovel_test
