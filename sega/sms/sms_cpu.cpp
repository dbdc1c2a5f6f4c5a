#include "sega/sms/sms_cpu.h"

uint8_t SMSPauseLine = 0;
bool SMSNMIRequest = false;

void SMS_CPU_SetPauseLine(uint8_t line) {
  line &= 1;
  if (line && !SMSPauseLine) SMSNMIRequest = true;
  SMSPauseLine = line;
}
