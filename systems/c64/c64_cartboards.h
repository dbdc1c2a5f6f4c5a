// The bank-switching hardware of ".crt" cartridges, attached by the reader
// (c64_crt) by the image's hardware type: "CRT-005" (Ocean, type 5),
// "CRT-017" (Dinamic, 17), "CRT-019" (Domark, 19), "CRT-032" (EasyFlash,
// 32), and "CRT-018" (Zaxxon), which no hardware type attaches. Each selects
// 8 KB banks of ROML and ROMH through writes to the cartridge I/O pages:
//   Ocean     $DE00-$DFFF write: bank := value (both windows, value and $3F)
//   Dinamic   $DE00-$DFFF write: bank := address bits 3-0 (value ignored)
//   Domark    $DE00-$DEFF write: bank := value and $3F
//   EasyFlash $DE00 bank (value and $3F), $DE02 control (bits 1-0 the
//             cartridge mode); $DF00-$DFFF 256 bytes of RAM
// Every reset and every state load applies the stored bank again.
//
// Save block "CART": Ocean, Dinamic, Domark and Zaxxon 1 byte (the bank
// register); EasyFlash 258 bytes (bank, control, the 256 bytes of RAM).
#pragma once

#include <cstdint>

#include "frame/chip.h"

struct TC64CartBoard {
  uint8_t Bank;
  uint8_t Control;   // EasyFlash
  uint8_t RAM[256];  // EasyFlash; not cleared when the board is attached
};
static_assert(sizeof(TC64CartBoard) == 258, "the EasyFlash block is the whole record");
extern TC64CartBoard C64CartBoard;

extern TChipRecord CRTOceanChip;
extern TChipRecord CRTDinamicChip;
extern TChipRecord CRTDomarkChip;
extern TChipRecord CRTEasyFlashChip;
extern TChipRecord CRTZaxxonChip;

// The board a hardware type attaches; nullptr for every other type (the
// cartridge then works through its mode's ROML and ROMH windows alone).
TChipRecord* C64_CartBoardFor(uint16_t hardwareType);
