#include "sega/sms/sms.h"

TChipRecord SMSMachine;
bool SMSPALTiming = false;

namespace {
struct SMSInit {
  SMSInit() { Chip_Setup(SMSMachine, "SMS-EMU", SMS_AttachMachine); }
};
SMSInit smsInit;
}  // namespace

void SMS_AttachMachine() { SMSPALTiming = false; }

void SMS_AttachCartridge() {}

void SMS_SetPAL() { SMSPALTiming = true; }
