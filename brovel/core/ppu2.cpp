/*
 * Emulates the second picture chip's registers: palette memory through CGADD/CGDATA, colour-math
 * setup (CGWSEL, CGADSUB, COLDATA), SETINI, the H/V counter latch and its reads, and STAT78. Each
 * write stores the register cell and decodes it into PPU's derived fields (Palette, the math
 * procs, FixedColour, LastVisibleLine). PPU2_Restore redoes every decode from the cells, which is
 * why the reset and the state load call it after the cells change. Reads go through Drive2, which
 * sets both the chip's open bus and the A bus's.
 */
#include "brovel/core/ppu2.h"

#include "brovel/core/bus.h"
#include "brovel/core/cpu.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/io.h"
#include "brovel/core/ppu.h"
#include "sfc/sfc_ppu_render.h"

namespace brovel {

TPPU2State PPU2{};

namespace {

// CGRAM seen as 512 bytes, where byte index a lies in word a >> 1.
inline uint8_t* CgramBytes() { return reinterpret_cast<uint8_t*>(PPU.P2.CGRAM); }

inline uint8_t Drive2(uint8_t value) {
  PPU.P2.PPU2OpenBus = value;
  Bus.OpenBusValue = value;
  return value;
}

void DecodeCGWSEL() {
  const uint8_t v = PPU.P2.CGWSEL;
  PPU.DirectColour = v & 1;
  PPU.ClipField = (v >> 6) & 3;
  PPU.PreventField = (v >> 4) & 3;
}

void DecodeCGADSUB() {
  const uint8_t v = PPU.P2.CGADSUB;
  // Bits 0-5 switch math on per layer, bit 7 selects subtract and bit 6 halving. The backdrop proc
  // never halves. For example $C1 enables layer 0 with SFC_PPU_MathSubHalf and uses
  // SFC_PPU_MathSub for the backdrop.
  for (int layer = 0; layer < 6; layer++) PPU.LayerMath[layer] = (v >> layer) & 1;
  if (v & 0x80) {
    PPU.MathProc = (v & 0x40) ? SFC_PPU_MathSubHalf : SFC_PPU_MathSub;
    PPU.MathBackdropProc = SFC_PPU_MathSub;
  } else {
    PPU.MathProc = (v & 0x40) ? SFC_PPU_MathAddHalf : SFC_PPU_MathAdd;
    PPU.MathBackdropProc = SFC_PPU_MathAdd;
  }
}

void DecodeSETINI() {
  const uint8_t v = PPU.P2.SETINI;
  // ExtBGSelect moves bit 6 down to bit 4 ($40 becomes $10).
  FrameLoop.LastVisibleLine = (v & 4) ? 239 : 224;
  PPU.ExtBGSelect = (v & 0x40) >> 2;
}

// A counter's read: the low byte first, then bit 8 over the chip's open
// bus.
uint8_t ReadCounter(uint8_t& flipFlop, uint16_t counter) {
  // Toggling before the test makes the first read (0 to 1) give the low byte. For counter $1A5 the
  // first read gives $A5, and the second gives ($A5 & $FE) | 1 = $A5, with bits 1-7 taken from
  // that open bus.
  flipFlop ^= 1;
  if (flipFlop) return Drive2(static_cast<uint8_t>(counter));
  return Drive2(static_cast<uint8_t>((PPU.P2.PPU2OpenBus & 0xFE) | ((counter >> 8) & 1)));
}

}  // namespace

void PPU2_WriteCGADD(uint8_t, uint16_t, uint8_t value) {
  PPU.P2.CGADD = value;
  // The byte address is the index times two, so CGADD $10 starts at byte $20, which is word $10.
  PPU2.CgramAddress = static_cast<uint16_t>(value * 2);
}

// Each byte takes effect at once (no latch of the first byte); a byte equal
// to what CGRAM holds changes nothing but the address.
void PPU2_WriteCGDATA(uint8_t, uint16_t, uint8_t value) {
  // The 9-bit mask wraps the address after 512 bytes. The address still advances when the write is
  // skipped.
  const uint16_t a = PPU2.CgramAddress & 0x1FF;
  PPU2.CgramAddress = static_cast<uint16_t>(PPU2.CgramAddress + 1);
  if (CgramBytes()[a] == value) return;
  CgramBytes()[a] = value;
  PPU.Palette[a >> 1] = SFC_PPU_ConvertColour(PPU.P2.CGRAM[a >> 1]);
}

void PPU2_WriteCGWSEL(uint8_t, uint16_t, uint8_t value) {
  if (PPU.P2.CGWSEL == value) return;
  PPU.P2.CGWSEL = value;
  DecodeCGWSEL();
}

void PPU2_WriteCGADSUB(uint8_t, uint16_t, uint8_t value) {
  if (PPU.P2.CGADSUB == value) return;
  PPU.P2.CGADSUB = value;
  DecodeCGADSUB();
}

// The low 5 bits go into each channel whose bit is set: 5 red, 6 green,
// 7 blue.
void PPU2_WriteCOLDATA(uint8_t, uint16_t, uint8_t value) {
  uint16_t w = PPU.P2.FixedColourWord;
  const uint16_t d = value & 31;
  // For example $3F sets only red to 31, and $E0 clears all three channels.
  if (value & 0x20) w = static_cast<uint16_t>((w & ~0x001F) | d);
  if (value & 0x40) w = static_cast<uint16_t>((w & ~0x03E0) | (d << 5));
  if (value & 0x80) w = static_cast<uint16_t>((w & ~0x7C00) | (d << 10));
  PPU.P2.FixedColourWord = w;
  PPU.FixedColour = SFC_PPU_ConvertColour(w);
}

void PPU2_WriteSETINI(uint8_t, uint16_t, uint8_t value) {
  if (PPU.P2.SETINI == value) return;
  PPU.P2.SETINI = value;
  DecodeSETINI();
}

void PPU2_LatchCounters() {
  uint32_t h = LineClock, v = Bus.VCounter;
  // Worked example: LineClock 690 becomes h 10 on line v + 1 (wrapping at
  // FrameLoop_LinesPerFrame()), giving OPHCT 5.
  if (h >= 270 && h < 286) h += 16;
  if (h >= 680) {
    h -= 680;
    v++;
    if (v >= FrameLoop_LinesPerFrame()) v -= FrameLoop_LinesPerFrame();
  }
  PPU.P2.OPHCT = static_cast<uint16_t>(h / 2);
  PPU.P2.OPVCT = static_cast<uint16_t>(v);
  // Bit 6 marks a latch. It is cleared by a STAT78 read while WRIO bit 7 is set.
  PPU.P2.STAT78 |= 0x40;
}

void PPU2_ScopeLatch(uint8_t x, uint8_t y) {
  PPU.P2.OPHCT = x;
  PPU.P2.OPVCT = y;
  PPU.P2.STAT78 |= 0x40;
}

// The register drives nothing: the A bus's open bus.
uint8_t PPU2_ReadSLHV(uint8_t, uint16_t) {
  if (IO.WRIO & 0x80) PPU2_LatchCounters();
  Bus.BusMapped = 0;
  return Bus.OpenBusValue;
}

// A high byte has bit 7 from the chip's open bus.
uint8_t PPU2_ReadCGDATA(uint8_t, uint16_t) {
  const uint16_t a = PPU2.CgramAddress & 0x1FF;
  PPU2.CgramAddress = static_cast<uint16_t>(PPU2.CgramAddress + 1);
  uint8_t value = CgramBytes()[a];
  // An odd byte index is a word's high byte.
  if (a & 1) value = static_cast<uint8_t>((value & 0x7F) | (PPU.P2.PPU2OpenBus & 0x80));
  return Drive2(value);
}

uint8_t PPU2_ReadOPHCT(uint8_t, uint16_t) { return ReadCounter(PPU2.FlipFlopH, PPU.P2.OPHCT); }
uint8_t PPU2_ReadOPVCT(uint8_t, uint16_t) { return ReadCounter(PPU2.FlipFlopV, PPU.P2.OPVCT); }

uint8_t PPU2_ReadSTAT78(uint8_t, uint16_t) {
  const uint8_t value = PPU.P2.STAT78;
  // The value returned is the one from before the clear, so the first read after a latch still
  // shows bit 6.
  if (IO.WRIO & 0x80) {
    PPU2.FlipFlopH = PPU2.FlipFlopV = 0;
    PPU.P2.STAT78 &= 0xBF;
  }
  return Drive2(value);
}

void PPU2_BuildColourTable() {
  for (int i = 0; i < 256; i++) PPU.Palette[i] = SFC_PPU_ConvertColour(PPU.P2.CGRAM[i]);
}

void PPU2_Reset() {
  for (uint16_t& c : PPU.P2.CGRAM) c = 0;
  // CGADD itself is not cleared here, so PPU2_Restore takes the palette address from its current
  // value.
  PPU2 = TPPU2State{};
  PPU.P2.CGWSEL = PPU.P2.CGADSUB = 0;
  PPU.P2.FixedColourWord = 0;
  PPU.P2.SETINI = 0;
  PPU.P2.OPHCT = PPU.P2.OPVCT = 0;
  PPU2_Restore();
}

void PPU2_Restore() {
  PPU2.CgramAddress = static_cast<uint16_t>(PPU.P2.CGADD * 2);
  // Keeps bits 4-7 and sets version 3 in the low nibble.
  PPU.P2.STAT78 = static_cast<uint8_t>((PPU.P2.STAT78 & 0xF0) + 3);
  PPU2_BuildColourTable();
  DecodeCGWSEL();
  DecodeCGADSUB();
  DecodeSETINI();
  PPU.FixedColour = SFC_PPU_ConvertColour(PPU.P2.FixedColourWord);
}

}  // namespace brovel
