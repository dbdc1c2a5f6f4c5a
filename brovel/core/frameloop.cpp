#include "brovel/core/frameloop.h"

#include "brovel/core/breakpoints.h"
#include "brovel/core/bus.h"
#include "brovel/core/cpu.h"
#include "brovel/core/dma.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/gfx.h"
#include "brovel/core/io.h"
#include "brovel/core/joypad.h"
#include "brovel/core/oam.h"
#include "brovel/core/ppu.h"
#include "brovel/core/ppu2.h"
#include "brovel/core/wram.h"
#include "frame/common.h"
#include "brovel/core/tracelog.h"

namespace brovel {

TFrameLoopState FrameLoop{};
TLineUnits LineUnits{};
TFrameShell FrameShell{};

namespace {

constexpr uint16_t kRefreshPoint = 270;
constexpr uint16_t kHBlankPoint = 528;
constexpr uint16_t kLineLength = 680;

// The parts of a frame (FrameLoop.Stage).
enum : uint8_t { kStageFirstLine, kStageVisible, kStageVBlankStart, kStageVBlank, kStageCount };
// The lines of V-blank's start (HVBJOY $81) before the joypad latch.
constexpr uint8_t kVBlankStartLines = 4;

// Until the sound unit is there the sound CPU is always caught up.
void NoApu() { FrameLoop.ApuClock = LineClock; }
void NoUnit() {}
void NoSa1() { Sa1Clock = LineClock; }

void RecordTitle(const char* title) { FrameLoop.Title = title; }
void RecordDrawing() { FrameLoop.FramesDrawn++; }
void RecordStop() { FrameLoop.BreakpointStops++; }

inline void RaiseTimer() {
  IO.TIMEUP = 0x80;
  CPU_RaiseTimerIRQ();
}

// The sound CPU and the SA-1 catch up with LineClock.
inline void CatchUp() {
  while (static_cast<int16_t>(FrameLoop.ApuClock) < static_cast<int16_t>(LineClock)) LineUnits.ApuStep();
  if (FrameLoop.Sa1Running == 1) {
    do LineUnits.Sa1Step();
    while (static_cast<int16_t>(Sa1Clock) < static_cast<int16_t>(LineClock));
  }
}

// One step: the timer, then a DMA unit or an S-CPU instruction (with the
// breakpoint test and the trace line before it), then the sound CPU and
// the SA-1 catch up with LineClock.
//
// While the S-CPU waits (WAI) or is stopped, a step is only 2 cycles of
// time, and nothing happens between such steps that could end the wait
// but the H/V timer: so, when no SA-1 runs (its requests wake the S-CPU)
// and no breakpoint is set, the idle steps up to the phase's point or the
// timer's target are taken in one go, and the catch-ups follow once.
//
// kStop (the line the runner's stop is armed for): the first step that
// comes to an S-CPU instruction stops where a breakpoint stops, after the
// timer and before the instruction, and returns true; StepRest runs the
// rest of it. The other instantiation never stops and is the step as it
// always was.
template <bool kStop>
inline bool Step(uint16_t point) {
  if (IO.IrqTarget <= LineClock) {
    IO.IrqTarget = 0x7FFF;
    RaiseTimer();
  }
  if (IO.MDMAEN) {
    DMA.DmaContinuation();
  } else if (kStop) {
    return true;
  } else if (SCPU.CpuDispatch == CPU_IdleStep && !FrameLoop.Sa1Running && !BreakpointTable.Count) {
    const uint16_t stop = point < IO.IrqTarget ? point : IO.IrqTarget;
    const uint16_t cost = static_cast<uint16_t>(2 * SCPU.CycleUnits);
    do LineClock = static_cast<uint16_t>(LineClock + cost);
    while (LineClock < stop);
  } else {
    if (BreakpointTable.Count && Debug_BreakpointAt((static_cast<uint32_t>(SCPU.PB) << 16) | SCPU.PC))
      FrameShell.BreakpointStop();
    if (TraceLog.TraceEnabled == 1 && SCPU.CpuWaiting == 0) Main_TraceInstruction();
    CPU_Step(SCPU);
  }
  CatchUp();
  return false;
}

// The rest of a step that stopped before its instruction (the runner's
// stop, or a state saved at a breakpoint's stop): the trace line, the
// instruction and the catch-ups, as the step goes on when the inspector
// returns; the breakpoint is not tested again.
void StepRest() {
  if (TraceLog.TraceEnabled == 1 && SCPU.CpuWaiting == 0) Main_TraceInstruction();
  CPU_Step(SCPU);
  CatchUp();
}

// Steps, at least one, until LineClock reaches the point; true when the
// runner's stop ended them.
template <bool kStop>
inline bool RunTo(uint16_t point) {
  do
    if (Step<kStop>(point)) return true;
  while (LineClock < point);
  return false;
}

// The rest of a run whose step stopped: that step's rest, then steps while
// LineClock is short of the point.
void RestOfRun(uint16_t point) {
  StepRest();
  while (LineClock < point) Step<false>(point);
}

void VBlankStart() {
  DMA.HdmaActive = 0;
  PPU_ReloadOAMAddress();
  IO.RDNMI |= 0x80;
  if (IO.NMITIMEN & 0x80) CPU_RaiseNMI();
  LineUnits.NesVBlank();
}

// A mouse's speed setting (0-2), kept in its report's byte 2; 0 for other
// devices.
uint8_t MouseSpeed(const TJoypadConfig& port, const uint8_t* report) {
  return port.Device == kDeviceMouse ? (report[2] >> 4) & 3 : 0;
}
void SetMouseSpeed(const TJoypadConfig& port, uint8_t* report, uint8_t speed) {
  if (port.Device == kDeviceMouse) report[2] = static_cast<uint8_t>((report[2] & 0xCF) | (speed << 4));
}

void ReadPointingDevices() {
  if (Joypad.Joypad1.Device == kDeviceMouse) Joypad_GetMouseState(Joypad.PortReport1);
  if (Joypad.Joypad2.Device == kDeviceMouse)
    Joypad_GetMouseState(Joypad.PortReport2);
  else if (Joypad.Joypad2.Device == kDeviceScope)
    Joypad_GetScopeState();
}

// ---- the line's schedule ----

// V alone: at the start of line VTIME; H alone: at HTIME x 2 on every
// line; both: at HTIME x 2 on line VTIME.
[[gnu::always_inline]] inline void StartLine() {
  TraceLog.TraceState |= 1;
  IO.IrqTarget = 0x7FFF;
  const bool vTimer = IO.NMITIMEN & 0x20;
  if (!vTimer || IO.VTIME == Bus.VCounter) {
    if (vTimer) IO.IrqTarget = 0;
    if (IO.NMITIMEN & 0x10) IO.IrqTarget = static_cast<uint16_t>(IO.HTIME * 2);
  }
}

// At 528: the sprites of the next line, the H-blank flag, HDMA.
[[gnu::always_inline]] inline void AtHBlank() {
  if (Bus.VCounter < FrameLoop.LastVisibleLine) OAM_EvaluateLine();
  IO.HVBJOY ^= 0x40;
  if (DMA.HdmaActive) HDMA_RunLine();
}

[[gnu::always_inline]] inline void EndLine() {
  if (IO.IrqTarget <= kLineLength && IO.IrqTarget <= LineClock) RaiseTimer();
  LineUnits.ChipLineEnd();
  FrameLoop.ApuClock = static_cast<uint16_t>(FrameLoop.ApuClock - kLineLength);
  LineClock = static_cast<uint16_t>(LineClock - kLineLength);
  Sa1Clock = 0;
  if (Bus.VCounter < FrameLoop_SoundLineLimit()) LineUnits.DspMixLine();
  Bus.VCounter++;
  LineUnits.ApuLineEnd();
  FrameLoop.LineRun = 0;
}

// The line VCounter from its start; LineRun says which of its three runs
// is in progress (what a stop inside it leaves). True when the runner's
// stop ended it.
template <bool kStop>
bool RunLine() {
  StartLine();
  FrameLoop.LineRun = 1;
  if (RunTo<kStop>(kRefreshPoint)) return true;
  LineClock += 16;
  FrameLoop.LineRun = 2;
  if (RunTo<kStop>(kHBlankPoint)) return true;
  AtHBlank();
  FrameLoop.LineRun = 3;
  if (RunTo<kStop>(kLineLength)) return true;
  EndLine();
  return false;
}

// The rest of a line that stopped inside a step of run LineRun.
void RestOfLine() {
  const uint8_t run = FrameLoop.LineRun;
  if (run == 1) {
    RestOfRun(kRefreshPoint);
    LineClock += 16;
    FrameLoop.LineRun = 2;
    RunTo<false>(kHBlankPoint);
  } else if (run == 2) {
    RestOfRun(kHBlankPoint);
  }
  if (run <= 2) {
    AtHBlank();
    FrameLoop.LineRun = 3;
    RunTo<false>(kLineLength);
  } else {
    RestOfRun(kLineLength);
  }
  EndLine();
}

// ---- the frame's schedule ----

bool FrameDrawn() { return FrameLoop.FrameSkipCount == 0; }

// What the frame's stage does before a line: line 0 is never drawn; lines
// 1 to LastVisibleLine are drawn before they run.
void BeforeLine() {
  switch (FrameLoop.Stage) {
    case kStageFirstLine:
      IO.HVBJOY = 0;
      break;
    case kStageVisible:
      if (FrameDrawn()) FrameLoop.LineRenderer();
      IO.HVBJOY = 0;
      break;
    case kStageVBlankStart:
      IO.HVBJOY = 0x81;
      break;
    default:
      IO.HVBJOY = 0x80;
      break;
  }
}

// What the stage does after a line, moving on to the next stage; true
// after the frame's last line.
bool AfterLine() {
  switch (FrameLoop.Stage) {
    case kStageFirstLine:
      FrameLoop.Stage = kStageVisible;
      return false;
    case kStageVisible:
      if (Bus.VCounter <= FrameLoop.LastVisibleLine) return false;
      VBlankStart();
      ReadPointingDevices();
      if (FrameDrawn()) GFX_FillBlankLines();
      FrameLoop.Stage = kStageVBlankStart;
      FrameLoop.StageLines = 0;
      return false;
    case kStageVBlankStart:
      if (++FrameLoop.StageLines < kVBlankStartLines) return false;
      Joypad_LatchAutoRead();
      FrameLoop.Stage = kStageVBlank;
      return false;
    default:
      return Bus.VCounter >= FrameLoop_LinesPerFrame();
  }
}

enum class TFrameRun { NotRun, Ended, Stopped };

// A frame, or the rest of the one in progress (FrameLoop.InFrame: it
// stands inside a step of its line, where a stop or a loaded state left
// it).
TFrameRun RunFrame() {
  if (!Cart.GameLoaded) return TFrameRun::NotRun;
  if (FrameLoop.PauseCount != 0) {
    if (FrameLoop.TitleShowsRunning == 1) {
      FrameShell.SetTitle("Super Brovel [Stopped]");
      FrameLoop.TitleShowsRunning = 0;
    }
    return TFrameRun::NotRun;
  }
  bool rest = FrameLoop.InFrame;
  if (!rest) {
    // Frame start.
    GFX.FrameRow = 0;
    GFX.FieldRow = (PPU.P2.STAT78 & 0x80) ? 1 : 0;
    SCPU.NmiPending = 0;
    PPU.P1.STAT77 &= 0x3F;
    IO.RDNMI &= 0x7F;
    if (IO.HDMAEN) HDMA_FrameStart();
    FrameLoop.InFrame = 1;
    FrameLoop.Stage = kStageFirstLine;
    FrameLoop.StageLines = 0;
  }
  do {
    if (rest) {
      RestOfLine();
      rest = false;
      continue;
    }
    BeforeLine();
    if (FrameLoop.StopArmed && Bus.VCounter == FrameLoop.StopLine) {
      if (RunLine<true>()) return TFrameRun::Stopped;
    } else {
      RunLine<false>();
    }
  } while (!AfterLine());
  // Frame end: the field flips every frame, interlace or not.
  FrameLoop.InFrame = 0;
  const bool drawn = FrameDrawn();
  Bus.VCounter = 0;
  PPU.P2.STAT78 ^= 0x80;
  LineUnits.SoundFrameEnd();
  TraceLog_Flush();
  if (FrameLoop.TitleShowsRunning == 0) {
    FrameShell.SetTitle("Super Brovel [Running]");
    FrameLoop.TitleShowsRunning = 1;
  }
  if (drawn) FrameShell.DrawFrame();
  if (--FrameLoop.FrameSkipCount < 0) FrameLoop.FrameSkipCount = static_cast<int8_t>(FrameLoop.FrameSkip);
  FrameLoop.FrameCounter++;
  return TFrameRun::Ended;
}

}  // namespace

uint16_t FrameLoop_LinesPerFrame() { return Cart.LinesPerFrame; }
uint16_t FrameLoop_SoundLineLimit() { return Cart.SoundLineLimit; }

void Main_RunLine() { RunLine<false>(); }

bool FrameLoop_RunFrame() { return RunFrame() == TFrameRun::Ended; }

bool FrameLoop_RunFrameToLine(uint16_t line) {
  if (FrameLoop.InFrame && Bus.VCounter == line) return true;
  FrameLoop.StopLine = line;
  FrameLoop.StopArmed = 1;
  const TFrameRun run = RunFrame();
  FrameLoop.StopArmed = 0;
  return run == TFrameRun::Stopped;
}

void FrameLoop_DropFrame() {
  if (!FrameLoop.InFrame) return;
  FrameLoop.InFrame = 0;
  FrameLoop.LineRun = 0;
  Bus.VCounter = 0;
}

void FrameLoop_SaveState(uint8_t* out) {
  Common_MoveBytes(out, "SRUN", 4);
  Common_PutLE32(out + 4, kSRUNChunkBody);
  uint8_t* p = out + 8;
  Common_PutLE16(p + 0, LineClock);
  p[2] = CPU_RunState(SCPU);
  Common_PutLE16(p + 3, OAM.OamAddress);
  p[5] = OAM.PreviousOAMADDL;
  p[6] = OAM.OamWriteLatch;
  p[7] = OAM.OamReloadPending;
  Common_PutLE16(p + 8, PPU2.CgramAddress);
  p[10] = static_cast<uint8_t>(PPU2.FlipFlopH | (PPU2.FlipFlopV << 1));
  p[11] = PPU.P1.ScrollLatch;
  p[12] = PPU.P1.Mode7Latch;
  Common_PutLE16(p + 13, PPU.VRAMPrefetch);
  p[15] = WRAM.WramDmaGuard;
  p[16] = PPU.P1.PPU1OpenBus;
  p[17] = PPU.P2.PPU2OpenBus;
  p[18] = Bus.OpenBusValue;
  p[19] = IO.JoyStrobe;
  Common_PutLE16(p + 20, IO.JoyShift1);
  Common_PutLE16(p + 22, IO.JoyShift2);
  Common_PutLE16(p + 24, IO.JoyFill1);
  Common_PutLE16(p + 26, IO.JoyFill2);
  Common_PutLE16(p + 28, FrameLoop.ApuClock);
}

const char* FrameLoop_CheckState(const uint8_t* p, bool inFrame) {
  // Between frames the clock holds the last line's overshoot; inside a
  // frame it stands where a step of the line stopped, past the line's end
  // only after the H-blank's HDMA, and the sound CPU stands near it.
  const int32_t clock = Common_GetLE16(p);
  if (clock >= (inFrame ? 2 * kLineLength : kLineLength)) return "line position past the line";
  if (p[2] > 3) return "S-CPU run state out of range";
  if (p[7] > 1 || p[10] > 3 || p[19] > 1) return "flag not 0 or 1";
  const int32_t apu = static_cast<int16_t>(Common_GetLE16(p + 28)) - (inFrame ? clock : 0);
  if (apu <= -kLineLength || apu >= kLineLength) return "sound CPU more than a line away";
  return nullptr;
}

void FrameLoop_LoadState(const uint8_t* p) {
  LineClock = Common_GetLE16(p);
  CPU_SetRunState(SCPU, p[2]);
  OAM.OamAddress = Common_GetLE16(p + 3);
  OAM.PreviousOAMADDL = p[5];
  OAM.OamWriteLatch = p[6];
  OAM.OamReloadPending = p[7];
  PPU2.CgramAddress = Common_GetLE16(p + 8);
  PPU2.FlipFlopH = p[10] & 1;
  PPU2.FlipFlopV = (p[10] >> 1) & 1;
  PPU.P1.ScrollLatch = p[11];
  PPU.P1.Mode7Latch = p[12];
  PPU.VRAMPrefetch = Common_GetLE16(p + 13);
  WRAM.WramDmaGuard = p[15];
  PPU.P1.PPU1OpenBus = p[16];
  PPU.P2.PPU2OpenBus = p[17];
  Bus.OpenBusValue = p[18];
  IO.JoyStrobe = p[19];
  IO.JoyShift1 = Common_GetLE16(p + 20);
  IO.JoyShift2 = Common_GetLE16(p + 22);
  IO.JoyFill1 = Common_GetLE16(p + 24);
  IO.JoyFill2 = Common_GetLE16(p + 26);
  FrameLoop.ApuClock = Common_GetLE16(p + 28);
}

void FrameLoop_ClearRunState() {
  LineClock = 0;
  FrameLoop.ApuClock = 0;
  // Between frames: line 0 next, the SA-1 at the line's start, no HDMA
  // channel active until the frame start takes HDMAEN.
  FrameLoop.InFrame = 0;
  FrameLoop.LineRun = 0;
  Bus.VCounter = 0;
  Sa1Clock = 0;
  DMA.HdmaActive = 0;
  FrameLoop.FrameSkipCount = 0;
  WRAM.WramDmaGuard = 0;
  Bus.OpenBusValue = 0;
  IO.JoyStrobe = 0;
  IO.JoyShift1 = IO.JoyShift2 = 0;
  IO.JoyFill1 = IO.JoyFill2 = 0;
  SetMouseSpeed(Joypad.Joypad1, Joypad.PortReport1, 0);
  SetMouseSpeed(Joypad.Joypad2, Joypad.PortReport2, 0);
}

void FrameLoop_SaveExtra(uint8_t* out) {
  Common_MoveBytes(out, "SRUX", 4);
  Common_PutLE32(out + 4, kSRUXChunkBody);
  uint8_t* p = out + 8;
  CPU_PutDispatchCells(SCPU, p);
  p[4] = static_cast<uint8_t>(FrameLoop.FrameSkipCount);
  p[5] = MouseSpeed(Joypad.Joypad1, Joypad.PortReport1);
  p[6] = MouseSpeed(Joypad.Joypad2, Joypad.PortReport2);
}

const char* FrameLoop_CheckExtra(const uint8_t* p) {
  if (const char* why = CPU_CheckDispatchCells(p)) return why;
  if (p[4] > kFrameSkipLimit) return "frame skip count out of range";
  if (p[5] > 2 || p[6] > 2) return "mouse speed out of range";
  return nullptr;
}

void FrameLoop_LoadExtra(const uint8_t* p) {
  CPU_SetDispatchCells(SCPU, p);
  FrameLoop.FrameSkipCount = static_cast<int8_t>(p[4]);
  SetMouseSpeed(Joypad.Joypad1, Joypad.PortReport1, p[5]);
  SetMouseSpeed(Joypad.Joypad2, Joypad.PortReport2, p[6]);
}

void FrameLoop_SaveFrame(uint8_t* out) {
  Common_MoveBytes(out, "SRUF", 4);
  Common_PutLE32(out + 4, kSRUFChunkBody);
  uint8_t* p = out + 8;
  Common_ZeroBytes(p, kSRUFChunkBody);
  Common_PutLE16(p + 0, Bus.VCounter);
  p[2] = FrameLoop.Stage;
  p[3] = FrameLoop.StageLines;
  p[4] = FrameLoop.LineRun;
  Common_PutLE16(p + 5, IO.IrqTarget);
  Common_PutLE16(p + 7, Sa1Clock);
  p[9] = DMA.HdmaActive;
  Common_PutLE16(p + 10, static_cast<uint16_t>(GFX.FrameRow));
  p[12] = static_cast<uint8_t>(GFX.FieldRow);
  p[13] = static_cast<uint8_t>(OAM.LineSpriteCount);
  Common_MoveBytes(p + 14, OAM.LineSprites, kSRUFSprites);
}

const char* FrameLoop_CheckFrame(const uint8_t* p, const uint8_t* run) {
  const uint16_t line = Common_GetLE16(p);
  if (line >= FrameLoop_LinesPerFrame()) return "line past the frame";
  // The count of V-blank's start lines run: 0 before V-blank, 0-3 through
  // its start, 4 through the rest of it.
  const uint8_t stage = p[2], startLines = p[3];
  if (stage >= kStageCount) return "frame stage out of range";
  const uint8_t least = stage == kStageVBlank ? kVBlankStartLines : 0;
  const uint8_t most = stage == kStageVBlank        ? kVBlankStartLines
                       : stage == kStageVBlankStart ? kVBlankStartLines - 1
                                                    : 0;
  if (startLines < least || startLines > most) return "frame stage out of range";
  if (p[4] < 1 || p[4] > 3) return "line run out of range";
  const uint16_t row = Common_GetLE16(p + 10);
  if (row % 2 || row > kFrameRowCount || row > 2 * line) return "frame row past the lines drawn";
  if (p[12] > 1) return "flag not 0 or 1";
  if (p[13] > kSRUFSprites) return "sprite list out of range";
  for (uint32_t i = 0; i < kSRUFSprites; i++)
    if (p[14 + i] > 127) return "sprite list out of range";
  // The SA-1's clock starts every line at 0 and only rises; after each step
  // it has caught up with the line clock, unless no SA-1 runs (then it
  // stays 0, however far the H-blank's HDMA took the line clock).
  const int32_t clock = run ? Common_GetLE16(run) : 0;
  const int32_t sa1 = static_cast<int16_t>(Common_GetLE16(p + 7));
  if (sa1 < 0) return "SA-1 clock before the line's start";
  if (sa1 >= clock + kLineLength) return "SA-1 clock more than a line away";
  return nullptr;
}

void FrameLoop_LoadFrame(const uint8_t* p) {
  Bus.VCounter = Common_GetLE16(p);
  FrameLoop.Stage = p[2];
  FrameLoop.StageLines = p[3];
  FrameLoop.LineRun = p[4];
  IO.IrqTarget = Common_GetLE16(p + 5);
  Sa1Clock = Common_GetLE16(p + 7);
  DMA.HdmaActive = p[9];
  GFX.FrameRow = Common_GetLE16(p + 10);
  GFX.FieldRow = p[12];
  OAM.LineSpriteCount = p[13];
  Common_MoveBytes(OAM.LineSprites, p + 14, kSRUFSprites);
  FrameLoop.InFrame = 1;
  // The rows drawn before the save start cleared; "SROW" brings them.
  GFX_ClearRows(GFX.FrameRow);
}

void FrameLoop_Init() {
  FrameLoop = TFrameLoopState{};
  FrameLoop.LastVisibleLine = 224;
  FrameLoop.LineRenderer = GFX_BlankLine;
  LineUnits = {NoApu, NoSa1, NoUnit, NoUnit, NoUnit, NoUnit, NoUnit};
  FrameShell = {RecordTitle, RecordDrawing, RecordStop};
}

}  // namespace brovel
