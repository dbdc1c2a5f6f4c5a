// BSX: the Satellaview base unit as the bus sees it: the receiver's
// register block $2184-$219F (plain storage; nothing is received), a
// 512 KB PSRAM, the cartridge's mapper registers at $5000-$5FFF that
// switch the PSRAM, the base unit's ROM and the memory pack into the
// banks, and the base unit's 32 KB battery RAM (the first 32 KB of
// BatteryRAM, kept in "BS-X.SRM"). The base unit's ROM is the user's
// "BS-X.SFC", read by the loader to RomImage + kBsxRomOffset; without it
// that area reads $FF. No flash memory is modelled.
//
// Mapper register n (0-15) answers at $5000-$5FFF of bank n and $80 + n;
// banks $10-$1F (and $90-$9F) show the battery RAM 4 KB a bank, $20-$3F
// open bus. Register writes take effect at the next write to register 14,
// which applies the whole mapping: registers 3, 5 and 6 put ROM or PSRAM
// into $0000-$7FFF of banks $60-$6F, $40-$4F and $50-$5F; registers 7 and 8
// show the base unit's ROM or the memory pack in banks $00-$1F and
// $80-$9F. Registers, PSRAM and mapper keep their contents across loads
// and are not in state files.
#pragma once

#include <cstdint>

namespace brovel {

constexpr uint32_t kBsxPsramSize = 512u << 10;

struct TBsxState {
  uint8_t BsxRegisters[32];       // $2184-$219F by (register and $1F)
  uint8_t BsxMmc[16];             // mapper registers 0-15
  uint8_t BsxPsram[kBsxPsramSize];
};
extern TBsxState BSX;

// B-bus entries $84-$9F.
uint8_t BSX_ReadRegister(uint8_t bank, uint16_t address);
void BSX_WriteRegister(uint8_t bank, uint16_t address, uint8_t value);
// BsxPsram[(bank and 7) x $10000 + address].
uint8_t BSX_ReadPsram(uint8_t bank, uint16_t address);
void BSX_WritePsram(uint8_t bank, uint16_t address, uint8_t value);
// Pages $50-$5F of the system banks.
uint8_t BSX_MapperRead(uint8_t bank, uint16_t address);
void BSX_MapperWrite(uint8_t bank, uint16_t address, uint8_t value);

// At every load of a memory-pack image: register 2 := $80 on a HiROM
// image (else 0), 3-6 := $80, 7 and 8 := 0; the mapping is not applied.
void BSX_Reset();

}  // namespace brovel
