// PPU: Super Brovel's picture unit, its register block and the "SPPU"
// state chunk.
//
// The whole picture unit keeps its registers and memories in one record,
// PPU, of the type the shared picture routines draw from
// (sfc/sfc_ppu_render.h): the register cells sit where those routines read
// them (PPU.P1, PPU.P2), video memory in PPU.VRAM as its two byte planes,
// and each register unit writes its decoded forms (bases, row fetchers,
// Mode 7 tables and loop, window masks, palette, colour math) into the
// record's derived fields as the registers change. The units:
//   brovel/core/bg.h      backgrounds $2105-$2114
//   brovel/core/vram.h    video memory and its ports $2115-$2119, $2139-$213A
//   brovel/core/mode7.h   Mode 7 $211A-$2120 and the product $2134-$2136
//   brovel/core/window.h  window and screen registers $2123-$212F, masks
//   brovel/core/ppu2.h    palette, colour math, counters, STAT78
//   brovel/core/oam.h     sprite memory and the per-line evaluation
//   brovel/core/gfx.h     the line entry, sprite line and frame buffer
// This unit owns INIDISP ($2100), STAT77 ($213E), the first chip's open
// bus, the reset and restore of the whole unit and the "SPPU" chunk. Every
// register handler adds no time to LineClock.
#pragma once

#include <cstdint>

#include "brovel/core/bus.h"
#include "sfc/sfc_ppu.h"

namespace brovel {

// The picture unit's record (registers, video memory, palette, sprite
// memory, derived state and line buffers).
extern TSFCPPUState PPU;

// The two cells of the register block that live outside the shared
// record: the brightness row the line entry draws with (a row of
// BrightnessLevels, chosen by INIDISP bits 0-3).
struct TPPURegState {
  const uint8_t* BrightnessRow;
};
extern TPPURegState PPUReg;

// ---- B-bus handlers ----
void PPU_WriteINIDISP(uint8_t bank, uint16_t address, uint8_t value);
// The first chip's open bus: PPU1OpenBus, also stored into OpenBusValue
// ($2104-$2106, $2108-$210A, $2114-$2116, $2118-$211A, $2124-$2126,
// $2128-$212A).
uint8_t PPU_OpenBusRead(uint8_t bank, uint16_t address);
// $213E: STAT77, also into PPU1OpenBus and OpenBusValue.
uint8_t PPU_ReadSTAT77(uint8_t bank, uint16_t address);
// What a register read of the first picture chip returns, also kept as
// its open bus and the A bus's.
inline uint8_t PPU_Drive1(uint8_t value) {
  PPU.P1.PPU1OpenBus = value;
  Bus.OpenBusValue = value;
  return value;
}

// ---- the unit ----

// Chooses the line renderer from INIDISP: blank lines when bit 7 is set or
// the whole byte is 0 (and then the OAM address reload), else the line
// entry with brightness row INIDISP and 15.
void PPU_ApplyINIDISP();
// STAT77 version 1, PPU_ApplyINIDISP, page $21 := BusB_Read / BusB_Write.
void PPU_Restore();
// Power-on and reset of the whole unit: INIDISP := $80, STAT77 := 1, the
// real-time save's B-bus image bytes 0-63 := 0, then the resets of the
// sprite memory, backgrounds, Mode 7, video memory, windows and second
// chip, then PPU_Restore.
void PPU_Reset();
// The cartridge loader's power-on: STAT78 from the region (Cart.Stat78),
// then PPU_Reset.
void PPU_PowerOn();

// The "SPPU" chunk: 8-byte header (tag, body length 1128), then the body.
constexpr uint32_t kSPPUChunkBody = 1128;
constexpr uint32_t kSPPUChunkSize = 8 + kSPPUChunkBody;
void PPU_SaveState(uint8_t* out);
// Reads the body's fields into their cells (of STAT77 and STAT78 the
// flags: time and range over, the field and the counter latch; the chips'
// versions and the cartridge's region stay), then the restores. What
// "SRUN" and "SPPX" bring starts from the registers (the sprite-memory
// address and the priority rotation from OAMADDL and OAMADDH, the palette
// address from CGADD, the background rows from video memory) or at 0
// (latches, flip-flops, the read-back latch, the open-bus bytes), so a file
// without them gives the same frames whatever ran before it.
void PPU_LoadState(const uint8_t* body);

// The "SPPX" chunk, what "SPPU" leaves out:
//   0 the sprite priority rotation's start (2)
//   2 the map row each background holds (4 x 2; $8000 none)
//  10 the four rows held, 64 entries of 4 bytes each: the tile's word
//     address (2), palette bits, flags
// The rows are kept as drawn: a row stays held while its line's row number
// does not change, over frames too, and video-memory writes do not drop it,
// so a state goes on drawing what the straight run draws. A row number
// other than 0-63 or $8000 is refused.
constexpr uint32_t kSPPXChunkBody = 10 + 4 * 64 * 4;
constexpr uint16_t kNoMapRow = 0x8000;
void PPU_SaveExtra(uint8_t* out);
const char* PPU_CheckExtra(const uint8_t* body);
void PPU_LoadExtra(const uint8_t* body);

}  // namespace brovel
