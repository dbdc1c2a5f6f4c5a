// What the viewer and tool windows draw and list, without a window: each
// graphics routine fills a 32-bit image (0x00RRGGBB, rows of its width) from
// the loaded machine's memory through side-effect-free reads, so looking
// never changes the machine; the tools give their lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// NES pattern memory $0000-$1FFF as 512 tiles, 16 a row (128 x 256): pixel
// value v in the green channel, v x 64 + 63, black for 0.
constexpr int32_t kNESCHRWidth = 128, kNESCHRHeight = 256;
void Viewer_NESPatterns(uint32_t* pixels);
// The four name tables, 2 x 2 (512 x 480), with the current background
// pattern table and the palette.
constexpr int32_t kNESSCRWidth = 512, kNESSCRHeight = 480;
void Viewer_NESNameTables(uint32_t* pixels);
// The 256 colours of Super Famicom CGRAM as 0xRRGGBB.
void Viewer_SFCColours(uint32_t colours[256]);
// 8 bands of 8 lines, 32 swatches of 8 pixels each (256 x 64).
constexpr int32_t kSFCPALWidth = 256, kSFCPALHeight = 64;
void Viewer_SFCPalette(uint32_t* pixels);
// Super Famicom sprites line by line (256 x 240) as the picture unit would
// list and cut them (32 sprites, 34 slivers a line, from the current first
// sprite of the priority rotation), on a copy of its state; lines at or
// past the visible ones, and pixels without a sprite, in colour 0.
constexpr int32_t kSFCSPRWidth = 256, kSFCSPRHeight = 240;
void Viewer_SFCSprites(uint32_t* pixels);
// The Game Boy's first 6 KB of video memory as 384 tiles (128 x 256, the
// lower 64 lines stay black) in the four shades.
constexpr int32_t kDMGCHRWidth = 128, kDMGCHRHeight = 256;
void Viewer_DMGTiles(uint32_t* pixels);

// The speed monitor: counts its calls (one a frame); every 60th it takes
// the SPC700's cycle counter and gives "SDSP", a tab and the cycles since
// the previous sample in millions ("1.02MHZ"); false on the other calls.
struct TMonitor {
  uint32_t Calls = 0;
  uint32_t Previous = 0;
};
bool Viewer_MonitorStep(TMonitor& m, uint32_t counter, std::string& line);
// The same on the program's monitor and the SPC700's counter.
bool Viewer_MonitorLine(std::string& line);

// The attached modules' names, in the order of the active list.
std::vector<std::string> Viewer_Modules();
// One line per registered save-state block: tag, a tab, its size.
std::vector<std::string> Viewer_Cookies();
