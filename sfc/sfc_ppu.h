// The Super Famicom picture unit: the two chips "5C77" and "5C78" with their
// registers, video memory, palette and sprite memory, the B-bus ports
// $2100-$213F, sprite evaluation, the counter latch and the line steps the
// machine's line routine calls. Drawing lives in sfc_ppu_render.*, whose
// routines take a TSFCPPUState explicitly, so a second program can run them on
// a copy of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/chip.h"
#include "frame/state.h"

// ---- the two state-block records (their byte layout is the state file's) ----

// "5C77": 617 bytes. 16-bit fields are little-endian (the host is too); the
// OAM byte address sits at an odd offset and is kept as two bytes.
struct TSFCPPU1Block {
  uint8_t OAM[544];  // 512 main table + 32 high table
  uint8_t PPU1OpenBus;
  uint8_t Reserved1[2];
  uint8_t OAMLatch;
  uint8_t STAT77;
  uint8_t OBJSEL;
  uint8_t OAMADDL;
  uint8_t OAMADDH;
  uint8_t BGMODE;
  uint8_t MOSAIC;
  uint8_t BGSC[4];
  uint8_t BG12NBA;
  uint8_t BG34NBA;
  uint16_t BGOFS[8];  // BG1HOFS, BG1VOFS, ... BG4VOFS
  uint8_t ScrollLatch;
  uint8_t VMAINC;
  uint16_t VRAMAddress;
  uint16_t M7[8];  // M7A, M7B, M7C, M7D, M7X, M7Y, M7HOFS, M7VOFS
  uint8_t M7SEL;
  uint8_t Mode7Latch;
  uint8_t W12SEL, W34SEL, WOBJSEL, WH0, WH1, WH2, WH3, WBGLOG, WOBJLOG, TM, TS, TMW, TSW;
  uint8_t OAMAddress[2];
  uint8_t MPYL, MPYM, MPYH;
  uint8_t Reserved2;
};
constexpr uint32_t kSFCPPU1BlockSize = 617;
static_assert(offsetof(TSFCPPU1Block, BGOFS) == 560 && offsetof(TSFCPPU1Block, VRAMAddress) == 578 &&
                  offsetof(TSFCPPU1Block, M7SEL) == 596 && offsetof(TSFCPPU1Block, OAMAddress) == 611 &&
                  offsetof(TSFCPPU1Block, Reserved2) == 616,
              "5C77 block layout");

// "5C78": 532 bytes. The toggles sit at an odd offset and are kept as bytes.
struct TSFCPPU2Block {
  uint16_t CGRAM[256];
  uint8_t PPU2OpenBus;
  uint8_t Toggles[2];  // byte 0: bit 0 CGRAM, bit 6 OPHCT, bit 7 OPVCT
  uint8_t CGRAMLatch;
  uint8_t STAT78;
  uint8_t INIDISP;
  uint16_t OPHCT;
  uint16_t OPVCT;
  uint8_t SETINI;
  uint8_t CGADD;
  uint8_t CGWSEL;
  uint8_t CGADSUB;
  uint16_t FixedColourWord;
  uint16_t HCounter;
  uint16_t VCounter;
};
constexpr uint32_t kSFCPPU2BlockSize = 532;
static_assert(offsetof(TSFCPPU2Block, Toggles) == 513 && offsetof(TSFCPPU2Block, OPHCT) == 518 &&
                  offsetof(TSFCPPU2Block, FixedColourWord) == 526 && sizeof(TSFCPPU2Block) == 532,
              "5C78 block layout");

// ---- the whole unit ----

struct TSFCPPUState;
using TSFCLineProc = void (*)(TSFCPPUState& s, const uint8_t* brightnessRow);
using TSFCRowFetch = void (*)(TSFCPPUState& s, int bg, uint32_t row);
using TSFCColourMath = uint32_t (*)(uint32_t m, uint32_t s);

struct TSFCMapEntry {
  uint16_t TileStart;  // word address of the tile (row 0)
  uint8_t Palette;     // bits ORed into the pixel value
  uint8_t Flags;       // bit 0 priority, bit 1 horizontal flip, bit 2 vertical flip
};

struct TSFCOBJSliver {
  uint16_t X;
  uint16_t Colour;     // low byte $80 + palette x 16, high byte priority
  uint16_t Pixels[2];  // planes 0/1, planes 2/3
};

constexpr int kSFCVRAMSize = 65536;       // two planes of 32768 bytes
constexpr int kSFCTileCacheTags = 4096;  // one per 8 words

// Everything the renderers read and write. Registers and memories first, then
// what is derived from them (never saved, rebuilt by the restores), then the
// line buffers.
struct TSFCPPUState {
  TSFCPPU1Block P1;
  TSFCPPU2Block P2;
  uint8_t VRAM[kSFCVRAMSize];
  uint16_t VRAMPrefetch;

  // Line position
  int32_t OutputLineOffset;  // 8 x row pair of the frame the current line fills
  int32_t FieldOffset;       // 4 x field
  int16_t MosaicCounter;
  uint16_t MosaicSize;
  uint8_t VBlankFlag, VBlankStart;
  uint16_t LastVisibleLine;
  uint8_t OBJRowShift;
  uint8_t ExtBGSelect;

  // Backgrounds
  TSFCLineProc ModeLineProc;
  TSFCRowFetch BGRowFetch[4];
  uint8_t BGMapBase[4];
  uint8_t BGTileBase[4];
  uint16_t MapRowKey[4];
  TSFCMapEntry MapRow[4][64];
  uint16_t OffsetRows[2][33];
  uint16_t OffsetColumnsH[33];
  uint16_t OffsetColumnsV[33];
  uint8_t TileCacheTags[kSFCTileCacheTags];
  uint8_t TileCache[32768][8];

  // Mode 7
  int32_t M7Matrix[4];
  int32_t M7StartX[256];
  int32_t M7StartY[256];
  uint8_t M7Dirty;
  uint8_t M7Variant;
  uint8_t M7VFlipMask;
  uint8_t MPYDirty;

  // Windows: slots per layer (BG1-BG4, OBJ, colour): inverted window 1 and 2
  // and the combine logic (0 OR, 1 AND, 2 XOR, 3 XNOR).
  uint8_t WindowInvert[6][2];
  uint8_t WindowLogic[6];
  uint8_t WindowMask[10][256];  // main BG1-BG4, OBJ, then sub; 0 = shown
  uint8_t ColourWindowMask[256];
  uint8_t MaskDirty[11];

  // Colour math
  uint32_t Palette[256];  // host form: byte 0 red, 1 green, 2 blue (0-31 each)
  uint8_t DirectColour;  // CGWSEL bit 0: 8-bit layers take SFCDirectColourTable
  uint32_t FixedColour;
  uint8_t PreventField, ClipField;
  uint8_t LayerMath[6];  // BG1-BG4, OBJ, backdrop: 1 = colour math on
  TSFCColourMath MathProc;
  TSFCColourMath MathBackdropProc;
  // Output of every 15-bit colour (red in bits 0-4) under the brightness row
  // whose entries 0-31 are BrightnessKey; the compositor rebuilds it when it
  // is given a row with other entries.
  uint8_t BrightnessKeyValid;
  uint8_t BrightnessKey[32];
  uint32_t BrightnessPixels[32768];

  // Sprites
  uint16_t OBJNameBase;
  uint8_t OBJNameGap;
  uint8_t OBJSizesDirty;
  uint8_t OBJXHigh[128];
  uint8_t OBJRows[128];
  uint8_t OBJExtent[128];
  uint8_t OBJTilesLess1[128];
  uint8_t OBJEvalState;
  uint16_t OBJEvalAt;  // first H position evaluation has not looked at yet
  uint8_t OBJNextSprite;
  uint8_t OBJFlags;
  uint8_t OBJListCount;
  uint8_t OBJList[32];
  uint8_t OBJLineCount;
  TSFCOBJSliver OBJLineList[34];

  // Line buffers
  uint8_t BGLine[4][1024];
  uint8_t BGPriorityLine[4][1024];
  uint8_t OBJLine[1024];
  uint8_t OBJPriorityLine[1024];
  uint8_t OBJLineShown;  // 0: no sprite pixel in 0-255 of OBJLine (kept by the sliver drawing)
  // Composed screens: rank of the front layer in the mode's order (0 none),
  // its layer code and its colour index
  uint8_t MainRank[512], SubRank[512];
  uint8_t MainLayer[512], SubLayer[512];
  uint8_t MainIndex[512], SubIndex[512];
  uint32_t OutputLine[512];  // 0x00RRGGBB
};

// Morvane's unit.
extern TSFCPPUState SFCPPU;
extern TSFCPPU1Block& SFCPPU1Block;
extern TSFCPPU2Block& SFCPPU2Block;
extern uint8_t (&SFCVRAM)[kSFCVRAMSize];
extern uint16_t& SFCVRAMPrefetch;
extern uint32_t (&SFCPalette)[256];
extern uint8_t& STAT77;
extern uint8_t& STAT78;  // bit 6: counters latched, bit 7: field
extern uint16_t& OPHCT;  // latched horizontal position, 9 bits
extern uint16_t& OPVCT;  // latched line, 9 bits
extern uint8_t& INIDISP;
extern uint8_t& SETINI;
extern uint16_t& SFCHCounter;
extern uint16_t& SFCVCounter;
extern uint8_t& SFCVBlankFlag;
extern uint8_t& SFCVBlankStart;
extern int16_t& SFCMosaicCounter;
extern int32_t& SFCPPUOutputLineOffset;
extern int32_t& SFCPPUFieldOffset;
extern uint8_t& SFCOBJLineCount;  // count of SFCOBJLineList
extern uint16_t SFCLinesPerFrame;

// Bit 7 of the last value written to the programmable I/O port ($4201): the
// latch line that lets an external device latch the counters.
extern uint8_t SFCWRIOLatch;
// Called by the S-CPU's WRIO write handler with the new latch value and the
// previously written WRIO; the "5C78" power-on installs SFC_PPU_WRIOChanged.
using TSFCWRIOHook = void (*)(uint8_t value, uint8_t previous);
extern TSFCWRIOHook SFCWRIOHook;
// Told the vertical-blanking flag at every line start (the S-CPU side sets its
// V-blank and NMI flags from it). Empty until the S-CPU installs its routine.
using TSFCVBlankHook = void (*)(uint8_t flag);
extern TSFCVBlankHook SFCVBlankHook;

// Line routine slot: SFC_PPU_RenderLine, or SFC_PPU_BlankLine in forced blank.
using TSFCPPUProc = void (*)();
extern TSFCPPUProc SFCPPURenderLineProc;
extern const uint8_t* SFCBrightnessRow;

extern uint8_t SFCPPURegisterImage[64];

extern TChipRecord SFCPPU1Chip;  // "5C77"
extern TChipRecord SFCPPU2Chip;  // "5C78"
extern TStateBlock SFCPPU1StateBlock;
extern TStateBlock SFCPPU2StateBlock;
extern TStateBlock SFCVRAMStateBlock;
extern TStateBlock SFCPrefetchStateBlock;
// The extra block "PPUL" (323 bytes): where the line stands beside the
// counters of "5C78" (the frame rows of the next line, the field, the
// mosaic counter, the blanking flags) and the sprite work of the line
// (evaluation, the list, the fetched slivers). A file without it loads as
// one written between frames.
extern TStateBlock SFCPPULineStateBlock;
constexpr uint32_t kSFCPPULineSize = 323;
void SFC_PPU_PackLineBlock(TStatePack& p);
// The frame rows the lines reach (row pairs 0-238), and the most a "PPUL"
// output-row offset can be: the frame's first pair (7) and the pairs of
// lines 0-239 after it, in eighths.
constexpr int32_t kSFCPPUPictureRows = 478;
constexpr int32_t kSFCPPUOffsetMin = -184;
constexpr int32_t kSFCPPUOffsetMax = 56 + 8 * 240;
// The extra block "PPUF", of varying length: the rows of the frame in
// progress as they stand, from row 0 to the end of the last row pair the
// frame's lines have drawn (every row once line 240 has begun); no record
// between frames. A 16-bit row count, then per row a kind byte: 0 the row
// above again, 1 256 pixels each shown twice, 2 512 pixels; the pixels as
// 3 bytes (blue, green, red). A load clears the frame's rows first (in
// "5C78"'s after-load), so the rows a file does not hold start cleared.
extern TStateBlock SFCPPUPictureStateBlock;
constexpr uint32_t kSFCPPUPictureMaxSize = 2 + kSFCPPUPictureRows * (1 + 512 * 3);

// ---- machine start ----
void SFC_VRAM_Attach();
void SFC_VRAM_LoadDebugImage();
void SFC_PPU_Attach();
void SFC_PPU_SetPPU1Version(uint8_t version);
void SFC_PPU_SetPPU2Version(uint8_t version, uint8_t pal);

// ---- line steps (called by the machine's line routine) ----
void SFC_PPU_LineStart();
void SFC_PPU_BeginOBJEvaluation();
void SFC_PPU_EnableOBJEvaluation();
// Sprite evaluation looks at one sprite every 4 horizontal units from 0 to
// 508 and ends at 512. It runs behind the H counter: whatever reads its
// results or changes what it reads (the OAM data port, SETINI, STAT77, the
// tile fetch, a state save, the register image) first brings it up to the
// current position.
void SFC_PPU_EvaluateOBJTo(uint16_t h);
inline void SFC_PPU_CatchUpOBJ() {
  if (SFCPPU.OBJEvalState == 1) SFC_PPU_EvaluateOBJTo(SFCPPU.P2.HCounter);
}
// Once per horizontal unit (the S-CPU clock calls it).
inline void SFC_PPU_Tick() { SFCPPU.P2.HCounter = static_cast<uint16_t>(SFCPPU.P2.HCounter + 1); }
// n horizontal units in a row.
inline void SFC_PPU_Ticks(uint32_t n) { SFCPPU.P2.HCounter = static_cast<uint16_t>(SFCPPU.P2.HCounter + n); }
void SFC_PPU_FetchOBJTiles();
void SFC_PPU_StepMosaic();
void SFC_PPU_RenderLine();
void SFC_PPU_BlankLine();

// ---- counters ----
void SFC_PPU_WRIOChanged(uint8_t value, uint8_t previous);
void SFC_PPU_LatchHV();
// Latches the counters at (h, v) for the light gun, when the I/O port's latch
// line allows it.
void SFC_PPU_LatchCounters(uint16_t h, uint16_t v);

// ---- derived state ----
void SFC_PPU_SelectRenderProc();
void SFC_PPU_RebuildOBJSizes();
// The same on a copy of the picture unit's state (the sprite viewer's).
void SFC_PPU_RebuildOBJSizesOf(TSFCPPUState& s);
// The sprite viewer's line on a copy: lists the sprites on the line from
// the current first sprite of the priority rotation (at most 32) and cuts
// them into slivers (at most 34) in s.OBJLineList, as the picture unit
// does, without touching the machine.
void SFC_PPU_ListOBJLineOf(TSFCPPUState& s, uint8_t line);
uint8_t SFC_PPU_OBJPriorityStart();
void SFC_PPU_ComputeMPY();
void SFC_PPU_RebuildPalette();
uint16_t SFC_PPU_RemapVRAMAddress(uint8_t code, uint16_t a);
void SFC_PPU_SelectVRAMPorts();
// The plane (0 for $2118, 1 for $2119) when handler is one of the VRAM
// data-port writes that VMAINC selects now, else -1. They touch video
// memory and the port address only, and read no clock.
int SFC_PPU_VRAMDataPlane(void (*handler)(uint32_t));
// count bytes through those ports at once, as their handlers would take
// them: byte i is src[i x step], to the plane in bit (unit + i) & 3 of
// planes. DataBus is left to the caller.
void SFC_PPU_WriteVRAMDataRow(const uint8_t* src, int step, uint32_t count, uint32_t planes, uint32_t unit);

// ---- debugger and viewers (no side effects) ----
// Byte n of sprite memory; 0 for n of 544 and above.
uint8_t SFC_PPU_PeekOAM(uint32_t n);
uint16_t SFC_PPU_PeekCGRAM(uint32_t n);
uint16_t SFC_PPU_PeekVRAM(uint32_t word);
void SFC_PPU_UpdateRegisterImage(uint8_t full);

void SFC_PPU_RestoreBackgrounds(TSFCPPUState& s);
