#include "nes/boards/boards.h"

#include "nes/boards/mmc3.h"

namespace {

const TMMC3Board kBoard = {nullptr, true, true};

void AttachTLSROM() {
  MMC3_AttachBoard(kBoard);
  NESMirrorHook = TxSROM_Mirror;
}

void AttachTKSROM() {
  AttachTLSROM();
  MMC3_InstallRAM();
}

}  // namespace

constinit TChipRecord TLSROMChip = Chip_Record("TLSROM", AttachTLSROM, nullptr, MMC3_ApplyAll);
constinit TChipRecord TKSROMChip = Chip_Record("TKSROM", AttachTKSROM, nullptr, MMC3_ApplyAll);

void TxSROM_Mirror() {
  // Register of each nametable window 8-15, without and with CHR inversion.
  static const uint8_t kPlain[8] = {0, 0, 1, 1, 2, 3, 4, 5};
  static const uint8_t kInverted[8] = {2, 3, 4, 5, 0, 0, 1, 1};
  const uint8_t* regs = (MMC3Regs.Select & 0x80) ? kInverted : kPlain;
  for (uint32_t i = 0; i < 8; i++) {
    uint32_t slot = 8 + i;
    // The pointers act through the page routines; an ordinary mirroring
    // setter may have put its own routines here.
    NES_PPUPageSetRAM(slot);
    uint8_t* p = (MMC3Regs.R[regs[i]] & 0x80) ? NESNametableB : NESNametableA;
    NES_SetCHRPagePointer(slot, p);
  }
}
