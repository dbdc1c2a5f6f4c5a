#include "nes/boards/boards.h"

#include "nes/boards/mmc1.h"

namespace {

// One 32 KB window from PRG bits 3-1, except that the mode with $8000 fixed
// shows offset 0.
void ApplyPRG() {
  uint32_t offset = (MMC1Regs.PRG & 0x0E) * 0x4000u;
  if ((MMC1Regs.Control & 0x0C) == 0x08) offset = 0;
  NES_MapPRG(offset, 0x80, 0x80);
}

void ApplyCHR() { MMC1_GenericCHR(0x1F); }

const TMMC1Board kBoard = {ApplyPRG, ApplyCHR, false};

void Attach() { MMC1_AttachBoard(kBoard); }

}  // namespace

constinit TChipRecord SEROMChip = Chip_Record("SEROM", Attach, nullptr, MMC1_ApplyAll);
constinit TChipRecord SHROMChip = Chip_Record("SHROM", Attach, nullptr, MMC1_ApplyAll);
