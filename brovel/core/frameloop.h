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
//
// The frame can stop inside a step and go on later: its place is kept in
// cells (the part of the frame, the line's run in progress, VCounter), so
// a frame the runner's stop ended (FrameLoop_RunFrameToLine), or one a
// state saved inside a frame brings back ("SRUF"), is run on from there by
// the next FrameLoop_RunFrame instead of a new frame starting. A
// breakpoint's stop is a call inside the step (the inspector, modal) while
// the frame stays on the stack; a state saved then holds the same place.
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
  // The frame in progress: InFrame is 1 from the frame start's work to the
  // frame end; Stage is the part of the frame (the first line, the visible
  // lines, the four lines of V-blank's start, the rest of V-blank) with
  // StageLines the lines of V-blank's start run; LineRun the run of the
  // line in progress: 1 to the refresh point, 2 to the H-blank point, 3 to
  // the line end (0 between lines). A frame that is in progress between
  // two calls stands inside a step of run LineRun, before its instruction.
  uint8_t InFrame;
  uint8_t Stage;
  uint8_t StageLines;
  uint8_t LineRun;
  // The runner's stop, armed by FrameLoop_RunFrameToLine only.
  uint8_t StopArmed;
  uint16_t StopLine;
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
// pauses the machine, or the rest of the frame in progress (FrameLoop.
// InFrame); true when a frame ran to its end.
bool FrameLoop_RunFrame();
// The same, stopping where a breakpoint would stop before the first S-CPU
// instruction of line `line` (of a line the run starts; a general DMA's
// units run on up to it): the frame stays in progress and the next
// FrameLoop_RunFrame runs its rest, which gives what the frame would have
// given unstopped. True when it stopped; false when nothing ran or the
// frame ended without stopping. Only the line started with the stop armed
// takes the stop's test; every other step runs as in FrameLoop_RunFrame. A
// frame in progress that stands on the line (stopped there, or a state
// saved inside it loaded) stands before an instruction of it already: true
// at once, nothing run.
bool FrameLoop_RunFrameToLine(uint16_t line);
// The frame in progress is dropped: the next frame starts afresh (a
// cartridge's power-on, the Reset command).
void FrameLoop_DropFrame();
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
// refused (FrameLoop_CheckState says why). In a state saved inside a frame
// (inFrame: the file has "SRUF") the line clock is where the stopped step
// began, which the H-blank's HDMA may have put past 680: there a clock of
// two lines or more, and a sound CPU's clock a line or more from it, are
// refused.
constexpr uint32_t kSRUNChunkBody = 30;
constexpr uint32_t kSRUNChunkSize = 8 + kSRUNChunkBody;
void FrameLoop_SaveState(uint8_t* out);
const char* FrameLoop_CheckState(const uint8_t* body, bool inFrame);
void FrameLoop_LoadState(const uint8_t* body);
// Before a state's chunks are applied: what "SRUN" and "SRUX" hold beyond
// the picture unit's and the processor's cells (their chunks' loads start
// those) as at power-on: the line and sound clocks 0, the frame skip count
// 0 (the next frame drawn), the work-RAM port's guard, the A bus's open
// bus, the serial ports and the mice's speed 0; and what "SRUF" holds as
// between two frames: no frame in progress, line 0, the SA-1's clock 0 and
// no HDMA channel active (the frame start takes them from HDMAEN). A file
// without the chunks then runs the same whatever ran before it.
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

// The "SRUF" chunk, written only inside a frame (FrameLoop.InFrame): where
// the frame stands, so that the next frame run after the load is the rest
// of this one, and what the frame start and the line's runs set that no
// other chunk holds.
//   0 VCounter (2)              2 the part of the frame (Stage, 0-3)
//   3 lines of V-blank's start run (0 before V-blank, 0-3 through its
//     start, 4 through the rest of it)
//   4 the line's run the stopped step is in (1-3)
//   5 the H/V timer's target on the line clock (2; $7FFF none)
//   7 the SA-1's clock (2)      9 the HDMA channels still active
//  10 the frame row: the next row pair of the frame bitmap (2)
//  12 the field row (0 or 1)   13 sprites evaluated for the next line (0-32)
//  14 their record numbers (32)
// It is written after "SRUX" and the chips' chunks (whose loads would
// otherwise set the SA-1's clock) and loaded as it stands; its load clears
// the frame's rows before the frame row, which "SROW" (after it) brings
// back. Refused (FrameLoop_CheckFrame, with "SRUN"'s body or nullptr): a
// line at or past the region's last, a part past its range or a count of
// V-blank's start lines that part cannot have, a run other than 1-3, a
// frame row that is odd, past the bitmap's 478 rows or past two rows a line
// so far, a field row other than 0 or 1, a sprite list past 32 or naming a
// record past 127, and a SA-1 clock below 0 or a line or more past the line
// clock (it stays 0 while no SA-1 runs, where the H-blank's HDMA may have
// taken the line clock past the line's end).
constexpr uint32_t kSRUFSprites = 32;
constexpr uint32_t kSRUFChunkBody = 14 + kSRUFSprites;
void FrameLoop_SaveFrame(uint8_t* out);
const char* FrameLoop_CheckFrame(const uint8_t* body, const uint8_t* run);
void FrameLoop_LoadFrame(const uint8_t* body);

}  // namespace brovel
