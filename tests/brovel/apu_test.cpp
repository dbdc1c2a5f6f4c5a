// Super Brovel's sound unit around its processor (BrovelSMP): reset, the
// boot program's mapping, the I/O registers, the timers, the ports to the
// S-CPU and the "SAPU" chunk.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "brovel/core/bus.h"
#include "sfc/sfc_smp_boot.h"
#include "tests/brovel/sound_fixture.h"

namespace brovel_test {
namespace {

// A program at $0200 with the boot program hidden.
void Program(std::initializer_list<uint8_t> code, uint16_t at = 0x0200) {
  uint16_t a = at;
  for (uint8_t b : code) Apu.Ram[a++] = b;
  Apu.PC = at;
}

void Step(int n = 1) {
  for (int i = 0; i < n; i++) APU_StepInstruction();
}

class BrovelSMP : public ::testing::Test {
 protected:
  void SetUp() override { PowerUpSound(); }
};

TEST_F(BrovelSMP, ResetStartsAtTheBootProgramsVector) {
  EXPECT_EQ(Apu.PC, SMPBootROM[0x3E] | (SMPBootROM[0x3F] << 8));
  EXPECT_EQ(Apu.SP, 0xFF);
  EXPECT_EQ(APU_PackPSW(), 0);
  EXPECT_EQ(Apu.Io[1], 0x80);
  // RAM in runs of 32 bytes, $00 first.
  EXPECT_EQ(Apu.Ram[0x001F], 0x00);
  EXPECT_EQ(Apu.Ram[0x0020], 0xFF);
  EXPECT_EQ(Apu.Ram[0xFFFF], 0xFF);
  // The counters read 15 once, then 0.
  for (uint16_t a : {0xFD, 0xFE, 0xFF}) {
    EXPECT_EQ(APU_ReadData(a), 15) << a;
    EXPECT_EQ(APU_ReadData(a), 0) << a;
  }
  // The first instruction comes from the boot program: MOV X,#$EF.
  const uint16_t clock = FrameLoop.ApuClock;
  Step();
  EXPECT_EQ(Apu.X, 0xEF);
  EXPECT_EQ(FrameLoop.ApuClock - clock, 2 * kApuCycleUnits);
}

TEST_F(BrovelSMP, IoRegisterRows) {
  APU_WriteControl(0);
  struct Row {
    uint16_t Address;
    uint8_t Written;
    uint8_t First, Second;  // two reads after the write
  };
  const Row rows[] = {
      {0xF0, 0x5A, 0x5A, 0x5A},  // stored
      {0xFA, 0x33, 0x33, 0x33},  // target read back
      {0xFD, 0x09, 0x09, 0x00},  // counter: written, read, then 0
      {0xF8, 0x77, 0x77, 0x77},  // RAM
  };
  for (const Row& r : rows) {
    APU_WriteData(r.Address, r.Written);
    EXPECT_EQ(APU_ReadData(r.Address), r.First) << std::hex << r.Address;
    EXPECT_EQ(APU_ReadData(r.Address), r.Second) << std::hex << r.Address;
  }
  // $F0-$FF writes leave RAM alone (but $F8/$F9, which are RAM).
  EXPECT_NE(Apu.Ram[0xF0], 0x5A);
  EXPECT_EQ(Apu.Ram[0xF8], 0x77);
  // $F4 written is the output port; read is the input port.
  Apu.Io[4] = 0x11;
  APU_WriteData(0xF4, 0x22);
  EXPECT_EQ(Apu.OutPort[0], 0x22);
  EXPECT_EQ(APU_ReadData(0xF4), 0x11);
  // $F2/$F3 reach the DSP: register $88 is voice 0's ENVX.
  Dsp.Voice[0].Envelope = 0x1234;
  APU_WriteData(0xF2, 0x88);
  EXPECT_EQ(APU_ReadData(0xF2), 0x88);
  EXPECT_EQ(APU_ReadData(0xF3), 0x12);
}

TEST_F(BrovelSMP, BootProgramMapping) {
  // Mapped: data reads see the program, writes go to RAM underneath.
  EXPECT_EQ(APU_ReadData(0xFFC0), SMPBootROM[0]);
  APU_WriteData(0xFFC0, 0x42);
  EXPECT_EQ(APU_ReadData(0xFFC0), SMPBootROM[0]);
  EXPECT_EQ(Apu.Ram[0xFFC0], 0x42);
  APU_WriteControl(0x00);
  EXPECT_EQ(APU_ReadData(0xFFC0), 0x42);
  // Code at $00F0 comes from RAM, a data read there reaches the register.
  Apu.Ram[0xF0] = 0xE8;  // MOV A,#$99
  Apu.Ram[0xF1] = 0x99;
  Apu.Io[0] = 0x55;
  EXPECT_EQ(APU_ReadData(0xF0), 0x55);
  Apu.PC = 0xF0;
  Step();
  EXPECT_EQ(Apu.A, 0x99);
}

TEST_F(BrovelSMP, HostPortsAndTheirClearBits) {
  // $2144, $2150 and $217F reach ports 0, 0 and 3.
  const uint16_t addresses[] = {0x2144, 0x2150, 0x217F};
  const int ports[] = {0, 0, 3};
  for (int i = 0; i < 3; i++) {
    Apu.OutPort[ports[i]] = static_cast<uint8_t>(0x30 + i);
    EXPECT_EQ(BUS_ReadByte(0, addresses[i]), 0x30 + i);
    BUS_WriteByte(0, addresses[i], static_cast<uint8_t>(0x40 + i));
    EXPECT_EQ(Apu.Io[4 + ports[i]], 0x40 + i);
  }
  // CONTROL with bit 4: ports 0 and 1 cleared; a write to $2141 before
  // the next instruction is lost, one instruction later it lands.
  APU_WriteControl(0x00);
  Program({0x8F, 0x10, 0xF1, 0x00, 0x00});  // MOV $F1,#$10; NOP; NOP
  Apu.Io[5] = 0x99;
  Step();
  EXPECT_EQ(Apu.Io[5], 0);
  BUS_WriteByte(0, 0x2141, 0x66);
  EXPECT_EQ(Apu.Io[5], 0);
  Step();
  BUS_WriteByte(0, 0x2141, 0x66);
  EXPECT_EQ(Apu.Io[5], 0x66);
}

TEST_F(BrovelSMP, TimerRows) {
  APU_WriteControl(0x00);
  // Timer 2, target 1: 160 units a count; 680 units count 4 times, 40 left.
  APU_WriteData(0xFC, 1);
  Apu.Io[0xF] = 0;
  Apu.LineTime = 680;
  APU_TickTimer2();
  EXPECT_EQ(Apu.Io[0xF], 4);
  EXPECT_EQ(Apu.TimerAccumulator[2], 40);
  // Timer 0, target 0: 256 x 1280 units a count, at most one a line.
  APU_WriteData(0xFA, 0);
  EXPECT_EQ(Apu.TimerPeriod[0], 327680);
  Apu.Io[0xD] = 15;
  Apu.TimerAccumulator[0] = 327679;
  Apu.LineTime = 1;
  APU_TickTimer0();
  EXPECT_EQ(Apu.Io[0xD], 0);  // modulo 16
  Apu.TimerAccumulator[0] = 0;
  APU_WriteData(0xFA, 1);
  Apu.LineTime = 4000;
  APU_TickTimer0();
  EXPECT_EQ(Apu.Io[0xD], 1);
  // A CONTROL write mid-line discards the line's units for all three.
  Apu.LineTime = 500;
  for (int32_t& a : Apu.TimerAccumulator) a = 100;
  APU_WriteControl(0x01);
  EXPECT_EQ(Apu.LineTime, 0);
  for (int32_t a : Apu.TimerAccumulator) EXPECT_EQ(a, 0);
  // Counters change only at line ends: the line runner's hook ticks the
  // enabled timers and clears the line's time.
  Program({0x00, 0x00, 0x00, 0x00});
  Apu.Io[0xD] = 0;
  APU_WriteData(0xFA, 1);  // 1280 units
  Step(4);
  EXPECT_EQ(Apu.LineTime, 4 * 2 * kApuCycleUnits);
  Apu.LineTime = 1280;
  LineUnits.ApuLineEnd();
  EXPECT_EQ(Apu.Io[0xD], 1);
  EXPECT_EQ(Apu.LineTime, 0);
}

TEST_F(BrovelSMP, StateChunkRoundTrip) {
  APU_WriteControl(0x00);
  Program({0x40, 0xE4, 0x10});  // SETP; MOV A,$10 (direct page 1)
  Step();
  Apu.Ram[0x0110] = 0x5C;
  APU_WriteData(0xFB, 7);
  Apu.OutPort[2] = 0xA5;
  Apu.TimerAccumulator[1] = 123;
  std::vector<uint8_t> chunk(8 + kSAPUChunkBody);
  APU_SaveState(chunk.data());
  EXPECT_EQ(std::memcmp(chunk.data(), "SAPU", 4), 0);
  EXPECT_EQ(chunk[4] | (chunk[5] << 8) | (chunk[6] << 16), 65563);
  PowerUpSound();
  APU_LoadState(chunk.data() + 8);
  EXPECT_EQ(Apu.P, 1);
  EXPECT_EQ(Apu.OutPort[2], 0xA5);
  EXPECT_EQ(Apu.TimerPeriod[1], 7 * 1280);
  EXPECT_EQ(Apu.TimerAccumulator[1], 0);
  EXPECT_EQ(APU_ReadData(0xFFC0), Apu.Ram[0xFFC0]);  // the boot program stays hidden
  Step();
  EXPECT_EQ(Apu.A, 0x5C);
}

}  // namespace
}  // namespace brovel_test
