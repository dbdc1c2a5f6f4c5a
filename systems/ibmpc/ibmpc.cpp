/*
 * Builds the IBM PC machine: its attach registers the 1 MB memory block, attaches the processor
 * and every support chip in a fixed order, then registers a block carrying the ticks left on the
 * processor's and the timer's events. Loading an image sets the system code and the memory map,
 * and each frame hands the scheduler a budget of kIBMFrameTicks. The event block packs both
 * remaining tick counts before a save, refuses counts beyond one period, and after a load requeues
 * both events with the timer first.
 */
#include "systems/ibmpc/ibmpc.h"
#include "cpu/processor.h"

#include "frame/common.h"
#include "frame/machine.h"
#include "frame/rom.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "systems/ibmpc/ibm_bus.h"
#include "systems/ibmpc/ibm_cpu.h"
#include "systems/ibmpc/ibm_dma.h"
#include "systems/ibmpc/ibm_keyboard.h"
#include "systems/ibmpc/ibm_mda.h"
#include "systems/ibmpc/ibm_pci.h"
#include "systems/ibmpc/ibm_pic.h"
#include "systems/ibmpc/ibm_pit.h"
#include "systems/ibmpc/ibm_ppi.h"
#include "systems/ibmpc/ibm_rtc.h"

constinit TChipRecord IBMMachine = Chip_Record("IBM-PS2", IBM_AttachMachine);

namespace {

TStateBlock ramBlock;
TStateBlock eventBlock;
uint8_t eventData[8];

// Ticks until an event's next run (0 when it is not pending).
uint32_t TicksLeft(const TSchedEvent& ev) { return Sched_IsPending(ev) ? ev.Due - SchedTime : 0; }

void EventsBeforeSave() {
  // Little-endian, processor's ticks at bytes 0-3 and the timer's at bytes 4-7; CheckEvents and
  // EventsAfterLoad read the same layout.
  Common_PutLE32(eventData, TicksLeft(CPUEvent));
  Common_PutLE32(eventData + 4, TicksLeft(IBMTimerEvent));
}

// Each event within its period: one tick for the processor, the timer's.
const char* CheckEvents(const uint8_t* data, uint32_t) {
  // Example: a saved timer count of kIBMPITTicks + 1, or a processor count of 2, is refused with
  // this message; nullptr accepts the bytes.
  if (Common_GetLE32(data) > 1 || Common_GetLE32(data + 4) > kIBMPITTicks) return "event times out of range";
  return nullptr;
}

// The timer goes in first: at equal times it runs before the processor,
// as it does while the machine runs.
void EventsAfterLoad() {
  const uint32_t cpu = Common_GetLE32(eventData);
  const uint32_t timer = Common_GetLE32(eventData + 4);
  Sched_CancelEvent(CPUEvent);
  Sched_RequeueIn(IBMTimerEvent, timer);
  Sched_RequeueIn(CPUEvent, cpu);
}

bool LoadIBM() {
  CurrentSystem = sys286;
  IBM_MapMemory();
  return true;
}

void AttachIBM() { Chip_Attach(IBMMachine); }

// Nothing is drawn and no sound is made.
int32_t RunIBMFrame(int16_t*, int32_t) {
  // Sched_Run consumes the budget set here; the 0 returned means no sound samples were written to
  // the buffer.
  CycleBudget = kIBMFrameTicks;
  Sched_Run();
  return 0;
}

void Registers(TCPURegisters& out) { IBM_CPU_GetRegisters(out.RX86); }

}  // namespace

// The order matters: "IRAM" is registered before any chip's block, and "IBME" after every chip,
// including those that set up CPUEvent and IBMTimerEvent.
void IBM_AttachMachine() {
  // The 1 MB lives in RomArena, so the state file saves and loads it there directly.
  State_InitExtraBlock(ramBlock, "IRAM", RomArena, kIBMMemorySize);
  State_RegisterBlock(ramBlock);
  Chip_Attach(IBMCPUChip);
  Chip_Attach(IBMDMA1Chip);
  Chip_Attach(IBMDMA2Chip);
  Chip_Attach(IBMPITChip);
  Chip_Attach(IBMPICChip);
  Chip_Attach(IBMPPIChip);
  Chip_Attach(IBMPCIChip);
  Chip_Attach(IBMRTCChip);
  Chip_Attach(IBMKeyboardChip);
  Chip_Attach(IBMMDAChip);
  State_InitExtraBlock(eventBlock, "IBME", eventData, sizeof(eventData), EventsAfterLoad, EventsBeforeSave);
  // A non-null string from CheckEvents marks the block's bytes as out of range.
  eventBlock.Check = CheckEvents;
  State_RegisterBlock(eventBlock);
}

// Unlike the debugger-stepped machines, this record has a RunFrame, so the frame loop drives it;
// its one processor is stepped through IBM_CPU_StepInstruction.
constinit const TMachineRecord IBMMachineRecord = {
    .System = sys286,
    .Name = "IBM PC",
    .Names = {{"*.286", SELECT_IBM}},
    .Load = LoadIBM,
    .Attach = AttachIBM,
    .RunFrame = RunIBMFrame,
    .Format = "286",
    .Processors = {{.Kind = PROCESSOR_X86, .Slot = &IBM_TraceHook, .Registers = Registers, .Step = IBM_CPU_StepInstruction}},
    .DebugPages = DEBUG_PAGE_CPU | DEBUG_PAGE_BUS,
};
