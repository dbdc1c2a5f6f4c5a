// PPU2: the second picture chip's registers in Super Brovel: the palette
// (CGRAM) and its ports, colour math, SETINI, the H/V counter latch with
// its read ports, and STAT78. The writes keep the decoded forms that the
// shared compositor reads (brovel/core/ppu.h): the host-form colour of
// every palette entry (PPU.Palette), the colour source (PPU.DirectColour),
// the clip and prevent fields, the per-layer math switches, the math
// routine and the fixed colour's channels (PPU.FixedColour).
//
// Cells in PPU.P2: CGADD, CGRAM (256 words, red bits 0-4, green 5-9, blue
// 10-14), CGWSEL, CGADSUB, FixedColourWord, SETINI, OPHCT, OPVCT, STAT78
// (bit 7 field, bit 6 counters latched, bit 4 PAL, bits 0-3 version 3),
// PPU2OpenBus. Every handler adds no time to LineClock.
#pragma once

#include <cstdint>

namespace brovel {

struct TPPU2State {
  uint16_t CgramAddress;  // byte address, bits 0-8 used
  uint8_t FlipFlopH;      // set after the first read of $213C
  uint8_t FlipFlopV;      // set after the first read of $213D
};
extern TPPU2State PPU2;

// Write handlers $2121, $2122, $2130-$2133; read handlers $2137, $213B-$213D, $213F.
void PPU2_WriteCGADD(uint8_t bank, uint16_t address, uint8_t value);
void PPU2_WriteCGDATA(uint8_t bank, uint16_t address, uint8_t value);
void PPU2_WriteCGWSEL(uint8_t bank, uint16_t address, uint8_t value);
void PPU2_WriteCGADSUB(uint8_t bank, uint16_t address, uint8_t value);
void PPU2_WriteCOLDATA(uint8_t bank, uint16_t address, uint8_t value);
void PPU2_WriteSETINI(uint8_t bank, uint16_t address, uint8_t value);
uint8_t PPU2_ReadSLHV(uint8_t bank, uint16_t address);
uint8_t PPU2_ReadCGDATA(uint8_t bank, uint16_t address);
uint8_t PPU2_ReadOPHCT(uint8_t bank, uint16_t address);
uint8_t PPU2_ReadOPVCT(uint8_t bank, uint16_t address);
uint8_t PPU2_ReadSTAT78(uint8_t bank, uint16_t address);

// Latches the line position: OPHCT := the line clock (the refresh gap 270-
// 285 counted 16 further, past 680 the next line) / 2, OPVCT := the line.
// The $2137 read while WRIO bit 7 is set and the WRIO write that clears
// bit 7 (IO_CounterLatchHook) call it.
void PPU2_LatchCounters();
// The scope's aim (Joypad_ScopeLatchHook): OPHCT := x, OPVCT := y,
// STAT78 bit 6 := 1.
void PPU2_ScopeLatch(uint8_t x, uint8_t y);

// All 256 host-form colours from CGRAM.
void PPU2_BuildColourTable();
// CGRAM 0, flip-flops 0, CGWSEL, CGADSUB, the fixed colour, SETINI,
// OPHCT, OPVCT 0, then PPU2_Restore.
void PPU2_Reset();
// CgramAddress from CGADD, STAT78 version 3, the colour table, the
// decoding of $2130, $2131, $2133 and the fixed colour's channels.
void PPU2_Restore();

}  // namespace brovel
