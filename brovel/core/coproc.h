// Coproc: what the cartridge coprocessors (SA-1, Super FX, S-DD1) share:
// the one bounded read of ROM bytes through RomBankBase, and the S-CPU's
// cartridge-chip request line (IrqSources bit 1), which is the OR of the
// chips' own pending flags and is derived again from them after a state
// load (the "SCPU" chunk does not carry it).
#pragma once

#include <cstdint>

#include "brovel/core/bus.h"
#include "brovel/core/gamepak.h"

namespace brovel {

// The ROM byte at base + offset, base being a RomBankBase entry. A base
// plus offset that leaves RomImage (a low half of a LoROM bank, an
// unmapped bank, a stream running past the image) reads 0.
inline uint8_t Coproc_RomByte(uintptr_t base, uint32_t offset) {
  const uintptr_t at = base + offset - reinterpret_cast<uintptr_t>(RomImage);
  return at < kRomImageSize ? RomImage[at] : 0;
}
// The byte of (bank, address) through entry bank of RomBankBase.
inline uint8_t Coproc_RomRead(uint8_t bank, uint16_t address) {
  return Coproc_RomByte(Bus.RomBankBase[bank], address);
}

// On an SA-1 or Super FX cartridge, IrqSources bit 1 of the S-CPU :=
// whether the chip has a pending, enabled request (the SA-1's SFR flags
// under SIE, the Super FX's SFR bit 15); other cartridges are left alone.
void Coproc_UpdateChipIrq();

// Program start: the line runner's SA-1 step and line-end chip routine,
// the loader's SA-1 stop.
void Coproc_Init();

}  // namespace brovel
