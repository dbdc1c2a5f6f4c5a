// The SPC700's surroundings: $F0-$FF, timers, the ports seen from a fake
// S-CPU side, the boot program's upload protocol and the "SMP2" block.
#include <cstring>
#include <vector>

#include "frame/bus.h"
#include "sfc/sfc_bus.h"
#include "tests/sfc/sound/sound_unit.h"

namespace {

using SMP = SoundUnit;

TEST_F(SMP, TimerOutputsReadAndClear) {
  SMPIO.TimerOutput[0] = 5;
  EXPECT_EQ(SFC_SMP_PeekByte(0xFD), 5);  // a memory view leaves it
  EXPECT_EQ(SFC_SMP_PeekByte(0xFD), 5);
  EXPECT_EQ(Bus_DebugRead(0xFD), 0);     // the machine's hook is not the player's
  EXPECT_EQ(SFC_SMP_ReadByte(0xFD), 5);
  EXPECT_EQ(SFC_SMP_ReadByte(0xFD), 0);
}

TEST_F(SMP, ControlStartsTimersOnlyOnARisingEnable) {
  SFC_SMP_WriteByte(0xFA, 1);
  SFC_SMP_WriteByte(0xF1, 0x01);
  SFC_SMP_TickTimer0();
  SFC_SMP_TickTimer0();
  EXPECT_EQ(SMPIO.TimerOutput[0], 2);
  SFC_SMP_WriteByte(0xF1, 0x01);  // still enabled: keeps counting
  EXPECT_EQ(SMPIO.TimerOutput[0], 2);
  SFC_SMP_WriteByte(0xF1, 0x00);
  SFC_SMP_WriteByte(0xF1, 0x01);  // 0 then 1 restarts it
  EXPECT_EQ(SMPIO.TimerOutput[0], 0);
  // Target 0 divides by 256; the output wraps at 16.
  SFC_SMP_WriteByte(0xFC, 0);
  SFC_SMP_WriteByte(0xF1, 0x04);
  for (int i = 0; i < 255; i++) SFC_SMP_TickTimer2();
  EXPECT_EQ(SMPIO.TimerOutput[2], 0);
  SFC_SMP_TickTimer2();
  EXPECT_EQ(SMPIO.TimerOutput[2], 1);
  for (int i = 0; i < 15 * 256; i++) SFC_SMP_TickTimer2();
  EXPECT_EQ(SMPIO.TimerOutput[2], 0);
}

// Timer 2 counts at 64 kHz (twice per sample), timers 0 and 1 at 8 kHz.
TEST_F(SMP, TimerDividersOfTheSchedule) {
  SFC_SMP_WriteByte(0xFA, 1);
  SFC_SMP_WriteByte(0xFB, 4);
  SFC_SMP_WriteByte(0xFC, 1);
  SFC_SMP_WriteByte(0xF1, 0x07);
  Steps(32 * 8);  // 8 samples
  EXPECT_EQ(SMPIO.TimerOutput[0], 2);
  EXPECT_EQ(SMPIO.TimerOutput[1], 0);
  EXPECT_EQ(SMPIO.TimerOutput[2], 16 & 15);
  Steps(32 * 8);
  EXPECT_EQ(SMPIO.TimerOutput[0], 4);
  EXPECT_EQ(SMPIO.TimerOutput[1], 1);
}

TEST_F(SMP, MemoryMap) {
  APURAM[0xFFC0] = 0x12;
  EXPECT_EQ(SFC_SMP_ReadByte(0xFFC0), SMPBootROM[0]);
  SFC_SMP_WriteByte(0xFFC1, 0x34);  // writes reach RAM under the boot program
  EXPECT_EQ(SFC_SMP_ReadByte(0xFFC1), SMPBootROM[1]);
  SFC_SMP_WriteByte(0xF1, 0x00);
  EXPECT_EQ(SFC_SMP_ReadByte(0xFFC0), 0x12);
  EXPECT_EQ(SFC_SMP_ReadByte(0xFFC1), 0x34);
  // $F0-$FF: the register answers, the RAM byte underneath is written too.
  SFC_SMP_WriteByte(0xFA, 0x77);
  EXPECT_EQ(APURAM[0xFA], 0x77);
  EXPECT_EQ(SFC_SMP_ReadByte(0xFA), 0x00);
  SFC_SMP_WriteByte(0xF8, 0x5A);
  EXPECT_EQ(SFC_SMP_ReadByte(0xF8), 0x5A);
  // $F2/$F3 reach the S-DSP; addresses $80 and up mirror reads, ignore writes.
  SFC_SMP_WriteByte(0xF2, 0x0C);
  SFC_SMP_WriteByte(0xF3, 0x40);
  SFC_SMP_WriteByte(0xF2, 0x8C);
  SFC_SMP_WriteByte(0xF3, 0x11);
  EXPECT_EQ(SFC_SMP_ReadByte(0xF3), 0x40);
  EXPECT_EQ(DSP.Registers[DSP_MVOLL], 0x40);
}

// The ports as the S-CPU's B bus sees them, any address of $2140-$217F.
TEST_F(SMP, PortsFromTheSCPUSide) {
  DataBus = 0x9C;
  SFCBBusWriteTable[0x44](0x44);  // $2144 is port 0
  EXPECT_EQ(SFC_SMP_ReadByte(0xF4), 0x9C);
  SFC_APU_WritePort(1, 0x21);
  SFC_APU_WritePort(3, 0x43);
  EXPECT_EQ(SFC_SMP_ReadByte(0xF5), 0x21);
  SFC_SMP_WriteByte(0xF6, 0x66);
  EXPECT_EQ(SFC_APU_ReadPort(2), 0x66);
  SFCBBusReadTable[0x7E](0x7E);
  EXPECT_EQ(DataBus, 0x66);
  SFC_SMP_WriteByte(0xF1, 0x10);  // clears the in-ports 0 and 1 only
  EXPECT_EQ(SFC_SMP_ReadByte(0xF4), 0);
  EXPECT_EQ(SFC_SMP_ReadByte(0xF5), 0);
  EXPECT_EQ(SFC_SMP_ReadByte(0xF7), 0x43);
}

// In a machine the sound unit runs from its own scheduler event: one S-DSP
// step and one SPC700 cycle every 85646 ticks.
TEST_F(SMP, SchedulerEventStepsTheUnit) {
  ASSERT_TRUE(Sched_IsPending(SFCAPUEvent));
  const uint8_t before = DSP.StepCounter;
  Sched_RunNext();
  EXPECT_EQ(SchedTime, 85646u);
  Sched_RunNext();
  EXPECT_EQ(SchedTime, 2 * 85646u);
  EXPECT_EQ(static_cast<uint8_t>(DSP.StepCounter - before), 2);
  EXPECT_TRUE(Sched_IsPending(SFCAPUEvent));
}

TEST_F(SMP, ResetEntersTheBootProgram) {
  Instructions(1);  // the reset sequence
  EXPECT_EQ(SMPCore.PC, 0xFFC0);
  EXPECT_EQ(SMPCore.SP, 0xFC);
  EXPECT_EQ(SMPIO.Control, 0x80);
  EXPECT_EQ(SMPIO.Test, 0x0A);
}

// ---- the boot program and the upload protocol ----

class Upload : public SoundUnit {
 protected:
  // Runs the sound unit until port 0 shows value (false after a limit).
  bool WaitPort0(uint8_t value, uint32_t limit = 200000) {
    for (uint32_t i = 0; i < limit; i++) {
      if (SFC_APU_ReadPort(0) == value) return true;
      SFC_APU_Step();
    }
    return false;
  }
  // One block by the usual S-CPU routine; returns the index after the block.
  void SendBlock(uint16_t address, const std::vector<uint8_t>& bytes, uint8_t kick) {
    SFC_APU_WritePort(2, static_cast<uint8_t>(address));
    SFC_APU_WritePort(3, static_cast<uint8_t>(address >> 8));
    SFC_APU_WritePort(1, 1);
    SFC_APU_WritePort(0, kick);
    ASSERT_TRUE(WaitPort0(kick)) << "no echo of the kick";
    for (size_t i = 0; i < bytes.size(); i++) {
      SFC_APU_WritePort(1, bytes[i]);
      SFC_APU_WritePort(0, static_cast<uint8_t>(i));
      ASSERT_TRUE(WaitPort0(static_cast<uint8_t>(i))) << "no echo of byte " << i;
    }
    last = static_cast<uint8_t>(bytes.size() - 1);
  }
  void Jump(uint16_t address) {
    uint8_t kick = static_cast<uint8_t>(last + 2);
    if (kick == 0) kick++;
    SFC_APU_WritePort(2, static_cast<uint8_t>(address));
    SFC_APU_WritePort(3, static_cast<uint8_t>(address >> 8));
    SFC_APU_WritePort(1, 0);
    SFC_APU_WritePort(0, kick);
    ASSERT_TRUE(WaitPort0(kick));
  }
  uint8_t last = 0;
};

TEST_F(Upload, BlocksThenJump) {
  APURAM[0x0080] = 0x55;  // cleared by the boot program
  ASSERT_TRUE(WaitPort0(0xAA));
  Steps(10);
  EXPECT_EQ(SFC_APU_ReadPort(1), 0xBB);
  EXPECT_EQ(APURAM[0x0080], 0);

  // 300 bytes: the index wraps and the destination moves to the next page.
  std::vector<uint8_t> data(300);
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>(i * 7 + 3);
  SendBlock(0x2000, data, 0xCC);
  // A second block, started by the index after the last plus two.
  const std::vector<uint8_t> code = {
      0x8F, 0x5A, 0xF5,  // mov $F5,#$5A
      0x2F, 0xFE,        // bra $
  };
  uint8_t kick = static_cast<uint8_t>(last + 2);
  SendBlock(0x0400, code, kick);
  Jump(0x0400);

  for (size_t i = 0; i < data.size(); i++) ASSERT_EQ(APURAM[0x2000 + i], data[i]) << i;
  // Entry state of the uploaded program.
  for (int i = 0; i < 200 && SMPCore.PC != 0x0400; i++) Instructions(1);
  ASSERT_EQ(SMPCore.PC, 0x0400);
  TSPC700Registers r;
  SFC_SMP_GetRegisters(r);
  EXPECT_EQ(r.A, 0);
  EXPECT_EQ(r.X, 0);
  EXPECT_EQ(r.Y, 0);
  EXPECT_EQ(r.SP, 0xEF);
  EXPECT_EQ(r.PSW & 0x03, 0x02);  // Z set, C clear
  Instructions(1);
  EXPECT_EQ(SFC_APU_ReadPort(1), 0x5A);
}

// ---- the save block ----

TEST_F(SMP, SaveBlockRoundTripAndBadStepIndexRefused) {
  Program(0x0300, {0xE8, 0x12, 0xCD, 0x34, 0x8D, 0x56});
  SFC_SMP_WriteByte(0xF4, 0x9A);
  Steps(3);  // inside the second instruction
  SFC_SMP_PackBlock();
  const TSPC700State saved = SMPCore;
  const std::vector<uint8_t> block(SMPBlock, SMPBlock + kSMPBlockSize);
  EXPECT_EQ(block[22], 0x9A);
  EXPECT_EQ(block[21], 0x00);
  Steps(20);
  std::copy(block.begin(), block.end(), SMPBlock);
  SFC_SMP_UnpackBlock();
  EXPECT_EQ(SMPCore.StepIndex, saved.StepIndex);
  EXPECT_EQ(SMPCore.PC, saved.PC);
  EXPECT_EQ(SMPCore.A, 0x12);
  Instructions(2);
  EXPECT_EQ(SMPCore.X, 0x34);
  EXPECT_EQ(SMPCore.Y, 0x56);

  // A step index past the table refuses the record; the check leaves the
  // processor as it was.
  EXPECT_EQ(SFC_SMP_CheckBlock(block.data(), kSMPBlockSize), nullptr);
  std::vector<uint8_t> bad = block;
  bad[0] = static_cast<uint8_t>(SPC700StepCount);
  bad[1] = static_cast<uint8_t>(SPC700StepCount >> 8);
  const TSPC700State core = SMPCore;
  const TSMPIO io = SMPIO;
  EXPECT_STREQ(SFC_SMP_CheckBlock(bad.data(), kSMPBlockSize), "step index out of range");
  EXPECT_EQ(std::memcmp(&core, &SMPCore, sizeof(core)), 0);
  EXPECT_EQ(std::memcmp(&io, &SMPIO, sizeof(io)), 0);
}

}  // namespace
