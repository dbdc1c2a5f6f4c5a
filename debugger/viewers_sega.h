// The Sega viewers' pictures from a small input record: the video chip's
// registers, video memory and palette. The window's routines fill the
// records from the running machine before each picture; tests fill them by
// hand and call the ...Of forms.
#pragma once

#include <cstdint>

struct TVDPViewInput {
  uint8_t Registers[32];
  const uint8_t* VideoRAM = nullptr;  // 64 KB on the Mega Drive, 16 KB on the Master System
  uint32_t VideoRAMSize = 0;
  uint8_t Palette[64];  // colour-table index of each palette entry (and 63)
  const uint32_t* Colours = nullptr;  // the 64-entry colour table (0x00RRGGBB)
};

extern TVDPViewInput SMSViewInput;
extern TVDPViewInput SMDViewInput;
// The records from the machines' video chips: registers, video memory (16
// KB / 64 KB), each palette entry's colour-table index and the colour table.
void Viewer_SMSFillInput();
void Viewer_SMDFillInput();

// The Master System's 32 palette entries, swatches 8 wide on 32 lines.
constexpr int32_t kSMSPALWidth = 256, kSMSPALHeight = 32;
void Viewer_SMSPaletteOf(const TVDPViewInput& in, uint32_t* pixels);
void Viewer_SMSPalette(uint32_t* pixels);
// The Mega Drive's 64 colours, swatches 4 wide on 32 lines.
constexpr int32_t kSMDPALWidth = 256, kSMDPALHeight = 32;
void Viewer_SMDPaletteOf(const TVDPViewInput& in, uint32_t* pixels);
void Viewer_SMDPalette(uint32_t* pixels);
// Planes A (lines 0-255) and B (256-511), 64 tiles of each line; the map
// width from register 16 (32, 64 or 128 tiles; code 2 taken as 64).
constexpr int32_t kSMDSCRWidth = 512, kSMDSCRHeight = 512;
void Viewer_SMDPlanesOf(const TVDPViewInput& in, uint32_t* pixels);
void Viewer_SMDPlanes(uint32_t* pixels);
// Sprites by line (240 lines of 320): the link list from sprite 0, at most
// 80 sprites, 20 on a line and 40 pattern rows; earlier sprites on top.
constexpr int32_t kSMDSPRWidth = 320, kSMDSPRHeight = 256;
void Viewer_SMDSpritesOf(const TVDPViewInput& in, uint32_t* pixels);
void Viewer_SMDSprites(uint32_t* pixels);
