#include "nes/boards/tvrom.h"

#include "nes/boards/mmc3.h"

TChipRecord TR1ROMChip;
TChipRecord TVROMChip;

namespace {

const TMMC3Board kBoard = {nullptr, true, false};

void Attach() {
  MMC3_AttachBoard(kBoard);
  NES_InitFourScreenRAM();
  NESMirrorHook = NES_MirrorFourScreen;
}

struct Init {
  Init() {
    Chip_Setup(TR1ROMChip, "TR1ROM", Attach, nullptr, MMC3_ApplyAll);
    Chip_Setup(TVROMChip, "TVROM", Attach, nullptr, MMC3_ApplyAll);
  }
};
Init init;

}  // namespace
