// FrameLoop: Super Brovel's frame loop and line runner. The machine has no
// scheduler: one call of FrameLoop_RunFrame runs a whole video frame,
// scanline by scanline, and Main_RunLine runs one scanline as a loop of
// single steps on the fixed line schedule of 680 units: after every S-CPU
// step (or general-DMA unit) the sound CPU and the SA-1 catch up with
// LineClock; at 270 the line clock gains 16 units (memory refresh), at 528
// the sprites of the next line are evaluated, the H-blank flag changes and
// HDMA runs, and at 680 the H/V timer is tested and the line's chip and
// sound work is done.
//
// Nothing here needs a window: the window's side (title, drawing the
// frame, the inspector on a breakpoint) is reached through FrameShell,
// whose routines do nothing until the window installs its own; the units
// of other cores (sound CPU and DSP, SA-1, Super FX, NES picture) through
// LineUnits, likewise.
#pragma once

#include <cstdint>

namespace brovel {

using TLineRenderer = void (*)();

struct TFrameLoopState {
  int32_t PauseCount;        // > 0: no frame runs
  uint8_t FrameSkip;         // 0-4: the picture is drawn in one frame of FrameSkip + 1
  int8_t FrameSkipCount;     // 0: this frame is drawn
  uint32_t FrameCounter;
  uint8_t TitleShowsRunning;
  // 224, or 239 with overscan (SETINI; the NES picture's reset sets 224).
  uint16_t LastVisibleLine;
  // The sound CPU's position on the line scale, compared as signed.
  uint16_t ApuClock;
  // 1 while the SA-1 runs: it is stepped after every S-CPU step.
  uint8_t Sa1Running;
  // What draws the current line: the picture unit's line entry, its blank
  // line, or the NES picture's renderer.
  TLineRenderer LineRenderer;
  // What the headless shell routines record: the last title set, the
  // frames drawn and the breakpoint stops.
  const char* Title;
  uint32_t FramesDrawn;
  uint32_t BreakpointStops;
};
extern TFrameLoopState FrameLoop;

// The units of other cores, each an empty routine until its unit installs
// its own.
struct TLineUnits {
  // One sound-CPU instruction: adds its cost to ApuClock. Until the sound
  // unit is there it moves ApuClock up to LineClock.
  void (*ApuStep)();
  // One SA-1 step (adds to Sa1Clock).
  void (*Sa1Step)();
  // At the line end before the clocks are lowered: the Super FX's line
  // when GO and RON are set.
  void (*ChipLineEnd)();
  // At the line end, before VCounter advances and only while it is below
  // SoundLineLimit: the sound DSP's three samples.
  void (*DspMixLine)();
  // At the line end, after VCounter advanced: the sound timers whose
  // enable bits are set tick, and the sound unit's time of the line := 0.
  void (*ApuLineEnd)();
  // At the frame end: the sound output's write position back to 0.
  void (*SoundFrameEnd)();
  // At V-blank: the NES picture's status bit 6 (sprite 0 hit) := 0.
  void (*NesVBlank)();
};
extern TLineUnits LineUnits;

// The window's side; headless the routines record and return.
struct TFrameShell {
  // "Super Brovel [Running]" / "Super Brovel [Stopped]".
  void (*SetTitle)(const char* title);
  // Draws the frame bitmap (brovel/core/gfx.h) on the window.
  void (*DrawFrame)();
  // A breakpoint matched PB:PC before a step: the inspector, modal; the
  // step goes on with whatever PB:PC is when it returns.
  void (*BreakpointStop)();
};
extern TFrameShell FrameShell;

// The line counts of the cartridge's region (the loader sets them): 262
// lines and 244 sound lines (NTSC) or 312 and 294 (PAL).
uint16_t FrameLoop_LinesPerFrame();
uint16_t FrameLoop_SoundLineLimit();

// One frame when a cartridge is loaded (Cart.GameLoaded) and nothing
// pauses the machine;
// true when a frame ran.
bool FrameLoop_RunFrame();
// The line VCounter from the current LineClock to its end.
void Main_RunLine();

// Program start: the cells, empty hooks.
void FrameLoop_Init();

// The "SRUN" chunk: where the running machine stands between two frames,
// beyond what the units' own chunks hold, so that a state continues with
// the very frames it would have run: the line clock's overshoot, whether
// the S-CPU waits (WAI) or is stopped (STP), the sound CPU's clock, the sprite-memory address
// with its latch and reload flag, the palette address and the counter
// flip-flops, the scroll, Mode 7 and read-back latches, the open-bus
// bytes, the work-RAM port's DMA guard and the serial joypad ports. A
// state without it starts these as FrameLoop_ClearRunState, CPU_LoadState
// and PPU_LoadState set them.
//   0 LineClock (2)             2 S-CPU: bit 0 waiting, bit 1 stopped
//   3 sprite-memory address (2) 5 the OAMADDL before the latest
//   6 OAM word latch            7 OAM reload pending
//   8 palette address (2)      10 flip-flops: bit 0 OPHCT, bit 1 OPVCT
//  11 scroll latch             12 Mode 7 latch
//  13 VRAM read-back latch (2) 15 work-RAM DMA guard
//  16 first chip's open bus    17 second chip's open bus
//  18 the A bus's open bus     19 joypad strobe
//  20 port 1 shift (2)         22 port 2 shift (2)
//  24 port 1 fill (2)          26 port 2 fill (2)
//  28 the sound CPU's clock (2)
// A line clock of 680 or more, a sound CPU's clock of a line or more
// either way, run-state bits other than 0-3 and flags other than 0 or 1 are
// refused (FrameLoop_CheckState says why).
constexpr uint32_t kSRUNChunkBody = 30;
constexpr uint32_t kSRUNChunkSize = 8 + kSRUNChunkBody;
void FrameLoop_SaveState(uint8_t* out);
const char* FrameLoop_CheckState(const uint8_t* body);
void FrameLoop_LoadState(const uint8_t* body);
// Before a state's chunks are applied: what "SRUN" and "SRUX" hold beyond
// the picture unit's and the processor's cells (their chunks' loads start
// those) as at power-on: the line and sound clocks 0, the frame skip count
// 0 (the next frame drawn), the work-RAM port's guard, the A bus's open
// bus, the serial ports and the mice's speed 0. A file without the chunks
// then runs the same whatever ran before it.
void FrameLoop_ClearRunState();

// The "SRUX" chunk, what "SRUN" leaves out:
//   0 the S-CPU's dispatch cells (CPU_PutDispatchCells, 4)
//   4 the frame skip count (0-4: frames still to skip before one is drawn)
//   5 the speed setting (0-2) of a mouse on port 1, 6 on port 2
// It is written after the cartridge chips' chunks: a chip's load derives
// the S-CPU's chip request, and this one then sets the request cells as
// they stood.
constexpr uint32_t kSRUXChunkBody = 7;
constexpr int8_t kFrameSkipLimit = 4;
void FrameLoop_SaveExtra(uint8_t* out);
const char* FrameLoop_CheckExtra(const uint8_t* body);
void FrameLoop_LoadExtra(const uint8_t* body);

}  // namespace brovel
