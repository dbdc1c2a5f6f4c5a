// The NES sound unit: register scripts against a recording step hook (the
// level changes each channel reports), the frame sequencer and its IRQ,
// length counters, sweeps, the DMC, and reading out the sound buffer.
#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "frame/bus.h"
#include "frame/sched.h"
#include "nes/nes_apu.h"
#include "nes/nes_cpu.h"
#include "nes/nes_mapper.h"

namespace {

struct TStep {
  uint8_t Channel;
  int32_t Clock;
  int32_t Delta;
};
std::vector<TStep> steps;
std::vector<uint32_t> dmcReads;

void RecordStep(uint8_t channel, int32_t clock, int32_t delta) {
  steps.push_back({channel, clock, delta});
}
void SampleRead(uint32_t address) {
  dmcReads.push_back(address);
  DataBus = 0x55;
}

class NESAPU : public ::testing::Test {
 protected:
  void SetUp() override {
    NESIRQLine = 0;
    NESAPU_PowerNTSC();
    NESAPU_Reset();
    NESAPUStepHook = RecordStep;
    steps.clear();
    dmcReads.clear();
    DebugReadHook = SampleRead;
  }
  void TearDown() override {
    NESAPUStepHook = NESAPU_SynthStep;
    DebugReadHook = Bus_OpenBusRead;
  }

  static void Write(uint16_t address, uint8_t value) {
    DataBus = value;
    NESIOWriteTable[address & 0xFF](address);
  }
  static uint8_t ReadStatus() {
    DataBus = 0x40;
    NESIOReadTable[0x15](0x4015);
    return DataBus;
  }
  static void Clock(int n) {
    for (int i = 0; i < n; i++) NESAPU_Clock();
  }
  static std::vector<TStep> StepsOf(uint8_t channel) {
    std::vector<TStep> out;
    for (const auto& s : steps)
      if (s.Channel == channel) out.push_back(s);
    return out;
  }
};

TEST_F(NESAPU, LengthLoadNeedsTheChannelEnabled) {
  NESPulse1.Phase = 3;
  Write(0x4003, 0x08);
  EXPECT_EQ(NESPulse1.Length, 0);
  EXPECT_EQ(NESPulse1.Phase, 3) << "neither length nor phase is loaded";
  EXPECT_EQ(ReadStatus() & 0x01, 0);

  Write(0x4015, 0x0F);
  const struct {
    uint16_t Reg;
    uint8_t Value;
    const uint16_t* Length;
    uint16_t Want;
  } loads[] = {
      {0x4003, 0x08, &NESPulse1.Length, 254},
      {0x4007, 0xF8, &NESPulse2.Length, 30},
      {0x400B, 0x00, &NESTriangle.Length, 10},
      {0x400F, 0x18, &NESNoise.Length, 2},
  };
  for (const auto& l : loads) {
    Write(l.Reg, l.Value);
    EXPECT_EQ(*l.Length, l.Want) << std::hex << l.Reg;
  }
  Clock(1);  // the active bits follow the counters at the next cycle
  EXPECT_EQ(ReadStatus() & 0x0F, 0x0F);
  Write(0x4015, 0x00);
  EXPECT_EQ(NESPulse1.Length + NESPulse2.Length + NESTriangle.Length + NESNoise.Length, 0);
}

TEST_F(NESAPU, PulseDutyCycles) {
  // Period 9: one phase lasts 10 sound-unit cycles = 20 CPU cycles.
  const struct {
    uint8_t Duty;
    int HighPhases;
  } duties[] = {{0, 1}, {1, 2}, {2, 4}, {3, 6}};
  for (const auto& d : duties) {
    SetUp();
    Write(0x4015, 0x01);
    Write(0x4000, static_cast<uint8_t>((d.Duty << 6) | 0x3F));  // halt, constant volume 15
    Write(0x4002, 9);
    Write(0x4003, 0x00);
    Clock(1000);
    const auto s = StepsOf(APU_PULSE1);
    ASSERT_GE(s.size(), 4u);
    for (size_t i = 0; i + 1 < s.size(); i++) {
      EXPECT_EQ(s[i].Delta, (i % 2 == 0) ? 15 : -15) << "duty " << int(d.Duty) << " step " << i;
      const int phases = (i % 2 == 0) ? d.HighPhases : 8 - d.HighPhases;
      EXPECT_EQ(s[i + 1].Clock - s[i].Clock, phases * 20) << "duty " << int(d.Duty);
    }
  }
}

TEST_F(NESAPU, FrameSequencerWritesTo4017) {
  // $80: envelopes, linear counter, lengths and sweeps are clocked at the
  // next sound-unit cycle.
  Write(0x4015, 0x01);
  Write(0x4000, 0x00);  // length counting, envelope period 0
  Write(0x4003, 0x08);  // length 254, envelope restart
  NESAPUParity = 0;
  Write(0x4017, 0x80);
  Clock(2);
  EXPECT_EQ(NESPulse1.Length, 253);
  EXPECT_EQ(NESPulse1.EnvVolume, 15);

  // $00: the first quarter-frame clock one period later (3729 sound-unit
  // cycles), the frame interrupt after the fourth; it reaches the IRQ line
  // one CPU cycle after the sound-unit cycle that raises it.
  SetUp();
  Write(0x4015, 0x01);
  Write(0x4000, 0x00);
  Write(0x4003, 0x08);
  NESAPUParity = 0;
  Write(0x4017, 0x00);
  int firstQuarter = 0, irq = 0;
  for (int c = 1; c <= 40000 && !irq; c++) {
    NESAPU_Clock();
    if (!firstQuarter && NESPulse1.EnvVolume == 15) firstQuarter = c;
    if (NESIRQLine & 0x40) irq = c;
  }
  EXPECT_EQ(firstQuarter, 2 * (3729 + 1));
  EXPECT_EQ(irq, 8 * 3729 + 1);

  // The five-step mode never raises it.
  SetUp();
  Write(0x4017, 0x80);
  Clock(80000);
  EXPECT_EQ(NESIRQLine & 0x40, 0);
}

TEST_F(NESAPU, InterruptFlagsAndTheirAcknowledges) {
  // Reading $4015 returns the frame interrupt once.
  NESIRQLine = 0xC0;
  EXPECT_EQ(ReadStatus() & 0xC0, 0xC0);
  EXPECT_EQ(ReadStatus() & 0xC0, 0x80) << "the DMC interrupt stays";
  // $4017 with bit 6 clears the DMC interrupt as well.
  NESIRQLine = 0xC1;
  Write(0x4017, 0x40);
  EXPECT_EQ(NESIRQLine, 0x01) << "the board's bit is not touched";
  // $4010 without bit 7 and any $4015 write clear the DMC interrupt.
  NESIRQLine = 0x80;
  Write(0x4010, 0x0F);
  EXPECT_EQ(NESIRQLine, 0);
  NESIRQLine = 0x80;
  Write(0x4015, 0x00);
  EXPECT_EQ(NESIRQLine, 0);
}

TEST_F(NESAPU, SweepMutesOnlyWithANonZeroShift) {
  const struct {
    uint8_t Sweep, PeriodLow, Reg3;
    bool Muted;
  } cases[] = {
      {0x80, 0x04, 0x08, false},  // enabled, shift 0: never mutes, even below 8
      {0x89, 0x08, 0x08, true},   // negate, shift 1: 8 - 4 - 1 = 3 < 8
      {0x81, 0xFF, 0x0F, true},   // shift 1 up from $7FF: past $7FF
      {0x8A, 0x00, 0x0A, false},  // negate, shift 2 from $200: stays in range
  };
  for (const auto& c : cases) {
    SetUp();
    Write(0x4015, 0x01);
    Write(0x4000, 0x30);  // length halted
    Write(0x4001, c.Sweep);
    Write(0x4002, c.PeriodLow);
    Write(0x4003, c.Reg3);
    Clock(8 * 3729 * 2);
    EXPECT_EQ(NESPulse1.Length == 0, c.Muted) << std::hex << int(c.Sweep);
  }
}

TEST_F(NESAPU, TriangleStepsDownAndUp) {
  Write(0x4015, 0x04);
  Write(0x4008, 0x81);  // control set, linear reload 1
  Write(0x400A, 0x00);
  Write(0x400B, 0x08);
  Write(0x4017, 0x80);  // quarter frame now: the linear counter loads
  Clock(200);
  const auto s = StepsOf(APU_TRIANGLE);
  ASSERT_GE(s.size(), 30u);
  for (int i = 0; i < 30; i++) EXPECT_EQ(s[i].Delta, i < 15 ? -1 : 1) << i;
  EXPECT_EQ(s[15].Clock - s[14].Clock, 2) << "a pause between the ramps";
}

TEST_F(NESAPU, NoiseReportsItsVolume) {
  Write(0x4015, 0x08);
  Write(0x400C, 0x35);  // halt, constant volume 5
  Write(0x400E, 0x00);
  Write(0x400F, 0x08);
  Clock(400);
  const auto s = StepsOf(APU_NOISE);
  ASSERT_GE(s.size(), 4u);
  for (size_t i = 0; i < s.size(); i++) EXPECT_EQ(s[i].Delta, (i % 2 == 0) ? 5 : -5);
}

TEST_F(NESAPU, DMCLevelWritesAndSamples) {
  // $4011 = $7F from level 0 steps by 57 (the table), not 127.
  Write(0x4011, 0x7F);
  Clock(4);
  auto s = StepsOf(APU_DMC);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].Delta, 57);
  EXPECT_EQ(NESDMC.Level, 0x7F);

  // Loop mode with $4013 = 0 replays one byte from $C000 + $4012 x 64.
  SetUp();
  Write(0x4012, 0x00);
  Write(0x4013, 0x00);
  Write(0x4010, 0x4F);  // loop, fastest rate
  Write(0x4015, 0x10);
  Clock(3000);
  ASSERT_GE(dmcReads.size(), 3u);
  for (uint32_t a : dmcReads) EXPECT_EQ(a, 0xC000u);
  EXPECT_EQ(NESIRQLine & 0x80, 0);

  // Without loop and with the IRQ bit, the end of the sample raises it.
  SetUp();
  Write(0x4012, 0x01);
  Write(0x4013, 0x00);
  Write(0x4010, 0x8F);
  Write(0x4015, 0x10);
  Clock(4);
  EXPECT_EQ(dmcReads, (std::vector<uint32_t>{0xC040}));
  EXPECT_EQ(NESIRQLine & 0x80, 0x80);
}

// The default step hook draws into the shared buffer; sound time the buffer
// cannot hold (the processor stepped for a long time with no frame read out)
// is dropped instead of being written past its end.
TEST_F(NESAPU, ReadingOutFrames) {
  NESAPUStepHook = NESAPU_SynthStep;
  Write(0x4015, 0x01);
  Write(0x4000, 0xBF);
  Write(0x4002, 0x80);
  Write(0x4003, 0x00);
  int16_t scratch[2];
  NES_APU_ReadSamples(scratch, 0);  // close what the reset clocked

  const int32_t clocks = NES_APU_ClocksForSamples(735);
  EXPECT_NEAR(clocks, 29830, 10);
  Clock(clocks);
  std::vector<int16_t> out(2 * 800, 0);
  EXPECT_EQ(NES_APU_ReadSamples(out.data(), 735), 735);
  int nonZero = 0;
  for (int i = 0; i < 735 * 2; i++) nonZero += out[i] != 0;
  EXPECT_GT(nonZero, 700);

  Clock(3000000);
  std::fill(out.begin(), out.end(), 1);
  EXPECT_EQ(NES_APU_ReadSamples(out.data(), 735), 0);
  for (int i = 0; i < 735 * 2; i++) ASSERT_EQ(out[i], 0);
  Clock(NES_APU_ClocksForSamples(735));
  EXPECT_EQ(NES_APU_ReadSamples(out.data(), 735), 735);
}

// The CPU's bus cycle lets the sound unit owe cycles where nothing outside
// it can tell, and runs them later channel by channel. A script of register
// writes and status reads at irregular cycles, run once with every cycle in
// place and once with owed cycles: the same level steps (clock, channel,
// delta), the same IRQ line after every cycle, the same sample fetches and
// the same channel state at the end.
TEST_F(NESAPU, OwedCyclesGiveWhatCyclesInPlaceGive) {
  struct TRun {
    std::vector<TStep> Steps;
    std::vector<uint8_t> IRQ;
    std::vector<uint32_t> Fetches;
    std::vector<uint8_t> Status;
    TNESAPUState End;
  };
  auto run = [](bool owed) {
    TRun r;
    NESIRQLine = 0;
    NESAPU_PowerNTSC();
    NESAPU_Reset();
    steps.clear();
    dmcReads.clear();
    uint32_t seed = 0x2A03;
    auto next = [&seed](uint32_t range) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) % range;
    };
    for (uint32_t cycle = 0; cycle < 400000; cycle++) {
      if (owed)
        NESAPU_CPUCycle();
      else
        NESAPU_Clock();
      r.IRQ.push_back(NESIRQLine);
      switch (next(160)) {
        case 0: {  // a channel register; lengths, periods, volumes, sweeps
          const uint32_t reg = next(0x14);
          DataBus = static_cast<uint8_t>(next(256));
          if (reg == 0x11 || reg == 0x13) DataBus &= 0x1F;  // short samples, mid levels
          NES_IOWrite(0x4000 + reg);
          break;
        }
        case 1:  // mostly everything on, now and then a channel off
          DataBus = next(4) == 0 ? static_cast<uint8_t>(next(32)) : 0x1F;
          NES_IOWrite(0x4015);
          break;
        case 2:
          if (next(300) == 0) {  // now and then the sequencer mode, IRQ inhibit or not
            DataBus = static_cast<uint8_t>(next(4) << 6);
            NES_IOWrite(0x4017);
          }
          break;
        case 3:
          DataBus = 0;
          NES_IORead(0x4015);
          r.Status.push_back(DataBus);
          break;
        default:
          break;
      }
    }
    NESAPU_CatchUp();
    r.Steps = steps;
    r.Fetches = dmcReads;
    r.End = NESAPUState;
    return r;
  };
  TRun inPlace = run(false);
  TRun owed = run(true);
  auto byTime = [](const TStep& a, const TStep& b) {
    return a.Clock != b.Clock ? a.Clock < b.Clock : a.Channel < b.Channel;
  };
  std::sort(inPlace.Steps.begin(), inPlace.Steps.end(), byTime);
  std::sort(owed.Steps.begin(), owed.Steps.end(), byTime);
  ASSERT_GT(inPlace.Steps.size(), 1000u) << "the script makes sound";
  ASSERT_GT(inPlace.Fetches.size(), 10u) << "and plays samples " << inPlace.Fetches.size();
  ASSERT_EQ(owed.Steps.size(), inPlace.Steps.size());
  for (size_t i = 0; i < owed.Steps.size(); i++) {
    const TStep& a = owed.Steps[i];
    const TStep& b = inPlace.Steps[i];
    ASSERT_TRUE(a.Channel == b.Channel && a.Clock == b.Clock && a.Delta == b.Delta)
        << "step " << i << ": channel " << int(a.Channel) << " clock " << a.Clock << " delta "
        << a.Delta << ", in place channel " << int(b.Channel) << " clock " << b.Clock
        << " delta " << b.Delta;
  }
  EXPECT_TRUE(owed.IRQ == inPlace.IRQ);
  auto cyclesWith = [&](uint8_t flag) {
    return std::count_if(inPlace.IRQ.begin(), inPlace.IRQ.end(),
                         [flag](uint8_t line) { return (line & flag) != 0; });
  };
  EXPECT_GT(cyclesWith(0x40), 0) << "frame IRQs";
  EXPECT_GT(cyclesWith(0x80), 0) << "DMC IRQs";
  EXPECT_TRUE(owed.Fetches == inPlace.Fetches);
  EXPECT_TRUE(owed.Status == inPlace.Status);
  EXPECT_EQ(std::memcmp(&owed.End.Pulse1, &inPlace.End.Pulse1, sizeof(TNESPulse)), 0);
  EXPECT_EQ(std::memcmp(&owed.End.Pulse2, &inPlace.End.Pulse2, sizeof(TNESPulse)), 0);
  EXPECT_EQ(std::memcmp(&owed.End.Triangle, &inPlace.End.Triangle, sizeof(TNESTriangle)), 0);
  EXPECT_EQ(std::memcmp(&owed.End.Noise, &inPlace.End.Noise, sizeof(TNESNoise)), 0);
  EXPECT_EQ(std::memcmp(&owed.End.DMC, &inPlace.End.DMC, sizeof(TNESDMC)), 0);
  EXPECT_EQ(owed.End.Timer, inPlace.End.Timer);
  EXPECT_EQ(owed.End.Step, inPlace.End.Step);
  EXPECT_EQ(owed.End.Parity, inPlace.End.Parity);
  EXPECT_EQ(owed.End.Elapsed, inPlace.End.Elapsed);
  EXPECT_EQ(owed.End.Status, inPlace.End.Status);
}

}  // namespace
