#include "sega/sms/sms_cpu.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/log.h"
#include "frame/sched.h"
#include "frame/trace.h"
#include "sega/sms/sms_psg.h"

TZ80State SMSCPU;
constinit TTraceHook SMS_TraceHook = Dbg_NoTrace;
uint8_t SMSInterruptLine = 0;
uint8_t SMSPauseLine = 0;
uint8_t SMSCPUStateData[kZ80BlockSize];
TStateBlock SMSCPUStateBlock;

constinit TChipRecord SMSCPUChip = Chip_Record("SMS-CPU", SMS_CPU_PowerOn, nullptr, SMS_CPU_Reset);

// ---- memory and ports ----

void SMS_MemRead(uint32_t address) {
  address &= 0xFFFF;
  AddressBus = address;
  ReadHandlers[address >> 8](address);
}

void SMS_MemWrite(uint32_t address, uint8_t value) {
  address &= 0xFFFF;
  AddressBus = address;
  DataBus = value;
  WriteHandlers[address >> 8](address);
}

void SMS_PortRead(uint32_t port) {
  port &= 0xFFFF;
  AddressBus = port;
  ReadHandlers[256 + (port & 0xC1)](port);
}

void SMS_PortWrite(uint32_t port, uint8_t value) {
  port &= 0xFFFF;
  AddressBus = port;
  DataBus = value;
  WriteHandlers[256 + (port & 0xC1)](port);
}

namespace {

// The core's bus routines: the access kind goes to BusCycle first.
uint8_t CoreRead(uint16_t address) {
  BusCycle = SMSCPU.Kind;
  SMS_MemRead(address);
  return DataBus;
}
void CoreWrite(uint16_t address, uint8_t value) {
  BusCycle = SMSCPU.Kind;
  SMS_MemWrite(address, value);
}
uint8_t CoreIn(uint16_t port) {
  BusCycle = SMSCPU.Kind;
  SMS_PortRead(port);
  return DataBus;
}
void CoreOut(uint16_t port, uint8_t value) {
  BusCycle = SMSCPU.Kind;
  SMS_PortWrite(port, value);
}

constexpr uint32_t kCPUDelay = 15;  // scheduler ticks per T-state

}  // namespace

// ---- module ----

[[gnu::hot]] void SMS_CPU_Event() {
  SMS_PSG_Clock();
  Z80_MicroStep(SMSCPU);
  SMSCPU.IntSampled = SMSInterruptLine;
  Sched_InsertEvent(&CPUEvent);
}

void SMS_CPU_PowerOn() {
  SMS_TraceHook = Dbg_NoTrace;
  Common_ZeroBytes(SMSCPUStateData, sizeof(SMSCPUStateData));
  DebugReadHook = SMS_MemRead;
  CPU_Z80_Init(SMSCPU, TZ80Links{CoreRead, CoreWrite, CoreIn, CoreOut, &SMSInterruptLine, &SMS_TraceHook});
  SMSInterruptLine = 0;
  SMSPauseLine = 0;
  Sched_SetupEvent(CPUEvent, "SMS-CPU", kCPUDelay, SMS_CPU_Event);
  Sched_AddEvent(CPUEvent);
  State_InitBlock(SMSCPUStateBlock, "CPU1", SMSCPUStateData, kZ80BlockSize, SMS_CPU_AfterLoad, SMS_CPU_BeforeSave);
  State_RegisterBlock(SMSCPUStateBlock);
}

void SMS_CPU_Reset() { CPU_Z80_Reset(SMSCPU); }

void SMS_CPU_BeforeSave() { CPU_Z80_SaveBlock(SMSCPU, SMSCPUStateData); }

// A step index that names no routine (another machine's "CPU1" uses the same
// tag) restarts the processor at the opcode fetch.
void SMS_CPU_AfterLoad() {
  if (!CPU_Z80_LoadBlock(SMSCPU, SMSCPUStateData))
    Log_ColourLine(12, TShortStr("CPU1 block: step index out of range; the Z80 restarts at the opcode fetch."));
}

void SMS_CPU_SetPauseLine(uint8_t line) {
  line &= 1;
  if (line && !SMSPauseLine) SMSCPU.NMIRequest = 1;
  SMSPauseLine = line;
}

void SMS_CPU_GetRegisters(TZ80Registers& out) { CPU_Z80_GetRegisters(SMSCPU, out); }
void SMS_CPU_SetRegisters(const TZ80Registers& in) { CPU_Z80_SetRegisters(SMSCPU, in); }

void SMS_CPU_StepInstruction() {
  int budget = 4096;
  if (SMSCPU.Step == 1)
    while (budget-- > 0 && SMSCPU.Step != 2 && EventList) Sched_RunNext();
  budget = 4096;
  while (budget-- > 0 && SMSCPU.Step != 1 && EventList) Sched_RunNext();
}
