/*
 * Registers SNROM: MMC1 generic PRG, CHR banks masked to one bit, and $6000-$7FFF handlers that
 * test CHR0 bit 4 on every access, reading open bus and dropping writes while it is set.
 */
#include "nes/boards/boards.h"

#include "frame/bus.h"
#include "nes/boards/mmc1.h"

namespace {

void ApplyPRG() { MMC1_GenericPRG(0); }
void ApplyCHR() { MMC1_GenericCHR(0x01); }

const TMMC1Board kBoard = {ApplyPRG, ApplyCHR, false};

bool RAMOff() { return (MMC1Regs.CHR0 & 0x10) != 0; }

void RAMRead(uint32_t address) {
  if (RAMOff())
    Bus_OpenBusRead(address);
  else
    NES_SRAMRead8K(address);
}

void RAMWrite(uint32_t address) {
  if (!RAMOff()) NES_SRAMWrite8K(address);
}

void Attach() {
  MMC1_AttachBoard(kBoard);
  Bus_SetHandlers(0x60, 0x7F, RAMRead, RAMWrite);
}

}  // namespace

constinit TChipRecord SNROMChip = Chip_Record("SNROM", Attach, nullptr, MMC1_ApplyAll);
