/*
 * TR1ROM and TVROM share one attach: MMC3 banking, then the extra nametable RAM, then the
 * four-screen hook. The hook is set last, so it replaces any hook set before it.
 */
#include "nes/boards/boards.h"

#include "nes/boards/mmc3.h"

namespace {

const TMMC3Board kBoard = {nullptr, true, false};

void Attach() {
  MMC3_AttachBoard(kBoard);
  NES_InitFourScreenRAM();
  NESMirrorHook = NES_MirrorFourScreen;
}

}  // namespace

constinit TChipRecord TR1ROMChip = Chip_Record("TR1ROM", Attach, nullptr, MMC3_ApplyAll);
constinit TChipRecord TVROMChip = Chip_Record("TVROM", Attach, nullptr, MMC3_ApplyAll);
