#include "sfc/sfc_machine.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "frame/bus.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "sfc/chips/cx4.h"
#include "sfc/chips/gsu.h"
#include "sfc/chips/obc1.h"
#include "sfc/chips/rtc4513.h"
#include "sfc/chips/sa1.h"
#include "sfc/chips/seta.h"
#include "sfc/chips/srtc.h"
#include "sfc/chips/upd77c25.h"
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
// False after a state file without "SFCM" was loaded: the frame routine
// takes its place from the picture unit's counters before it goes on.
bool placeKnown = true;

void KeepBus(uint32_t) {}

// ---- the block "SFCM" ----
//
// The frame routine's place (a frame open, the step of the line, the
// line's refresh point) and the machine's pending events in the order the
// scheduler holds them, each as its index below and the ticks from now to
// its time. Loaded last, it puts the events the units have queued back in
// that order at those times: events due at one time run in the order they
// had.

TSchedEvent* const kEvents[] = {&CPUEvent, &SFCAPUEvent, &SA1Event, &GSUEvent,
                                &DSPEvent, &RTC4513Event, &SRTCEvent};
constexpr uint32_t kEventCount = sizeof(kEvents) / sizeof(kEvents[0]);
// Room for more kinds of events than there are, so that the block keeps its
// size when one is added.
constexpr uint32_t kEventRoom = 12;
constexpr uint32_t kMachineBlockSize = 5 + 5 * kEventRoom;
// The S-CPU's event is never due further than a line ahead; every other one
// at most its period ahead. The periods are the events' own constants, not
// their Delay as it stands, which for a chip this cartridge lacks is what an
// earlier game left: the check must not depend on what ran before.
constexpr uint32_t kLineTicks = 682 * kSFCClockTicks;
constexpr uint32_t kLongestDue[] = {kLineTicks,
                                    kSFCAPUDelay,
                                    kSA1Ticks,
                                    kGSUEventDelay,
                                    std::max(kUPD77C25Period, kUPD96050Period),
                                    kRTC4513EventTicks,
                                    kSRTCEventTicks};
static_assert(std::size(kLongestDue) == kEventCount);

struct TQueued {
  uint8_t Event;
  uint32_t Ticks;
};
struct TMachinePlace {
  uint8_t FrameOpen, LinePhase;
  uint16_t LineTarget;
  uint8_t Queued;  // entries of Events in use
  TQueued Events[kEventRoom];
};
uint8_t machineData[kMachineBlockSize];

void PackPlace(TStatePack& p, TMachinePlace& m) {
  p.Field(m.FrameOpen);
  p.Field(m.LinePhase);
  p.Field(m.LineTarget);
  p.Field(m.Queued);
  for (TQueued& q : m.Events) {
    p.Field(q.Event);
    p.Field(q.Ticks);
  }
}

void PackMachine() {
  TMachinePlace m{};
  m.FrameOpen = frameOpen;
  m.LinePhase = linePhase;
  m.LineTarget = SFCLineTarget;
  for (const TSchedEvent* e = EventList; e && m.Queued < kEventRoom; e = e->Next)
    for (uint8_t i = 0; i < kEventCount; i++)
      if (kEvents[i] == e) m.Events[m.Queued++] = {i, e->Due - SchedTime};
  TStatePack p(machineData, kMachineBlockSize, false);
  PackPlace(p, m);
}

const char* CheckMachine(const uint8_t* data, uint32_t size) {
  TMachinePlace m{};
  TStatePack p(const_cast<uint8_t*>(data), size, true);
  PackPlace(p, m);
  if (m.FrameOpen > 1 || m.LinePhase > 3 || m.LineTarget > 682) return "frame routine's place out of range";
  if (m.Queued > kEventRoom) return "event count out of range";
  uint32_t seen = 0;
  for (uint32_t n = 0; n < m.Queued; n++) {
    const TQueued& q = m.Events[n];
    if (q.Event >= kEventCount || (seen >> q.Event) & 1) return "event out of range";
    seen |= 1u << q.Event;
    if (q.Ticks > kLongestDue[q.Event]) return "event time out of range";
  }
  return nullptr;
}

void MachineAfterLoad() {
  TMachinePlace m{};
  TStatePack p(machineData, kMachineBlockSize, true);
  PackPlace(p, m);
  frameOpen = m.FrameOpen;
  linePhase = m.LinePhase;
  SFCLineTarget = m.LineTarget;
  placeKnown = true;
  // Only events the units have queued for the state they loaded go back.
  bool queued[kEventRoom] = {};
  for (uint32_t n = 0; n < m.Queued; n++) {
    TSchedEvent& e = *kEvents[m.Events[n].Event];
    queued[n] = Sched_IsPending(e);
    if (queued[n]) Sched_CancelEvent(e);
  }
  // In the list's order: each lands behind those due at the same time.
  for (uint32_t n = 0; n < m.Queued; n++)
    if (queued[n]) Sched_RequeueIn(*kEvents[m.Events[n].Event], m.Events[n].Ticks);
}

constinit TStateBlock machineBlock = State_Checked(
    State_ExtraBlock("SFCM", machineData, kMachineBlockSize, MachineAfterLoad, PackMachine), CheckMachine);

// A file without "SFCM": the place the counters give. Such files were
// written between frames (the last line ended, no frame open); one the
// debugger wrote inside a frame goes on from the step of the line its H
// position lies in.
void TakePlaceFromCounters() {
  placeKnown = true;
  frameOpen = SFCVCounter < SFCLinesPerFrame;
  SFCLineTarget = SFC_CPU_RefreshPoint();
  if (SFCHCounter == 0) linePhase = 0;
  else if (SFCHCounter < SFCLineTarget) linePhase = 1;
  else if (SFCHCounter < 548) linePhase = 2;
  else linePhase = 3;
}

void StartMachine(uint8_t pal) {
  frameOpen = false;
  linePhase = 0;
  placeKnown = true;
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
  // After every unit's block: its load puts their events in order.
  State_RegisterBlock(machineBlock);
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

void SFC_ConsoleRecordsLoading() {
  placeKnown = false;
  if (Chip_IsAttached(OBC1Chip)) OBC1_SettleLoad();
}

void SFC_RunLine() {
  if (!placeKnown) TakePlaceFromCounters();
  // A whole line: a run ended inside it goes on at once.
  const bool blocks = SoundInBlocks();
  if (blocks) SFC_APU_BeginBlocks();
  while (!ContinueLine<true>()) SFCRunEnded = false;
  if (blocks) SFC_APU_EndBlocks(SFCCPUDoneRunStart, SFCCPURunStart);
}

bool SFC_RunFrame() {
  SFCRunEnded = false;
  if (!placeKnown) TakePlaceFromCounters();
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
      if (!ContinueLine<true>()) return false;  // ended inside the frame: the next call goes on
  } else {
    const bool blocks = SoundInBlocks();
    if (blocks) SFC_APU_BeginBlocks();
    while (SFCVCounter != SFCLinesPerFrame) ContinueLine<false>();
    if (blocks) SFC_APU_EndBlocks(SFCCPUDoneRunStart, SFCCPURunStart);
  }
  frameOpen = false;
  STAT78 ^= 0x80;
  Video_BlitFrame();
  return true;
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
