// C64_PPU: the VIC-II, module "C64-PPU". It keeps the whole register file,
// counts 312 lines of 65 processor cycles, raises the raster interrupt, and
// draws a 368 x 242 picture in which every pixel shows the border colour
// ($D020) that holds when the beam passes it. Characters, bitmaps and
// sprites are not drawn, the chip reads no memory while the frame runs
// (it never holds the processor) and it detects no collisions; the
// debugger's viewers draw screens, characters and sprites themselves
// through the accessors below.
//
// The beam: 8 pixels a processor cycle (4 ticks each), the first 368 of a
// line's 520 are stored on lines 0-241. Instead of an event per pixel, the
// line buffer is filled up to the beam whenever $D020 changes and at the end
// of the line, which gives the same pixels.
//
// Save block "VIC2" (60 bytes): beam pixel position, raster line (16-bit
// each, low byte first), $D010, $D011 as written, the raster compare value
// (16-bit), the light pen, $D015-$D01E, $D01F, $D020-$D026, then eight
// sprite entries (X bits 7-0, X bit 8, Y, colour). Save block "VICP": the
// picture drawn so far (below); a file without it gives the frame and the
// line up to the beam the border colour "VIC2" holds.
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/state.h"

constexpr int32_t kC64FrameWidth = 368;
constexpr int32_t kC64FrameHeight = 242;
constexpr uint32_t kC64LinesPerFrame = 312;
constexpr uint32_t kC64LineTicks = 2080;  // 65 processor cycles
constexpr uint32_t kC64PixelTicks = 4;

struct TC64VIC {
  uint16_t BeamPos;     // pixels of the current line passed (kept up to date for the block)
  uint16_t RasterLine;  // 0-311
  uint8_t SpriteX8;     // $D010
  uint8_t Control1;     // $D011 as written
  uint16_t Compare;     // raster compare: bits 7-0 $D012, bit 8 $D011 bit 7
  uint8_t LightPenX, LightPenY;
  uint8_t Regs[10];     // $D015-$D01E
  uint8_t SpriteBgCollision;  // $D01F
  uint8_t Colours[7];   // $D020-$D026
  uint8_t Sprites[8][4];  // X bits 7-0, X bit 8, Y, colour
  // The line being drawn ("VICP" holds its pixels up to the beam).
  uint8_t LineBuffer[kC64FrameWidth];
  uint16_t Filled;      // line buffer entries written so far
  uint8_t Storing;      // this line stores pixels (lines 0-241)
  // The beam passed pixel BeamBase BeamSpan ticks before the line event is
  // due, and one pixel every 4 ticks after it.
  uint16_t BeamBase;
  uint32_t BeamSpan;
};
extern TC64VIC C64VIC;

extern TChipRecord C64PPUChip;

constexpr uint32_t kC64VICStateSize = 60;
// The "VIC2" block's fields. A file whose beam position or raster line is
// beyond the chip's is refused.
void C64_VIC_PackState(TStatePack& p);
// The "VICP" block: the picture drawn so far, colour numbers two a byte
// (the first pixel in the low nibble): the frame's 242 rows, then the
// current line's pixels the beam passed.
constexpr uint32_t kC64VICPictureSize = (kC64FrameHeight + 1) * kC64FrameWidth / 2;

// Index of $D019 and $D01A in Regs.
constexpr int kC64VICFlags = 0x19 - 0x15;
constexpr int kC64VICMask = 0x1A - 0x15;

// The viewers' accessors: register values without side effects.
uint8_t C64_VIC_GetDisplayEnable();
uint8_t C64_VIC_GetBitmapMode();
uint8_t C64_VIC_GetExtendedColour();
uint8_t C64_VIC_GetMulticolour();
uint8_t C64_VIC_GetYScroll();
uint8_t C64_VIC_GetControl2();
uint8_t C64_VIC_GetBorderColour();
uint8_t C64_VIC_GetBackground0();
uint8_t C64_VIC_GetBackground1();
uint8_t C64_VIC_GetBackground2();
uint8_t C64_VIC_GetBackground3();
uint8_t C64_VIC_GetSpriteEnable();
uint8_t C64_VIC_GetSpriteMulticolour0();
uint8_t C64_VIC_GetSpriteMulticolour1();
uint8_t C64_VIC_GetSpriteMulticolourSelect();
uint8_t C64_VIC_GetSpriteExpandX();
uint8_t C64_VIC_GetSpriteExpandY();
// A register ($D000-$D03F, reg and $3F) as a read shows it, without the
// read's effects.
uint8_t C64_VIC_PeekRegister(uint32_t reg);
// The 4-byte entry of sprite (sprite and 7): X bits 7-0, X bit 8, Y, colour.
const uint8_t* C64_VIC_GetSpriteEntry(int sprite);
// VIC addresses (14 bits) of the screen, character and bitmap byte at an
// offset, from $D018.
uint16_t C64_VIC_ScreenAddress(uint16_t offset);
uint16_t C64_VIC_CharAddress(uint16_t offset);
uint16_t C64_VIC_BitmapAddress(uint16_t offset);
// A byte of the VIC-II's view of memory (RAM, the character ROM at $1000 and
// $9000 of its banks) in the bank CIA 2 selects.
uint8_t C64_VIC_ReadByte(uint16_t address);

// For the machine's event-time block: the ticks until the line ends, and
// the line event restarted with that many ticks left, the beam's next pixel
// (the block's beam position) passing now.
uint32_t C64_VIC_TicksToLineEnd();
void C64_VIC_RestartLineEvent(uint32_t ticksLeft);
