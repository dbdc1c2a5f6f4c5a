/*
 * Keeps 256-entry window tables for five layers on the main and sub screens, plus a colour window
 * table, and rebuilds them lazily. A register write stores its value and, only when the value
 * changed, flags the affected MaskDirty entries (0-4 main, 5-9 sub, 10 colour).
 * Window_BuildFlagged rebuilds just the flagged tables. A layer not designated on a screen gets a
 * table of ones. Otherwise entries are zero outside its window area.
 */
#include "brovel/core/window.h"

#include "brovel/core/ppu.h"
#include "frame/common.h"

namespace brovel {

namespace {

// The slot after the ten layer tables in MaskDirty.
constexpr int kColourMask = 10;

// By logic and entry (bit 0 inside window 1, bit 1 inside window 2).
constexpr uint8_t kLogic[4][4] = {{0, 1, 1, 1}, {0, 0, 0, 1}, {0, 1, 1, 0}, {1, 0, 0, 1}};

// Toggles bit of the entries a window covers.
void Span(uint8_t* table, uint8_t bit, uint8_t left, uint8_t right, bool inverted) {
  // Entries are XORed, so the table must start at zero. Left 10 and right 20 cover 10-20.
  // Inverted, they cover 0-9 and 21-255. Left above right covers nothing, or everything when
  // inverted. Equal edges cover one pixel, and only from 8 to 247.
  if (!inverted) {
    if (left < right) {
      for (int x = left; x <= right; x++) table[x] ^= bit;
    } else if (left == right && left >= 8 && left <= 247) {
      table[left] ^= bit;
    }
  } else if (left < right) {
    for (int x = right + 1; x < 256; x++) table[x] ^= bit;
    for (int x = 0; x < left; x++) table[x] ^= bit;
  } else {
    for (int x = 0; x < 256; x++) table[x] ^= bit;
  }
}

// The area of a selection nibble with its logic, on a table of zeros.
void Area(uint8_t* table, uint8_t select, uint8_t logic) {
  const TSFCPPU1Block& r = PPU.P1;
  if (select & 2) Span(table, 1, r.WH0, r.WH1, select & 1);
  if (select & 8) {
    Span(table, 2, r.WH2, r.WH3, select & 4);
    // Combined only when both windows are on. With one window, entries keep its raw bit, 1 or 2.
    if (select & 2)
      for (int x = 0; x < 256; x++) table[x] = kLogic[logic][table[x] & 3];
  }
}

uint8_t Select(int layer) {
  switch (layer) {
    case 0: return PPU.P1.W12SEL & 15;
    case 1: return PPU.P1.W12SEL >> 4;
    case 2: return PPU.P1.W34SEL & 15;
    case 3: return PPU.P1.W34SEL >> 4;
    case 4: return PPU.P1.WOBJSEL & 15;
    default: return PPU.P1.WOBJSEL >> 4;
  }
}

void DecodeLogic() {
  // Two bits per background; WindowLogic[5] is the colour window's logic.
  for (int bg = 0; bg < 4; bg++) PPU.WindowLogic[bg] = (PPU.P1.WBGLOG >> (2 * bg)) & 3;
  PPU.WindowLogic[4] = PPU.P1.WOBJLOG & 3;
  PPU.WindowLogic[5] = (PPU.P1.WOBJLOG >> 2) & 3;
}

// Flags the main mask of each layer of bits (0-4) whose TMW bit is set and
// the sub mask of each whose TSW bit is set.
void FlagWindowed(uint8_t layers) {
  for (int l = 0; l < 5; l++) {
    if (!((layers >> l) & 1)) continue;
    if ((PPU.P1.TMW >> l) & 1) PPU.MaskDirty[l] = 1;
    if ((PPU.P1.TSW >> l) & 1) PPU.MaskDirty[5 + l] = 1;
  }
}

void FlagScreen(int screen, uint8_t changed) {
  for (int l = 0; l < 5; l++)
    if ((changed >> l) & 1) PPU.MaskDirty[5 * screen + l] = 1;
}

// Stores the byte; false when it was already there.
bool Store(uint8_t& cell, uint8_t value) {
  if (cell == value) return false;
  cell = value;
  return true;
}

}  // namespace

void Window_WriteSelect(uint8_t, uint16_t address, uint8_t value) {
  switch (address & 0xFF) {
    case 0x23:
      if (Store(PPU.P1.W12SEL, value)) FlagWindowed(0x03);
      break;
    case 0x24:
      if (Store(PPU.P1.W34SEL, value)) FlagWindowed(0x0C);
      break;
    default:
      if (!Store(PPU.P1.WOBJSEL, value)) break;
      FlagWindowed(0x10);
      // WOBJSEL's high nibble selects the colour window, so the colour table is rebuilt too.
      PPU.MaskDirty[kColourMask] = 1;
      break;
  }
}

void Window_WritePosition(uint8_t, uint16_t address, uint8_t value) {
  uint8_t* cells[4] = {&PPU.P1.WH0, &PPU.P1.WH1, &PPU.P1.WH2, &PPU.P1.WH3};
  // Maps $2126-$2129 to WH0-WH3. Any edge change can move every windowed layer and the colour
  // window.
  if (!Store(*cells[(address - 0x26) & 3], value)) return;
  FlagWindowed(0x1F);
  PPU.MaskDirty[kColourMask] = 1;
}

void Window_WriteLogic(uint8_t, uint16_t address, uint8_t value) {
  if ((address & 0xFF) == 0x2A) {
    if (!Store(PPU.P1.WBGLOG, value)) return;
    DecodeLogic();
    FlagWindowed(0x0F);
  } else {
    if (!Store(PPU.P1.WOBJLOG, value)) return;
    DecodeLogic();
    FlagWindowed(0x10);
    PPU.MaskDirty[kColourMask] = 1;
  }
}

void Window_WriteScreen(uint8_t, uint16_t address, uint8_t value) {
  const int reg = (address - 0x2C) & 3;  // TM, TS, TMW, TSW
  uint8_t* cells[4] = {&PPU.P1.TM, &PPU.P1.TS, &PPU.P1.TMW, &PPU.P1.TSW};
  // The changed bits are taken before Store overwrites the cell.
  const uint8_t changed = *cells[reg] ^ value;
  if (!Store(*cells[reg], value)) return;
  // TM and TMW give screen 0 (main), TS and TSW give screen 1 (sub). A changed bit flags that
  // layer's table on that screen.
  FlagScreen(reg & 1, changed);
}

void Window_BuildMask(int layer, int screen) {
  uint8_t* table = PPU.WindowMask[5 * screen + layer];
  const uint8_t designated = screen ? PPU.P1.TS : PPU.P1.TM;
  const uint8_t windowed = screen ? PPU.P1.TSW : PPU.P1.TMW;
  PPU.MaskDirty[5 * screen + layer] = 0;
  if (!((designated >> layer) & 1)) {
    Common_FillBytes(table, 1, 256);
    return;
  }
  Common_ZeroBytes(table, 256);
  if ((windowed >> layer) & 1) Area(table, Select(layer), PPU.WindowLogic[layer]);
}

void Window_BuildColourMask() {
  // Built from the selection whatever TM or TS hold.
  Common_ZeroBytes(PPU.ColourWindowMask, 256);
  Area(PPU.ColourWindowMask, Select(5), PPU.WindowLogic[5]);
  PPU.MaskDirty[kColourMask] = 0;
}

void Window_BuildFlagged() {
  if (PPU.MaskDirty[kColourMask]) Window_BuildColourMask();
  // Slot m is layer m % 5 on screen m / 5: slot 7 is layer 2 on the sub screen.
  for (int m = 0; m < 10; m++)
    if (PPU.MaskDirty[m]) Window_BuildMask(m % 5, m / 5);
}

void Window_Reset() {
  TSFCPPU1Block& r = PPU.P1;
  r.W12SEL = r.W34SEL = r.WOBJSEL = 0;
  r.WH0 = r.WH1 = r.WH2 = r.WH3 = 0;
  r.WBGLOG = r.WOBJLOG = 0;
  r.TM = r.TS = r.TMW = r.TSW = 0;
  Window_Restore();
}

void Window_Restore() {
  DecodeLogic();
  // Flags all eleven tables, so the next Window_BuildFlagged rebuilds every one.
  Common_FillBytes(PPU.MaskDirty, 1, sizeof(PPU.MaskDirty));
}

}  // namespace brovel
