// The Commodore 64 viewers' pictures from a small input record: the VIC-II's
// registers, a read of its 16 KB memory view, colour RAM and the 16
// colours. The window's routines fill the record from the running machine
// before each picture; tests fill it by hand and call the ...Of forms.
#pragma once

#include <cstdint>

struct TVICViewInput {
  uint8_t Registers[64];                     // $D000-$D03F
  uint8_t (*Read)(uint16_t address) = nullptr;  // the VIC-II's view, 14-bit addresses
  const uint8_t* ColourRAM = nullptr;        // 1024 nibbles
  const uint32_t* Colours = nullptr;         // 16 entries 0x00RRGGBB
};

extern TVICViewInput C64ViewInput;
// C64ViewInput from the machine's VIC-II (registers as peeks show them, its
// memory view, colour RAM and the colour table).
void Viewer_C64FillInput();

// The 256 characters of the current character base, 16 a row (128 x 128),
// set bits in colour 1, clear ones in colour 0.
constexpr int32_t kC64CHRWidth = 128, kC64CHRHeight = 128;
void Viewer_C64CharactersOf(const TVICViewInput& in, uint32_t* pixels);
void Viewer_C64Characters(uint32_t* pixels);
// The screen (320 x 200) by the VIC-II's mode: the border colour while the
// display is off; standard, multicolour and extended-colour text, standard
// and multicolour bitmap; the vertical scroll on every line, the horizontal
// one in standard text.
constexpr int32_t kC64SCRWidth = 320, kC64SCRHeight = 200;
void Viewer_C64ScreenOf(const TVICViewInput& in, uint32_t* pixels);
void Viewer_C64Screen(uint32_t* pixels);
// The enabled sprites from 7 down to 0 on black, at X - 24 and Y - 50,
// doubled and multicolour as set; pixels outside the image are dropped.
constexpr int32_t kC64SPRWidth = 320, kC64SPRHeight = 200;
void Viewer_C64SpritesOf(const TVICViewInput& in, uint32_t* pixels);
void Viewer_C64Sprites(uint32_t* pixels);
