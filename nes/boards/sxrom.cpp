/*
 * Adapts the MMC1 core to SXROM. CHR0 bit 4 picks the 256 KB PRG half, and $6000-$7FFF reaches the
 * battery RAM unless MMC1_PRGRAMOff reports it off.
 */
#include "nes/boards/boards.h"

#include "frame/bus.h"
#include "frame/sram.h"
#include "nes/boards/mmc1.h"

namespace {

void ApplyPRG() { MMC1_GenericPRG(MMC1Regs.CHR0 & 0x10); }
void ApplyCHR() { MMC1_GenericCHR(0x01); }

const TMMC1Board kBoard = {ApplyPRG, ApplyCHR, true};

uint32_t RAMOffset(uint32_t address) {
  // CHR0 bits 3-2 give the 8 KB bank. For example, CHR0 = $04 gives bank 1, so $6010 lands at
  // offset $2010.
  return ((MMC1Regs.CHR0 >> 2) & 3) * 0x2000u + (address & 0x1FFF);
}

void RAMRead(uint32_t address) {
  if (MMC1_PRGRAMOff())
    Bus_OpenBusRead(address);
  else
    SRAMReadHandler(RAMOffset(address));
}

void RAMWrite(uint32_t address) {
  if (!MMC1_PRGRAMOff()) SRAMWriteHandler(RAMOffset(address));
}

void Attach() {
  MMC1_AttachBoard(kBoard);
  Bus_SetHandlers(0x60, 0x7F, RAMRead, RAMWrite);
}

}  // namespace

constinit TChipRecord SXROMChip = Chip_Record("SXROM", Attach, nullptr, MMC1_ApplyAll);
