// OBC1: the sprite-table chip. The S-CPU edits a sprite table kept in the
// cartridge's battery RAM through a register window: $7FF6 selects an
// entry, $7FF0-$7FF3 read and write its four bytes, $7FF4 its two high
// bits, $7FF5 picks one of two tables ($1800 or $1C00 in BatteryRAM) and
// opens $6000-$77FF of the system banks onto the battery RAM. Every byte
// written to $7F00-$7FFF is also stored at BatteryRAM $1F00 + the low
// byte, and reads of the page start from that byte; so the chip's whole
// memory lives in the first 8 KB of BatteryRAM and goes with the battery
// file and state files. The cells below are set at load only (the Reset
// command keeps them) and are not saved.
#pragma once

#include <cstdint>

namespace brovel {

struct TObc1State {
  uint32_t ObcBase;  // offset of the current table: $1800 or $1C00
  uint8_t ObcIndex;  // selected entry, 0-127
  uint8_t ObcShift;  // 0, 2, 4 or 6: the entry's field in its high-table byte
};
extern TObc1State OBC1;

// BatteryRAM[address and $1FFF] (pages $78-$7E, and $60-$77 once $7FF5 is
// written).
uint8_t OBC1_ReadSram(uint8_t bank, uint16_t address);
void OBC1_WriteSram(uint8_t bank, uint16_t address, uint8_t value);
// $0000-$7FFF of banks $70, $71, $F0, $F1: the cartridge view's page entry,
// so they answer as the system banks do.
uint8_t OBC1_ReadBank(uint8_t bank, uint16_t address);
void OBC1_WriteBank(uint8_t bank, uint16_t address, uint8_t value);
// Page $7F.
uint8_t OBC1_ReadRegister(uint8_t bank, uint16_t address);
void OBC1_WriteRegister(uint8_t bank, uint16_t address, uint8_t value);

// The chip row: the windows above, then OBC1_Reset.
void OBC1_Wire();
// ObcBase $1C00, index and shift 0.
void OBC1_Reset();

}  // namespace brovel
