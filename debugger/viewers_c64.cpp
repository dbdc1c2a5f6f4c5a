/*
 * Renders Commodore 64 video-chip views from a TVICViewInput: a 64-register snapshot, a reader for
 * the chip's 16 KB window, colour RAM and a 16-entry palette. Each public viewer refills the
 * shared C64ViewInput from the live machine and then calls its Of variant, which reads only the
 * input. A missing reader, colour RAM or palette yields 0.
 */
#include "debugger/viewers_c64.h"

#include "frame/bus.h"
#include "systems/c64/c64_vic.h"

constinit TVICViewInput C64ViewInput{};

namespace {

// Addresses are cut to 14 bits, the chip's 16 KB window.
uint8_t Read(const TVICViewInput& in, uint32_t address) {
  return in.Read ? in.Read(static_cast<uint16_t>(address & 0x3FFF)) : 0;
}
uint32_t Colour(const TVICViewInput& in, uint32_t index) { return in.Colours ? in.Colours[index & 15] : 0; }
uint32_t ColourRAM(const TVICViewInput& in, uint32_t cell) { return in.ColourRAM ? in.ColourRAM[cell & 1023] & 15 : 0; }

// Register $18 = $15 puts the screen at $0400 and the characters at $1000.
uint32_t ScreenBase(const TVICViewInput& in) { return (in.Registers[0x18] >> 4) * 1024u; }
uint32_t CharacterBase(const TVICViewInput& in) { return ((in.Registers[0x18] >> 1) & 7) * 2048u; }

// The colour number of pixel x of screen line sy (both inside the screen).
uint32_t ScreenPixel(const TVICViewInput& in, uint32_t x, uint32_t sy) {
  const uint8_t* r = in.Registers;
  const bool ecm = r[0x11] & 0x40, bmm = r[0x11] & 0x20, mcm = r[0x16] & 0x10;
  // Pixel (100, 50) lies in cell 6 x 40 + 12 = 252, character row 2, bit 3.
  const uint32_t cell = (sy / 8) * 40 + x / 8, fine = sy & 7, bit = 7 - (x & 7);
  const uint8_t screen = Read(in, ScreenBase(in) + cell);
  const uint32_t colour = ColourRAM(in, cell);
  if (bmm) {
    // Bit 3 of register $18 chooses the bitmap at $0000 or $2000, eight bytes a cell.
    const uint8_t bits = Read(in, (r[0x18] & 8) * 1024u + cell * 8 + fine);
    if (!mcm) return ((bits >> bit) & 1) ? screen >> 4 : screen & 15;
    // Multicolour pixels come in pairs: bit & 6 makes both columns of a pair read the same two
    // bits.
    switch ((bits >> (bit & 6)) & 3) {
      case 0: return r[0x21] & 15;
      case 1: return screen >> 4;
      case 2: return screen & 15;
      default: return colour;
    }
  }
  if (ecm) {
    const uint8_t bits = Read(in, CharacterBase(in) + (screen & 63) * 8u + fine);
    // The top two bits of the screen code choose one of the backgrounds at $21-$24.
    return ((bits >> bit) & 1) ? colour : r[0x21 + (screen >> 6)] & 15;
  }
  const uint8_t bits = Read(in, CharacterBase(in) + screen * 8u + fine);
  // Multicolour text applies only to cells whose colour RAM has bit 3 set; the others stay hi-res.
  if (mcm && (colour & 8)) {
    switch ((bits >> (bit & 6)) & 3) {
      case 0: return r[0x21] & 15;
      case 1: return r[0x22] & 15;
      case 2: return r[0x23] & 15;
      default: return colour & 7;
    }
  }
  return ((bits >> bit) & 1) ? colour : r[0x21] & 15;
}

}  // namespace

void Viewer_C64FillInput() {
  TVICViewInput& in = C64ViewInput;
  for (uint32_t r = 0; r < 64; r++) in.Registers[r] = C64_VIC_PeekRegister(r);
  in.Read = C64_VIC_ReadByte;
  in.ColourRAM = VideoRAM;  // the colour RAM lives in the first 1 KB of video memory
  in.Colours = ColorTable;
}

void Viewer_C64CharactersOf(const TVICViewInput& in, uint32_t* pixels) {
  const uint32_t base = CharacterBase(in);
  for (uint32_t c = 0; c < 256; c++)
    for (uint32_t row = 0; row < 8; row++) {
      const uint8_t bits = Read(in, base + c * 8 + row);
      uint32_t* line = pixels + ((c / 16) * 8 + row) * kC64CHRWidth + (c % 16) * 8;
      for (uint32_t x = 0; x < 8; x++) line[x] = Colour(in, (bits >> (7 - x)) & 1);
    }
}
void Viewer_C64Characters(uint32_t* pixels) {
  Viewer_C64FillInput();
  Viewer_C64CharactersOf(C64ViewInput, pixels);
}

void Viewer_C64ScreenOf(const TVICViewInput& in, uint32_t* pixels) {
  const uint8_t* r = in.Registers;
  const bool text = !(r[0x11] & 0x60) && !(r[0x16] & 0x10);
  // Scroll 3 puts the first text row on the first line.
  const int32_t yscroll = r[0x11] & 7, xscroll = text ? r[0x16] & 7 : 0;
  for (int32_t y = 0; y < kC64SCRHeight; y++) {
    uint32_t* line = pixels + y * kC64SCRWidth;
    const int32_t sy = y + 3 - yscroll;
    for (int32_t x = 0; x < kC64SCRWidth; x++) {
      uint32_t c;
      // With the display off, every pixel takes the border colour.
      if (!(r[0x11] & 0x10)) {
        c = r[0x20] & 15;
      } else if (sy < 0 || sy >= kC64SCRHeight || x < xscroll) {
        c = r[0x21] & 15;
      } else {
        c = ScreenPixel(in, static_cast<uint32_t>(x - xscroll), static_cast<uint32_t>(sy));
      }
      line[x] = Colour(in, c);
    }
  }
}
void Viewer_C64Screen(uint32_t* pixels) {
  Viewer_C64FillInput();
  Viewer_C64ScreenOf(C64ViewInput, pixels);
}

void Viewer_C64SpritesOf(const TVICViewInput& in, uint32_t* pixels) {
  const uint8_t* r = in.Registers;
  for (int32_t i = 0; i < kC64SPRWidth * kC64SPRHeight; i++) pixels[i] = Colour(in, 0);
  if (!(r[0x11] & 0x10)) return;
  // Sprite 0 is drawn last, so it lands on top.
  for (int sprite = 7; sprite >= 0; sprite--) {
    if (!((r[0x15] >> sprite) & 1)) continue;
    // The sprite's pointer byte times 64 gives its data: pointer 13 reads from 832.
    const uint32_t data = Read(in, ScreenBase(in) + 0x3F8u + static_cast<uint32_t>(sprite)) * 64u;
    // Register values X 24, Y 50 put the sprite's corner at (0, 0).
    const int32_t left = (r[sprite * 2] | (((r[0x10] >> sprite) & 1) << 8)) - 24;
    const int32_t top = r[sprite * 2 + 1] - 50;
    const int32_t wide = ((r[0x1D] >> sprite) & 1) ? 2 : 1, tall = ((r[0x17] >> sprite) & 1) ? 2 : 1;
    const bool multi = (r[0x1C] >> sprite) & 1;
    // Value 0 stays transparent; hi-res set bits map to 2, the sprite's own colour.
    const uint32_t colours[4] = {0, r[0x25] & 15u, r[0x27 + sprite] & 15u, r[0x26] & 15u};
    for (int32_t row = 0; row < 21 * tall; row++) {
      const int32_t y = top + row;
      if (y < 0 || y >= kC64SPRHeight) continue;
      // Rows are 3 bytes; dividing by tall repeats each row when the sprite is stretched.
      const uint32_t base = data + static_cast<uint32_t>(row / tall) * 3;
      const uint32_t bits = (Read(in, base) << 16) | (Read(in, base + 1) << 8) | Read(in, base + 2);
      for (int32_t px = 0; px < 24 * wide; px++) {
        const int32_t x = left + px, bit = 23 - px / wide;
        uint32_t v;
        if (multi) {
          // px 0 is bit 23, so it reads bits 23-22 as one value.
          v = (bits >> ((bit & ~1))) & 3;
        } else {
          v = ((bits >> bit) & 1) ? 2 : 0;
        }
        if (v == 0 || x < 0 || x >= kC64SPRWidth) continue;
        pixels[y * kC64SPRWidth + x] = Colour(in, colours[v]);
      }
    }
  }
}
void Viewer_C64Sprites(uint32_t* pixels) {
  Viewer_C64FillInput();
  Viewer_C64SpritesOf(C64ViewInput, pixels);
}
