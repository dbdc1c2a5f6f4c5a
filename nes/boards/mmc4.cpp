// FKROM: the MMC4 board, with 8 KB of battery RAM at $6000-$7FFF that is
// always on.
#include "nes/boards/boards.h"
#include "nes/boards/mmc2.h"

constinit TChipRecord MMC4Chip = Chip_Record("Nintendo MMC4", MMC2_AttachMMC4, nullptr, MMC2_ApplyAll);
