/*
 * Sets up the generic MMC3 record during static initialisation: default banking plus the
 * $6000-$7FFF RAM that MMC3_InstallRAM puts there.
 */
#include "nes/boards/tkeprom.h"

#include "nes/boards/mmc3.h"

TChipRecord MMC3Chip;

namespace {

const TMMC3Board kBoard = {nullptr, false, false};

void Attach() {
  MMC3_AttachBoard(kBoard);
  MMC3_InstallRAM();
}

struct Init {
  Init() { Chip_Setup(MMC3Chip, "Nintendo MMC3", Attach, nullptr, MMC3_ApplyAll); }
};
Init init;

}  // namespace
