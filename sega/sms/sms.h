// The Master System (also SC-3000 and SG-1000 images): the machine record
// "SMS-EMU" and the cartridge set-up the loader calls.
#pragma once

#include "frame/chip.h"

extern TChipRecord SMSMachine;

void SMS_AttachMachine();
// The BIOS and cartridge parts for the loaded image (CartImage Size and Mask set).
void SMS_AttachCartridge();
// Switches video and sound timing to PAL; called after the machine is attached.
void SMS_SetPAL();
// True once SMS_SetPAL ran for the loaded machine.
extern bool SMSPALTiming;

// The Master System as the loader and the frame loop see it.
struct TMachineRecord;
extern const TMachineRecord SMSMachineRecord;
