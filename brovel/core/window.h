// Window: the window and screen registers of Super Brovel's picture unit
// ($2123-$212F) and the eleven masks they make, one per layer and screen
// plus the colour window. A register write only flags the masks that
// depend on it; the line entry rebuilds a flagged mask before the line
// that uses it, so several writes in one line cost one rebuild.
//
// Cells in PPU.P1: W12SEL, W34SEL, WOBJSEL, WH0-WH3, WBGLOG, WOBJLOG, TM,
// TS, TMW, TSW. A selection nibble: bit 0 window 1 inverted, bit 1 window
// 1 on, bit 2 window 2 inverted, bit 3 window 2 on.
// Derived, in PPU: WindowLogic (the 2-bit logic of BG1-BG4, OBJ, colour:
// 0 OR, 1 AND, 2 XOR, 3 XNOR), WindowMask[10] (main BG1-BG4, OBJ, then
// sub; 0 = shown, non-zero = hidden), ColourWindowMask (non-zero = inside)
// and MaskDirty[11] (the ten layer masks, then the colour mask).
#pragma once

#include <cstdint>

namespace brovel {

// Write handlers $2123-$212F: each does nothing when the byte equals its
// cell, else stores it and flags the masks it affects.
void Window_WriteSelect(uint8_t bank, uint16_t address, uint8_t value);    // $2123-$2125
void Window_WritePosition(uint8_t bank, uint16_t address, uint8_t value);  // $2126-$2129
void Window_WriteLogic(uint8_t bank, uint16_t address, uint8_t value);     // $212A-$212B
void Window_WriteScreen(uint8_t bank, uint16_t address, uint8_t value);    // $212C-$212F

// Layer 0-4 (BG1-BG4, OBJ) on screen 0 (main) or 1 (sub).
void Window_BuildMask(int layer, int screen);
void Window_BuildColourMask();
// Every flagged mask.
void Window_BuildFlagged();

// All cells 0, then Window_Restore.
void Window_Reset();
// Both logic registers decoded, every mask flagged.
void Window_Restore();

}  // namespace brovel
