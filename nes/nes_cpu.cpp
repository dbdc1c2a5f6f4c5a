#include "nes/nes_cpu.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "frame/trace.h"
#include "frame/common.h"
#include "frame/sched.h"
#include "nes/nes_apu.h"
#include "nes/nes_fds.h"
#include "nes/nes_mapper.h"
#include "nes/nes_ppu.h"
#include "frame/ports.h"

T6502State NESCPU;
constinit TTraceHook NES_TraceHook = Dbg_NoTrace;
TNESCPUState NESCPUState;
bool NESOneEventAStep = false;

TBusHandler NESIOWriteTable[256];
TBusHandler NESIOReadTable[256];

constinit TChipRecord NESCPUChip2A03 = Chip_Record("NES-CPU", NES_CPU_Attach2A03, nullptr, NES_CPU_Reset);
constinit TChipRecord NESCPUChip2A07 = Chip_Record("NES-CPU", NES_CPU_Attach2A07, nullptr, NES_CPU_Reset);

uint8_t NESCPUStateData[kNESCPUStateSize];
constinit TStateBlock NESCPUStateBlock = State_Block("2A03", NESCPUStateData, kNESCPUStateSize,
                                                     NES_CPU_AfterLoad, NES_CPU_BeforeSave);

namespace {

constexpr uint32_t kWRAMSize = 2048;
constinit TStateBlock wramBlock = State_Block("WRAM", WorkRAM, kWRAMSize);

// ---- sprite DMA: one idle cycle, then 256 read/write pairs ----

void SpriteDMARead();

void SpriteDMAWrite() {
  BusCycle = BUS_CYCLE_WRITE;  // DataBus still holds the byte just read
  NESCPUBusAddress = 0x2004;
  NESDMAAddress = static_cast<uint16_t>((NESDMAAddress & 0xFF00) | ((NESDMAAddress + 1) & 0xFF));
  NESCPUCycleProc = (NESDMAAddress & 0xFF) == 0 ? NES_CPU_StepCore : SpriteDMARead;
}

void SpriteDMARead() {
  BusCycle = BUS_CYCLE_READ;
  NESCPUBusAddress = NESDMAAddress;
  NESCPUCycleProc = SpriteDMAWrite;
}

void StartCPUEvent(uint32_t delay) {
  Sched_SetupEvent(CPUEvent, "NES-CPU", delay, NES_CPU_BusEvent);
  Sched_AddEvent(CPUEvent);
}

}  // namespace

// ---- bus ----

void NES_CPU_StepCore() {
  NESCPU.Step(NESCPU);
  NESCPUBusAddress = NESCPU.Address;
}

namespace {

// The first part of a CPU cycle, up to the point where the bus event is
// re-inserted: the cycle's source (the core's step, called directly while it
// is the source, or the DMA sequence), the board's cycle hook (tested for
// rather than called when empty) and the sound unit's clock.
inline void CycleStart() {
  if (NESCPUCycleProc == NES_CPU_StepCore) {
    NESCPU.Step(NESCPU);
    NESCPUBusAddress = NESCPU.Address;
  } else {
    NESCPUCycleProc();
  }
  AddressBus = NESCPUBusAddress;
  if (NESCPUCycleHook != NES_NoHook) NESCPUCycleHook();
  NESAPU_CPUCycle();
}

// The rest of the cycle: the access itself.
inline void CycleAccess() {
  if (BusCycle > BUS_CYCLE_WRITE) {
    NES_ReadByte();
  } else if (BusCycle == BUS_CYCLE_WRITE) {
    NES_WriteByte();
  }
}

// Links ev by its Due in front of the nodes with the same Due: the place of
// an event that was due to be re-inserted before those nodes were inserted.
void InsertAheadOfEqual(TSchedEvent* ev) {
  TSchedEvent** link = &EventList;
  while (*link && (*link)->Due < ev->Due) link = &(*link)->Next;
  ev->Next = *link;
  *link = ev;
}

// ---- batches ----
//
// While the processor's event and the dot event are the only ones due before
// the next other event, the bus event runs the dots and CPU cycles itself, in
// the order the scheduler would give them (by time, the CPU cycle first when
// both are due together) and with SchedTime set wherever something may read
// it, but without taking them from the list and re-inserting them: both
// events are out of the list during a batch, their times kept in the batch.
//
// A batch ends where the scheduler's order could involve another event, and
// puts the two events back where the scheduler would have them:
// - at the point where a dot or cycle re-inserts its event, when its next
//   time reaches the first other event, or when the dot or cycle just run
//   changed the list (a register access, a hook or the end of a line
//   inserted or removed an event): the other of the two goes in front of any
//   event with its Due (it was re-inserted earlier), this one is inserted as
//   the event itself would be, and the rest of the cycle runs;
// - after a cycle whose access changed the list, or that ran out the frame's
//   budget (Sched_Run stops there): both go in front of any event with their
//   Due.
// Since both events' times stay before the first other event's time that the
// batch started from, they meet other events only by the same Due as an event
// inserted during the batch, which the rules above order as the scheduler
// did. The result is the same order and the same times as one event a step.
//
// Only three things can change the list in a batch: a CPU cycle (its source,
// the board's cycle hook, the access), a board's address hook and the end of
// a line (both in NES_PPU_DotInFull). The dot routines of the tables never
// touch the scheduler nor read SchedTime, so the common dot is run without
// either.

// Running ahead of the picture unit. Between two accesses that the picture
// unit can see, the CPU and the dots do not see each other: a cycle that is
// idle, reads work RAM or cached program ROM or writes work RAM changes
// nothing a dot reads, and a dot changes nothing such a cycle reads as long
// as it raises no NMI (only a dot's follow-up does, and none is pending while
// DotFollowUp is clear), ends no line (the line end touches the scheduler)
// and calls no board (an address hook, a fetch watcher or a cycle hook may
// raise an IRQ or change what either side sees). While that holds the batch
// runs such cycles first and owes the dots. Any other access, a cycle that
// ends the batch, and a cycle whose dots would take in the line's last dot
// bring the picture unit up to date first, with all dots due before the
// cycle, as the order by time would have run them. A trace slot in use may
// look at the beam, so it keeps the order by time.
inline bool MayRunAhead() {
  return NESPPUAddressHook == NES_NoHook && NESCPUCycleHook == NES_NoHook &&
         !NESPPUState.Render.DotFollowUp && NESPPUMemRead == NES_PPURead && NES_TraceHook == Dbg_NoTrace;
}

// The access of the cycle CycleStart has just set up, when the picture unit
// cannot see it (as CycleAccess would run it); false, with nothing done, for
// any other.
inline bool UnseenAccess() {
  const uint32_t address = AddressBus & 0xFFFF;
  if (BusCycle > BUS_CYCLE_WRITE) {
    const TBusHandler read = ReadHandlers[address >> 8];
    if (read == NES_PRGCacheRead) {
      DataBus = PageCache[address];
      AccessClass = 1;
      return true;
    }
    if (read == NES_WRAMRead) {
      DataBus = WorkRAM[address & 0x7FF];
      return true;
    }
    return false;
  }
  if (BusCycle == BUS_CYCLE_WRITE) {
    if (WriteHandlers[address >> 8] != NES_WRAMWrite) return false;
    WorkRAM[address & 0x7FF] = DataBus;
  }
  return true;
}

// Puts both events back in front of any event with the same Due, the CPU
// cycle first when both are due together.
void EndBatch(uint32_t cpuDue, uint32_t ppuDue) {
  CPUEvent.Due = cpuDue;
  NESPPUEvent.Due = ppuDue;
  InsertAheadOfEqual(&NESPPUEvent);
  InsertAheadOfEqual(&CPUEvent);
}

// `first` is the first other event when the batch started (nullptr: none),
// `limit` its Due; the dot event is due at ppuDue, the CPU cycle at cpuDue,
// both before limit. RunAhead: whether the batch may run the CPU ahead of the
// picture unit; a batch that starts with a board hook, a fetch watcher or a
// trace slot in use keeps the order by time throughout, without testing for
// it on every cycle.
template <bool RunAhead>
[[gnu::hot]] void RunBatch(TSchedEvent* const first, const uint32_t limit, uint32_t cpuDue,
                           uint32_t ppuDue) {
  const uint32_t cpuDelay = CPUEvent.Delay;
  const uint32_t dotDelay = NESPPUEvent.Delay;
  auto changed = [&] { return EventList != first || (first && first->Due != limit); };
  // The rest of the cycle at cpuDue after CycleStart; true when it ends the
  // batch.
  auto finishCycle = [&] {
    const uint32_t next = cpuDue + cpuDelay;
    if (next >= limit || changed()) {
      NESPPUEvent.Due = ppuDue;
      InsertAheadOfEqual(&NESPPUEvent);
      Sched_InsertEvent(&CPUEvent);
      CycleAccess();
      return true;
    }
    cpuDue = next;
    CycleAccess();
    if (CycleBudget == 0 || changed()) {
      EndBatch(cpuDue, ppuDue);
      return true;
    }
    return false;
  };
  for (;;) {
    if (RunAhead && MayRunAhead() && NESPPUDotsLeft > 1 && CycleBudget > 1) {
      // CPU cycles with their dots owed, as many as come before both the
      // line's last dot and the next other event (the cycle due at or after
      // either, and the frame's last cycle, take the way below). Only an
      // access the picture unit may see changes what MayRunAhead tests; the
      // core's step, the DMA sequence and the sound unit's cycle touch
      // neither the list nor SchedTime.
      const uint32_t lastDotDue = ppuDue + static_cast<uint32_t>(NESPPUDotsLeft - 1) * dotDelay;
      const uint32_t lastBeforeLimit = limit - cpuDelay - 1;  // cpuDue + cpuDelay < limit
      const uint32_t last = lastDotDue < lastBeforeLimit ? lastDotDue : lastBeforeLimit;
      if (cpuDue <= last && limit > cpuDelay) {
        uint32_t cycles = (last - cpuDue) / cpuDelay + 1;
        if (cycles > static_cast<uint32_t>(CycleBudget - 1)) cycles = static_cast<uint32_t>(CycleBudget - 1);
        bool seen = false;
        for (; cycles != 0; cycles--) {
          CycleStart();
          if (!UnseenAccess()) {
            seen = true;
            break;
          }
          cpuDue += cpuDelay;
        }
        if (seen) {
          // The owed dots, all before the line's last one, then the cycle.
          SchedTime = cpuDue;
          if (ppuDue < cpuDue) {
            const uint32_t n = (cpuDue - ppuDue + dotDelay - 1) / dotDelay;
            NES_PPU_RunDots(n);
            ppuDue += n * dotDelay;
          }
          if (finishCycle()) return;
          continue;
        }
      }
    }
    // The dots before the next cycle. Only a dot that ends a line or meets
    // an address hook can change the list; only the last one can reach
    // limit, since the cycle after it is due before limit. Three of them,
    // when no hook watches them and the line does not end in them, are run
    // by one span routine; more of them (owed by cycles run ahead) up to the
    // line's last dot by one call.
    while (ppuDue < cpuDue) {
      if (NESPPUAddressHook == NES_NoHook && NESPPUDotsLeft > 3 && cpuDue - ppuDue > 2 * dotDelay) {
        if (!RunAhead || cpuDue - ppuDue <= 3 * dotDelay) {
          NES_PPU_RunThreeDots();
          ppuDue += 3 * dotDelay;
          continue;
        }
        const uint32_t before = (cpuDue - ppuDue + dotDelay - 1) / dotDelay;
        const uint32_t most = static_cast<uint32_t>(NESPPUDotsLeft - 1);
        const uint32_t n = before < most ? before : most;
        NES_PPU_RunDots(n);
        ppuDue += n * dotDelay;
        continue;
      }
      if (NESPPUAddressHook != NES_NoHook || NESPPUDotsLeft <= 1) {
        SchedTime = ppuDue;
        NES_PPU_DotInFull();
        if (changed()) {
          CPUEvent.Due = cpuDue;
          InsertAheadOfEqual(&CPUEvent);
          Sched_InsertEvent(&NESPPUEvent);
          return;
        }
      } else {
        NESPPUFetchFlag = 0x80;
        NESPPUDotsLeft--;
        const uint32_t dot = ++NESPPUDot;
        NESPPUState.Render.LineDots[dot](dot);
      }
      ppuDue += dotDelay;
    }
    if (ppuDue >= limit) {
      // The last dot's re-insertion meets the other event.
      SchedTime = ppuDue - dotDelay;
      CPUEvent.Due = cpuDue;
      InsertAheadOfEqual(&CPUEvent);
      Sched_InsertEvent(&NESPPUEvent);
      return;
    }
    SchedTime = cpuDue;
    CycleStart();
    if (finishCycle()) return;
  }
}

}  // namespace

// One CPU cycle, and when the dot event is the next one due and no other
// event comes before the next cycle, a batch of dots and cycles from there.
// Marked hot like the other routines that run on every event.
[[gnu::hot]] void NES_CPU_BusEvent() {
  CycleStart();
  const uint32_t next = SchedTime + CPUEvent.Delay;
  TSchedEvent* const head = EventList;
  TSchedEvent* const first = head ? head->Next : nullptr;
  const uint32_t limit = first ? first->Due : UINT32_MAX;
  if (NESOneEventAStep || head != &NESPPUEvent || CycleBudget == 0 || next >= limit ||
      head->Due >= limit) {
    Sched_InsertEvent(&CPUEvent);
    CycleAccess();
    return;
  }
  EventList = first;
  CycleAccess();
  if (CycleBudget == 0 || EventList != first || (first && first->Due != limit)) {
    EndBatch(next, head->Due);
    return;
  }
  if (NESPPUAddressHook == NES_NoHook && NESCPUCycleHook == NES_NoHook && NESPPUMemRead == NES_PPURead &&
      NES_TraceHook == Dbg_NoTrace)
    RunBatch<true>(first, limit, next, head->Due);
  else
    RunBatch<false>(first, limit, next, head->Due);
}

// The two plain memory handlers (cached PRG pages and work RAM) are taken
// inline; every other page goes through its handler.
void NES_ReadByte() {
  const uint32_t address = AddressBus & 0xFFFF;
  const TBusHandler read = ReadHandlers[address >> 8];
  if (read == NES_PRGCacheRead) {
    DataBus = PageCache[address];
    AccessClass = 1;
  } else if (read == NES_WRAMRead) {
    DataBus = WorkRAM[address & 0x7FF];
  } else {
    read(address);
  }
}

void NES_WriteByte() {
  const uint32_t address = AddressBus & 0xFFFF;
  WriteHandlers[address >> 8](address);
}

// Bus_DebugRead saves and restores the bus around this hook.
void NES_DebugRead(uint32_t address) {
  address &= 0xFFFF;
  if (address >= 0x2000 && address < 0x4000) {
    DataBus = NES_PPU_PeekRegister(address);
    return;
  }
  if (address == 0x4015) {
    DataBus = NESAPU_PeekStatus();
    return;
  }
  // The pads' shift registers have no peek: they show as empty cells.
  if (address == 0x4016 || address == 0x4017) {
    AccessClass = 0;
    return;
  }
  // The disk unit's status and data, the Namcot 163's sound RAM port and the
  // MMC5's IRQ status: the board's peek, or an empty cell without one.
  if (address == 0x4030 || address == 0x4031 || (address >= 0x4800 && address < 0x5000) || address == 0x5204) {
    if (NESRegisterPeek)
      NESRegisterPeek(address);
    else
      AccessClass = 0;
    return;
  }
  ReadHandlers[address >> 8](address);
}

// ---- work RAM ----

void NES_WRAMRead(uint32_t address) { DataBus = WorkRAM[address & 0x7FF]; }
void NES_WRAMWrite(uint32_t address) { WorkRAM[address & 0x7FF] = DataBus; }

void NESWRAM_Attach() {
  Common_LoadFile(Common_DataFile("nes/wram.bin"), kWRAMSize, WorkRAM);
  Common_FillPointers<TBusHandler>(ReadHandlers, NES_WRAMRead, 0x20);
  Common_FillPointers<TBusHandler>(WriteHandlers, NES_WRAMWrite, 0x20);
  State_RegisterBlock(wramBlock);
}

// ---- I/O page ----

// The sound unit may owe cycles (see NESAPU_CPUCycle): it runs them before
// any access to the page that holds its registers.
void NES_IORead(uint32_t address) {
  NESAPU_CatchUp();
  NESIOReadTable[address & 0xFF](address);
}
void NES_IOWrite(uint32_t address) {
  NESAPU_CatchUp();
  NESIOWriteTable[address & 0xFF](address);
}

void NES_WriteOAMDMA(uint32_t) {
  NESDMAAddress = static_cast<uint16_t>(DataBus << 8);
  NESCPUCycleProc = NES_SpriteDMA;
}

void NES_SpriteDMA() {
  BusCycle = BUS_CYCLE_IDLE;  // at the address the core last used
  NESCPUCycleProc = SpriteDMARead;
}

void NES_Write4016(uint32_t) {
  const uint8_t changed = PortLatch ^ DataBus;
  PortLatch = DataBus;
  if (changed & 1) {
    Port1Strobe();
    Port2Strobe();
  }
  ExpansionWrite(changed);
}

// Bits 5-7 are whatever was last on the data bus (the address byte $40).
void NES_Read4016(uint32_t) {
  const uint32_t value = Port1ReadExtra(Port1Read(0));
  DataBus = static_cast<uint8_t>(value | (DataBus & 0xE0));
}

void NES_Read4017(uint32_t) {
  const uint32_t value = Port2ReadExtra(Port2Read(0));
  DataBus = static_cast<uint8_t>(value | (DataBus & 0xE0));
}

void NES_CPU_InstallIO() {
  WriteHandlers[0x40] = NES_IOWrite;
  ReadHandlers[0x40] = NES_IORead;
  NESIOWriteTable[0x14] = NES_WriteOAMDMA;
  NESIOWriteTable[0x16] = NES_Write4016;
  NESIOReadTable[0x16] = NES_Read4016;
  NESIOReadTable[0x17] = NES_Read4017;
}

// ---- the machine between two cycles: "NCPU" ----
//
// Beside the registers of "2A03": the core's micro-step, the sprite DMA, the
// bus, the controller latch and the time and order of every event of the
// machine, so that a load goes on from the very cycle of the save.

namespace {

// The machine's events in the record's order: the processor, the picture
// unit's dot, NMI gate and frame start, the disk drive's cell and side change.
TSchedEvent* const kEvents[] = {&CPUEvent, &NESPPUEvent, &NESNMIEvent, &NESFrameEvent, &FDSEvent, &DiskEvent};
constexpr uint32_t kEventCount = sizeof(kEvents) / sizeof(kEvents[0]);
// The source of the next cycle by number.
const TNESCycleProc kCycleProcs[] = {NES_CPU_StepCore, NES_SpriteDMA, SpriteDMARead, SpriteDMAWrite};
constexpr uint8_t kCycleProcCount = sizeof(kCycleProcs) / sizeof(kCycleProcs[0]);

struct TEventTime {
  uint8_t Queued;
  uint8_t Rank;    // place in the event list among the machine's events
  uint32_t Ticks;  // from now to its time
};

struct TCycleRecord {
  T6502State Core;  // the current core with the micro-step of the record
  uint8_t CycleProc;
  uint16_t DMAAddress, BusAddress;
  uint8_t DataBus, BusCycle;
  uint16_t AddressBus;
  uint8_t PortLatch;
  uint8_t DriveIdle;  // the disk drive's event only keeps its place
  TEventTime Events[kEventCount];
};

constexpr uint32_t kCycleBlockSize = kCPU6502CycleSize + 11 + 6 * kEventCount;
uint8_t cycleData[kCycleBlockSize];

void PackCycleRecord(TStatePack& p, TCycleRecord& r) {
  CPU_6502_PackCycle(p, r.Core);
  p.Field(r.CycleProc);
  p.Field(r.DMAAddress);
  p.Field(r.BusAddress);
  p.Field(r.DataBus);
  p.Field(r.BusCycle);
  p.Field(r.AddressBus);
  p.Field(r.PortLatch);
  p.Field(r.DriveIdle);
  for (TEventTime& e : r.Events) {
    p.Field(e.Queued);
    p.Field(e.Rank);
    p.Field(e.Ticks);
  }
}

// The record as a file holds it, over the current core.
TCycleRecord UnpackCycleRecord(const uint8_t* data, uint32_t size) {
  TCycleRecord r{};
  r.Core = NESCPU;
  TStatePack p(const_cast<uint8_t*>(data), size, true);
  PackCycleRecord(p, r);
  return r;
}

void CycleBeforeSave() {
  TCycleRecord r{};
  r.Core = NESCPU;
  r.CycleProc = Common_NumberIn(kCycleProcs, NESCPUCycleProc);
  r.DMAAddress = NESDMAAddress;
  r.BusAddress = NESCPUBusAddress;
  r.DataBus = DataBus;
  r.BusCycle = BusCycle;
  r.AddressBus = static_cast<uint16_t>(AddressBus);
  r.PortLatch = PortLatch;
  r.DriveIdle = FDS_DriveIdle() ? 1 : 0;
  uint8_t rank = 0;
  for (const TSchedEvent* e = EventList; e; e = e->Next)
    for (uint32_t i = 0; i < kEventCount; i++)
      if (kEvents[i] == e) r.Events[i] = {1, rank++, e->Due - SchedTime};
  TStatePack p(cycleData, kCycleBlockSize, false);
  PackCycleRecord(p, r);
}

const char* CheckCycle(const uint8_t* data, uint32_t size) {
  const TCycleRecord r = UnpackCycleRecord(data, size);
  if (!r.Core.Step) return "processor step out of range";
  if (r.CycleProc >= kCycleProcCount) return "cycle source out of range";
  const bool drive = Chip_IsAttached(FDSChip);
  for (uint32_t i = 0; i < kEventCount; i++) {
    const TEventTime& e = r.Events[i];
    if (e.Queued > 1) return "event flag out of range";
    // The processor and the dot run all the time, the disk drive's cell
    // while the drive is there; no event is further off than its period
    // (the side change: its delay).
    const bool always = i < 2 || (i == 4 && drive);
    const bool never = i >= 4 && !drive;
    if ((always && !e.Queued) || (never && e.Queued)) return "event out of place";
    const uint32_t most = i == 5 ? static_cast<uint32_t>(kFDSInsertDelay) : kEvents[i]->Delay;
    if (e.Queued && e.Ticks > most) return "event time out of range";
  }
  return nullptr;
}

void CycleAfterLoad() {
  const TCycleRecord r = UnpackCycleRecord(cycleData, kCycleBlockSize);
  NESCPU = r.Core;
  NESCPUCycleProc = kCycleProcs[r.CycleProc];
  NESDMAAddress = r.DMAAddress;
  NESCPUBusAddress = r.BusAddress;
  DataBus = r.DataBus;
  BusCycle = r.BusCycle;
  AddressBus = r.AddressBus;
  PortLatch = r.PortLatch;
  FDS_SetDriveIdle(r.DriveIdle != 0);
  // Queued again from the first due on, equal times in their old order.
  uint32_t order[kEventCount];
  for (uint32_t i = 0; i < kEventCount; i++) {
    order[i] = i;
    Sched_CancelEvent(*kEvents[i]);
  }
  std::sort(order, order + kEventCount, [&](uint32_t a, uint32_t b) {
    const TEventTime& x = r.Events[a];
    const TEventTime& y = r.Events[b];
    return x.Ticks != y.Ticks ? x.Ticks < y.Ticks : x.Rank < y.Rank;
  });
  for (uint32_t i : order)
    if (r.Events[i].Queued) Sched_RequeueIn(*kEvents[i], r.Events[i].Ticks);
}

constinit TStateBlock cycleBlock = State_Checked(
    State_ExtraBlock("NCPU", cycleData, kCycleBlockSize, CycleAfterLoad, CycleBeforeSave), CheckCycle);

}  // namespace

// ---- module ----

void NES_CPU_Init() {
  Common_FillPointers<TBusHandler>(NESIOWriteTable, Bus_NoWrite, 256);
  Common_FillPointers<TBusHandler>(NESIOReadTable, Bus_DefaultRead, 256);
  CPU_6502_Init(NESCPU, &NESIRQLine, &NESNMILine, &NES_TraceHook, false);
}

void NES_CPU_PowerOn() {
  DebugReadHook = NES_DebugRead;
  std::memset(NESCPUStateData, 0, sizeof(NESCPUStateData));
  NESCPUState = TNESCPUState{};
  CPU_6502_Init(NESCPU, &NESIRQLine, &NESNMILine, &NES_TraceHook, false);
  CPU_6502_PowerOn(NESCPU);
}

void NES_CPU_AttachCommon() {
  NES_CPU_PowerOn();
  NES_CPU_InstallIO();
  State_RegisterBlock(NESCPUStateBlock);
}

void NES_CPU_RegisterCycleBlock() { State_RegisterBlock(cycleBlock); }

void NES_CPU_Attach2A03() {
  NES_CPU_AttachCommon();
  std::memcpy(NESCPUStateBlock.Tag, "2A03", 4);
  NESAPU_PowerNTSC();
  StartCPUEvent(12);
}

void NES_CPU_Attach2A07() {
  NES_CPU_AttachCommon();
  std::memcpy(NESCPUStateBlock.Tag, "2A07", 4);
  NESAPU_PowerPAL();
  StartCPUEvent(16);
}

void NES_CPU_Reset() {
  CPU_6502_Reset(NESCPU);
  NESCPUCycleProc = NES_CPU_StepCore;
  NESAPU_Reset();
}

void NES_CPU_PackState(TStatePack& p) {
  T6502Registers r;
  if (!p.Unpacking()) NES_CPU_GetRegisters(r);
  CPU_6502_PackRegisters(p, r);
  p.Field(NESIRQLine);
  p.Field(NESNMILine);
  p.Field(NESCPU.Pending);
  p.Zeros(kNESCPUStateSize - p.Offset());
  if (!p.Unpacking()) return;
  NES_CPU_SetRegisters(r);
  // The latch and the pending flag are flags.
  NESNMILine = NESNMILine ? 1 : 0;
  NESCPU.Pending = NESCPU.Pending ? 1 : 0;
}

// The registers as they stand, between two cycles: "NCPU" keeps where the
// core is in its instruction.
void NES_CPU_BeforeSave() {
  State_RunPack(NESCPUStateData, kNESCPUStateSize, false, NES_CPU_PackState);
}

// A file without "NCPU" was saved at an instruction boundary: the core
// resumes with an opcode fetch at the loaded PC one cycle on, and the rest
// of what "NCPU" would set gets its power-on value, the sound unit (without
// "NAPU") included, so the run after the load is the same whatever ran
// before it.
void NES_CPU_AfterLoad() {
  CPU_6502_ResumeFetch(NESCPU);
  State_RunPack(NESCPUStateData, kNESCPUStateSize, true, NES_CPU_PackState);
  NESCPUCycleProc = NES_CPU_StepCore;
  NESDMAAddress = 0;
  NESCPUBusAddress = NESCPU.PC;
  AddressBus = NESCPU.PC;
  DataBus = 0;
  BusCycle = BUS_CYCLE_IDLE;
  PortLatch = 0;
  Sched_CancelEvent(CPUEvent);
  Sched_InsertEvent(&CPUEvent);
  NESAPU_LoadDefaults();
  NESBoardAfterLoad();
}

void NES_CPU_GetRegisters(T6502Registers& out) { CPU_6502_GetRegisters(NESCPU, out); }
void NES_CPU_SetRegisters(const T6502Registers& in) { CPU_6502_SetRegisters(NESCPU, in); }

void NES_CPU_SyncInstruction() {
  const bool saved = NESOneEventAStep;
  NESOneEventAStep = true;
  for (int i = 0; i < 4096 && BusCycle != BUS_CYCLE_OPCODE && EventList; i++) Sched_RunNext();
  NESOneEventAStep = saved;
}
