/*
 * Registers the MMC6 board: attach combines MMC6 setup, the MMC3 board record and MMC6 RAM
 * handlers on $7000-$7FFF.
 */
#include "nes/boards/hkrom.h"

#include "frame/bus.h"
#include "nes/boards/mmc6.h"

TChipRecord MMC6Chip;

namespace {

const TMMC3Board kBoard = {nullptr, false, false};

void Attach() {
  MMC6_Attach();
  MMC3_InstallBoard(kBoard);
  Bus_SetHandlers(0x70, 0x7F, MMC6_RAMRead, MMC6_RAMWrite);
  // Loading the MMC6 block then re-applies every MMC3 mapping.
  MMC6Block.AfterLoad = MMC3_ApplyAll;
}

struct Init {
  Init() { Chip_Setup(MMC6Chip, "Nintendo MMC6", Attach, nullptr, MMC3_ApplyAll); }
};
Init init;

}  // namespace
