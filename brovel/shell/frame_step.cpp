/*
 * Runs one frame per idle call: it sets the timer rate and sound block from the loaded image's
 * line count, waits on the timer, runs the frame loop, then copies the DSP output into MixBuffer
 * and queues it. Running records whether the previous call ran a frame, so after a pause or a stop
 * the next run restarts the timer instead of catching up.
 */
#include "brovel/shell/frame_step.h"

#include <cstring>
#include <vector>

#include "brovel/core/dsp.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/ppu.h"
#include "brovel/core/state_file.h"
#include "brovel/core/tracelog.h"
#include "shell/sound.h"
#include "shell/timer.h"

namespace brovel {

TFrameStep FrameStep;

namespace {
constexpr uint32_t kSampleRate = 44100;
constexpr uint32_t kBytesPerPair = 4;
constexpr uint32_t kSamplesPerLine = 3;

// Any line count other than 262 per frame is taken as PAL.
bool LoadedImageIsPal() { return FrameLoop_LinesPerFrame() != 262; }

// The frame's samples into MixBuffer, the rest of the block silent.
void FillBlock() {
  const uint32_t block = static_cast<uint32_t>(SoundBlockSize);
  // Example: 2900 DSP bytes in a 2928-byte NTSC block copy 2900 and zero the last 28; output
  // larger than a block is cut to the block.
  const uint32_t bytes = Dsp.FrameBytes < block ? Dsp.FrameBytes : block;
  std::memcpy(MixBuffer, Dsp.Output, bytes);
  std::memset(reinterpret_cast<uint8_t*>(MixBuffer) + bytes, 0, block - bytes);
}
}  // namespace

uint32_t FrameStep_PairsPerFrame(bool pal) {
  const uint32_t soundLines = pal ? 294 : 244;
  return soundLines * kSamplesPerLine;
}

void FrameStep_Configure() {
  FrameStep.Pal = LoadedImageIsPal();
  const uint32_t pairs = FrameStep_PairsPerFrame(FrameStep.Pal);
  Timer_SetRate(kSampleRate, pairs);
  Sound_SetBlockSize(static_cast<int32_t>(pairs * kBytesPerPair));
  Timer_Reset();
  FrameStep.Configured = true;
}

bool FrameStep_Run() {
  if (!Cart.GameLoaded || FrameLoop.PauseCount != 0) {
    FrameLoop_RunFrame();  // the stopped title
    FrameStep.Running = false;
    return false;
  }
  // A change of region between images reconfigures before waiting, so the timer never paces a
  // frame at the old rate.
  if (!FrameStep.Configured || FrameStep.Pal != LoadedImageIsPal()) {
    FrameStep_Configure();
  } else if (!FrameStep.Running) {
    // After a pause the missed frames are not caught up.
    Timer_Reset();
  }
  const bool late = Timer_WaitFrame();
  FrameStep.Running = FrameLoop_RunFrame();
  // A frame that stops queues no sound and is not counted.
  if (!FrameStep.Running) return false;
  FrameStep.FramesRun++;
  FillBlock();
  Main_QueueSoundBlock(late);
  return true;
}

bool FrameStep_ShowLoadedState(const std::string& name) {
  if (!Cart.GameLoaded) return false;
  // What the frame changes that the state does not hold comes back after it.
  const TFrameLoopState loop = FrameLoop;
  const TFrameShell shell = FrameShell;
  const uint8_t trace = TraceLog.TraceEnabled;
  const std::vector<uint8_t> battery(BatteryRAM, BatteryRAM + kBatteryRAMSize);
  // No-op callbacks stand in during the frame; restoring the saved FrameShell below puts the real
  // ones back.
  FrameShell.SetTitle = [](const char*) {};
  FrameShell.BreakpointStop = [] {};
  TraceLog.TraceEnabled = 0;
  FrameLoop.PauseCount = 0;
  FrameLoop.FrameSkipCount = 0;  // drawn whatever the frame rate
  FrameLoop_RunFrame();
  FrameShell = shell;
  TraceLog.TraceEnabled = trace;
  FrameLoop = loop;
  std::memcpy(BatteryRAM, battery.data(), battery.size());
  return StateFile_Read(name);
}

}  // namespace brovel
