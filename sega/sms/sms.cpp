#include "sega/sms/sms.h"
#include "cpu/processor.h"
#include "frame/machine.h"
#include "frame/ports.h"
#include "frame/sched.h"
#include "sega/sms/sms_cpu.h"
#include "sega/sms/sms_psg.h"

constinit TChipRecord SMSMachine = Chip_Record("SMS-EMU", SMS_AttachMachine);
bool SMSPALTiming = false;

void SMS_AttachMachine() { SMSPALTiming = false; }

void SMS_AttachCartridge() {}

void SMS_SetPAL() { SMSPALTiming = true; }

namespace {

bool LoadSMS() {
  CurrentSystem = sysSMS;
  GamePak_SetPowerOfTwoSpan();
  GamePak_SetBatteryFile(".sav");
  SMS_AttachCartridge();
  return true;
}

void AttachSMS() {
  Chip_Attach(SMSMachine);
  if (PALMode) SMS_SetPAL();
}

int32_t RunSMSFrame(int16_t* samples, int32_t count) {
  // The console's pause button (player 1's Start key).
  SMS_CPU_SetPauseLine(static_cast<uint8_t>(PortPauseRead(0) & 1));
  CycleBudget = SMS_PSG_ClocksForSamples(count);
  Sched_Run();
  return SMS_PSG_ReadSamples(samples, count);
}

// ---- the processor as the debugger sees it ----

void Registers(TCPURegisters& out) { SMS_CPU_GetRegisters(out.RZ80); }

// Called at T2 of the opcode fetch, PC still on the opcode.
uint32_t OpcodeAddress() { return SMSCPU.PC; }

// The event has taken this T-state's clock, so the scheduler stops after it.
void EndRun() { CycleBudget = 0; }

}  // namespace

constinit const TMachineRecord SMSMachineRecord = {
    .System = sysSMS,
    .Name = "Master System",
    .Names = {{"*.sms", SELECT_SMS}, {"*.sc", SELECT_SMS}, {"*.sg", SELECT_SMS}},
    .Load = LoadSMS,
    .Attach = AttachSMS,
    .RunFrame = RunSMSFrame,
    .Format = "SMS",
    .Processors = {{
        .Kind = PROCESSOR_Z80,
        .Slot = &SMS_TraceHook,
        .Registers = Registers,
        .OpcodeAddress = OpcodeAddress,
        .EndRun = EndRun,
    }},
};
