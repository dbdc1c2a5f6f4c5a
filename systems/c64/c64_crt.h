// C64_CRT: the ".crt" cartridge image reader. The image (in the ROM arena)
// is a 64-byte header ("C64 CARTRIDGE   ", header length, version, hardware
// type, EXROM and GAME lines; big-endian) followed by CHIP packets ("CHIP",
// packet length, chip type, bank, load address, size, then the data). The
// reader copies each packet's data into ROML ($8000) or ROMH ($A000 or
// $E000) at its bank, sets the cartridge mode from the two lines and
// attaches the bank-switching hardware of the type (c64_cartboards).
//
// The reader never looks outside the image: the header is read only when
// the image holds all 64 bytes, a packet only when its 16-byte head and its
// data lie inside, and a packet length below 16 ends the walk. Both
// cartridge areas are cleared first, so banks the image lacks read 0.
#pragma once

#include <cstdint>

// Loader step for ".crt" images, after C64_MapMemory. An image without the
// signature leaves the machine without a cartridge; packets that cannot be
// placed are logged and skipped.
void C64_LoadCRT();
