// Our test BIOS (demo/ibmpc/morvane-bios.s) on the IBM PC with our memory
// image: the reset jump and the REP STOSB timing, the state it leaves
// (memory, chips, registers; its own checks pass), the stop at an
// unimplemented opcode, the debugger's step and trace, the CMOS file kept
// between runs, and states: save -> load -> the same run, crafted phases
// refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "debugger/trace.h"
#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/crc32.h"
#include "frame/rom.h"
#include "frame/state.h"
#include "shell/frameloop.h"
#include "systems/ibmpc/ibm_bus.h"
#include "systems/ibmpc/ibm_dma.h"
#include "systems/ibmpc/ibm_mda.h"
#include "systems/ibmpc/ibm_pic.h"
#include "systems/ibmpc/ibm_pit.h"
#include "systems/ibmpc/ibm_rtc.h"
#include "systems/ibmpc/ibmpc.h"
#include "tests/systems/ibmpc/ibm_fixture.h"

namespace {

using testing_support::TempFolders;

constexpr uint16_t kBIOSSegment = 0xF000;
constexpr uint16_t kStart = 0xE000;
constexpr uint16_t kMainLoop = 0xE800;

uint8_t Mem(uint32_t a) { return IBM_ReadByte(a); }
uint16_t Mem16(uint32_t a) { return static_cast<uint16_t>(Mem(a) | Mem(a + 1) << 8); }

// Offsets of F3 AA (REP STOSB) in the BIOS from the start on.
std::vector<uint16_t> RepStosbOffsets() {
  const std::vector<uint8_t> bios = testing_support::ReadFile(ibmtest::DemoFile("morvane-bios.bin"));
  std::vector<uint16_t> at;
  for (size_t i = kStart; i + 1 < bios.size(); i++)
    if (bios[i] == 0xF3 && bios[i + 1] == 0xAA) at.push_back(static_cast<uint16_t>(i));
  return at;
}

class IBMBIOS : public ::testing::Test {
 protected:
  void SetUp() override {
    ibmtest::InstallBIOS(temp_);
    ASSERT_TRUE(ibmtest::LoadDemo());
  }
  void RunFrames(int n) {
    for (int i = 0; i < n; i++) Main_RunFrame();
  }
  ibmtest::TDetachFirst detach_;
  TempFolders temp_;
};

TEST_F(IBMBIOS, FarJumpLandsFiveTicksAfterItsFetch) {
  EXPECT_EQ(IBMCPU.Seg[X86_CS], 0xFFFF);
  EXPECT_EQ(IBMCPU.IP, 0);
  const int32_t before = CycleBudget;
  ASSERT_TRUE(ibmtest::RunTo(kBIOSSegment, kStart, 100));
  EXPECT_EQ(before - CycleBudget, 5);
}

// REP STOSB takes 5 + 3 x CX ticks with its prefix; the BIOS runs it with
// CX 0 and CX 3 first, while DF is still set from the reset.
TEST_F(IBMBIOS, RepStosbTicks) {
  const std::vector<uint16_t> at = RepStosbOffsets();
  ASSERT_GE(at.size(), 2u);
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(ibmtest::RunTo(kBIOSSegment, at[i], 1000));
    const uint16_t cx = static_cast<uint16_t>(IBMCPU.R[X86_CX]);
    const int32_t before = CycleBudget;
    ASSERT_TRUE(ibmtest::RunTo(kBIOSSegment, static_cast<uint16_t>(at[i] + 2), 1000));
    EXPECT_EQ(before - CycleBudget, 5 + 3 * cx) << "CX " << cx;
    EXPECT_EQ(IBMCPU.R[X86_CX] & 0xFFFF, 0u);
    EXPECT_EQ(cx, i == 0 ? 0 : 3);
  }
  EXPECT_EQ(Mem(0x0600), 0xAA);
  EXPECT_EQ(Mem(0x05FF), 0xAA);
  EXPECT_EQ(Mem(0x05FE), 0xAA);
  EXPECT_NE(Mem(0x05FD), 0xAA);
  EXPECT_EQ(IBMCPU.R[X86_DI] & 0xFFFF, 0x05FDu);
}

TEST_F(IBMBIOS, RunsToItsKnownState) {
  RunFrames(5);
  ASSERT_NE(IBMCPU.Phase, 0) << "check " << IBMCPU.R[X86_BP] << " failed, IP " << IBMCPU.IP;
  EXPECT_EQ(IBMCPU.Seg[X86_CS], kBIOSSegment);
  EXPECT_GE(IBMCPU.IP, kMainLoop);
  EXPECT_EQ(IBMCPU.Seg[X86_DS], 0);
  EXPECT_EQ(IBMCPU.Seg[X86_ES], 0);
  EXPECT_EQ(IBMCPU.DF, 0);
  // What the BIOS stored (see the table in its source).
  const uint8_t want[] = {0x00, 0x80, 0x01, 0x0F, 0xF0, 0xFF, 0xB8, 0x34, 0x12, 0x12, 0x07, 0x00};
  for (uint32_t i = 0; i < sizeof(want); i++) EXPECT_EQ(Mem(0x500 + i), want[i]) << "0000:" << std::hex << 0x500 + i;
  EXPECT_EQ(Mem16(0x510), 0x0820) << "the sum of the image's table";
  EXPECT_GT(Mem16(0x512), 1000) << "passes of the main loop";
  EXPECT_EQ(Mem(0x520), 0) << "no failed check";
  // The chips as programmed.
  EXPECT_EQ(IBMPIC.ICW2, 0x08);
  EXPECT_EQ(IBMPIC.Mask, 0xB8);
  EXPECT_EQ(IBMPIT.Counter[2].Reload, 0x0533);
  EXPECT_EQ(IBMPIT.Counter[0].Mode, 0x06);
  EXPECT_EQ(IBMDMA[0].Page[1], 0x12);
  EXPECT_EQ(IBMDMA[0].Channel[0].BaseAddress, 0x1234);
  EXPECT_EQ(IBMDMA[1].Mask, 0x0F) << "the second controller's master clear";
  EXPECT_EQ(IBMRTC.CMOS[0x30], 1);
  EXPECT_EQ(IBMRTC.CMOS[13], 0x80);
  EXPECT_EQ(IBMRTC.CMOS[0], 0x0F);
  EXPECT_EQ(IBMMDA.Mode, 0x29);
  EXPECT_EQ(IBMMDA.CRTC[14], 0x07);
  // Text memory: the name on the first row, light grey blanks.
  const char* banner = "MORVANE IBM PC TEST BIOS";
  for (size_t i = 0; banner[i]; i++) EXPECT_EQ(Mem(0xB0000 + 2 * i), banner[i]);
  EXPECT_EQ(Mem(0xB0001), 0x07);
  EXPECT_EQ(Mem(0xB0FFF), 0x07);
  EXPECT_EQ(Mem(0xB1000), 'M') << "the mirror";
}

TEST(IBMBIOSVariant, StopsPastTheUnimplementedOpcode) {
  ibmtest::TDetachFirst detach;
  TempFolders temp;
  ibmtest::InstallBIOS(temp, true);
  ASSERT_TRUE(ibmtest::LoadDemo());
  ASSERT_TRUE(ibmtest::RunTo(kBIOSSegment, kMainLoop, 100000));
  // The debugger's step over the opcode ends where the processor stopped,
  // after its fetch and execute steps.
  uint32_t time = SchedTime;
  IBM_CPU_StepInstruction();
  EXPECT_EQ(SchedTime - time, 2u);
  EXPECT_EQ(IBMCPU.Phase, 0);
  Main_RunFrame();
  EXPECT_EQ(IBMCPU.Phase, 0);
  EXPECT_EQ(IBMCPU.Seg[X86_CS], kBIOSSegment);
  EXPECT_EQ(IBMCPU.IP, kMainLoop + 1);
  // The stopped processor still takes the frame's ticks; the debugger's
  // step does nothing.
  time = SchedTime;
  IBM_CPU_StepInstruction();
  EXPECT_EQ(SchedTime, time);
  EXPECT_EQ(IBMCPU.IP, kMainLoop + 1);
}

TEST_F(IBMBIOS, StepInstruction) {
  IBM_CPU_StepInstruction();  // the far jump
  EXPECT_EQ(IBMCPU.Seg[X86_CS], kBIOSSegment);
  EXPECT_EQ(IBMCPU.IP, kStart);
  EXPECT_EQ(IBMCPU.Phase, 1);
  IBM_CPU_StepInstruction();  // mov al, $AA
  EXPECT_EQ(IBMCPU.IP, kStart + 2);
  const uint16_t rep = RepStosbOffsets()[0];
  while (IBMCPU.IP != rep) IBM_CPU_StepInstruction();
  IBM_CPU_StepInstruction();  // the prefix is an instruction of its own
  EXPECT_EQ(IBMCPU.IP, rep + 1);
  EXPECT_NE(IBMCPU.Prefix, 0);
  IBM_CPU_StepInstruction();
  EXPECT_EQ(IBMCPU.IP, rep + 2);
}

TEST_F(IBMBIOS, TraceLines) {
  testing_support::LogCapture log;
  TraceEnabled = 0xFF;
  TraceFirstCPU = true;
  Dbg_InstallTraceHooks();
  IBM_CPU_StepInstruction();
  TraceEnabled = 0;
  TraceFirstCPU = false;
  Dbg_InstallTraceHooks();
  const std::vector<std::string> want = {
      "ax=ffff  bx=ffff  cx=ffff  dx=ffff  sp=ffff  bp=ffff  si=ffff  di=ffff",
      "ds=0000  es=0000  ss=0000  cs=ffff  ip=0000   OV DN EI PL NZ NA PO NC",
      "ffff:0000 ea00e000f0    jmp     f000:e000",
      "",
  };
  EXPECT_EQ(log.Texts(), want);
  ASSERT_FALSE(log.Lines().empty());
  EXPECT_EQ(log.Lines()[0].first, 7);
  // Flags $0001: only CY replaces its name.
  log.Clear();
  CPU_X86_UnpackFlags(IBMCPU, 0x0001);
  TraceIBM();
  ASSERT_GE(log.Texts().size(), 2u);
  EXPECT_EQ(log.Texts()[1].substr(46), "NV UP DI PL NZ NA PO CY");
}

TEST(IBMBIOSCMOS, KeptBetweenRunsAndAFailedWriteIsLogged) {
  ibmtest::TDetachFirst detach;
  TempFolders temp;
  ibmtest::InstallBIOS(temp);
  const std::string file = ibmtest::UserData(temp, "ibm/rtc.bin");
  for (int boot = 1; boot <= 2; boot++) {
    ASSERT_TRUE(ibmtest::LoadDemo());
    Main_RunFrame();
    EXPECT_EQ(Mem(0x502), boot) << "the boot count the BIOS keeps in the CMOS";
    Chip_DetachAll();  // as the next load or the program's end does
    const std::vector<uint8_t> bytes = testing_support::ReadFile(file);
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(bytes[0x30], boot);
    EXPECT_EQ(bytes[13], 0x80);
  }
  // A file the user made read-only is not replaced, and that is logged.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  ASSERT_TRUE(ibmtest::LoadDemo());
  Main_RunFrame();
  EXPECT_EQ(Mem(0x502), 3);
  testing_support::LogCapture log;
  Chip_DetachAll();
  EXPECT_TRUE(log.Contains("Unable to write CMOS file (read-only file): " + file));
  EXPECT_EQ(testing_support::ReadFile(file)[0x30], 2);
}

// ---- states ----

struct TSnapshot {
  TX86Registers Regs;
  int32_t Phase;
  uint32_t RAM, Text;
  TIBMPIT PIT;
  uint8_t CMOS[64];
  bool operator==(const TSnapshot& o) const {
    return std::memcmp(&Regs, &o.Regs, sizeof(Regs)) == 0 && Phase == o.Phase && RAM == o.RAM &&
           Text == o.Text && std::memcmp(&PIT, &o.PIT, sizeof(PIT)) == 0 &&
           std::memcmp(CMOS, o.CMOS, sizeof(CMOS)) == 0;
  }
};

TSnapshot Take() {
  TSnapshot s{};
  IBM_CPU_GetRegisters(s.Regs);
  s.Phase = IBMCPU.Phase;
  s.RAM = CRC32_Update(0, RomArena, kIBMMemorySize);
  s.Text = CRC32_Update(0, VideoRAM, kIBMMDATextSize);
  s.PIT = IBMPIT;
  std::memcpy(s.CMOS, IBMRTC.CMOS, sizeof(s.CMOS));
  return s;
}

// Runs a few frames and some ticks, taking a snapshot after each.
std::vector<TSnapshot> RunAndTake() {
  std::vector<TSnapshot> out;
  for (int i = 0; i < 3; i++) {
    Main_RunFrame();
    out.push_back(Take());
  }
  ibmtest::RunTicks(7777);
  out.push_back(Take());
  return out;
}

// Saved mid-instruction (between fetch and execute, inside the REP STOSB
// fill, and in the main loop), a state loads back to the same run, even
// after the live flags, registers, memory and timer moved on.
TEST_F(IBMBIOS, SaveLoadGivesTheSameRun) {
  struct TPoint {
    const char* Name;
    int32_t Phase;  // run until the processor is in this phase
    int Frames;     // after this many frames
  };
  const TPoint points[] = {{"execute", X86_PHASE_EXECUTE, 0}, {"rep store", X86_PHASE_REP_STORE, 0},
                           {"main loop", X86_PHASE_EXECUTE, 2}};
  for (const TPoint& p : points) {
    ASSERT_TRUE(ibmtest::LoadDemo());
    RunFrames(p.Frames);
    ibmtest::RunTicks(1001);
    for (int i = 0; i < 100000 && IBMCPU.Phase != p.Phase; i++) Sched_RunNext();
    ASSERT_EQ(IBMCPU.Phase, p.Phase) << p.Name;
    ASSERT_TRUE(State_SaveFile(ImageName)) << p.Name;
    const std::vector<TSnapshot> first = RunAndTake();
    CPU_X86_UnpackFlags(IBMCPU, 0x08D5);
    IBMCPU.R[X86_AX] ^= 0xFFFF;
    IBMCPU.EffOff ^= 0x1234;
    RomArena[0x0510] ^= 0xFF;
    VideoRAM[0] ^= 0xFF;
    ibmtest::RunTicks(5);
    ASSERT_TRUE(State_LoadFile(ImageName)) << p.Name;
    const std::vector<TSnapshot> second = RunAndTake();
    for (size_t i = 0; i < first.size(); i++) EXPECT_TRUE(first[i] == second[i]) << p.Name << " snapshot " << i;
    EXPECT_NE(first.back().Regs.IP, 0);
  }
}

// A frame runs the processor's steps in a row up to the next event of
// another chip; the result is that of one event per step.
TEST_F(IBMBIOS, FramesRunAsStepByStep) {
  for (int i = 0; i < 3; i++) Main_RunFrame();
  const TSnapshot frames = Take();
  Chip_DetachAll();
  std::filesystem::remove(ibmtest::UserData(temp_, "ibm/rtc.bin"));  // the same boot count again
  ASSERT_TRUE(ibmtest::LoadDemo());
  ibmtest::RunTicks(3 * kIBMFrameTicks);
  const TSnapshot steps = Take();
  EXPECT_TRUE(frames == steps);
  EXPECT_GT(Mem16(0x512), 100);
}

// The offset of a block's data in a state file (0 when absent).
size_t BlockData(const std::vector<uint8_t>& file, const char* tag) {
  size_t at = 0;
  while (at + 8 <= file.size()) {
    const uint32_t size = Common_GetLE32(&file[at + 4]);
    if (std::memcmp(&file[at], tag, 4) == 0) return at + 8;
    at += 8 + size;
  }
  return 0;
}

// A state with a value the machine cannot take is refused with the reason
// before any of it is applied: the machine runs on as it would have without
// the attempt.
TEST_F(IBMBIOS, CraftedStatesAreRefused) {
  Main_RunFrame();
  ASSERT_TRUE(State_SaveFile(ImageName));
  const std::string name = State_FileName(ImageName);
  const std::vector<uint8_t> good = testing_support::ReadFile(name);
  const size_t cpu = BlockData(good, "CPU1");
  const size_t events = BlockData(good, "IBME");
  ASSERT_NE(cpu, 0u);
  ASSERT_NE(events, 0u);
  const std::vector<TSnapshot> straight = RunAndTake();
  struct TCase {
    size_t At;
    uint32_t Value;
    const char* Refusal;
  };
  std::vector<TCase> cases;
  // Phases that no step has.
  for (int32_t phase : {3, 7, 8, 12, -1, 0x7FFFFFFF})
    cases.push_back({cpu, static_cast<uint32_t>(phase), "record \"CPU1\": processor phase out of range"});
  // Event times beyond their periods: the processor's, the timer's.
  cases.push_back({events, 2, "record \"IBME\": event times out of range"});
  cases.push_back({events + 4, kIBMPITTicks + 1, "record \"IBME\": event times out of range"});
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Refusal) + ", " + std::to_string(static_cast<int32_t>(c.Value)));
    testing_support::WriteFile(name, good);
    ASSERT_TRUE(State_LoadFile(ImageName));
    std::vector<uint8_t> bad = good;
    Common_PutLE32(&bad[c.At], c.Value);
    testing_support::WriteFile(name, bad);
    testing_support::LogCapture log;
    EXPECT_FALSE(State_LoadFile(ImageName));
    EXPECT_TRUE(log.Contains("State file not loaded, " + std::string(c.Refusal) + ": " + name));
    EXPECT_FALSE(log.Contains("State loaded."));
    EXPECT_TRUE(RunAndTake() == straight);
  }
  // Every phase the steps have loads as it is.
  for (int32_t phase : {0, 1, 2, 9, 10, 11}) {
    std::vector<uint8_t> ok = good;
    Common_PutLE32(&ok[cpu], static_cast<uint32_t>(phase));
    testing_support::WriteFile(name, ok);
    ASSERT_TRUE(State_LoadFile(ImageName)) << phase;
    EXPECT_EQ(IBMCPU.Phase, phase);
  }
}

}  // namespace
