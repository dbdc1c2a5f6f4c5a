// OAM: the sprite side of Super Brovel's picture unit: the 544-byte sprite
// memory with its address and data ports ($2101-$2104, $2138), its
// decoding into ready-to-draw sprite records, and the evaluation that
// lists, once a line, the sprites the next line shows. Decoding is lazy:
// a change of sprite memory or OBJSEL sets OamDirty, and the next
// evaluation decodes all 128 records at once; a frame without sprite
// writes decodes nothing.
//
// Cells in PPU.P1: OAM (128 entries of 4 bytes: X bits 0-7, Y, tile,
// attributes; then 32 bytes of 2 bits a sprite: X bit 8, size), OBJSEL,
// OAMADDL (the latest value written), OAMADDH.
#pragma once

#include <cstdint>

namespace brovel {

// A decoded sprite.
struct TSpriteRecord {
  int16_t X;             // -255..256
  uint8_t Y;
  uint16_t TileAddress;  // video-memory word address of the first tile, 15 bits
  uint8_t PaletteBase;   // $80 + 16 x palette: CGRAM index of the palette's colour 0
  uint8_t Priority;      // 0-3
  uint8_t FlipCode;      // 4 horizontal flip + 8 vertical flip
  uint16_t Size;         // pixels, square
};

struct TOAMState {
  uint8_t PreviousOAMADDL;  // the OAMADDL value written before the latest
  uint16_t OamAddress;      // byte address, bits 0-9 used
  uint8_t OamWriteLatch;    // low byte of a word being written
  uint16_t OamPriorityStart;  // bits 4-10: the record evaluation starts at
  uint8_t OamReloadPending;   // 1 once a line was drawn
  uint8_t OamDirty;
  // OBJSEL decoded: name base (x 256 tiles), name gap, small and large size.
  uint8_t NameBase, NameGap;
  uint16_t SmallSize, LargeSize;
  TSpriteRecord SpriteRecords[128];
  // The evaluation's view of the records, byte arrays it compares all at
  // once: Y, size, and 1 when X + size > 0 (some part right of x = 0).
  uint8_t RecordY[128];
  uint8_t RecordSize[128];
  uint8_t RecordShown[128];
  // The records the next line shows, in evaluation order.
  uint8_t LineSprites[128];
  uint16_t LineSpriteCount;  // 0-32
};
extern TOAMState OAM;

// Small and large size by OBJSEL bits 5-7 (6 and 7 repeat 0 and 1).
extern const uint16_t SpriteSizeTable[8][2];

void OAM_WriteOBJSEL(uint8_t bank, uint16_t address, uint8_t value);
void OAM_WriteOAMADDL(uint8_t bank, uint16_t address, uint8_t value);
void OAM_WriteOAMADDH(uint8_t bank, uint16_t address, uint8_t value);
void OAM_WriteOAMDATA(uint8_t bank, uint16_t address, uint8_t value);
uint8_t OAM_ReadOAMDATA(uint8_t bank, uint16_t address);

void OAM_DecodeAll();
// At the H-blank point: the sprites of line VCounter + 1. More than 32 set
// STAT77 bit 6 (range over) and the first 32 are kept.
void OAM_EvaluateLine();
// At V-blank and on forced blank: when a line was drawn since and the
// latest OAMADDL is 0, the address goes back to (OAMADDH x 256 + the
// previous OAMADDL) x 2.
void PPU_ReloadOAMAddress();

// OBJSEL, both OAMADDL values and OAMADDH 0; every sprite at X 0, Y $E0,
// tile 0, attributes 0; high table $55 (X bit 8 set, small); OBJSEL
// decoded; address 0. The priority start and the reload flag stay.
void OAM_Reset();
// After a state load: OBJSEL decoded, every record decoded again.
void OAM_Restore();

}  // namespace brovel
