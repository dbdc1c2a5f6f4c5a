// Our Mega Drive demo (demo/smd/smd-demo.md) through the loader, the
// machine and the runner: its work-RAM record after a number of frames, its
// answer to pad 1 and to the reset button, and the waiting processor
// counted off in one go giving what step-by-step running gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/runner_harness.h"
#include "frame/bus.h"
#include "frame/trace.h"
#include "sega/smd/smd_cpu.h"
#include "sega/smd/smd_vdp.h"
#include "shell/frameloop.h"
#include "tests/support/test_support.h"

namespace {

std::string DemoImage() { return testing_support::SourceFolder() + "/demo/smd/smd-demo.md"; }

// The first 40 bytes of work RAM (the demo's record, see its source).
std::vector<uint8_t> Record() {
  std::vector<uint8_t> out;
  for (uint32_t a = 0xFF0000; a < 0xFF0028; a++) out.push_back(Bus_DebugRead(a));
  return out;
}

std::vector<uint8_t> RunDemo(const std::vector<std::string>& args) {
  TRunnerOptions o;
  std::string error;
  std::vector<std::string> all = args;
  all.push_back(DemoImage());
  EXPECT_TRUE(Runner_ParseOptions(all, o, error)) << error;
  TRunnerResult r;
  EXPECT_TRUE(Runner_Load(o, error)) << error;
  Runner_RunFrames(o, r);
  EXPECT_EQ(r.System, 17);
  return Record();
}

// After 300 frames with nothing held: 102 vertical interrupts (one every
// 2.93 frames), 102 in BCD, 102 passes, the pad bytes with nothing held,
// the point where it started, MULU 102 x 105, DIVU of that by 7, the video
// RAM read back, one poll for the bus, the sound RAM byte, the status in
// vertical blank, the ROM checksum and the handler's register sum.
const std::vector<uint8_t> kRecordAt300 = {
    0x00, 0x66, 0x02, 0x00, 0x00, 0x66, 0x7F, 0x33, 0x00, 0x00, 0x00, 0xA0, 0x00, 0x70,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x29, 0xD6, 0x00, 0x00, 0x05, 0xFA, 0x84, 0x7F,
    0x00, 0x01, 0x66, 0x00, 0x34, 0x08, 0xAA, 0xC2, 0x00, 0x02, 0x80, 0x84};

TEST(SMDDemo, WorkRAMRecordAfter300Frames) {
  testing_support::TempFolders temp;
  EXPECT_EQ(RunDemo({"--frames", "300"}), kRecordAt300);
}

TEST(SMDDemo, PadOnePressesMoveThePointAndCount) {
  testing_support::TempFolders temp;
  const std::vector<uint8_t> r =
      RunDemo({"--frames", "300", "--press", "30:R:60", "--press", "100:X:9", "--press", "150:UA:3"});
  // One pass every 2.93 frames: 60 frames of Right are 20 or 21 passes.
  const int x = r[0x0A] << 8 | r[0x0B];
  EXPECT_GE(x, 160 + 20);
  EXPECT_LE(x, 160 + 21);
  EXPECT_EQ(r[0x0C] << 8 | r[0x0D], 112 - 1) << "Up for one pass";
  EXPECT_EQ(r[0x0E], 1) << "A";
  EXPECT_EQ(r[0x0F], 0) << "B";
  EXPECT_EQ(r[0x10], 3) << "C (the X key)";
  EXPECT_EQ(r[0x11], 0) << "Start";
  EXPECT_EQ(r[0x01], kRecordAt300[0x01]) << "the interrupts come as before";
}

TEST(SMDDemo, ResetStartsItAgainFromItsVectors) {
  testing_support::TempFolders temp;
  const std::vector<uint8_t> r = RunDemo({"--frames", "300", "--reset", "200"});
  // The count starts again at the reset: 34 interrupts in the last 100
  // frames, and everything else as a fresh run after 100 frames.
  const std::vector<uint8_t> fresh = RunDemo({"--frames", "100"});
  EXPECT_EQ(r[0x00] << 8 | r[0x01], 34);
  EXPECT_EQ(r, fresh);
  EXPECT_EQ(SMDCPU.R[M68K_SSP] & 0xFFFF00, 0xFFFE00u) << "the stack from vector 0";
}

uint32_t TraceCalls = 0;
void CountTrace() { TraceCalls++; }

// The processor's steps while it waits in STOP are counted off in one go
// when nothing watches them; with a routine in the trace slot every step
// runs. Both give the same machine frame after frame.
TEST(SMDDemo, WaitingInStopCountedOffGivesTheSameMachine) {
  testing_support::TempFolders temp;
  struct TEnd {
    std::vector<uint8_t> Record;
    uint32_t PC, D0, A0;
    uint16_t H, V;
    bool operator==(const TEnd&) const = default;
  };
  std::vector<TEnd> runs[2];
  for (int pass = 0; pass < 2; pass++) {
    TRunnerOptions o;
    o.Image = DemoImage();
    std::string error;
    ASSERT_TRUE(Runner_Load(o, error)) << error;
    if (pass == 1) SMD_TraceHook = CountTrace;
    for (int f = 0; f < 40; f++) {
      Main_RunFrame();
      runs[pass].push_back({Record(), SMDCPU.PC, SMDCPU.R[0], SMDCPU.R[8], SMD_VDP_HCounter(), SMDVDP.V});
    }
  }
  EXPECT_GT(TraceCalls, 100000u) << "the waiting steps ran one by one";
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (size_t f = 0; f < runs[0].size(); f++) EXPECT_TRUE(runs[0][f] == runs[1][f]) << "frame " << f;
}

}  // namespace
