#include "shell/frameloop.h"

#include <cstring>

#include "debugger/breakpoints.h"
#include "frame/gamepak.h"
#include "frame/sched.h"
#include "nes/nes.h"
#include "sega/sms/sms_cpu.h"
#include "sega/sms/sms_psg.h"
#include "sfc/sfc_apu.h"
#include "sfc/sfc_dsp.h"
#include "sfc/sfc_machine.h"
#include "shell/devices.h"
#include "shell/keymaps.h"
#include "shell/sound.h"
#include "systems/c64/c64_cia.h"
#include "systems/c64/c64_sid.h"
#include "systems/gb/dmg.h"
#include "systems/gb/dmg_apu.h"

uint32_t PauseCount = 0;
uint32_t FrameCounter = 0;
bool FrameLate = false;
bool TimerResetRequest = false;
int32_t MouseX = 0, MouseY = 0;

namespace {

// Processor steps per 1/60 second of the machines whose budget does not come
// from their sound unit.
constexpr int32_t kC64Budget = 16421;
constexpr int32_t kSMDBudget = 127833;
constexpr int32_t kIBMBudget = 200000;
// Sound-unit steps per frame of an SPC music file.
constexpr int kSPCStepsPerFrame = 17071;

int32_t Frame_NES() {
  CycleBudget = NES_APU_ClocksForSamples(SamplesPerFrame);
  Sched_Run();
  return NES_APU_ReadSamples(MixBuffer, SamplesPerFrame);
}

int32_t SFC_FinishSound() {
  if (!SoundMuted) SFC_DSP_ResampleFrame(MixBuffer, SamplesPerFrame);
  SFC_DSP_ClearOutput();
  return SamplesPerFrame;
}

int32_t Frame_SFC() {
  // The scope follows the pointer while one of its buttons is held.
  if (JoyMaps[1].Device == DEVICE_SCOPE && (ScopeButtons & 0xC0) != 0) ScopeAim(MouseX, MouseY);
  SFC_RunFrame();
  return SFC_FinishSound();
}

int32_t Frame_SPC() {
  for (int i = 0; i < kSPCStepsPerFrame; i++) SFC_APU_Step();
  return SFC_FinishSound();
}

int32_t Frame_DMG() {
  DMG_PollJoypad();
  CycleBudget = DMG_APU_ClocksForSamples(SamplesPerFrame);
  Sched_Run();
  return DMG_APU_ReadSamples(MixBuffer, SamplesPerFrame);
}

int32_t Frame_C64() {
  C64_UpdateInput();
  CycleBudget = kC64Budget;
  Sched_Run();
  C64_SID_ReadSamples(MixBuffer, SamplesPerFrame);
  return SamplesPerFrame;
}

int32_t Frame_SMS() {
  // The console's pause button follows player 1's Start key.
  SMS_CPU_SetPauseLine(static_cast<uint8_t>(Joypad_Pad1Start(0) & 1));
  CycleBudget = SMS_PSG_ClocksForSamples(SamplesPerFrame);
  Sched_Run();
  return SMS_PSG_ReadSamples(MixBuffer, SamplesPerFrame);
}

int32_t Frame_SMD() {
  CycleBudget = kSMDBudget;
  Sched_Run();
  return 0;  // no sound yet: the block is silent
}

int32_t Frame_IBM() {
  CycleBudget = kIBMBudget;
  Sched_Run();
  return 0;
}

// A sound routine that delivered fewer samples than asked for leaves the
// rest of the block silent rather than replaying the previous frame's tail.
void PadSilence(int32_t produced) {
  if (produced < 0) produced = 0;
  if (produced >= SamplesPerFrame) return;
  std::memset(MixBuffer + 2 * produced, 0,
              sizeof(int16_t) * 2 * static_cast<size_t>(SamplesPerFrame - produced));
}

constexpr auto kMachineFrames = [] {
  struct Table {
    TMachineFrame v[32] = {};
  } t;
  t.v[sysNES] = Frame_NES;
  t.v[sysSFC] = Frame_SFC;
  t.v[sysSPC] = Frame_SPC;
  t.v[sysDMG] = Frame_DMG;
  t.v[sysC64] = Frame_C64;
  t.v[sysSMS] = Frame_SMS;
  t.v[sysSMD] = Frame_SMD;
  t.v[sys286] = Frame_IBM;
  return t;
}();

}  // namespace

// Every other code (Game Boy Advance, Nintendo DS, Atari 2600, PC Engine,
// Apple II) stays empty: those machines advance only when the debugger steps
// them.
TMachineFrame MachineFrames[32] = {
#define F(i) kMachineFrames.v[i]
    F(0),  F(1),  F(2),  F(3),  F(4),  F(5),  F(6),  F(7),  F(8),  F(9),  F(10),
    F(11), F(12), F(13), F(14), F(15), F(16), F(17), F(18), F(19), F(20), F(21),
    F(22), F(23), F(24), F(25), F(26), F(27), F(28), F(29), F(30), F(31),
#undef F
};

void Main_ClearSoundAndResync() {
  ClearSoundBuffer();
  TimerResetRequest = true;
}

void Main_RunFrame() {
  if (CurrentSystem == sysNone) return;
  BreakpointHit = false;
  TMachineFrame frame = MachineFrames[CurrentSystem & 31];
  if (frame)
    PadSilence(frame());
  else
    Main_ClearSoundAndResync();
  if (BreakpointHit) PauseCount |= kUserPause;  // a breakpoint ended the frame early
  if (SoundMuted) std::memset(MixBuffer, 0, sizeof(MixBuffer));
  Sched_Rebase();
  if (SoundStarted) Main_QueueSoundBlock(FrameLate);
  TimerResetRequest = false;
  FrameCounter++;
}
