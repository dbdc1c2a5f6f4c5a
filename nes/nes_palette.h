// NES_Palette: the 512 colours of the NES picture output.
//
// A colour index has 9 bits: hue in bits 0-3, luminance in bits 4-5 and the
// three colour-emphasis bits of $2001 in bits 6-8. At start-up a model of the
// composite signal fills all 512 entries; "nes/palette.bin" may then replace
// the 64 colours without emphasis.
#pragma once

#include <cstdint>
#include <string>

constexpr int kNESColourCount = 512;
constexpr int kNESPaletteFileSize = 192;  // 64 RGB triples

// $00RRGGBB per colour index.
extern uint32_t NESColourTable[kNESColourCount];

// The modelled colour of index i (only bits 0-8 are used).
uint32_t NES_PaletteColor(uint32_t i);
// Fills all 512 entries from the model.
void NES_BuildPalette();
// Replaces entries 0-63 from a file of RGB triples. A missing file changes
// nothing; a short file replaces only the triples it holds completely.
void NES_LoadPalette(const std::string& fileName);
