/*
 * Draws debug pictures from emulated video memory and gathers lines for tool windows. The tile
 * viewers hand DrawTile one lambda giving a row's two plane bytes and one mapping a 2-bit value to
 * a 0x00RRGGBB colour, so NES patterns, NES name tables and Game Boy tiles share one loop and
 * differ only in byte layout and palette. The Super Famicom sprite view runs the picture unit's
 * own listing and sliver drawing on a static copy of its state. The monitor keeps its count and
 * last sample between calls.
 */
#include "debugger/viewers.h"

#include <cstdio>
#include <cstring>

#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/state.h"
#include "nes/nes_ppu.h"
#include "sfc/sfc_ppu.h"
#include "sfc/sfc_ppu_render.h"
#include "sfc/sfc_smp.h"
#include "systems/gb/dmg.h"

namespace {

// One 8 x 8 tile of two bit planes: plane(r, 0) and plane(r, 1) give row
// r's bytes; colour(v) the pixel of value v.
template <typename Plane, typename Colour>
void DrawTile(uint32_t* pixels, int32_t stride, int32_t x, int32_t y, Plane plane, Colour colour) {
  for (int r = 0; r < 8; r++) {
    const uint8_t p0 = plane(r, 0), p1 = plane(r, 1);
    uint32_t* line = pixels + (y + r) * stride + x;
    for (int c = 0; c < 8; c++) {
      const int bit = 7 - c;
      // Column c reads bit 7 - c, so the leftmost pixel is the top bit; plane 1 gives the high bit
      // of the value, so p0 set with p1 clear gives 1 and both set give 3.
      line[c] = colour(((p0 >> bit) & 1) | (((p1 >> bit) & 1) << 1));
    }
  }
}

// Value 1 gives 0x7F00 and value 3 gives 0xFF00.
uint32_t Green(int v) { return v == 0 ? 0 : static_cast<uint32_t>(v * 64 + 63) << 8; }

}  // namespace

void Viewer_NESPatterns(uint32_t* pixels) {
  for (uint32_t tile = 0; tile < 512; tile++) {
    const uint32_t base = tile * 16;
    // Tile t sits at column t % 16 and row t / 16, with plane 0 in its first eight bytes and plane
    // 1 in the next eight: tile 17 is drawn at (8, 8) from bytes $110-$11F.
    DrawTile(
        pixels, kNESCHRWidth, static_cast<int32_t>(tile % 16) * 8, static_cast<int32_t>(tile / 16) * 8,
        [&](int r, int plane) { return NES_PPU_ReadHook(base + static_cast<uint32_t>(r + plane * 8)); }, Green);
  }
}

void Viewer_NESNameTables(uint32_t* pixels) {
  // The attribute look-up leaves the tile's quadrant in the picture unit;
  // the viewer puts it back.
  const uint8_t quadrant = NESPPUAttributeQuadrant;
  // The background pattern table and the palette, read once a picture.
  uint8_t patterns[4096];
  for (uint32_t i = 0; i < 4096; i++) patterns[i] = NES_PPU_ReadHook(NESPPUBGTable + i);
  uint32_t colours[32];
  for (uint32_t i = 0; i < 32; i++) colours[i] = NES_PPU_ReadPalette(i);
  for (uint32_t table = 0; table < 4; table++) {
    // Table 0 at $2000 is drawn top left, $2400 top right, $2800 bottom left and $2C00 bottom
    // right; each uses 30 rows of 32 tile numbers.
    const uint16_t base = static_cast<uint16_t>(0x2000 + table * 0x400);
    const int32_t left = static_cast<int32_t>(table & 1) * 256, top = static_cast<int32_t>(table >> 1) * 240;
    for (uint32_t ty = 0; ty < 30; ty++) {
      for (uint32_t tx = 0; tx < 32; tx++) {
        const uint16_t address = static_cast<uint16_t>(base + ty * 32 + tx);
        const uint8_t* tile = patterns + NES_PPU_ReadHook(address) * 16u;
        const uint8_t attribute = NES_PPU_ReadHook(NES_PPU_AttributeAddress(address));
        // The quadrant picks one of the byte's four 2-bit groups: quadrant 2 with attribute $30
        // gives group 3, so value 2 takes colours[14], while value 0 always takes colours[0].
        const uint32_t group = (attribute >> (2 * NESPPUAttributeQuadrant)) & 3;
        DrawTile(
            pixels, kNESSCRWidth, left + static_cast<int32_t>(tx) * 8, top + static_cast<int32_t>(ty) * 8,
            [&](int r, int plane) { return tile[r + plane * 8]; },
            [&](int v) { return colours[v == 0 ? 0 : 4 * group + static_cast<uint32_t>(v)]; });
      }
    }
  }
  NESPPUAttributeQuadrant = quadrant;
}

void Viewer_SFCColours(uint32_t colours[256]) {
  for (uint32_t i = 0; i < 256; i++) {
    const uint32_t w = SFC_PPU_PeekCGRAM(i);
    // Each 5-bit field moves to the top of its 8-bit channel: $001F becomes 0xF80000.
    colours[i] = ((w & 0x1F) << 19) | (((w >> 5) & 0x1F) << 11) | (((w >> 10) & 0x1F) << 3);
  }
}

void Viewer_SFCPalette(uint32_t* pixels) {
  uint32_t colours[256];
  Viewer_SFCColours(colours);
  for (int32_t y = 0; y < kSFCPALHeight; y++)
    for (int32_t x = 0; x < kSFCPALWidth; x++) pixels[y * kSFCPALWidth + x] = colours[(y / 8) * 32 + x / 8];
}

void Viewer_SFCSprites(uint32_t* pixels) {
  // The copy is large: kept beside the routine, not on the stack.
  static TSFCPPUState copy;
  // Listing and drawing write into the state they are given, so the live picture unit is left as
  // it was.
  copy = SFCPPU;
  SFC_PPU_RebuildOBJSizesOf(copy);
  uint32_t colours[256];
  Viewer_SFCColours(colours);
  const int32_t visible = copy.LastVisibleLine < kSFCSPRHeight ? copy.LastVisibleLine : kSFCSPRHeight;
  for (int32_t y = 0; y < kSFCSPRHeight; y++) {
    uint32_t* row = pixels + y * kSFCSPRWidth;
    // Cleared every line, so pixels no sliver covers read colour index 0.
    std::memset(copy.OBJLine, 0, sizeof(copy.OBJLine));
    if (y < visible) {
      SFC_PPU_ListOBJLineOf(copy, static_cast<uint8_t>(y));
      for (uint8_t i = 0; i < copy.OBJLineCount; i++) SFC_PPU_DrawOBJSliver(copy, copy.OBJLineList[i]);
    }
    for (int32_t x = 0; x < kSFCSPRWidth; x++) row[x] = colours[copy.OBJLine[x]];
  }
}

void Viewer_DMGTiles(uint32_t* pixels) {
  // The 384 tiles fill only the top 192 lines; clearing first leaves the rest black.
  for (int32_t i = 0; i < kDMGCHRWidth * kDMGCHRHeight; i++) pixels[i] = 0;
  for (uint32_t tile = 0; tile < 384; tile++) {
    const uint32_t base = tile * 16;
    // Game Boy rows interleave the planes: row r is bytes 2r and 2r + 1 of the tile.
    DrawTile(
        pixels, kDMGCHRWidth, static_cast<int32_t>(tile % 16) * 8, static_cast<int32_t>(tile / 16) * 8,
        [&](int r, int plane) { return VideoRAM[base + static_cast<uint32_t>(r * 2 + plane)]; },
        [](int v) { return DMGShadeColors[v]; });
  }
}

bool Viewer_MonitorStep(TMonitor& m, uint32_t counter, std::string& line) {
  if (++m.Calls % 60 != 0) return false;
  // Unsigned subtraction stays right across a counter wrap; 1,024,000 cycles give "1.02MHZ".
  const double mhz = static_cast<double>(counter - m.Previous) / 1000000.0;
  m.Previous = counter;
  char text[32];
  std::snprintf(text, sizeof text, "SDSP\t%.2fMHZ", mhz);
  line = text;
  return true;
}

bool Viewer_MonitorLine(std::string& line) {
  static TMonitor monitor;
  return Viewer_MonitorStep(monitor, SMPCycleCounter, line);
}

// A name that fills all 16 characters needs no terminating zero.
std::vector<std::string> Viewer_Modules() {
  std::vector<std::string> names;
  for (const TChipRecord* c = Chip_ActiveList(); c; c = c->Next) {
    size_t n = 0;
    while (n < 16 && c->Name[n]) n++;
    names.emplace_back(c->Name, n);
  }
  return names;
}

// Each tag is taken as exactly four characters.
std::vector<std::string> Viewer_Cookies() {
  std::vector<std::string> lines;
  for (const TStateBlock* b = State_BlockList(); b; b = b->Next)
    lines.push_back(std::string(b->Tag, 4) + "\t" + std::to_string(b->Size));
  return lines;
}
