#include "nes/boards/boards.h"

#include "nes/boards/mmc3.h"

namespace {

void MapWindow(uint32_t bank, uint32_t window) {
  uint32_t offset = bank * 1024u;
  uint32_t slot = window;
  uint8_t* p;
  if (offset & 0x10000) {
    p = NESCHRRAM + (offset & (kNESCHRRAMSize - 1));
    NES_PPUPageWritable(window);
  } else {
    p = NESCHRBase + (offset & NESCHRMask);
    NES_PPUPageReadOnly(window);
  }
  NES_SetCHRPagePointer(slot, p);
}

const TMMC3Board kBoard = {MapWindow, false, false};

void Attach() {
  // The CHR RAM is the machine's CHR-RAM buffer, cleared to its start-up
  // pattern and saved as "CRAM"; it never shares the battery RAM.
  NES_InitCHRRAM();
  MMC3_AttachBoard(kBoard);
}

}  // namespace

constinit TChipRecord TQROMChip = Chip_Record("TQROM", Attach, nullptr, MMC3_ApplyAll);
