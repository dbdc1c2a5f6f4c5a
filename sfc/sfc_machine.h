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
