// The hand-built scenes of the picture-unit tests: random layers, sprites,
// windows and colour math in every mode, each written through a picture
// unit's B-bus registers. Morvane's unit (sfc_ppu_render_test.cpp) and
// Super Brovel's (tests/brovel/) draw the same scenes and compare their
// frames with the per-pixel model (sfc_ppu_model.h).
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace sfc_ppu_test {

// Linear congruential generator: the state wraps mod 2^32 at each step and Next returns its top 24
// bits, so values stay below 2^24. The same seed always replays the same scene.
struct Rng {
  uint32_t s;
  uint32_t Next() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  }
  // n must be non-zero. For example, Below(2) gives 0 or 1, and Below(200) gives a sprite Y of 0
  // to 199.
  uint32_t Below(uint32_t n) { return Next() % n; }
};

// The register writes of a scene, through whatever writes a picture
// register ($21xx by its low byte).
class SceneBus {
 public:
  // The scenes see only this callback, so the same scene can be written into any unit that takes
  // $21xx writes by their low byte.
  explicit SceneBus(std::function<void(uint8_t, uint8_t)> write) : write_(std::move(write)) {}
  void W(uint8_t low, uint8_t v) { write_(low, v); }
  // Writes the low byte and then the high byte to the same address, the order the double-write
  // registers latch them in. For example, W16(0x1C, 0xFF90) writes 0x90 and then 0xFF.
  void W16(uint8_t low, uint16_t v) {
    W(low, static_cast<uint8_t>(v));
    W(low, static_cast<uint8_t>(v >> 8));
  }
  // n sprites on screen (x kept so that the sprite is whole on the line),
  // the others out of every line.
  void Sprites(Rng& r, int n, uint8_t objsel, int maxWidth) {
    // Sets the sprite size selection, then OAM address 0, so the $2104 writes below fill OAM from
    // sprite 0 onward.
    W(0x01, objsel);
    W(0x02, 0);
    W(0x03, 0);
    // High table with two bits per sprite, four sprites per byte: bit 0 of each pair is X bit 8
    // and bit 1 is the size.
    uint8_t high[32] = {};
    for (int i = 0; i < 128; i++) {
      // Every sprite draws t and a, but only shown sprites draw x, y and a size bit, so the random
      // stream the later setup gets depends on n.
      uint8_t x, y, t = static_cast<uint8_t>(r.Next()), a = static_cast<uint8_t>(r.Next());
      if (i < n) {
        // Keeps X below 256 - maxWidth, so the widest sprite of the selection ends inside the 256
        // columns. With maxWidth 16, X runs from 0 to 239.
        x = static_cast<uint8_t>(r.Below(256 - maxWidth));
        y = static_cast<uint8_t>(r.Below(200));
        // Random size bit, with X bit 8 left clear. For example, sprite 5 lands in byte 1 at shift
        // 2, so its size bit is bit 3.
        high[i / 4] |= static_cast<uint8_t>((r.Below(2) << 1) << ((i % 4) * 2));
      } else {
        // X low byte 0x80 with X bit 8 set gives the nine-bit position -128. Even a 64-wide sprite
        // then ends before column 0.
        x = 0x80;
        y = 0;
        high[i / 4] |= static_cast<uint8_t>(1 << ((i % 4) * 2));
      }
      W(0x04, x);
      W(0x04, y);
      W(0x04, t);
      W(0x04, a);
    }
    // The 32 high-table bytes follow the 512 low-table bytes through the same port.
    for (uint8_t b : high) W(0x04, b);
  }
  void Layers(Rng& r, bool bigScroll) {
    // Random map bases and sizes for BG1-BG4 ($2107-$210A), then the two character-base registers
    // ($210B, $210C).
    for (int bg = 0; bg < 4; bg++) W(static_cast<uint8_t>(0x07 + bg), static_cast<uint8_t>(r.Next()));
    W(0x0B, static_cast<uint8_t>(r.Next()));
    W(0x0C, static_cast<uint8_t>(r.Next()));
    // Eight scroll registers ($210D-$2114), each a double write. Values stay below 64, or below
    // 2048 with bigScroll, which makes the maps wrap.
    for (int k = 0; k < 8; k++) W16(static_cast<uint8_t>(0x0D + k), static_cast<uint16_t>(r.Below(bigScroll ? 2048 : 64)));
  }

 private:
  std::function<void(uint8_t, uint8_t)> write_;
};

struct Scene {
  const char* name;
  // Writes a scene's registers on top of the random VRAM, CGRAM and hidden sprites that the test
  // has already set up.
  std::function<void(SceneBus&, Rng&)> setup;
  // The last line compared with the model. The overscan scene needs 239.
  int lines = 224;
};

// BGMODE ($2105), main-screen layers ($212C), then sub-screen layers ($212D). With the default ts
// of 0 the sub screen holds nothing.
inline void Mode(SceneBus& h, uint8_t bgmode, uint8_t tm, uint8_t ts = 0) {
  h.W(0x05, bgmode);
  h.W(0x2C, tm);
  h.W(0x2D, ts);
}

// The render test gives each scene the seed 7919 times its position, counting from 1. Inserting a
// scene changes the random data of every scene after it.
inline const Scene kScenes[] = {
    {"mode 0, 8x8", [](SceneBus& h, Rng& r) { h.Layers(r, false); Mode(h, 0x00, 0x1F); h.Sprites(r, 12, 0x02, 16); }},
    {"mode 0, 16x16 on BG1 and BG3, big scroll, map sizes",
     [](SceneBus& h, Rng& r) { h.Layers(r, true); Mode(h, 0x50, 0x1F); h.Sprites(r, 10, 0x63, 32); }},
    {"mode 1, fixed-colour add on BG1 and backdrop",
     [](SceneBus& h, Rng& r) {
       h.Layers(r, false);
       Mode(h, 0x01, 0x17);
       h.W(0x31, 0x21);
       // Bits 7-5 select all three components, so each gets the fixed-colour intensity 9.
       h.W(0x32, 0xE0 | 9);
       h.Sprites(r, 14, 0x00, 16);
     }},
    {"mode 1, sub screen add-half, sprites blending",
     [](SceneBus& h, Rng& r) {
       h.Layers(r, false);
       Mode(h, 0x01, 0x13, 0x06);
       h.W(0x30, 0x02);
       h.W(0x31, 0x5F);
       h.Sprites(r, 14, 0x00, 16);
     }},
    {"mode 1, sub screen add-half, a bright fixed colour added whole in its gaps",
     [](SceneBus& h, Rng& r) {
       h.Layers(r, false);
       Mode(h, 0x01, 0x13, 0x04);
       h.W(0x30, 0x02);
       h.W(0x31, 0x63);
       h.W(0x32, 0xE0 | 28);
       h.Sprites(r, 8, 0x00, 16);
     }},
    {"mode 1 with BG3 priority, sub screen subtract",
     [](SceneBus& h, Rng& r) {
       h.Layers(r, false);
       Mode(h, 0x09, 0x17, 0x03);
       h.W(0x30, 0x02);
       h.W(0x31, 0x87);
       h.Sprites(r, 14, 0x00, 16);
     }},
    {"mode 1, subtract-half fixed, windows AND on BG1, XOR on OBJ",
     [](SceneBus& h, Rng& r) {
       h.Layers(r, false);
       Mode(h, 0x01, 0x17);
       h.W(0x23, 0x0A);
       h.W(0x25, 0x0E);
       h.W(0x26, 30);
       h.W(0x27, 140);
       h.W(0x28, 100);
       h.W(0x29, 220);
       h.W(0x2A, 0x01);
       h.W(0x2B, 0x02);
       h.W(0x2E, 0x11);
       h.W(0x31, 0xFF);
       h.W(0x32, 0xE0 | 7);
       h.Sprites(r, 14, 0x00, 16);
     }},
    {"mode 1, colour window clip outside and prevent inside",
     [](SceneBus& h, Rng& r) {
       h.Layers(r, false);
       Mode(h, 0x01, 0x13, 0x04);
       h.W(0x25, 0x20);  // colour window: window 1
       h.W(0x26, 60);
       h.W(0x27, 190);
       h.W(0x30, 0x52);  // clip outside, prevent outside... math only inside
       h.W(0x31, 0x3F);
       h.Sprites(r, 10, 0x00, 16);
     }},
    {"mode 1, XNOR windows on the sub screen, clip inside",
     [](SceneBus& h, Rng& r) {
       h.Layers(r, false);
       Mode(h, 0x01, 0x03, 0x04);
       h.W(0x24, 0x0B);
       h.W(0x26, 20);
       h.W(0x27, 90);
       h.W(0x28, 70);
       h.W(0x29, 160);
       h.W(0x2A, 0x30);
       h.W(0x2F, 0x04);
       h.W(0x25, 0xA0);
       h.W(0x2B, 0x04);
       h.W(0x30, 0xA2);
       h.W(0x31, 0x03);
     }},
    {"mode 1, mosaic on BG1 and BG3",
     [](SceneBus& h, Rng& r) {
       h.Layers(r, false);
       Mode(h, 0x01, 0x17);
       // $2106 0x35: the high nibble 3 gives blocks of 4 pixels, and bits 0 and 2 pick BG1 and
       // BG3.
       h.W(0x06, 0x35);
       h.Sprites(r, 8, 0x00, 16);
     }},
    {"mode 1, pseudo hi-res",
     [](SceneBus& h, Rng& r) {
       h.Layers(r, false);
       Mode(h, 0x01, 0x11, 0x06);
       // Bit 3 of $2133 turns on pseudo hi-res.
       h.W(0x33, 0x08);
       h.Sprites(r, 8, 0x00, 16);
     }},
    {"mode 2, offset per tile",
     [](SceneBus& h, Rng& r) { h.Layers(r, false); Mode(h, 0x02, 0x13); h.Sprites(r, 8, 0x00, 16); }},
    {"mode 2, offset per tile, 16x16 and mosaic",
     [](SceneBus& h, Rng& r) { h.Layers(r, true); Mode(h, 0x72, 0x13); h.W(0x06, 0x21); }},
    {"mode 3, direct colour, sub screen add",
     [](SceneBus& h, Rng& r) {
       h.Layers(r, false);
       Mode(h, 0x03, 0x11, 0x02);
       h.W(0x30, 0x03);
       h.W(0x31, 0x01);
       h.Sprites(r, 8, 0x00, 16);
     }},
    {"mode 3, pseudo hi-res has no effect",
     [](SceneBus& h, Rng& r) {
       h.Layers(r, false);
       Mode(h, 0x03, 0x11, 0x02);
       h.W(0x33, 0x08);
       h.W(0x30, 0x02);
       h.W(0x31, 0x01);
     }},
    {"mode 0, sub screen with windows, add-half",
     [](SceneBus& h, Rng& r) {
       h.Layers(r, false);
       Mode(h, 0x00, 0x13, 0x0C);
       h.W(0x24, 0x2E);
       h.W(0x26, 16);
       h.W(0x27, 100);
       h.W(0x28, 64);
       h.W(0x29, 230);
       h.W(0x2A, 0x90);
       h.W(0x2F, 0x0C);
       h.W(0x30, 0x02);
       h.W(0x31, 0x53);
       h.Sprites(r, 12, 0x00, 16);
     }},
    {"mode 4, offset per tile",
     [](SceneBus& h, Rng& r) { h.Layers(r, true); Mode(h, 0x04, 0x13); h.Sprites(r, 8, 0x00, 16); }},
    {"mode 5, hi-res with 16-line tiles and sprites",
     [](SceneBus& h, Rng& r) { h.Layers(r, false); Mode(h, 0x15, 0x13); h.Sprites(r, 10, 0x00, 16); }},
    {"mode 5, interlace and mosaic",
     [](SceneBus& h, Rng& r) {
       h.Layers(r, false);
       Mode(h, 0x05, 0x13, 0x02);
       // Bit 0 of $2133 turns on interlace, so each field fills every other row.
       h.W(0x33, 0x01);
       // Blocks of 4 pixels on BG1 and BG2.
       h.W(0x06, 0x23);
       h.W(0x30, 0x02);
       h.W(0x31, 0x41);
     }},
    {"mode 6, BG2 never shows",
     [](SceneBus& h, Rng& r) { h.Layers(r, false); Mode(h, 0x06, 0x13); h.Sprites(r, 8, 0x00, 16); }},
    {"mode 7, rotation and scale, wrapping",
     [](SceneBus& h, Rng& r) {
       Mode(h, 0x07, 0x11);
       // The four mode 7 matrix values, then the centre X and Y. The scroll values follow at $210D
       // and $210E.
       h.W16(0x1B, 0x00D0);
       h.W16(0x1C, 0xFF90);
       h.W16(0x1D, 0x0070);
       h.W16(0x1E, 0x00D0);
       h.W16(0x1F, 0x0080);
       h.W16(0x20, 0x0070);
       h.W16(0x0D, 0x0123);
       h.W16(0x0E, 0x1F80);
       h.Sprites(r, 8, 0x00, 16);
     }},
    {"mode 7, transparent outside, flipped both ways, mosaic",
     [](SceneBus& h, Rng& r) {
       Mode(h, 0x07, 0x11);
       // Bit 7 makes the area outside the map transparent, and bits 0 and 1 flip the map both
       // ways.
       h.W(0x1A, 0x83);
       h.W16(0x1B, 0x0180);
       h.W16(0x1E, 0x0100);
       h.W16(0x1F, 0x0100);
       h.W16(0x0D, 0x1E00);
       h.W(0x06, 0x31);
       h.Sprites(r, 4, 0x00, 16);
     }},
    {"mode 7, character 0 outside, direct colour",
     [](SceneBus& h, Rng& r) {
       Mode(h, 0x07, 0x11);
       // 0x40 fills the area outside the map with character 0.
       h.W(0x1A, 0x40);
       h.W16(0x1B, 0x0300);
       h.W16(0x1C, 0x0040);
       h.W16(0x1E, 0x0300);
       h.W16(0x0E, 0x1C00);
       h.W(0x30, 0x01);
       h.Sprites(r, 4, 0x00, 16);
     }},
    {"mode 7, EXTBG main and sub with math",
     [](SceneBus& h, Rng& r) {
       Mode(h, 0x07, 0x13, 0x02);
       // Bit 6 of $2133 turns on EXTBG, which shows mode 7 as BG2 as well.
       h.W(0x33, 0x40);
       h.W16(0x1B, 0x0100);
       h.W16(0x1E, 0x0100);
       h.W(0x06, 0x21);
       h.W(0x30, 0x02);
       h.W(0x31, 0x43);
       h.Sprites(r, 8, 0x00, 16);
     }},
    {"sprite sizes 32x64 with priority rotation",
     [](SceneBus& h, Rng& r) {
       h.Layers(r, false);
       Mode(h, 0x01, 0x17);
       h.Sprites(r, 4, 0xA0, 64);
       // OAMADDH bit 7 turns on priority rotation, and the low byte 0x06 makes sprite 3 the first
       // one evaluated.
       h.W(0x02, 0x06);
       h.W(0x03, 0x80);
     }},
    {"sprite sizes 16x32 (selection 6), name gap",
     [](SceneBus& h, Rng& r) { h.Layers(r, false); Mode(h, 0x01, 0x17); h.Sprites(r, 6, 0xDB, 32); }},
    {"brightness 9, overscan",
     [](SceneBus& h, Rng& r) {
       h.Layers(r, false);
       Mode(h, 0x01, 0x17);
       // Bit 2 of $2133 selects overscan, so 239 lines are drawn and compared.
       h.W(0x33, 0x04);
       h.Sprites(r, 10, 0x00, 16);
     },
     239},
};

}  // namespace sfc_ppu_test
