// The Super Famicom as a whole: the two "SFC-EMU" machine records (NTSC and
// PAL), the frame routine the frame loop calls, the "SFC-CDROM" placeholder
// and the B-bus stubs of the cartridge slot.
#pragma once

#include "frame/chip.h"

extern TChipRecord SFCMachineNTSC;
extern TChipRecord SFCMachinePAL;
extern TChipRecord SFCCDROMChip;

void SFC_StartMachineNTSC();
void SFC_StartMachinePAL();
// Do-nothing handlers on the expansion-port registers that games probe.
void SFC_InstallBBusStubs();
// One frame of the machine.
void SFC_RunFrame();

// The Super Famicom and the SPC music player as the loader, the frame loop
// and the shell see them (sfc_system.cpp).
struct TMachineRecord;
extern const TMachineRecord SFCMachineRecord;
extern const TMachineRecord SPCMachineRecord;
// The machine record chosen for NTSC or PAL is copied into this slot, and
// the slot is attached.
extern TChipRecord SFCMachineSlot;
