// Helpers of the Master System tests: images made by the test, loading
// them through the loader with the product's pad devices bound, running
// scheduler time, the second pad's keys and the demo image.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/sched.h"
#include "loader/gamepak.h"
#include "sega/sms/sms_cpu.h"
#include "shell/input.h"
#include "shell/keymaps.h"
#include "tests/support/test_support.h"

namespace smsimage {

// A program at $0000 in an image of size bytes (the rest 0x00).
inline std::vector<uint8_t> Make(const std::vector<uint8_t>& code, size_t size = 0x8000) {
  std::vector<uint8_t> image(size, 0x00);
  for (size_t i = 0; i < code.size() && i < size; i++) image[i] = code[i];
  return image;
}

// An image whose every 16 KB bank holds its own number in every byte.
inline std::vector<uint8_t> Banks(int count) {
  std::vector<uint8_t> image(static_cast<size_t>(count) * 0x4000);
  for (size_t i = 0; i < image.size(); i++) image[i] = static_cast<uint8_t>(i / 0x4000);
  return image;
}

// Writes the image as name in the temporary folder and loads it; the pads
// are bound as the window binds them.
inline bool Load(const testing_support::TempFolders& temp, const std::vector<uint8_t>& image,
                 const std::string& name = "test.sms") {
  const std::string path = temp.Path(name);
  testing_support::WriteFile(path, image);
  if (!GamePak_Load(path)) return false;
  Input_AttachDevices(0);
  return true;
}

// The processor's memory and port access as the test's own: through the
// handler tables, the byte read returned.
inline uint8_t Read(uint16_t a) {
  SMS_MemRead(a);
  return DataBus;
}
inline void Write(uint16_t a, uint8_t v) { SMS_MemWrite(a, v); }
inline uint8_t In(uint16_t port) {
  SMS_PortRead(port);
  return DataBus;
}
inline void Out(uint16_t port, uint8_t v) { SMS_PortWrite(port, v); }

// Runs the scheduler's events due within the next ticks.
inline void RunTicks(uint32_t ticks) {
  const uint32_t end = SchedTime + ticks;
  while (EventList && static_cast<int32_t>(EventList->Due - end) <= 0) Sched_RunNext();
}
// Z80 T-states (15 ticks each) and video dots (10 ticks).
inline void RunTStates(uint32_t n) { RunTicks(n * 15); }

// Holds buttons of player 2's pad, bits as the runner's presses (A, B,
// Select, Start, Up, Down, Left, Right from bit 0).
inline void HoldPad2(uint8_t buttons) {
  static const int kKeys[8] = {JOY_A, JOY_B, JOY_SELECT, JOY_START, JOY_UP, JOY_DOWN, JOY_LEFT, JOY_RIGHT};
  for (int b = 0; b < 8; b++) {
    const uint8_t key = JoyMaps[1].Key(kKeys[b]);
    if (key) KeyState[key] = (buttons >> b) & 1 ? 0x80 : 0;
  }
}

// The demo copied into the temporary folder, so that its battery file is
// written there (the machine writes it beside the image when dismantled).
// Dismantles the machine and removes the demo's battery file, so the next
// load starts with a fresh battery RAM (boot count 1).
inline void ForgetDemoBattery(const testing_support::TempFolders& temp) {
  GamePak_Dismantle();
  std::remove(temp.Path("sms-demo.sav").c_str());
}

inline std::string DemoImage(const testing_support::TempFolders& temp) {
  const std::string path = temp.Path("sms-demo.sms");
  if (!testing_support::FileExists(path))
    testing_support::WriteFile(path, testing_support::ReadFile(testing_support::SourceFolder() +
                                                               "/demo/sms/sms-demo.sms"));
  return path;
}

}  // namespace smsimage
