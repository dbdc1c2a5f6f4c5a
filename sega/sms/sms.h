// The Master System (also SC-3000 and SG-1000 images): the whole-machine
// record "SMS-EMU", the cartridge set-up the loader calls, the PAL switch
// and the machine record.
//
// Nine module records make the machine: "SMS-ROM" (boot ROM), "SRAM"
// (battery RAM), "CodeMasters" or "CART" (mapper), attached by
// SMS_AttachCartridge; then "SMS-EMU", whose attach hook attaches
// "SMS-CPU", "SMS-PPU", "SMS-APU" and "SMS-ULA" (the gate, last).
#pragma once

#include <cstdint>

#include "frame/chip.h"

extern TChipRecord SMSMachine;

void SMS_AttachMachine();
// The boot ROM, the battery RAM and the mapper for the loaded image
// (CartImage Size and Mask set, the battery file named).
void SMS_AttachCartridge();
// Switches video and sound timing to PAL; called after the machine is attached.
void SMS_SetPAL();
// Batched timing while a frame runs (the processor's T-states and the video
// chip's dots in runs, sega/sms/sms_vdp.h), one event a T-state and a dot
// otherwise.
void SMS_SetBatched(bool batched);
// True: frames run one event a T-state and a dot as well (the form the
// batched one is compared with).
extern bool SMSSingleEvents;

// The state block "SMSE": what a running frame uses beyond the chips'
// blocks: the processor's sampled interrupt line, its NMI request and the
// pause line, and when the processor's event and the next dot are due.
constexpr uint32_t kSMSEventBlockSize = 12;
// "SMSB": the byte on the data bus, the interrupt line and the two pads.
constexpr uint32_t kSMSBusBlockSize = 4;

// The Master System as the loader and the frame loop see it.
struct TMachineRecord;
extern const TMachineRecord SMSMachineRecord;
