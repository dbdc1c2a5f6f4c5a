#include "sega/smd/smd_cpu.h"

#include <climits>
#include <cstring>

#include "frame/bus.h"
#include "frame/log.h"
#include "frame/sched.h"
#include "frame/trace.h"
#include "sega/smd/smd.h"

TM68000State SMDCPU;
constinit TTraceHook SMD_TraceHook = Dbg_NoTrace;
uint8_t SMDCPUStateData[kSMDCPUStateSize];
TStateBlock SMDCPUStateBlock;

constinit TChipRecord SMDCPUChip = Chip_Record("SMD-CPU", SMD_CPU_PowerOn, nullptr, SMD_CPU_Reset);

namespace {

enum : uint32_t { kStep = 0, kRegisters = 4, kNext = 122, kStatus = 124, kFlags = 125 };
enum : uint8_t {
  kFlagInstrStart = 0x01,
  kFlagA7OnSSP = 0x02,
  kFlagLanesShift = 2,
  kFlagResetVector = 0x10,
  kFlagFilled = 0x80,
};

uint8_t ReadByte(uint32_t address) { return SMD_ReadByte(address, static_cast<uint8_t>(address >> 16)); }
void WriteWord(uint32_t address, uint16_t value, uint8_t lanes) {
  BusCycle = lanes;
  SMD_WriteByte(address, static_cast<uint8_t>(address >> 16), value);
}

// STOP's micro-word, which dispatches its own opcode again while it waits.
uint16_t StopWordAddress = kM68KNoMicroWord;

void ResetWithLog(const char* why) {
  Log_ColourLine(12, TShortStr(why));
  SMD_CPU_Reset();
}

}  // namespace

void SMD_CPU_PowerOn() {
  // The decode tables take a while to build (every opcode against the bit
  // patterns), so they are built when a Mega Drive first powers on rather
  // than at every program start.
  M68K_BuildTables();
  StopWordAddress = static_cast<uint16_t>(M68K_FindLabel("stop1"));
  SMD_TraceHook = Dbg_NoTrace;
  std::memset(SMDCPUStateData, 0, sizeof(SMDCPUStateData));
  DebugReadHook = SMD_DebugRead;
  CPU_68000_Init(SMDCPU, ReadByte, WriteWord, &SMD_TraceHook);
  Sched_SetupEvent(CPUEvent, "SMD-CPU", kSMDTicksPerStep, SMD_CPU_Event);
  Sched_AddEvent(CPUEvent);
  State_InitBlock(SMDCPUStateBlock, "CPU1", SMDCPUStateData, kSMDCPUStateSize, SMD_CPU_AfterLoad,
                  SMD_CPU_BeforeSave);
  SMDCPUStateBlock.Check = SMD_CPU_CheckState;
  State_RegisterBlock(SMDCPUStateBlock);
}

void SMD_CPU_Reset() { CPU_68000_Reset(SMDCPU); }

// One event runs the steps that fall before the next pending event: each
// step is 7 ticks and one unit of the budget, as if each had its own event.
// The run stops when the budget is spent (a breakpoint spends it) or when
// another event falls due at or before the next step's time (an event due at
// the same tick was queued first and runs first).
//
// A processor waiting in STOP repeats one step that changes nothing until
// another unit raises an interrupt (only an event can), so while the trace
// slot is empty those steps are counted off at once.
void SMD_CPU_Event() {
  TM68000State& s = SMDCPU;
  uint32_t t = SchedTime;
  for (;;) {
    CycleBudget--;
    CPU_68000_Step(s);
    if (CycleBudget <= 0) break;
    const uint32_t next = t + kSMDTicksPerStep;
    const int32_t ahead = EventList ? static_cast<int32_t>(EventList->Due - next) : INT32_MAX;
    if (ahead <= 0) break;
    if (s.MicroStep == StopWordAddress && s.NextMicroAddress == StopWordAddress && s.PendingException == 0 &&
        SMD_TraceHook == Dbg_NoTrace) {
      // Steps at next, next + 7, ... while they stay before the next event.
      int32_t idle = (ahead - 1) / static_cast<int32_t>(kSMDTicksPerStep) + 1;
      if (idle > CycleBudget) idle = CycleBudget;
      CycleBudget -= idle;
      t += kSMDTicksPerStep * static_cast<uint32_t>(idle);
      SchedTime = t;
      break;  // the budget is spent, or the next step is not before the next event
    }
    t = next;
    SchedTime = t;
  }
  Sched_InsertEvent(&CPUEvent);
}

void SMD_CPU_BeforeSave() {
  const TM68000State& s = SMDCPU;
  Common_PutLE32(SMDCPUStateData + kStep, s.MicroStep);
  T68000Registers r;
  CPU_68000_GetRegisters(s, r);
  CPU_68000_StoreRegisters(r, SMDCPUStateData + kRegisters);
  SMDCPUStateData[kNext] = static_cast<uint8_t>(s.NextMicroAddress);
  SMDCPUStateData[kNext + 1] = static_cast<uint8_t>(s.NextMicroAddress >> 8);
  SMDCPUStateData[kStatus] = CPU_68000_PackStatus(s);
  SMDCPUStateData[kFlags] = static_cast<uint8_t>(
      (s.InstrStart ? kFlagInstrStart : 0) | (s.A7 == M68K_SSP ? kFlagA7OnSSP : 0) |
      ((s.BusCycle & 3) << kFlagLanesShift) | (s.ResetVector ? kFlagResetVector : 0) | kFlagFilled);
}

const char* SMD_CPU_CheckState(const uint8_t* d, uint32_t) {
  const uint8_t flags = d[kFlags];
  if (!(flags & kFlagFilled)) return nullptr;  // no processor state: the after-load resets it
  T68000Registers r;
  CPU_68000_LoadRegisters(r, d + kRegisters);
  if (Common_GetLE32(d + kStep) >= kM68KStepSlots) return "step index out of range";
  if ((d[kNext] | (d[kNext + 1] << 8)) >= 1024) return "next micro address out of range";
  if ((r.PendingException != 0 && r.PendingException != 6) || r.IPL > 7) return "interrupt state out of range";
  if (((flags >> kFlagLanesShift) & 3) > 2) return "write lanes out of range";
  return nullptr;
}

// The values were checked before the file was applied.
void SMD_CPU_AfterLoad() {
  uint8_t* d = SMDCPUStateData;
  const uint8_t flags = d[kFlags];
  const uint32_t step = Common_GetLE32(d + kStep);
  const uint16_t next = static_cast<uint16_t>(d[kNext] | (d[kNext + 1] << 8));
  T68000Registers r;
  CPU_68000_LoadRegisters(r, d + kRegisters);
  const uint8_t lanes = (flags >> kFlagLanesShift) & 3;
  const uint8_t status = d[kStatus];
  std::memset(d, 0, kSMDCPUStateSize);
  if (!(flags & kFlagFilled)) {
    ResetWithLog("SMD-CPU: the state holds no processor state; the 68000 is reset.");
    return;
  }
  TM68000State& s = SMDCPU;
  CPU_68000_SetRegisters(s, r);
  s.MicroStep = step;
  s.NextMicroAddress = next;
  CPU_68000_UnpackStatus(s, status);
  s.InstrStart = (flags & kFlagInstrStart) != 0;
  s.ResetVector = (flags & kFlagResetVector) != 0;
  s.A7 = (flags & kFlagA7OnSSP) ? M68K_SSP : M68K_USP;
  s.BusCycle = lanes;
  s.ReadLanes = lanes;
  M68K_DecodeFromIRE(s);
}

void SMD_CPU_RequestInterrupt(uint8_t level) { CPU_68000_RequestInterrupt(SMDCPU, level); }

void SMD_CPU_GetRegisters(T68000Registers& out) { CPU_68000_GetRegisters(SMDCPU, out); }

void SMD_CPU_StepInstruction() {}
