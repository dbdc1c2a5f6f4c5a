#include "systems/ibmpc/ibm_cpu.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "frame/trace.h"
#include "systems/ibmpc/ibm_bus.h"

TX86State IBMCPU;
constinit TTraceHook IBM_TraceHook = Dbg_NoTrace;
constinit TChipRecord IBMCPUChip = Chip_Record("IBM-CPU", IBM_CPU_Init, nullptr, IBM_CPU_Reset);
uint8_t IBMCPUStateData[kIBMCPUStateSize];

namespace {

constexpr int kPhase = 0;
constexpr int kRegisters = 4;
constexpr int kMSW = 56;
constexpr int kStepLimit = 4096;

uint8_t workData[kIBMCPUWorkSize];
TStateBlock stateBlock;
TStateBlock workBlock;
bool singleSteps = false;  // set while the debugger steps

// The working state of "CPUW", in its byte order.
void MoveWork(TIBMBlockCursor c) {
  c.Byte(IBMCPU.Opcode);
  c.Byte(IBMCPU.ModRM);
  c.Byte(IBMCPU.Prefix);
  c.Byte(IBMCPU.Taken);
  c.Word(IBMCPU.EffSeg);
  c.Word(IBMCPU.EffOff);
}

void WorkAfterLoad() { MoveWork({workData, false}); }
void WorkBeforeSave() { MoveWork({workData, true}); }

const char* CheckState(const uint8_t* data, uint32_t) {
  if (!CPU_X86_PhaseValid(static_cast<int32_t>(Common_GetLE32(data + kPhase)))) return "processor phase out of range";
  return nullptr;
}

}  // namespace

void IBM_CPU_Init() {
  DebugReadHook = IBM_DebugRead;
  IBM_TraceHook = Dbg_NoTrace;
  Common_ZeroBytes(IBMCPUStateData, sizeof(IBMCPUStateData));
  CPU_X86_Init(IBMCPU, IBM_ReadByte, IBM_WriteByte, IBM_PortRead, IBM_PortWrite, &IBM_TraceHook);
  IBMCPU.ReadPages = IBMReadPages;
  for (uint32_t& r : IBMCPU.R) r = 0xFFFFFFFF;
  Sched_SetupEvent(CPUEvent, "IBM-CPU", 1, IBM_CPU_Event);
  Sched_AddEvent(CPUEvent);
  State_InitBlock(stateBlock, "CPU1", IBMCPUStateData, kIBMCPUStateSize, IBM_CPU_AfterLoad,
                  IBM_CPU_BeforeSave);
  stateBlock.Check = CheckState;
  State_RegisterBlock(stateBlock);
  State_InitExtraBlock(workBlock, "CPUW", workData, kIBMCPUWorkSize, WorkAfterLoad, WorkBeforeSave);
  State_RegisterBlock(workBlock);
}

void IBM_CPU_Reset() { CPU_X86_Reset(IBMCPU); }

// One step per tick. While the frame runs, the steps up to the next event
// of another chip are run in a row: nothing but the processor happens in
// those ticks, so the results are those of one event per step (the other
// event, due at the tick after the last step, still runs before the
// processor's next step, as it would). The debugger's step and a budget
// of 1 or less take single steps.
[[gnu::hot]] void IBM_CPU_Event() {
  int32_t count = 1;
  if (CycleBudget > 1 && !singleSteps) {
    const uint32_t room = EventList ? EventList->Due - SchedTime : 0xFFFFFFFFu;
    count = room < static_cast<uint32_t>(CycleBudget) ? static_cast<int32_t>(room) : CycleBudget;
    if (count < 1) count = 1;
  }
  CycleBudget -= count;
  CPU_X86_Run(IBMCPU, count);
  SchedTime += static_cast<uint32_t>(count - 1);
  Sched_InsertEvent(&CPUEvent);
}

void IBM_CPU_GetRegisters(TX86Registers& out) { CPU_X86_GetRegisters(IBMCPU, out); }

void IBM_CPU_StepInstruction() {
  if (IBMCPU.Phase <= X86_PHASE_STOPPED) return;
  // A processor that stops on the way ends the step: nothing more of it
  // would run.
  singleSteps = true;
  int n = 0;
  while (n < kStepLimit && IBMCPU.Phase != X86_PHASE_EXECUTE && IBMCPU.Phase > 0 && EventList) {
    Sched_RunNext();
    n++;
  }
  n = 0;
  while (n < kStepLimit && IBMCPU.Phase != X86_PHASE_FETCH && IBMCPU.Phase > 0 && EventList) {
    Sched_RunNext();
    n++;
  }
  singleSteps = false;
}

void IBM_CPU_BeforeSave() {
  uint8_t* d = IBMCPUStateData;
  Common_PutLE32(d + kPhase, static_cast<uint32_t>(IBMCPU.Phase));
  TX86Registers r;
  CPU_X86_GetRegisters(IBMCPU, r);
  CPU_X86_StoreRegisters(r, d + kRegisters);
  Common_PutLE16(d + kMSW, IBMCPU.MSW);
}

void IBM_CPU_AfterLoad() {
  const uint8_t* d = IBMCPUStateData;
  TX86Registers r;
  CPU_X86_LoadRegisters(r, d + kRegisters);
  CPU_X86_SetRegisters(IBMCPU, r);
  IBMCPU.MSW = Common_GetLE16(d + kMSW);
  IBMCPU.Phase = static_cast<int32_t>(Common_GetLE32(d + kPhase));
}
