#include "sfc/chips/sdd1.h"

#include "frame/bus.h"
#include "sfc/sfc_bus.h"

constinit TChipRecord SDD1Chip = Chip_Record("SFC-SDD1", SFC_SDD1_Attach, nullptr, SFC_SDD1_ResetChip);
uint8_t SFCSDD1Banks[4] = {0, 1, 2, 3};

void SFC_SDD1_MapGroup(int group) {
  uint32_t block = SFCSDD1Banks[group & 3];
  for (uint32_t j = 0; j < 16; j++) {
    uint32_t bank = 0xC0 + 16 * static_cast<uint32_t>(group & 3) + j;
    SFCBankMap[bank * 2] = SFC_ROMPage(block * 32 + 2 * j);
    SFCBankMap[bank * 2 + 1] = SFC_ROMPage(block * 32 + 2 * j + 1);
  }
}

void SFC_SDD1_Attach() {
  Bus_ResetHandlers();
  SFC_SetBankHalfReads(SFC_ROMRead, 0x00 * 2 + 1, 64);
  SFC_SetBankHalfReads(SFC_ROMRead, 0x80 * 2 + 1, 64);
  SFC_SetBankHalfReads(SFC_ROMRead, 0xC0 * 2, 128);
}

void SFC_SDD1_ResetChip() {
  for (int g = 0; g < 4; g++) {
    SFCSDD1Banks[g] = static_cast<uint8_t>(g);
    SFC_SDD1_MapGroup(g);
  }
}

void SDD1_MapSRAM() {
  constexpr uint32_t first = kSFCBankHalfBase + 0x70 * 2;
  Bus_SetHandlers(first, first + 7, SFC_SRAMRead32K, SFC_SRAMWrite32K);
}
