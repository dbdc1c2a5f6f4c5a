// NesPicture: the picture unit of Super Brovel's NES mode. An iNES image
// runs on the Super Famicom machine: the 65816 in emulation mode executes
// the program, the line clock and the frame loop drive the frame, and this
// unit stands in for the NES picture processor. It owns the 16 KB picture
// address space (pattern memory, four name tables, palette), the sprite
// memory, the registers $2000-$2007, sprite DMA at $4014 and the stored
// stubs $4000-$4013/$4015; it draws one 256-pixel line per call of the
// frame loop's line hook into the 24-bit frame bitmap, each pixel twice.
//
// Program memory: $8000-$FFFF of every bank is read from the 64 KB program
// window (the first 64 KB of RomImage, filled by the mapper unit's bank
// copies, brovel/core/nes_mappers.h); a write there goes to the page's
// write routine, where the mapper's register routines sit.
//
// Caches: every pattern byte is decoded once into a 2-bit pixel cache
// (rebuilt whole after a character bank copy and, for images without
// CHR-ROM, after $2007 writes), the palette into 33 ready pixels (the 33rd
// black), the sprite memory into a list of sprite records; each is rebuilt
// when its dirty flag says so before the next drawn line.
//
// The unit keeps no state chunk of its own.
#pragma once

#include <cstdint>

namespace brovel {

struct TNesSprite {
  uint16_t X;
  uint16_t Top;       // Y + 1
  uint16_t Pattern;   // pattern address of the tile
  uint8_t Palette;    // colour-cache index of colour 0: $10-$1C
  uint8_t InFront;    // 1: in front of the background
  uint8_t Flip;       // attributes >> 6: bit 0 horizontal, bit 1 vertical
};

struct TNesPpuRegs {
  uint8_t Control;        // last $2000 value
  uint8_t Mask;           // last $2001 value
  uint8_t Status;         // bit 6 sprite 0 hit, bit 5 sprite overflow
  uint8_t SpriteAddress;  // $2003
  uint8_t SpriteMemory[256];
  uint8_t ScrollX, ScrollY;  // the two $2005 values as written
  uint16_t Address;          // the $2007 address
  uint8_t Toggle;            // second write of $2005/$2006 next
  uint8_t ReadBuffer;        // the delayed $2007 read
  uint16_t Increment;        // 1 or 32
  uint8_t NameTableSelect;   // high byte of the selected name table: $20, $24, $28, $2C
  uint8_t BackgroundTable;   // 0 or 1: patterns at $0000 or $1000
  uint8_t SpriteTable;
  uint16_t SpriteHeight;     // 8 or 16
  uint16_t TileMask;         // $FFFF, or $FFEF for 16-line sprites
  uint16_t RowFlipMask;      // 7 or 15
  uint16_t HScroll;
  int16_t VScroll;           // $F0-$FF taken as -16 to -1
  uint8_t BackgroundClip;    // first column drawn: 8 or 0
  uint8_t SpriteClip;
  uint8_t PaletteDirty, SpriteDirty;
  uint8_t Stubs[21];         // $4000-$4013 and $4015 ([20]) as last written
  uint8_t DmaPage, DmaIndex;
  // Name-table mirroring: an address $2000-$3EFF becomes (address and
  // mask) or base. Set by the loader's header (through the mapper start)
  // and by the mappers.
  uint16_t NameTableMask;
  uint16_t NameTableBase;
  // 1 when the image brings no CHR-ROM: pattern memory is written through
  // $2007 and decoded again before the next line after such writes.
  uint8_t PatternRam;
  // ---- the picture address space and the caches ----
  uint8_t Memory[0x4000];
  uint8_t PatternCache[512 * 64];  // tile x 64 + row x 8 + pixel
  uint8_t ColourCache[33][6];      // blue, green, red twice; [32] black
  TNesSprite Sprites[64];
  // 8 columns of margin on each side, so a partly scrolled-in tile is
  // written whole.
  uint8_t BackgroundLine[8 + 256 + 8];
  uint8_t SpriteLine[256];
  uint8_t PriorityLine[256];  // $80 none, 1 in front, 0 behind
};
extern TNesPpuRegs NesPpuRegs;

// The 64 NES colours as $RRGGBB.
extern const uint32_t kNesColours[64];

// Registers, sprite memory, scroll, address, read buffer and stubs := 0;
// name tables and palette := 0 (pattern memory is the mappers'); sprite
// height 8, clips 8, increment 1; LastVisibleLine := 224; NMITIMEN := 0
// (and no general DMA or HDMA of an earlier image left running); control
// 0 and mask 0 applied (the blank line); the colour cache; pages $20 and
// $40 of SysPageRead/SysPageWrite. Mask and base stay.
void Picture_Reset();
// Pages $20 and $40 to the picture unit's registers and ports (at
// power-on).
void Picture_InstallPages();
// After a state load, whose Super Famicom chunks install their own pages
// and line hook: the pages as above, and the line hook the mask chooses.
void Picture_StateLoaded();
// The whole pattern cache from pattern memory.
void Picture_DecodePatterns();
// The line hooks: the picture while the mask shows background or
// sprites, else the blank line.
void Picture_RenderLine();
void Picture_BlankLine();

// $8000-$FFFF of every bank: the program window's byte (3 line units,
// the byte becomes OpenBusValue) / the page's write routine (3 units).
uint8_t NES_PRGRead(uint8_t bank, uint16_t address);
void NES_PRGWrite(uint8_t bank, uint16_t address, uint8_t value);

// Page $20 ($2000-$2007 by address and 7) and page $40 (by the low byte).
uint8_t Picture_ReadPage20(uint8_t bank, uint16_t address);
void Picture_WritePage20(uint8_t bank, uint16_t address, uint8_t value);
uint8_t Picture_ReadPage40(uint8_t bank, uint16_t address);
void Picture_WritePage40(uint8_t bank, uint16_t address, uint8_t value);

// One byte of sprite DMA; the line runner calls it in place of an
// instruction while MDMAEN is set, 256 times after a $4014 write.
void Picture_SpriteDMAStep();

// The picture address a $2007 access reaches (write: $3F10 becomes $3F00).
uint16_t Picture_MappedAddress(uint16_t address, bool write);

// At V-blank: status bits 6 (sprite 0 hit) and 5 (overflow) := 0.
void Picture_VBlank();

// Program start: the NES mode's routines into the loader's and the frame
// loop's hooks (bus handlers, mapper start, pattern decode, reset,
// V-blank).
void NES_InstallUnits();

}  // namespace brovel
