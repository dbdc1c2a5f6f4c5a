// OBC1 object chip: the module "OBC1". A table of 128 four-byte sprite
// records and their two-bit fields in the cartridge's 8 KB battery RAM, one
// record at a time through the register page $7F; the window $6000-$7FFF of
// the system banks and the lower halves of banks $70-$71.
#pragma once

#include <cstdint>

#include "frame/chip.h"

struct TOBC1State {
  uint8_t Index;       // the current record, 0-127
  uint8_t BaseSelect;  // 1: the table at $1C00, 0: at $1800
};

extern TChipRecord OBC1Chip;
extern TOBC1State OBC1;
inline uint8_t& OBC1Index = OBC1.Index;
inline uint8_t& OBC1BaseSelect = OBC1.BaseSelect;

void OBC1_Attach();
void OBC1_Reset();
// Called in a state load after the records of the cartridge's chips (from
// the console's first record, "CPU1"): when the file held no "OBCX", the
// index and base are taken from the battery RAM.
void OBC1_SettleLoad();
void OBC1_BuildWindow();
void OBC1_MapWindow();
// Pages $60-$77 become plain battery RAM while bit 7 or 5 of the control
// byte at $1FF5 is set, else open bus.
void OBC1_UpdateWindow();
void OBC1_WindowRead(uint32_t address);
void OBC1_WindowWrite(uint32_t address);
