/*
 * Turns writes to the background registers into the derived state that the line routines read.
 * Each write handler stores its byte in PPU.P1 and, only when the byte changed, runs the matching
 * decoder. BG_Restore runs every decoder from the stored cells, so it must follow any direct
 * change to PPU.P1. A decoder that moves a map or tile base sets that background's MapRowKey to
 * $8000, so a stale cached row is never reused.
 */
#include "brovel/core/bg.h"

#include "brovel/core/mode7.h"
#include "brovel/core/ppu.h"
#include "sfc/sfc_ppu_render.h"

namespace brovel {

TBGState BG{};

namespace {

void DecodeBGMODE() {
  // A mode change alters how every background fetches its rows, so all four row tags are dropped.
  // Only the low four bits pick the line routine.
  for (uint16_t& tag : PPU.MapRowKey) tag = 0x8000;
  PPU.ModeLineProc = SFCModeLineTable[PPU.P1.BGMODE & 15];
}

void DecodeMOSAIC() {
  const uint8_t v = PPU.P1.MOSAIC;
  for (int bg = 0; bg < 4; bg++) BG.BgMosaicTable[bg] = BgMosaicTables[0].data();
  // With a block size of 0 (high nibble clear), every background keeps the identity table even
  // when its enable bit is set.
  if (!(v >> 4)) return;
  for (int bg = 0; bg < 4; bg++)
    if ((v >> bg) & 1) BG.BgMosaicTable[bg] = BgMosaicTables[v >> 4].data();
}

void DecodeBGSC(int bg) {
  const uint8_t v = PPU.P1.BGSC[bg];
  PPU.BGMapBase[bg] = v & 0xFC;
  PPU.BGRowFetch[bg] = SFCRowFetchTable[v & 3];
  PPU.MapRowKey[bg] = 0x8000;
}

// BG12NBA for pair 0 (BG1, BG2), BG34NBA for pair 1 (BG3, BG4).
void DecodeNBA(int pair) {
  const uint8_t v = pair ? PPU.P1.BG34NBA : PPU.P1.BG12NBA;
  // The low nibble goes to the first background of the pair and the high nibble to the second. For
  // example, BG12NBA $21 gives BG1 base $10 and BG2 base $20.
  PPU.BGTileBase[2 * pair] = static_cast<uint8_t>((v & 15) << 4);
  PPU.MapRowKey[2 * pair] = 0x8000;
  PPU.BGTileBase[2 * pair + 1] = v & 0xF0;
  PPU.MapRowKey[2 * pair + 1] = 0x8000;
}

}  // namespace

constinit const std::array<std::array<uint8_t, 256>, 16> BgMosaicTables = [] {
  std::array<std::array<uint8_t, 256>, 16> t{};
  for (int s = 0; s < 16; s++)
    for (int x = 0; x < 256; x++)
      t[s][x] = static_cast<uint8_t>(s == 0 ? x : ((x / (s + 1)) * (s + 1) + 1) & 0xFF);
  return t;
}();

void BG_WriteBGMODE(uint8_t, uint16_t, uint8_t value) {
  if (PPU.P1.BGMODE == value) return;
  PPU.P1.BGMODE = value;
  DecodeBGMODE();
}

void BG_WriteMOSAIC(uint8_t, uint16_t, uint8_t value) {
  if (PPU.P1.MOSAIC == value) return;
  PPU.P1.MOSAIC = value;
  DecodeMOSAIC();
}

void BG_WriteBGSC(uint8_t, uint16_t address, uint8_t value) {
  const int bg = (address - 0x07) & 3;
  if (PPU.P1.BGSC[bg] == value) return;
  PPU.P1.BGSC[bg] = value;
  DecodeBGSC(bg);
}

void BG_WriteBGNBA(uint8_t, uint16_t address, uint8_t value) {
  const int pair = (address - 0x0B) & 1;
  uint8_t& cell = pair ? PPU.P1.BG34NBA : PPU.P1.BG12NBA;
  if (cell == value) return;
  cell = value;
  DecodeNBA(pair);
}

// The second of two writes lands in the high byte; the latch is shared by
// all eight, so a write pairs with the last byte written to any of them.
void BG_WriteScroll(uint8_t, uint16_t address, uint8_t value) {
  const int reg = (address - 0x0D) & 7;
  const uint16_t word = static_cast<uint16_t>((value << 8) | PPU.P1.ScrollLatch);
  PPU.P1.ScrollLatch = value;
  PPU.P1.BGOFS[reg] = word;
  if (reg < 2) Mode7_SetScroll(reg, word);
}

void BG_Reset() {
  const uint8_t latch = PPU.P1.ScrollLatch;
  PPU.P1.BGMODE = PPU.P1.MOSAIC = 0;
  for (uint8_t& sc : PPU.P1.BGSC) sc = 0;
  PPU.P1.BG12NBA = PPU.P1.BG34NBA = 0;
  for (uint16_t& ofs : PPU.P1.BGOFS) ofs = 0;
  PPU.P1.ScrollLatch = latch;
  BG = TBGState{};
  for (const uint8_t*& table : BG.BgMosaicTable) table = BgMosaicTables[0].data();
  BG_Restore();
}

void BG_Restore() {
  DecodeBGMODE();
  DecodeMOSAIC();
  for (int bg = 0; bg < 4; bg++) DecodeBGSC(bg);
  DecodeNBA(0);
  DecodeNBA(1);
}

uint8_t BG_MosaicSourceLine(uint32_t v) {
  const uint8_t mosaic = PPU.P1.MOSAIC;
  // OR-ing in bit 4 makes the count 4 when no background has mosaic enabled, which returns v
  // unchanged. Otherwise the lowest enabled background's table is used: MOSAIC $36 picks
  // background 1.
  const int bg = __builtin_ctz((mosaic & 15) | 16);
  return bg < 4 ? BG.BgMosaicTable[bg][v & 0xFF] : static_cast<uint8_t>(v);
}

}  // namespace brovel
