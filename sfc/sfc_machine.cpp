#include "sfc/sfc_machine.h"

#include <initializer_list>

#include "frame/bus.h"
#include "sfc/sfc_apu.h"
#include "sfc/sfc_bus.h"
#include "frame/video.h"

TChipRecord SFCMachineNTSC;
TChipRecord SFCMachinePAL;
TChipRecord SFCCDROMChip;

namespace {
struct SFCMachineInit {
  SFCMachineInit() {
    Chip_Setup(SFCMachineNTSC, "SFC-EMU", SFC_StartMachineNTSC);
    Chip_Setup(SFCMachinePAL, "SFC-EMU", SFC_StartMachinePAL);
    Chip_Setup(SFCCDROMChip, "SFC-CDROM");
  }
};
SFCMachineInit sfcMachineInit;

void KeepBus(uint32_t) {}

// The parts of the console that exist so far: the sound unit and the
// debugger's untimed view of the bus.
void StartMachine() {
  Chip_Attach(SFCAPUChip);
  DebugReadHook = SFC_DebugRead;
}
}  // namespace

void SFC_StartMachineNTSC() { StartMachine(); }
void SFC_StartMachinePAL() { StartMachine(); }

void SFC_InstallBBusStubs() {
  for (int low : {0x88, 0x8C, 0x8E, 0x8F, 0x94, 0x97, 0x99}) SFCBBusWriteTable[low] = KeepBus;
  for (int low : {0x88, 0x8E, 0x8F, 0x90, 0x94, 0x97}) SFCBBusReadTable[low] = KeepBus;
}

void SFC_RunFrame() { Video_BlitFrame(); }
