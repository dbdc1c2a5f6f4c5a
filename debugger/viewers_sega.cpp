/*
 * Draws the Master System and Mega Drive debugger pictures (palette swatches, the Mega Drive's two
 * tile planes and its sprites by line) as 0x00RRGGBB pixels from a TVDPViewInput record. Each
 * plain Viewer_ routine first refills its machine's record from the live video chip and then calls
 * its ...Of form, which reads only the record, so tests can hand in their own. Every video memory
 * read goes through Byte, which wraps at 64 KB and gives 0 past VideoRAMSize or with no memory.
 * Every colour goes through Colour, which gives 0 with no colour table.
 */
#include "debugger/viewers_sega.h"

#include "frame/bus.h"
#include "sega/smd/smd_vdp.h"
#include "sega/sms/sms_vdp.h"

constinit TVDPViewInput SMSViewInput{};
constinit TVDPViewInput SMDViewInput{};

namespace {

// The entry (and 63) picks a colour-table index, which (and 63 again) picks the colour with its
// top byte cleared; entry 70, for example, reads Palette[6].
uint32_t Colour(const TVDPViewInput& in, uint32_t entry) {
  return in.Colours ? in.Colours[in.Palette[entry & 63] & 63] & 0xFFFFFF : 0;
}

// Video memory at an offset within 64 KB; nothing there reads 0.
uint8_t Byte(const TVDPViewInput& in, uint32_t offset) {
  offset &= 0xFFFF;
  return in.VideoRAM && offset < in.VideoRAMSize ? in.VideoRAM[offset] : 0;
}
// Big-endian: the byte at offset is the high one, and offset + 1 wraps at 64 KB through Byte.
uint16_t Word(const TVDPViewInput& in, uint32_t offset) {
  return static_cast<uint16_t>((Byte(in, offset) << 8) | Byte(in, offset + 1));
}

// The 4-bit pixel x (0-7) of a pattern row at offset, big-endian nibbles.
uint32_t Pixel(const TVDPViewInput& in, uint32_t rowOffset, uint32_t x) {
  // A row is 4 bytes, two pixels a byte; x 5, for example, is the low nibble of byte 2.
  const uint8_t b = Byte(in, rowOffset + x / 2);
  return (x & 1) ? b & 15 : b >> 4;
}

// Each band of swatch columns shows one entry, the same on every line, and columns past count
// entries are black; 32 entries of 8 fill the Master System's 256 exactly.
void Swatches(const TVDPViewInput& in, uint32_t* pixels, int32_t width, int32_t height, int32_t count,
              int32_t swatch) {
  for (int32_t y = 0; y < height; y++)
    for (int32_t x = 0; x < width; x++)
      pixels[y * width + x] = x / swatch < count ? Colour(in, static_cast<uint32_t>(x / swatch)) : 0;
}

}  // namespace

void Viewer_SMSFillInput() {
  TVDPViewInput& in = SMSViewInput;
  // Only the first 16 registers come from the chip; the rest are set to 0 so the whole record is
  // defined.
  for (uint32_t r = 0; r < 32; r++) in.Registers[r] = r < 16 ? SMSVDP.Reg[r] : 0;
  in.VideoRAM = VideoRAM;
  in.VideoRAMSize = 0x4000;
  // Entries 32-63 point at colour-table index 0.
  for (uint32_t i = 0; i < 64; i++) in.Palette[i] = i < 32 ? SMS_VDP_ReadCRAM(static_cast<uint8_t>(i)) : 0;
  in.Colours = ColorTable;
}

void Viewer_SMDFillInput() {
  TVDPViewInput& in = SMDViewInput;
  SMD_VDP_GetRegisters(in.Registers);
  in.VideoRAM = VideoRAM;
  in.VideoRAMSize = kSMDVRAMSize;
  // The colour table holds the 64 colour-RAM entries' colours in order.
  for (uint32_t i = 0; i < 64; i++) in.Palette[i] = static_cast<uint8_t>(i);
  in.Colours = ColorTable;
}

void Viewer_SMSPaletteOf(const TVDPViewInput& in, uint32_t* pixels) {
  Swatches(in, pixels, kSMSPALWidth, kSMSPALHeight, 32, 8);
}
void Viewer_SMSPalette(uint32_t* pixels) {
  Viewer_SMSFillInput();
  Viewer_SMSPaletteOf(SMSViewInput, pixels);
}

void Viewer_SMDPaletteOf(const TVDPViewInput& in, uint32_t* pixels) {
  Swatches(in, pixels, kSMDPALWidth, kSMDPALHeight, 64, 4);
}
void Viewer_SMDPalette(uint32_t* pixels) {
  Viewer_SMDFillInput();
  Viewer_SMDPaletteOf(SMDViewInput, pixels);
}

void Viewer_SMDPlanesOf(const TVDPViewInput& in, uint32_t* pixels) {
  // Register 16's low two bits pick the map width in tiles.
  static const uint32_t kWidths[4] = {32, 64, 64, 128};
  const uint32_t width = kWidths[in.Registers[16] & 3];
  // Plane A's map base comes from register 2 bits 3-5, plane B's from register 4 bits 0-2, both in
  // 8 KB steps; register 2 = 0x30 gives 0xC000.
  const uint32_t bases[2] = {(in.Registers[2] & 0x38u) << 10, (in.Registers[4] & 0x07u) << 13};
  // Pixel value 0 is transparent and shows the backdrop colour from register 7's low 6 bits.
  const uint32_t background = Colour(in, in.Registers[7] & 0x3F);
  for (int plane = 0; plane < 2; plane++) {
    for (uint32_t y = 0; y < 256; y++) {
      // Plane B sits 256 lines below plane A; only the first 64 tiles of a map row are drawn, even
      // on a 128-wide map.
      uint32_t* line = pixels + (y + 256u * static_cast<uint32_t>(plane)) * kSMDSCRWidth;
      for (uint32_t t = 0; t < 64; t++) {
        // Entry bits: 0-10 pattern, 11 horizontal flip, 12 vertical flip, 13-14 palette line.
        const uint16_t entry = Word(in, bases[plane] + ((y / 8) * width + t) * 2);
        const uint32_t row = (entry & 0x1000) ? 7 - (y & 7) : (y & 7);
        const uint32_t pattern = (entry & 0x7FFu) * 32 + row * 4;
        const uint32_t palette = (entry >> 13) & 3;
        for (uint32_t x = 0; x < 8; x++) {
          const uint32_t v = Pixel(in, pattern, (entry & 0x800) ? 7 - x : x);
          line[t * 8 + x] = v ? Colour(in, palette * 16 + v) : background;
        }
      }
    }
  }
}
void Viewer_SMDPlanes(uint32_t* pixels) {
  Viewer_SMDFillInput();
  Viewer_SMDPlanesOf(SMDViewInput, pixels);
}

void Viewer_SMDSpritesOf(const TVDPViewInput& in, uint32_t* pixels) {
  // The sprite table base is register 5 in 512-byte steps, 8 bytes a sprite.
  const uint32_t table = (in.Registers[5] & 0x7Fu) * 512;
  for (int32_t y = 0; y < kSMDSPRHeight; y++) {
    uint32_t* line = pixels + y * kSMDSPRWidth;
    for (int32_t x = 0; x < kSMDSPRWidth; x++) line[x] = 0;
    if (y >= 240) continue;
    // The sprites on the line, in link order.
    uint32_t onLine[20];
    int32_t count = 0;
    uint32_t sprite = 0;
    // The walk stops after 80 links, so a looping list still ends, or at 20 sprites on the line; Y
    // is stored with 128 added, so 128 is the picture's top line.
    for (int32_t walked = 0; walked < 80 && count < 20; walked++) {
      const uint32_t e = table + sprite * 8;
      const int32_t top = static_cast<int32_t>(Word(in, e) & 0x3FF) - 128;
      // Bits 8-9 of the second word give 1 to 4 cells of 8 lines.
      const int32_t height = (((Word(in, e + 2) >> 8) & 3) + 1) * 8;
      if (y >= top && y < top + height) onLine[count++] = sprite;
      sprite = Word(in, e + 2) & 0x7F;
      if (sprite == 0) break;
    }
    // Cut into pattern rows (at most 40), drawn from the last so that the
    // first sprites end on top.
    struct TRow {
      int32_t X;
      uint32_t Pattern, Palette;
      bool Flip;
    } rows[40];
    int32_t cut = 0;
    for (int32_t i = 0; i < count && cut < 40; i++) {
      const uint32_t e = table + onLine[i] * 8;
      const uint16_t size = Word(in, e + 2), attr = Word(in, e + 4);
      const uint32_t cellsWide = ((size >> 10) & 3) + 1, cellsHigh = ((size >> 8) & 3) + 1;
      // The line within the sprite, counted from its top, or from its bottom when the sprite is
      // flipped vertically.
      uint32_t r = static_cast<uint32_t>(y - (static_cast<int32_t>(Word(in, e) & 0x3FF) - 128));
      if (attr & 0x1000) r = cellsHigh * 8 - 1 - r;
      for (uint32_t c = 0; c < cellsWide && cut < 40; c++) {
        const uint32_t column = (attr & 0x800) ? cellsWide - 1 - c : c;
        const uint32_t tile = ((attr & 0x7FFu) + column * cellsHigh + r / 8) & 0x7FF;
        rows[cut++] = TRow{static_cast<int32_t>(Word(in, e + 6) & 0x1FF) - 128 + static_cast<int32_t>(c) * 8,
                           tile * 32 + (r & 7) * 4, static_cast<uint32_t>((attr >> 13) & 3), (attr & 0x800) != 0};
      }
    }
    // Later rows go down first, so earlier sprites overwrite them; value 0 leaves what is under
    // it, and pixels off columns 0-319 are skipped.
    for (int32_t i = cut - 1; i >= 0; i--) {
      for (uint32_t x = 0; x < 8; x++) {
        const int32_t at = rows[i].X + static_cast<int32_t>(x);
        if (at < 0 || at >= kSMDSPRWidth) continue;
        const uint32_t v = Pixel(in, rows[i].Pattern, rows[i].Flip ? 7 - x : x);
        if (v) line[at] = Colour(in, rows[i].Palette * 16 + v);
      }
    }
  }
}
void Viewer_SMDSprites(uint32_t* pixels) {
  Viewer_SMDFillInput();
  Viewer_SMDSpritesOf(SMDViewInput, pixels);
}
