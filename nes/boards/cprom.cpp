/*
 * Registers the CPROM board at startup: a static Init fills CPROMChip and describes the "CPRM"
 * save block, and each attach clears the 16 KB of CHR RAM before hooking up the latch.
 */
#include "nes/boards/cprom.h"

#include <cstring>

#include "nes/boards/discrete.h"
#include "nes/nes_mapper.h"

TChipRecord CPROMChip;
alignas(64) uint8_t CPROMRAM[kCPROMRAMSize];

namespace {

TStateBlock RAMBlock;

uint8_t Decode(uint8_t value) { return value & 3; }

void Apply(uint8_t reg) {
  uint32_t slot = 0;
  uint8_t* p = CPROMRAM;
  for (int i = 0; i < 4; i++) NES_SetCHRPagePointer(slot, p);
  // The second group of four CHR pages goes to the 4 KB bank from register bits 1-0; register 2
  // starts at offset 2 * 4096 = 8192.
  p = CPROMRAM + (reg & 3) * 4096u;
  for (int i = 0; i < 4; i++) NES_SetCHRPagePointer(slot, p);
}

const TLatchBoard kBoard = {true, Decode, Apply, nullptr};

void Attach() {
  // A new attach starts with blank CHR RAM rather than the tiles left by an earlier game.
  std::memset(CPROMRAM, 0, sizeof(CPROMRAM));
  State_RegisterBlock(RAMBlock);
  Latch_Attach(kBoard);
}

struct Init {
  Init() {
    Chip_Setup(CPROMChip, "CPROM", Attach, nullptr, Latch_Apply);
    State_InitBlock(RAMBlock, "CPRM", CPROMRAM, kCPROMRAMSize);
  }
};
Init init;

}  // namespace
