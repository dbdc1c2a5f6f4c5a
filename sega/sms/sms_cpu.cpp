#include "sega/sms/sms_cpu.h"

uint8_t SMSPauseLine = 0;
bool SMSNMIRequest = false;
constinit TTraceHook SMS_TraceHook = Dbg_NoTrace;

void SMS_CPU_SetPauseLine(uint8_t line) {
  line &= 1;
  if (line && !SMSPauseLine) SMSNMIRequest = true;
  SMSPauseLine = line;
}
