// IBM_MDA: the monochrome display adapter, module "IBM-MDA": 4 KB of text
// memory (the first 4 KB of VideoRAM, cleared at attach) that memory page
// 22 ($B0000-$B7FFF) shows eight times over, the 6845 CRT controller's
// index and registers R0-R17, the mode control and status registers, and
// the 8 KB character image "ibm/char.bin". It draws nothing.
// Block "MDA1", 21 bytes (this record's bytes); the text memory travels in
// its own block "MTXT".
#pragma once

#include <cstdint>

#include "frame/chip.h"

constexpr uint32_t kIBMMDATextSize = 0x1000;
constexpr uint32_t kIBMMDAFontSize = 8192;

struct TIBMMDA {
  uint8_t Mode;    // port $3B8
  uint8_t Status;  // port $3BA; never changes
  uint8_t Index;   // the register is Index and $1F
  uint8_t CRTC[18];
};
static_assert(sizeof(TIBMMDA) == 21, "MDA1 is 21 bytes");

extern TIBMMDA IBMMDA;
extern uint8_t IBM_MDAFont[kIBMMDAFontSize];
extern TChipRecord IBMMDAChip;

void IBM_MDA_Init();
