/*
 * Adapts the MMC1 core to SZROM. PRG banking gets no outer bit, CHR gets mask $0F, and $6000-$7FFF
 * goes through the MMC1 split-RAM handlers given mask $10.
 */
#include "nes/boards/boards.h"

#include "frame/bus.h"
#include "nes/boards/mmc1.h"

namespace {

void ApplyPRG() { MMC1_GenericPRG(0); }
void ApplyCHR() { MMC1_GenericCHR(0x0F); }

const TMMC1Board kBoard = {ApplyPRG, ApplyCHR, false};

void RAMRead(uint32_t address) { MMC1_SplitRAMRead(address, 0x10); }
void RAMWrite(uint32_t address) { MMC1_SplitRAMWrite(address, 0x10); }

void Attach() {
  MMC1_AttachBoard(kBoard);
  Bus_SetHandlers(0x60, 0x7F, RAMRead, RAMWrite);
}

}  // namespace

constinit TChipRecord SZROMChip = Chip_Record("SZROM", Attach, nullptr, MMC1_ApplyAll);
