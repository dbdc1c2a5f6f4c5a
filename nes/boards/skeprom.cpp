/*
 * Sets up three MMC1 records during static initialisation, all sharing generic PRG and CHR
 * banking. The plain record maps $6000-$7FFF straight to battery RAM. The RAM-enable record routes
 * it through handlers that read open bus and drop writes while MMC1_PRGRAMOff reports true.
 */
#include "nes/boards/skeprom.h"

#include "frame/bus.h"
#include "nes/boards/mmc1.h"

TChipRecord MMC1Chip;
TChipRecord MMC1RAMEnableChip;
TChipRecord MMC1NINAChip;

namespace {

void ApplyPRG() { MMC1_GenericPRG(0); }
void ApplyCHR() { MMC1_GenericCHR(0x1F); }

const TMMC1Board kBoard = {ApplyPRG, ApplyCHR, false};

void InstallRAM(TBusHandler read, TBusHandler write) {
  Bus_SetHandlers(0x60, 0x7F, read, write);
}

void Attach() {
  MMC1_AttachBoard(kBoard);
  InstallRAM(NES_SRAMRead8K, NES_SRAMWrite8K);
}

void GuardedRead(uint32_t address) {
  if (MMC1_PRGRAMOff())
    Bus_OpenBusRead(address);
  else
    NES_SRAMRead8K(address);
}

void GuardedWrite(uint32_t address) {
  if (!MMC1_PRGRAMOff()) NES_SRAMWrite8K(address);
}

void AttachRAMEnable() {
  MMC1_AttachBoard(kBoard);
  InstallRAM(GuardedRead, GuardedWrite);
}

struct Init {
  Init() {
    Chip_Setup(MMC1Chip, "Nintendo MMC1", Attach, nullptr, MMC1_ApplyAll);
    Chip_Setup(MMC1RAMEnableChip, "Nintendo MMC1", AttachRAMEnable, nullptr, MMC1_ApplyAll);
    // The NINA record copies MMC1Chip's fields, with Next reset to null instead of shared with
    // MMC1Chip.
    MMC1NINAChip = MMC1Chip;
    MMC1NINAChip.Next = nullptr;
  }
};
Init init;

}  // namespace
