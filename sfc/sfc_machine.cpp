#include "sfc/sfc_machine.h"

#include <initializer_list>

#include "frame/bus.h"
#include "frame/sched.h"
#include "sfc/chips/cx4.h"
#include "sfc/chips/gsu.h"
#include "sfc/chips/sa1.h"
#include "sfc/chips/upd77c25_core.h"
#include "sfc/pcb.h"
#include "sfc/sfc_apu.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_cpu.h"
#include "sfc/sfc_ppu.h"
#include "sfc/sfc_smp.h"
#include "sfc/sfc_wram.h"
#include "frame/video.h"

constinit TChipRecord SFCMachineNTSC = Chip_Record("SFC-EMU", SFC_StartMachineNTSC);
constinit TChipRecord SFCMachinePAL = Chip_Record("SFC-EMU", SFC_StartMachinePAL);
constinit TChipRecord SFCCDROMChip = Chip_Record("SFC-CDROM", SFC_CDROM_Start);

uint16_t SFCLineTarget = 0;
uint16_t SFCRunTarget = 0;
bool SFCRunEnded = false;
bool SFCRunStoppable = false;

namespace {

// Where the frame routine stands: a frame begun and not yet ended, and the
// step of the current line that runs next. Both only matter when a run was
// ended inside a frame.
bool frameOpen = false;
uint8_t linePhase = 0;  // 0 line start, 1 to the refresh, 2 to H-blank, 3 to the line end

void KeepBus(uint32_t) {}

void StartMachine(uint8_t pal) {
  frameOpen = false;
  linePhase = 0;
  SFCRunEnded = false;
  SFC_WRAM_Attach();
  SFC_VRAM_Attach();
  Chip_Attach(SFCCPUChip);
  // The sound unit installs its four ports at $2140-$217F.
  Chip_Attach(SFCAPUChip);
  SFC_PPU_Attach();
  SFCVBlankHook = SFC_CPU_SetVBlank;
  SFC_PPU_SetPPU1Version(1);
  SFC_PPU_SetPPU2Version(3, pal);
}

// Scheduler events until the picture unit's H counter reaches h. The S-CPU
// clock moves it; the clock's runs never go past SFCRunTarget, which is 0
// outside these loops (single clocks then, for whoever drives the events
// by hand). In the stoppable form the loop compares with the global target,
// which SFC_EndRun pulls to 0 so that the loop ends after the current event
// (false then); the plain form keeps the target in a register and never
// ends early.
template <bool Stoppable>
inline bool RunUntil(uint16_t h) {
  SFCRunTarget = h;
  if constexpr (Stoppable) {
    while (SFCHCounter < SFCRunTarget) Sched_RunNext();
  } else {
    while (SFCHCounter < h) Sched_RunNext();
  }
  SFCRunTarget = 0;
  return !Stoppable || !SFCRunEnded;
}

// Runs the current line from the step it stands at; false when a run was
// ended inside it (the line goes on from there at the next call).
template <bool Stoppable>
bool ContinueLine() {
  switch (linePhase) {
    case 0:
      SFC_PPU_LineStart();
      SFC_CPU_UpdateVMatch();
      SFC_PPU_BeginOBJEvaluation();
      if (SFCVCounter > 0 && SFCVBlankFlag == 0) SFCPPURenderLineProc();
      else SFC_PPU_BlankLine();
      SFCPPUOutputLineOffset += 8;
      SFCOBJLineCount = 0;
      if (!(INIDISP & 0x80) && !(SFCVBlankFlag & 0x80)) SFC_PPU_EnableOBJEvaluation();
      if (SFCVCounter == 240) SFCPPUOutputLineOffset = (SETINI & 4) ? -184 : -112;
      if (SFCVCounter == 225) SFC_CPU_AutoJoypadStart();
      if (SFCVCounter == 229) SFC_CPU_AutoJoypadEnd();
      SFCLineTarget = SFC_CPU_RefreshPoint();
      linePhase = 1;
      [[fallthrough]];
    case 1:
      if (!RunUntil<Stoppable>(SFCLineTarget)) return false;
      SFC_CPU_Refresh();
      linePhase = 2;
      [[fallthrough]];
    case 2:
      if (!RunUntil<Stoppable>(548)) return false;
      SFC_PPU_CatchUpOBJ();  // evaluation has ended by now, in forced blank too
      if (!(INIDISP & 0x80)) SFC_PPU_FetchOBJTiles();
      SFC_CPU_HBlankStart();
      linePhase = 3;
      [[fallthrough]];
    default:
      if (!RunUntil<Stoppable>(682)) return false;
      SFCVCounter++;
      SFC_PPU_StepMosaic();
      SFC_CPU_LineEnd();
      SFCHCounter = 0;
      linePhase = 0;
      return true;
  }
}

// The sound unit may run behind the S-CPU (sfc/sfc_apu.h) through a routine
// that runs to its end (a stop could end it after another chip's event)
// while no trace slot watches either processor (a trace routine may look
// at the other one). Such a routine always ends with an S-CPU run: the one
// that reaches the line's end.
inline bool SoundInBlocks() {
  return !SFCSingleClocks && SMP_TraceHook == Dbg_NoTrace && SFC_TraceHook == Dbg_NoTrace;
}

}  // namespace

void SFC_StartMachineNTSC() { StartMachine(0); }
void SFC_StartMachinePAL() { StartMachine(1); }

void SFC_CDROM_Start() {}

void SFC_InstallBBusStubs() {
  for (int low : {0x88, 0x8C, 0x8E, 0x8F, 0x94, 0x97, 0x99}) SFCBBusWriteTable[low] = KeepBus;
  for (int low : {0x88, 0x8E, 0x8F, 0x90, 0x94, 0x97}) SFCBBusReadTable[low] = KeepBus;
}

void SFC_EndRun() {
  SFCRunEnded = true;
  SFCRunTarget = 0;
}

void SFC_RunLine() {
  // A whole line: a run ended inside it goes on at once.
  const bool blocks = SoundInBlocks();
  if (blocks) SFC_APU_BeginBlocks();
  while (!ContinueLine<true>()) SFCRunEnded = false;
  if (blocks) SFC_APU_EndBlocks(SFCCPUDoneRunStart, SFCCPURunStart);
}

void SFC_RunFrame() {
  SFCRunEnded = false;
  // A state loaded while a frame stood open puts the counters elsewhere: a
  // run never ends at H 0 (so a line there starts afresh), and a frame past
  // its last line is over.
  if (SFCHCounter == 0) linePhase = 0;
  if (SFCVCounter >= SFCLinesPerFrame) frameOpen = false;
  if (!frameOpen) {
    SFCVCounter = 0;
    SFCMosaicCounter = 0xFFFF;
    SFCNMILine = 0;
    SFCPPUFieldOffset = (STAT78 & 0x80) ? 4 : 0;
    STAT77 &= 0x3F;
    frameOpen = true;
  }
  if (SFCRunStoppable) {
    while (SFCVCounter != SFCLinesPerFrame)
      if (!ContinueLine<true>()) return;  // ended inside the frame: the next call goes on
  } else {
    const bool blocks = SoundInBlocks();
    if (blocks) SFC_APU_BeginBlocks();
    while (SFCVCounter != SFCLinesPerFrame) ContinueLine<false>();
    if (blocks) SFC_APU_EndBlocks(SFCCPUDoneRunStart, SFCCPURunStart);
  }
  frameOpen = false;
  STAT78 ^= 0x80;
  Video_BlitFrame();
}

void SFC_Init() {
  SFC_InitBusTables();
  PCB_BuildTable();
  SFC_CPU_Init();
  UPD77C25_BuildJumpTable();
  UPD96050_BuildJumpTable();
  CX4_BuildDataROM();
  SFC_GSU_Init();
  SA1_Init();
}
