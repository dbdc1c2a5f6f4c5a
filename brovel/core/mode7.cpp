/*
 * Keeps the Mode 7 register cells, their sign-extended copies and the per-line start tables in
 * step. Write handlers store the raw 16-bit values, refresh the copies, and mark the tables stale;
 * writes to M7A or M7B also mark the product stale. Mode7_PrepareLine rebuilds stale tables just
 * before a line and picks that line's source row. The product is computed only when it is read.
 * Mode7_Restore rebuilds every derived value from the cells alone.
 */
#include "brovel/core/mode7.h"

#include "brovel/core/bg.h"
#include "brovel/core/ppu.h"

namespace brovel {

TMode7State Mode7{};

namespace {

// For example, $FFFF gives -1 and $8000 gives -32768.
inline int32_t Signed16(uint16_t v) { return static_cast<int16_t>(v); }

// A scroll difference as the plane uses it: bits 0-9, with bit 12 as the
// sign (-1024).
inline int32_t Reduce(int32_t d) { return (d & 0x3FF) - ((d & 0x1000) >> 2); }

// M7X and M7Y are signed 13-bit values.
inline int32_t Signed13(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 19) >> 19; }

void DecodeM7SEL() {
  const uint8_t v = PPU.P1.M7SEL;
  PPU.M7VFlipMask = (v & 2) ? 0xFF : 0;
  PPU.M7Variant = static_cast<uint8_t>((v >> 6) + 4 * (v & 1));
}

// Index 0-3 goes to the matrix, 4 to CenterX, and anything higher to CenterY. The write handler
// only produces 0-5.
void RefreshCopy(int reg) {
  const int32_t v = Signed16(PPU.P1.M7[reg]);
  if (reg < 4)
    PPU.M7Matrix[reg] = v;
  else if (reg == 4)
    Mode7.CenterX = v;
  else
    Mode7.CenterY = v;
}

}  // namespace

void Mode7_WriteM7SEL(uint8_t, uint16_t, uint8_t value) {
  // Rewriting the same value skips the decode.
  if (PPU.P1.M7SEL == value) return;
  PPU.P1.M7SEL = value;
  DecodeM7SEL();
}

void Mode7_WriteMatrix(uint8_t, uint16_t address, uint8_t value) {
  // $211B gives 0 (M7A) and $2120 gives 5 (M7Y).
  const int reg = ((address & 0xFF) - 0x1B) & 7;
  // The new byte becomes the high byte, and the previous byte written to any of these six becomes
  // the low one. For example, writing $34 and then $12 gives $1234.
  PPU.P1.M7[reg] = static_cast<uint16_t>((value << 8) | PPU.P1.Mode7Latch);
  PPU.P1.Mode7Latch = value;
  RefreshCopy(reg);
  PPU.M7Dirty = 1;
  // Only M7A and M7B feed the product.
  if (reg < 2) Mode7.M7ProductStale = 1;
}

// When stale, the result is signed M7A times the signed high byte of M7B, kept to 24 bits. For
// example, M7A = $0100 and a high byte of $FF give -256, which is $FFFF00.
uint32_t Mode7_Product() {
  if (!Mode7.M7ProductStale) return PPU.P1.MPYL | (PPU.P1.MPYM << 8) | (static_cast<uint32_t>(PPU.P1.MPYH) << 16);
  const int32_t product = Signed16(PPU.P1.M7[0]) * static_cast<int8_t>(PPU.P1.M7[1] >> 8);
  return static_cast<uint32_t>(product) & 0xFFFFFF;
}
void Mode7_UpdateProduct() {
  if (!Mode7.M7ProductStale) return;
  const uint32_t product = Mode7_Product();
  PPU.P1.MPYL = static_cast<uint8_t>(product);
  PPU.P1.MPYM = static_cast<uint8_t>(product >> 8);
  PPU.P1.MPYH = static_cast<uint8_t>(product >> 16);
  Mode7.M7ProductStale = 0;
}

uint8_t Mode7_ReadProduct(uint8_t, uint16_t address) {
  Mode7_UpdateProduct();
  // $2134 reads MPYL, $2135 reads MPYM, and any other address reads MPYH.
  const uint8_t reg = (address & 0xFF) - 0x34;
  return PPU_Drive1(reg == 0 ? PPU.P1.MPYL : reg == 1 ? PPU.P1.MPYM : PPU.P1.MPYH);
}

void Mode7_SetScroll(int which, uint16_t value) {
  PPU.P1.M7[6 + which] = value;
  (which ? Mode7.ScrollY : Mode7.ScrollX) = Signed16(value);
  PPU.M7Dirty = 1;
}

void Mode7_BuildLineTables() {
  // Each table entry is the start of line n: x0 + n*b and y0 + n*d. With the matrix
  // $0100/0/0/$0100 and zero scroll and centre, StartX[n] = 0 and StartY[n] = 256n.
  const int32_t dh = Reduce(Mode7.ScrollX - Mode7.CenterX);
  const int32_t dv = Reduce(Mode7.ScrollY - Mode7.CenterY);
  const int32_t cx = Signed13(Mode7.CenterX) * 256, cy = Signed13(Mode7.CenterY) * 256;
  const int32_t a = PPU.M7Matrix[0], b = PPU.M7Matrix[1], c = PPU.M7Matrix[2], d = PPU.M7Matrix[3];
  // Unsigned arithmetic: the sums wrap as 32-bit values.
  const uint32_t x0 = static_cast<uint32_t>(cx) + static_cast<uint32_t>(a * dh) + static_cast<uint32_t>(b * dv);
  const uint32_t y0 = static_cast<uint32_t>(cy) + static_cast<uint32_t>(c * dh) + static_cast<uint32_t>(d * dv);
  // All 256 lines are filled, whichever ones the flip and mosaic later pick.
  for (uint32_t n = 0; n < 256; n++) {
    PPU.M7StartX[n] = static_cast<int32_t>(x0 + n * static_cast<uint32_t>(b));
    PPU.M7StartY[n] = static_cast<int32_t>(y0 + n * static_cast<uint32_t>(d));
  }
  PPU.M7Dirty = 0;
}

void Mode7_PrepareLine(uint32_t v) {
  if (PPU.M7Dirty) Mode7_BuildLineTables();
  // The shared loop takes line (n - MosaicCounter) while BG1's or BG2's
  // MOSAIC bit is set; here BG1's alone decides.
  const uint32_t n = (v & 0xFF) ^ PPU.M7VFlipMask;
  // The value is 0 when BG1's mosaic is off.
  PPU.MosaicCounter = (PPU.P1.MOSAIC & 1) ? static_cast<int16_t>(n - BG.BgMosaicTable[0][n]) : 0;
}

void Mode7_Reset() {
  PPU.P1.M7SEL = 0;
  for (uint16_t& m : PPU.P1.M7) m = 0;
  PPU.P1.M7[0] = PPU.P1.M7[3] = 0x0100;
  // The scroll cells start from BG1's offsets, not from 0.
  PPU.P1.M7[6] = PPU.P1.BGOFS[0];
  PPU.P1.M7[7] = PPU.P1.BGOFS[1];
  PPU.P1.MPYL = PPU.P1.MPYM = PPU.P1.MPYH = 0;
  Mode7_Restore();
}

void Mode7_Restore() {
  // The state is cleared first, so every field below is rebuilt from the cells alone.
  Mode7 = TMode7State{};
  DecodeM7SEL();
  for (int reg = 0; reg < 6; reg++) RefreshCopy(reg);
  // Mode7_SetScroll also rewrites M7[6..7] from BGOFS.
  Mode7_SetScroll(0, PPU.P1.BGOFS[0]);
  Mode7_SetScroll(1, PPU.P1.BGOFS[1]);
  PPU.M7Dirty = 1;
  // The MPY cells are taken as current, so a read returns the saved bytes.
  Mode7.M7ProductStale = 0;
}

}  // namespace brovel
