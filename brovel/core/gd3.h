// Gd3: images with a Game Doctor header. The header's memory map says which
// 512 KB chunk of the image each group of 16 banks shows and where battery
// RAM answers; a large image is split over files whose 8.3 names differ in
// their eighth character. For such an image the loader leaves out its own
// map detection and placing: this unit reads the parts, wires the
// cartridge view from the map and computes the checksum and the CRC in the
// copier's bank order.
//
// Header: bytes 0-15 "GAME DOCTOR SF 3"; 16 battery type ($80 32 KB, $81
// 8 KB, $82 2 KB); 17-32 codes of the $8000-$FFFF halves of groups $0-$F;
// 33-40 codes of the $0000-$7FFF halves of groups $4-$7 and $C-$F; 41-42 a
// mask of the groups whose $6000-$7FFF is battery RAM. A code with (code
// and $E0) = $20 is ROM chunk (code and $1F); $40 is battery RAM; others
// leave the group unmapped.
#pragma once

#include <cstdint>
#include <string>

namespace brovel {

// The largest of count bytes whose bits under mask are clear (0 when none).
uint8_t Cart_Gd3MaxRomCode(const uint8_t* bytes, uint32_t count, uint8_t mask);
// The next part's name in place: the file name must be 8 characters before
// its first dot and at most 3 after (exactly 8 without a dot); its eighth
// character is raised by one. False (name unchanged) when it does not fit.
bool Cart_Gd3NextPartName(std::string& name);
// The Game Doctor path of the load: reads the parts, wires the view, takes
// the header as mapped, the checksum and the CRC; GameLoaded := 1.
void Cart_LoadGd3();
// Host address of ROM byte (bank, address) through the Game Doctor map.
const uint8_t* Cart_RomAddressGd3(uint8_t bank, uint16_t address);
// 16-bit sum over count banks of Gd3BankOrder.
uint16_t Cart_SumGd3(uint32_t count, uint32_t start);

}  // namespace brovel
