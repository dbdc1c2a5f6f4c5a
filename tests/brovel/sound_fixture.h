// Super Brovel's sound unit without a cartridge: the machine started, the
// unit reset, an SPC music file put into it, and frames of sound run the
// way the line runner runs them (the sound CPU catches up with each line's
// 680 units, the DSP mixes on the first 244 lines, the timers tick at each
// line end).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "brovel/core/apu.h"
#include "brovel/core/dsp.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/startup.h"
#include "tests/support/test_support.h"

namespace brovel_test {

using namespace brovel;

inline std::string TunePath() { return testing_support::SourceFolder() + "/demo/spc/morvane-scale.spc"; }

inline void PowerUpSound() {
  Brovel_StartUp();
  FrameLoop.ApuClock = 0;
  APU_Reset();
}

// An SPC file's processor registers, RAM, DSP registers and I/O bytes in
// the sound unit (after powering it up alone, or into the running
// machine's); false when the file is not one.
inline bool LoadSpc(const std::vector<uint8_t>& f, bool powerUp = true) {
  if (f.size() < 0x10180) return false;
  if (powerUp) PowerUpSound();
  APU_Reset();
  Apu.PC = static_cast<uint16_t>(f[0x25] | (f[0x26] << 8));
  Apu.A = f[0x27];
  Apu.X = f[0x28];
  Apu.Y = f[0x29];
  APU_UnpackPSW(f[0x2A]);
  Apu.SP = f[0x2B];
  for (int i = 0; i < 65536; i++) Apu.Ram[i] = f[0x100 + i];
  for (uint8_t r = 0; r < 128; r++) {
    if (r == 0x4C || r == 0x5C) continue;  // no key-on or key-off at load
    DSP_WriteAddress(r);
    DSP_WriteData(f[0x10100 + r]);
  }
  DSP_WriteAddress(f[0x100 + 0xF2]);
  for (int t = 0; t < 3; t++) APU_WriteData(static_cast<uint16_t>(0xFA + t), f[0x100 + 0xFA + t]);
  APU_WriteControl(f[0x100 + 0xF1] & 0x87);
  return true;
}

// One scanline's sound work, as Main_RunLine does it.
inline void SoundLine(int line) {
  while (static_cast<int16_t>(FrameLoop.ApuClock) < 680) APU_StepInstruction();
  FrameLoop.ApuClock = static_cast<uint16_t>(FrameLoop.ApuClock - 680);
  if (line < 244) LineUnits.DspMixLine();
  LineUnits.ApuLineEnd();
}

// One NTSC frame of 262 lines; its samples (left, right in turn) are
// appended to out when given.
inline void SoundFrame(std::vector<int16_t>* out = nullptr) {
  for (int line = 0; line < 262; line++) SoundLine(line);
  LineUnits.SoundFrameEnd();
  if (out) out->insert(out->end(), Dsp.Output, Dsp.Output + Dsp.FrameBytes / 2);
}

}  // namespace brovel_test
