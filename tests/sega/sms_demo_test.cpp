// Our Master System demo (demo/sms/sms-demo.sms) through the loader,
// the machine and the runner's logic: golden frame and sound CRCs (the
// picture was checked by eye against a screenshot of the same frame), the
// batched timing against one event a T-state and a dot, both pads and the
// pause button, the battery file's round trip, a start with and without a
// boot program, states saved and loaded at different frames, and a state
// saved inside a batch against one event a step.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bench/runner_harness.h"
#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/sram.h"
#include "frame/state.h"
#include "frame/trace.h"
#include "frame/video.h"
#include "frame/machine.h"
#include "sega/sms/sms.h"
#include "sega/sms/sms_cpu.h"
#include "sega/sms/sms_gate.h"
#include "sega/sms/sms_vdp.h"
#include "shell/frameloop.h"
#include "tests/sega/sms_image.h"

namespace {

using testing_support::TempFolders;

// The demo's work RAM.
constexpr uint16_t kShip1X = 0xC100, kShip2X = 0xC102, kShip2Y = 0xC103, kPaused = 0xC108;
constexpr uint16_t kFrame = 0xC10A, kScroll1 = 0xC10B, kDirection = 0xC10F, kBoots = 0xC112;

uint8_t Peek(uint16_t a) { return Bus_DebugRead(a); }

// Golden values: the picture and sound after 300 frames with no button held.
// A change here means the machine's output changed.
constexpr uint32_t kDemoFrameCRC = 0x92DEF8FF;
constexpr uint32_t kDemoSoundCRC = 0x93107F0C;

TEST(SMSDemo, GoldenFrameAndSoundAreStable) {
  TempFolders temp;
  TRunnerOptions o;
  o.Image = smsimage::DemoImage(temp);
  o.Frames = 300;
  const TRunnerResult first = testing_support::RunImage(o);
  EXPECT_EQ(first.System, 16);
  EXPECT_EQ(first.FrameCRC, kDemoFrameCRC);
  EXPECT_EQ(first.SoundCRC, kDemoSoundCRC);
  EXPECT_EQ(Peek(kFrame), 31) << "287 frames counted after the demo's start";
}

// The batched form (the processor's T-states and the video chip's dots in
// runs between the events that matter) gives what one event a T-state and
// a dot gives, frame by frame, with the pads and the pause button in use.
TEST(SMSDemo, BatchedTimingGivesTheFramesOfOneEventEach) {
  TempFolders temp;
  testing_support::TFrameCRCs runs[2];
  for (int pass = 0; pass < 2; pass++) {
    smsimage::ForgetDemoBattery(temp);
    SMSSingleEvents = pass == 1;
    TRunnerOptions o;
    o.Image = smsimage::DemoImage(temp);
    std::string error;
    ASSERT_TRUE(Runner_Load(o, error)) << error;
    for (int i = 0; i < 150; i++) {
      Runner_HoldButtons(i >= 20 && i < 60 ? 0x81 : (i >= 90 && i < 93 ? 0x08 : 0));  // Right + A; pause
      smsimage::HoldPad2(i >= 30 && i < 50 ? 0x12 : 0);                              // Up + B
      testing_support::TFrameCRCs f = testing_support::RunFrameCRCs(1);
      runs[pass].Picture.push_back(f.Picture[0]);
      runs[pass].Sound.push_back(f.Sound[0]);
    }
    Runner_HoldButtons(0);
    smsimage::HoldPad2(0);
  }
  SMSSingleEvents = false;
  EXPECT_EQ(runs[0].Picture, runs[1].Picture);
  EXPECT_EQ(runs[0].Sound, runs[1].Sound);
}

TEST(SMSDemo, ReactsToBothPadsAndThePauseButton) {
  TempFolders temp;
  TRunnerOptions o;
  o.Image = smsimage::DemoImage(temp);
  std::string error;
  ASSERT_TRUE(Runner_Load(o, error)) << error;
  for (int i = 0; i < 20; i++) Main_RunFrame();  // past the demo's start
  const uint8_t x1 = Peek(kShip1X), x2 = Peek(kShip2X), y2 = Peek(kShip2Y);
  // Pad 1 Right for 40 frames, pad 2 Left and Down for 20; the host and
  // machine frames drift, so one step more or less is fine.
  for (int i = 0; i < 40; i++) {
    Runner_HoldButtons(0x80);
    smsimage::HoldPad2(i < 20 ? 0x60 : 0);
    Main_RunFrame();
  }
  Runner_HoldButtons(0);
  smsimage::HoldPad2(0);
  Main_RunFrame();
  EXPECT_NEAR(static_cast<uint8_t>(Peek(kShip1X) - x1), 40, 1);
  EXPECT_NEAR(static_cast<uint8_t>(x2 - Peek(kShip2X)), 20, 1);
  EXPECT_NEAR(static_cast<uint8_t>(Peek(kShip2Y) - y2), 20, 1);
  // Pad 2's button 2 turns the scrolling round.
  EXPECT_EQ(Peek(kDirection), 1);
  smsimage::HoldPad2(0x02);
  Main_RunFrame();
  Main_RunFrame();
  smsimage::HoldPad2(0);
  EXPECT_EQ(Peek(kDirection), 0xFF);
  // Pause: one press stops the demo however long it is held, the next one
  // lets it go on.
  const uint8_t before = Peek(kFrame);
  Runner_HoldButtons(0x08);
  for (int i = 0; i < 10; i++) Main_RunFrame();
  Runner_HoldButtons(0);
  for (int i = 0; i < 10; i++) Main_RunFrame();
  EXPECT_EQ(Peek(kPaused), 1);
  EXPECT_LE(static_cast<uint8_t>(Peek(kFrame) - before), 1);
  const uint8_t scroll = Peek(kScroll1);
  for (int i = 0; i < 10; i++) Main_RunFrame();
  EXPECT_EQ(Peek(kScroll1), scroll);
  Runner_HoldButtons(0x08);
  Main_RunFrame();
  Runner_HoldButtons(0);
  for (int i = 0; i < 10; i++) Main_RunFrame();
  EXPECT_EQ(Peek(kPaused), 0);
  EXPECT_GE(static_cast<uint8_t>(Peek(kFrame) - before), 9);
}

// The boot counter in battery RAM goes through the ".sav" file: written when
// the machine is dismantled, read when the image is loaded again.
TEST(SMSDemo, BatteryFileRoundTrip) {
  TempFolders temp;
  const std::vector<uint8_t> image = testing_support::ReadFile(smsimage::DemoImage(temp));
  const std::string sav = temp.Path("demo.sav");
  for (int boot = 1; boot <= 3; boot++) {
    ASSERT_TRUE(smsimage::Load(temp, image, "demo.sms"));
    for (int i = 0; i < 20; i++) Main_RunFrame();
    EXPECT_EQ(Peek(kBoots) | Peek(kBoots + 1) << 8, boot);
    GamePak_Dismantle();
    const std::vector<uint8_t> file = testing_support::ReadFile(sav);
    ASSERT_EQ(file.size(), 8192u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "MRV1");
    EXPECT_EQ(file[4] | file[5] << 8, boot);
  }
}

// Without "sms/boot.rom" the cartridge starts at once with the slot and the
// work RAM on; with a boot program (ours, standing in for the firmware) the
// boot program runs first and switches the slot on through port $3E.
TEST(SMSDemo, StartsWithAndWithoutABootProgram) {
  TempFolders temp;
  testing_support::LogCapture log;
  const std::vector<uint8_t> image = testing_support::ReadFile(smsimage::DemoImage(temp));
  ASSERT_TRUE(smsimage::Load(temp, image, "demo.sms"));
  EXPECT_TRUE(log.Contains("No boot ROM: the cartridge starts at $0000 with the work RAM on ($AB at port $3E)."));
  EXPECT_EQ(SMSGate.MemoryControl, 0xAB);
  for (int i = 0; i < 30; i++) Main_RunFrame();
  EXPECT_GE(Peek(kFrame), 10) << "the demo's frames count after its start";

  // The boot program: a marker in work RAM, then a stub copied to $C000
  // that writes $AB to port $3E and jumps to the cartridge at $0000.
  const std::vector<uint8_t> boot = {
      0xF3,              // DI
      0x31, 0xF0, 0xDF,  // LD SP,$DFF0
      0x21, 0x17, 0x00,  // LD HL,stub
      0x11, 0x00, 0xC0,  // LD DE,$C000
      0x01, 0x07, 0x00,  // LD BC,7
      0xED, 0xB0,        // LDIR
      0x3E, 0x5A,        // LD A,$5A
      0x32, 0x00, 0xDF,  // LD ($DF00),A
      0xC3, 0x00, 0xC0,  // JP $C000
      0x3E, 0xAB,        // stub: LD A,$AB
      0xD3, 0x3E,        //       OUT ($3E),A
      0xC3, 0x00, 0x00,  //       JP $0000
  };
  testing_support::WriteFile(temp.Path("program/sms/boot.rom"), boot);
  log.Clear();
  ASSERT_TRUE(smsimage::Load(temp, image, "demo.sms"));
  EXPECT_FALSE(log.Contains("No boot ROM: the cartridge starts at $0000 with the work RAM on ($AB at port $3E)."));
  EXPECT_EQ(SMSGate.MemoryControl, 0xE3);
  EXPECT_EQ(Peek(0x0000), 0xF3) << "the boot program is shown at power-on";
  for (int i = 0; i < 30; i++) Main_RunFrame();
  EXPECT_EQ(SMSGate.MemoryControl, 0xAB);
  EXPECT_EQ(Peek(0xDF00), 0x5A);
  EXPECT_EQ(Peek(0x0000), image[0]);
  EXPECT_GE(Peek(kFrame), 10);
}

// Saved in the middle of a frame's work (pads held, the tune playing), then
// loaded twice: the frames after each load are the same; a state loaded
// 50 frames after it was saved gives them too.
TEST(SMSDemo, SaveLoadGivesTheSameFrames) {
  TempFolders temp;
  TRunnerOptions o;
  o.Image = smsimage::DemoImage(temp);
  std::string error;
  ASSERT_TRUE(Runner_Load(o, error)) << error;
  Runner_HoldButtons(0x81);
  smsimage::HoldPad2(0x04);
  for (int i = 0; i < 97; i++) Main_RunFrame();
  ASSERT_TRUE(State_SaveFile(ImageName));
  ASSERT_TRUE(State_LoadFile(ImageName));
  testing_support::TFrameCRCs a = testing_support::RunFrameCRCs(60);
  const uint8_t frameA = Peek(kFrame);
  for (int i = 0; i < 50; i++) Main_RunFrame();
  ASSERT_TRUE(State_LoadFile(ImageName));
  testing_support::TFrameCRCs b = testing_support::RunFrameCRCs(60);
  EXPECT_EQ(Peek(kFrame), frameA);
  EXPECT_EQ(a.Picture, b.Picture);
  EXPECT_EQ(a.Sound, b.Sound);
  Runner_HoldButtons(0);
  smsimage::HoldPad2(0);
}

// ---- a state saved inside a batch ----
//
// While a frame runs, the processor's event runs whole instructions and
// loop passes by arithmetic, the sound chip's clocks are owed and the video
// chip's dots run behind. A frame that a breakpoint ends (the trace slot in
// use) or that ends with its budget leaves all of that in the middle; a
// state saved there, loaded at once and run on must give what one event a
// step gives all the way.

struct TContinuation : testing_support::TRunOn {
  TZ80Registers Registers{};
  uint16_t V = 0, H = 0;
};

enum class TStop { AfterInstructions, FrameEnd };

TContinuation SaveLoadMidFrameAndRunOn(const std::string& image, bool oneEventAStep, TStop stop) {
  TContinuation c;
  SMSSingleEvents = oneEventAStep;
  TRunnerOptions o;
  o.Image = image;
  std::string error;
  EXPECT_TRUE(Runner_Load(o, error)) << error;
  Runner_HoldButtons(0x81);  // the ship moves, the tune plays
  for (int i = 0; i < 40; i++) Main_RunFrame();
  if (stop == TStop::AfterInstructions) {
    EXPECT_TRUE(testing_support::RunFrameStoppedAfter(SMS_TraceHook, 2001));
  }
  EXPECT_TRUE(State_SaveFile(image));
  EXPECT_TRUE(State_LoadFile(image));
  c.Frames = testing_support::RunFrameCRCs(30);
  Runner_HoldButtons(0);
  c.RAM.assign(WorkRAM, WorkRAM + 0x2000);
  SMS_CPU_GetRegisters(c.Registers);
  c.V = SMSVDP.V;
  c.H = SMSVDP.H;
  SMSSingleEvents = false;
  return c;
}

TEST(SMSBatch, StateSavedMidBatchLoadsAndRunsOnAsOneEventAStep) {
  TempFolders temp;
  const std::string file = smsimage::DemoImage(temp);
  for (TStop stop : {TStop::AfterInstructions, TStop::FrameEnd}) {
    SCOPED_TRACE(stop == TStop::FrameEnd ? "saved at a frame's end" : "saved after 2001 instructions");
    smsimage::ForgetDemoBattery(temp);
    TContinuation single = SaveLoadMidFrameAndRunOn(file, true, stop);
    smsimage::ForgetDemoBattery(temp);
    TContinuation batched = SaveLoadMidFrameAndRunOn(file, false, stop);
    testing_support::ExpectSameRunOn(batched, single);
    EXPECT_EQ(std::memcmp(&batched.Registers, &single.Registers, sizeof(TZ80Registers)), 0);
    EXPECT_EQ(batched.V, single.V);
    EXPECT_EQ(batched.H, single.H);
  }
}

}  // namespace
