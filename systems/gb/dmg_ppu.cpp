#include "systems/gb/dmg_ppu.h"

#include <cstring>
#include <type_traits>

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/state.h"
#include "frame/video.h"
#include "systems/gb/dmg.h"
#include "systems/gb/dmg_cpu.h"

TDMGPPURegs DMGPPU;
constinit TChipRecord DMGPPUChip = Chip_Record("DMG-PPU", DMG_PPU_PowerOn, nullptr, DMG_PPU_Reset);
TSchedEvent DMGDotEvent, DMGLineStartEvent, DMGLinePhaseEvent, DMGMode3Event, DMGLine153Event,
    DMGBlankFrameEvent, DMGDMAEvent;

namespace {

constexpr uint32_t kVRAMSize = 0x2000;
constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 288;

// Mode byte values.
enum : uint8_t {
  kModeOff = 0x00,
  kModeLineStart = 0x20,  // the first 4 dots of lines 0-144 (OAM source)
  kModeScan = 0x42,
  kModeDraw = 0x43,
  kModeHBlank = 0x08,
  kModeVBlank = 0x11,
  kModeVBlankHeld = 0x91,
};

// The waits the unit queues its events with: the line phase 16 ticks after
// the line start, mode 3 320 after the phase (the 80 dots of the OAM scan),
// the next line start 1,808 after it; line 153's two steps 16 apart; an OAM
// DMA's first byte 32 after its start, each further byte 16 after the last.
constexpr uint32_t kPhaseTicks = 16;
constexpr uint32_t kMode3Ticks = 320;
constexpr uint32_t kLineStartTicks = 1808;
constexpr uint32_t kLine153Ticks = 16;
constexpr uint32_t kDMAStartTicks = 32;
constexpr uint32_t kDMAByteTicks = 16;
static_assert(kPhaseTicks + kLineStartTicks == kDMGTicksPerLine);
// Drawing starts this long before the line start queued with it.
constexpr uint32_t kDrawLead = kLineStartTicks - kMode3Ticks;
// The dot event comes at the end of the line's pixels, on the 16-tick grid:
// at most a discarded window fetch (7 dots), a tile fetch (7 after the
// first dot), the 7 pixels the fine scroll drops and 160 pixels after the
// dot that queues it.
constexpr uint32_t kDotEventTicks = (kDMGTicksPerDot * (7 + 7 + 7 + 160) + 15) & ~15u;

// Fetcher flags.
enum : uint8_t {
  kFetched = 0x01,       // tile data fetched
  kFlowing = 0x02,       // shifters loaded, pixels flow
  kWindowDiscard = 0x80  // first fetch after a window start still to be discarded
};

const char* CheckRegisters(const uint8_t* data, uint32_t size);
constinit TStateBlock ppuBlock =
    State_Checked(State_Block("PPU1", &DMGPPU, sizeof(DMGPPU), DMG_PPU_AfterLoad), CheckRegisters);
constinit TStateBlock vramBlock = State_Block("VRAM", VideoRAM, kVRAMSize);

// ---- working state (rebuilt every line; not in "PPU1": "DMGD" holds it) ----

uint8_t bgShade[4], objShade[8];       // shade maps
// The shade maps through DMGShadeColors, each colour twice (two output
// pixels of the doubled line in one 64-bit store).
uint64_t bgColour[4], objColour[8];
// Four background pixels at a time: entry i holds the doubled colours of
// the four 2-bit colours of i, the leftmost in the top bits. Built at the
// start of V-blank from bgColour and valid until bgColour changes, so a
// palette written during the picture never waits for a rebuild.
uint64_t bgQuads[256][4];
bool bgQuadsValid = false;
// The sprite row and the line being drawn (two copies of each pixel's
// colour, as in a frame row) have eight pixels of room on either side: a
// tile's eight pixels are written whole, those the fine scroll drops before
// pixel 0, those after the line's last pixel past 159. The room of the
// sprite row stays 0.
constexpr int kLineRoom = 8;
uint8_t spriteLineStore[kLineRoom + 160 + kLineRoom];
uint8_t* const spriteLine = spriteLineStore + kLineRoom;  // packed sprite pixels, 0 = none
uint32_t lineBufferStore[2 * (kLineRoom + 160 + kLineRoom)];
uint32_t* const lineBuffer = lineBufferStore + 2 * kLineRoom;
bool spritesOnLine = false;
uint8_t spriteList[10][4];
uint8_t spriteCount = 0;
uint8_t windowLine = 0;                // window rows drawn this frame
uint8_t presentSkip = 1;
uint8_t line153Stage = 0;
bool scanThisLine = false;             // mode 2 ran on this line
bool dmaActive = false;
uint8_t loadedMode = 0;                // the mode byte as a state file held it
// Drawing runs behind: the dots of mode 3 are run in a tight loop when
// something could see or change them (a register write, the end-of-line
// event), up to the current time, exactly as one event per dot would have.
bool lazyDrawing = false;
// False while the dot event is surely not queued: its own run and every
// cancel clear it, its queueing and a state's load (whose event record may
// queue it) set it.
bool dotEventMayBeQueued = false;
// Drawing dot 0 came this many ticks before the line start event that
// follows it, which is pending all through the drawing: its due time moves
// with the frame loop's rebase of the scheduler's clock (Sched_Rebase
// between frames), a time of our own would not.
uint32_t drawLead = 0;
// The scheduler time of drawing dot 0.
inline uint32_t DrawStart() { return DMGLineStartEvent.Due - drawLead; }
uint32_t dotsRun = 0;                  // drawing dots run so far

// Fetcher.
uint8_t fetchStep = 0;                 // 0-7: the coroutine's position
uint16_t fetchAddress = 0;
uint8_t tileLow = 0, tileHigh = 0;
uint8_t shiftHigh = 0, shiftLow = 0;
uint8_t column = 0;
uint8_t fineRow = 0;
uint16_t mapRowBase = 0;
bool windowMap = false;
uint8_t shiftLoad = 0;
uint8_t discardMask = 0;
uint8_t catchUp = 0;
uint8_t pixelX = 0;
uint8_t fetchFlags = 0;

using TRoutine = void (*)();
void NoPhase() {}
void EnterMode2();
void EnterVBlank();
void Line153Reset();
void DotMode3();
void EnterHBlank();
void InsertDotEvent();
// Phase routines and dot routines by their index in the event block.
constexpr TRoutine kPhaseRoutines[4] = {NoPhase, EnterMode2, EnterVBlank, Line153Reset};
constexpr TRoutine kDotRoutines[2] = {DotMode3, EnterHBlank};
TRoutine phaseRoutine = NoPhase;
TRoutine dotRoutine = DotMode3;
bool dotStop = false;  // the dot routine ended the drawing

// A colour as two neighbouring pixels of a frame row.
uint64_t Doubled(uint32_t colour) {
  const uint32_t pair[2] = {colour, colour};
  uint64_t v;
  std::memcpy(&v, pair, sizeof(v));
  return v;
}

// Bit b of a byte moved to bit 2b: a tile row's two planes become eight
// 2-bit colours, the leftmost pixel in the top bits.
constexpr auto kSpread = [] {
  struct T {
    uint16_t v[256];
  } t{};
  for (int i = 0; i < 256; i++)
    for (int b = 0; b < 8; b++)
      if (i & (1 << b)) t.v[i] = static_cast<uint16_t>(t.v[i] | (1 << (2 * b)));
  return t;
}();

void RebuildShades() {
  for (int c = 0; c < 4; c++) {
    bgShade[c] = (DMGPPU.BGP >> (2 * c)) & 3;
    objShade[c] = (DMGPPU.OBP0 >> (2 * c)) & 3;
    objShade[4 + c] = (DMGPPU.OBP1 >> (2 * c)) & 3;
  }
  for (int c = 0; c < 4; c++) {
    const uint64_t colour = Doubled(DMGShadeColors[bgShade[c]]);
    if (bgColour[c] != colour) bgQuadsValid = false;
    bgColour[c] = colour;
  }
  for (int c = 0; c < 8; c++) objColour[c] = Doubled(DMGShadeColors[objShade[c]]);
}

void BuildBGQuads() {
  for (uint32_t i = 0; i < 256; i++)
    for (uint32_t p = 0; p < 4; p++) bgQuads[i][p] = bgColour[(i >> (6 - 2 * p)) & 3];
  bgQuadsValid = true;
}

// ---- STAT ----

void UpdateStatLine(uint8_t enables) {
  const uint8_t level =
      ((enables & DMGPPU.Mode & 0x38) != 0 || ((enables & 0x40) && DMGPPU.LYCFlag)) ? 1 : 0;
  if (!DMGPPU.StatLine && level) DMG_RequestInterrupt(0x02);
  DMGPPU.StatLine = level;
}

void CompareLYC() {
  DMGPPU.LYCFlag = DMGPPU.LY == DMGPPU.LYC;
  UpdateStatLine(DMGPPU.STAT);
}

void SetMode(uint8_t mode) {
  DMGPPU.Mode = mode;
  UpdateStatLine(DMGPPU.STAT);
}

// ---- fetcher and pixels ----

[[gnu::always_inline]] inline void Fetcher() {
  switch (fetchStep) {
    case 0:
      fetchFlags &= static_cast<uint8_t>(~kFlowing);
      if (fetchFlags & kFetched) {
        if (shiftLoad) {
          shiftHigh = tileHigh;
          shiftLow = tileLow;
        }
        fetchFlags |= kFlowing;
        column++;
      }
      if (windowMap) {
        fetchAddress = static_cast<uint16_t>(mapRowBase + (column & 31));
      } else {
        const uint8_t y = static_cast<uint8_t>(DMGPPU.LY + DMGPPU.SCY);
        fineRow = static_cast<uint8_t>((y & 7) * 2);
        fetchAddress = static_cast<uint16_t>(0x1800 + ((DMGPPU.LCDC & 0x08) ? 0x400 : 0) +
                                             (y & 0xF8) * 4 + (((DMGPPU.SCX >> 3) + column) & 31));
      }
      break;
    case 2: {
      const uint8_t tile = VideoRAM[fetchAddress & 0x1FFF];
      fetchAddress = (DMGPPU.LCDC & 0x10) ? static_cast<uint16_t>(tile * 16)
                                          : static_cast<uint16_t>(0x1000 + static_cast<int8_t>(tile) * 16);
      fetchAddress |= fineRow;
      break;
    }
    case 4:
      tileLow = VideoRAM[fetchAddress & 0x1FFF];
      fetchAddress++;
      break;
    case 6:
      tileHigh = VideoRAM[fetchAddress & 0x1FFF];
      fetchAddress &= 0x100F;
      fetchFlags |= kFetched;
      break;
    default:
      break;
  }
  fetchStep = (fetchStep + 1) & 7;
}

[[gnu::always_inline]] inline void OutputPixel() {
  const uint8_t colour = static_cast<uint8_t>(((shiftHigh >> 6) & 2) | (shiftLow >> 7));
  shiftHigh = static_cast<uint8_t>(shiftHigh << 1);
  shiftLow = static_cast<uint8_t>(shiftLow << 1);
  discardMask >>= 1;
  if (discardMask) return;
  if (pixelX > 159) return;
  uint64_t out = bgColour[colour];
  if (spritesOnLine && (DMGPPU.LCDC & 0x02)) {
    const uint8_t s = spriteLine[pixelX];
    if ((s & 3) && (colour == 0 || !(s & 0x20))) out = objColour[s & 7];
  }
  std::memcpy(lineBuffer + 2 * pixelX, &out, sizeof(out));
  pixelX++;
}

void StartWindow() {
  while (catchUp) {
    Fetcher();
    OutputPixel();
    catchUp--;
  }
  column = 0;
  fetchFlags = kWindowDiscard;
  mapRowBase = static_cast<uint16_t>(((DMGPPU.LCDC & 0x40) ? 0x1C00 : 0x1800) + (windowLine & 0xF8) * 4);
  fineRow = static_cast<uint8_t>((windowLine & 7) * 2);
  windowMap = true;
  shiftLoad = 1;
  fetchStep = 0;
  windowLine++;
}

// ---- sprites ----

// The OAM scan of the visible lines from one OAM: for each line the
// entries (their indexes, in OAM order, ten at most) that the scan lists.
// It is built from a copy of OAM once a scan has found OAM as the previous
// scan left it, and used while it still is and the sprite height is the
// one it was built for; a scan that finds OAM changed scans it itself and
// keeps the copy. OAM written once a frame (a DMA) so costs a comparison a
// line and the table once; OAM written every line, a comparison and a copy
// more than the scan alone. Whoever writes OAM, the comparison sees it.
// One event a step scans every line itself.
struct TScanTable {
  uint8_t OAM[160];       // the OAM of the last scan
  uint8_t Height = 0;     // 8 or 16 when the lists are built for OAM, else 0
  // Every value of LY: a loaded state may draw a line while LY reads
  // 144-153, and such a line scans OAM as any other.
  uint8_t Count[256];
  uint8_t Entries[256][10];
};
TScanTable scanTable;

void BuildScanTable(uint8_t height) {
  std::memset(scanTable.Count, 0, sizeof(scanTable.Count));
  for (uint8_t i = 0; i < 40; i++) {
    const uint8_t* e = scanTable.OAM + 4 * i;
    if (e[1] < 1 || e[1] > 167) continue;
    for (uint8_t r = 0; r < height; r++) {
      const uint8_t line = static_cast<uint8_t>(e[0] - 16 + r);
      if (scanTable.Count[line] < 10)
        scanTable.Entries[line][scanTable.Count[line]++] = i;
    }
  }
  scanTable.Height = height;
}

// The entries of OAM on line LY, ten at most, in OAM order: an entry is on
// the line when LY - (Y - 16) is below the sprite height and X is 1-167.
void ScanOAM() {
  spriteCount = 0;
  std::memset(spriteList, 0, sizeof(spriteList));
  const uint8_t height = (DMGPPU.LCDC & 0x04) ? 16 : 8;
  if (DMGOneEventAStep || std::memcmp(scanTable.OAM, DMGPPU.OAM, sizeof(scanTable.OAM)) != 0) {
    std::memcpy(scanTable.OAM, DMGPPU.OAM, sizeof(scanTable.OAM));
    scanTable.Height = 0;
    for (int i = 0; i < 40 && spriteCount < 10; i++) {
      const uint8_t* e = DMGPPU.OAM + 4 * i;
      const uint8_t dy = static_cast<uint8_t>(16 + DMGPPU.LY - e[0]);
      if (dy < height && e[1] >= 1 && e[1] <= 167) {
        std::memcpy(spriteList[spriteCount], e, 4);
        spriteCount++;
      }
    }
    return;
  }
  if (scanTable.Height != height) BuildScanTable(height);
  const uint8_t count = scanTable.Count[DMGPPU.LY];
  for (uint8_t n = 0; n < count; n++)
    std::memcpy(spriteList[n], DMGPPU.OAM + 4 * scanTable.Entries[DMGPPU.LY][n], 4);
  spriteCount = count;
}

// The sprite row of the line. It is read only while spritesOnLine is set,
// so with sprites off it is left as it stands.
void RenderSprites() {
  spritesOnLine = false;
  if (!(DMGPPU.LCDC & 0x02)) return;
  if (spriteCount == 0) return;
  std::memset(spriteLine, 0, 160);
  const bool tall = (DMGPPU.LCDC & 0x04) != 0;
  for (int slot = spriteCount - 1; slot >= 0; slot--) {
    const uint8_t* e = spriteList[slot];
    uint8_t tile = e[2];
    if (tall) tile &= 0xFE;
    const uint8_t attr = e[3];
    uint32_t spriteRow = static_cast<uint8_t>(DMGPPU.LY - (e[0] - 16));
    if (attr & 0x40) spriteRow ^= tall ? 15 : 7;
    const uint32_t address = (tile * 16u + spriteRow * 2) & 0x0FFF;
    const uint8_t low = VideoRAM[address];
    const uint8_t high = VideoRAM[address + 1];
    const uint8_t packedAttr = static_cast<uint8_t>((attr >> 2) & 0x3C);  // palette, flips, behind
    for (int n = 0; n < 8; n++) {
      const int x = e[1] - 8 + n;
      if (x < 0 || x > 159) continue;
      const int bit = (attr & 0x20) ? n : 7 - n;
      const uint8_t colour = static_cast<uint8_t>(((high >> bit) & 1) << 1 | ((low >> bit) & 1));
      if (!colour) continue;
      spriteLine[x] = static_cast<uint8_t>(colour | packedAttr);
      spritesOnLine = true;
    }
  }
}

// ---- the line ----

void InsertLineStart(uint32_t delay) {
  DMGLineStartEvent.Delay = delay;
  Sched_InsertEvent(&DMGLineStartEvent);
  DMGLineStartEvent.Delay = kLineStartTicks;
}

void BeginLine() {
  spriteCount = 0;
  std::memset(spriteList, 0, sizeof(spriteList));
  SetMode(kModeLineStart);
  phaseRoutine = EnterMode2;
}

void EnterMode2() {
  SetMode(kModeScan);
  scanThisLine = true;
  Sched_InsertEvent(&DMGMode3Event);
}

void BeginVBlankLine() {
  SetMode(kModeLineStart);
  phaseRoutine = EnterVBlank;
}

void Present() {
  Video_DoubleLines(kFrameWidth, kFrameHeight);
  Video_BlitFrame();
}

void EnterVBlank() {
  if (!bgQuadsValid) BuildBGQuads();
  if (!presentSkip) Present();
  presentSkip = 0;
  SetMode(kModeVBlank);
  DMG_RequestInterrupt(0x01);
}

void Line153Reset() {
  DMGPPU.LY = 0;
  line153Stage = 0;
  Sched_InsertEvent(&DMGLine153Event);
}

void LineStart() {
  if (DMGPPU.Mode & 0x80) {
    DMGPPU.Mode &= 0x7F;
  } else {
    DMGPPU.LY++;
    DMGPPU.LYCFlag = 0;
  }
  const uint8_t ly = DMGPPU.LY;
  if (ly < 144) BeginLine();
  else if (ly == 144) BeginVBlankLine();
  else if (ly < 153) phaseRoutine = NoPhase;
  else phaseRoutine = Line153Reset;
  Sched_InsertEvent(&DMGLinePhaseEvent);
}

void LinePhase() {
  CompareLYC();
  phaseRoutine();
  InsertLineStart(kLineStartTicks);
}

void Line153Event() {
  if (line153Stage == 0) {
    windowLine = 0;
    DMGPPU.LYCFlag = 0;
    DMGPPU.Mode = kModeVBlankHeld;
    line153Stage = 1;
    Sched_InsertEvent(&DMGLine153Event);
    return;
  }
  line153Stage = 0;
  CompareLYC();
}

void EnterMode3() {
  DMGPPU.Mode = kModeDraw;
  // The scan feeds only the sprite row, which sprites off leave undrawn.
  if (scanThisLine && (DMGPPU.LCDC & 0x02)) ScanOAM();
  scanThisLine = false;
  RenderSprites();
  column = 0;
  windowMap = false;
  shiftLoad = DMGPPU.LCDC & 0x01;
  pixelX = 0;
  discardMask = static_cast<uint8_t>(1 << (DMGPPU.SCX & 7));
  catchUp = DMGPPU.SCX & 7;
  DMGPPU.WinDots = 0;
  fetchFlags = 0;
  fetchStep = 0;
  dotRoutine = DotMode3;
  dotStop = false;
  drawLead = DMGLineStartEvent.Due - SchedTime;
  DotMode3();
  dotsRun = 1;
  lazyDrawing = true;
  // The line's drawing ends at the latest here: a dot event still queued
  // (a drawing that ran on past its line, as one a state's drawing record
  // sets ahead of its time does) goes, so the event is queued once.
  if (dotEventMayBeQueued) Sched_CancelEvent(DMGDotEvent);
  InsertDotEvent();
}

// The frame row of the line being drawn (2 x LY), nullptr for none.
uint32_t* FrameRow() { return DMGPPU.LY < 144 ? FrameLines[2 * DMGPPU.LY] : nullptr; }

// The line's pixels go to its frame row, every pixel twice (inRow: they are
// there already).
void EndOfPixels(bool inRow = false) {
  dotRoutine = EnterHBlank;
  uint32_t* out = FrameRow();
  if (!out || inRow) return;
  std::memcpy(out, lineBuffer, kFrameWidth * sizeof(lineBuffer[0]));
}

void DotMode3() {
  Fetcher();
  if (fetchFlags & kWindowDiscard) {
    if (fetchFlags & kFetched) {
      fetchFlags &= static_cast<uint8_t>(~(kWindowDiscard | kFetched));
      fetchStep = 0;
      Fetcher();
    }
    return;
  }
  if (fetchFlags & kFlowing) {
    OutputPixel();
    if (pixelX >= 160) {
      EndOfPixels();
      return;
    }
  }
  if (DMGPPU.WinDots < 166) {
    if ((DMGPPU.LCDC & 0x20) && DMGPPU.WinDots == DMGPPU.WX && DMGPPU.LY >= DMGPPU.WY) StartWindow();
    DMGPPU.WinDots++;
  }
}

void EnterHBlank() {
  fetchAddress = 0;
  SetMode(kModeHBlank);
  dotStop = true;
  lazyDrawing = false;
}

// ---- spans of dots ----
//
// The drawing dots run in steps of several dots wherever nothing between
// them can tell: the fetch of a tile while no pixels flow (the line's first,
// and the window's after its discarded one), the window's discarded fetch,
// and tiles of eight pixels from the top of the fetcher's loop, the first
// with the pixels the fine scroll drops and the line's last one cut where
// the pixels end. Each step leaves what its dots one by one (DotMode3)
// leave; the registers cannot change inside one DrawTo (a write draws up to
// its time first) and video memory is locked. A step in whose dots the
// window could start runs dot by dot.

// The window dot from which on (the next eight dots counted) the window
// could start: none (0xFF) when it is off or below the line.
inline uint32_t WindowWatch() {
  return ((DMGPPU.LCDC & 0x20) && DMGPPU.LY >= DMGPPU.WY && DMGPPU.WX < 166) ? DMGPPU.WX : 0xFF;
}
// Whether the window can start at one of the eight dots from window dot w:
// watch (WindowWatch) is within w to w + 7.
inline bool WindowNear(uint32_t w, uint32_t watch) { return watch - w < 8; }

inline uint32_t WindowDotsAfter(uint32_t w, uint32_t dots) { return w + dots > 166 ? 166 : w + dots; }

// Eight background pixels (2-bit colours, the leftmost in bits 15-14) to
// line[0-15], each twice, from the table of four (bgQuadsValid).
[[gnu::always_inline]] inline void PutQuads(uint32_t* line, uint32_t pixels) {
  std::memcpy(line, bgQuads[pixels >> 8], sizeof(bgQuads[0]));
  std::memcpy(line + 8, bgQuads[pixels & 0xFF], sizeof(bgQuads[0]));
}

// Eight pixels of a tile row (as PutQuads) to line[0-15] (each twice), the
// sprite row's pixels sprite[0-7] over them.
[[gnu::always_inline]] inline void PutTile(uint32_t* line, const uint8_t* sprite, uint32_t pixels,
                                           bool sprites) {
  uint64_t spritePixels = 0;
  if (sprites) std::memcpy(&spritePixels, sprite, sizeof(spritePixels));
  if (spritePixels == 0) {
    if (bgQuadsValid) {
      PutQuads(line, pixels);
      return;
    }
    for (int i = 0; i < 8; i++)
      std::memcpy(line + 2 * i, &bgColour[(pixels >> (14 - 2 * i)) & 3], sizeof(bgColour[0]));
    return;
  }
  for (int i = 0; i < 8; i++) {
    const uint32_t colour = (pixels >> (14 - 2 * i)) & 3;
    const uint8_t sp = sprite[i];
    const uint64_t out = ((sp & 3) && (colour == 0 || !(sp & 0x20))) ? objColour[sp & 7] : bgColour[colour];
    std::memcpy(line + 2 * i, &out, sizeof(out));
  }
}

// Tiles from the top of the fetcher's loop with a tile fetched and pixels
// to flow, up to maxDots dots. A tile takes eight dots: the shifters take
// the fetched tile, the next one is fetched, eight pixels shift out, of
// which the first tile drops as many as the fine scroll asks (they land
// before pixel 0); the line's last tile ends at the dot of pixel 159 (its
// further pixels land past it), which counts no window dot. Returns the
// dots run.
[[gnu::noinline]] uint32_t DrawTiles(uint32_t maxDots) {
  const uint32_t drop = discardMask ? static_cast<uint32_t>(__builtin_ctz(discardMask)) : 0;
  // Pixels still to shift out, the dropped ones counted: the tiles up to
  // the one that ends the pixels, and that one's dots.
  const uint32_t slots = 160u - pixelX + drop;
  const uint32_t tilesToEnd = (slots + 7) / 8;
  const uint32_t lastDots = slots - 8 * (tilesToEnd - 1);
  uint32_t tiles = maxDots >= 8 * (tilesToEnd - 1) + lastDots ? tilesToEnd : maxDots / 8;
  // None of them may hold a dot at which the window could start.
  const uint32_t watch = WindowWatch();
  const uint32_t w = DMGPPU.WinDots;
  if (watch != 0xFF && watch >= w && (watch - w) / 8 < tiles) tiles = (watch - w) / 8;
  if (tiles == 0) return 0;
  const bool ended = tiles == tilesToEnd;

  const uint8_t lcdc = DMGPPU.LCDC;
  const bool sprites = spritesOnLine && (lcdc & 0x02);
  // The map row and the tile row: the window's were set when it started.
  uint16_t mapBase = mapRowBase;
  uint8_t columnOffset = 0;
  uint8_t row = fineRow;
  if (!windowMap) {
    const uint8_t y = static_cast<uint8_t>(DMGPPU.LY + DMGPPU.SCY);
    row = static_cast<uint8_t>((y & 7) * 2);
    mapBase = static_cast<uint16_t>(0x1800 + ((lcdc & 0x08) ? 0x400 : 0) + (y & 0xF8) * 4);
    columnOffset = DMGPPU.SCX >> 3;
  }
  const uint8_t* const map = VideoRAM + mapBase;
  // A tile's row: tile x 16 ($8000 block), or $1000 + the tile as a signed
  // number x 16, which is (tile xor $80) x 16 + $800; the row added.
  const uint32_t tileFlip = (lcdc & 0x10) ? 0 : 0x80;
  const uint32_t rowBase = ((lcdc & 0x10) ? 0 : 0x800) + row;
  // The shifters shift out the fetched tile, or without loads what they
  // hold (a tile empties them).
  const uint8_t keep = shiftLoad ? 0xFF : 0;
  uint8_t outLow = shiftLoad ? tileLow : shiftLow;
  uint8_t outHigh = shiftLoad ? tileHigh : shiftHigh;
  uint8_t low = tileLow, high = tileHigh;
  uint8_t col = column;
  uint32_t address = 0;
  int32_t at = static_cast<int32_t>(pixelX) - static_cast<int32_t>(drop);
  // A line whose pixels this call draws from the first to the last goes to
  // its frame row directly (the row takes them at the end of the pixels, in
  // this call, as from the line buffer), but for the tiles that reach past
  // either end of the row: they go to the line buffer, and their pixels
  // inside the row are copied afterwards.
  uint32_t* const frameRow = ended && pixelX == 0 ? FrameRow() : nullptr;
  // Two forms of the loop: a line without sprites whose background colours
  // come from the table of four (most lines) needs neither test per tile.
  const auto tileLoop = [&]<bool kPlain>() {
    for (uint32_t i = 0;;) {
      col++;
      address = ((map[(columnOffset + col) & 31] ^ tileFlip) << 4) + rowBase;
      low = VideoRAM[address];
      high = VideoRAM[address + 1];
      uint32_t* const line = frameRow && at >= 0 && at <= 152 ? frameRow : lineBuffer;
      const uint32_t pixels = kSpread.v[outLow] | kSpread.v[outHigh] << 1;
      if constexpr (kPlain) PutQuads(line + 2 * at, pixels);
      else PutTile(line + 2 * at, spriteLine + at, pixels, sprites);
      if (++i == tiles) break;
      at += 8;
      outLow = low & keep;
      outHigh = high & keep;
    }
  };
  if (!sprites && bgQuadsValid) tileLoop.operator()<true>();
  else tileLoop.operator()<false>();
  const uint32_t dots = ended ? 8 * (tiles - 1) + lastDots : 8 * tiles;
  if (ended) {
    shiftHigh = static_cast<uint8_t>(outHigh << lastDots);
    shiftLow = static_cast<uint8_t>(outLow << lastDots);
    pixelX = 160;
  } else {
    shiftHigh = 0;
    shiftLow = 0;
    pixelX = static_cast<uint8_t>(at + 8);
  }
  discardMask = 0;
  fineRow = row;
  DMGPPU.WinDots = static_cast<uint8_t>(WindowDotsAfter(w, ended ? dots - 1 : dots));
  column = col;
  tileLow = low;
  tileHigh = high;
  fetchAddress = static_cast<uint16_t>((address + 1) & 0x100F);
  fetchFlags |= kFlowing;
  fetchStep = static_cast<uint8_t>(dots & 7);
  if (frameRow) {
    std::memcpy(frameRow, lineBuffer, 2 * sizeof(frameRow[0]) * ((8 - drop) & 7));
    const uint32_t last = 160 - at;  // the last tile's pixels inside the row
    if (last < 8) std::memcpy(frameRow + 2 * at, lineBuffer + 2 * at, 2 * sizeof(frameRow[0]) * last);
  }
  if (ended) EndOfPixels(frameRow != nullptr);
  return dots;
}

// Runs dots of the drawing in steps (see above), up to maxDots; returns the
// dots run, 0 where the next dot must run on its own.
uint32_t DrawSpan(uint32_t maxDots) {
  uint32_t dots = 0;
  // The window's first fetch: discarded when its tile is in (the seventh
  // dot), and the fetch started again in that dot. No window dot counts.
  if (fetchStep == 0 && fetchFlags == kWindowDiscard) {
    if (maxDots < 7) return 0;
    for (int i = 0; i < 7; i++) Fetcher();
    fetchFlags = 0;
    fetchStep = 0;
    Fetcher();
    dots = 7;
  }
  // A tile fetched while no pixels flow; window dots count.
  if (!(fetchFlags & (kFetched | kWindowDiscard))) {
    const uint32_t n = 8u - fetchStep;
    if (dots + n > maxDots || WindowNear(DMGPPU.WinDots, WindowWatch())) return dots;
    for (uint32_t i = 0; i < n; i++) Fetcher();
    DMGPPU.WinDots = static_cast<uint8_t>(WindowDotsAfter(DMGPPU.WinDots, n));
    dots += n;
  }
  if (fetchStep != 0 || (fetchFlags & (kFetched | kWindowDiscard)) != kFetched) return dots;
  return dots + DrawTiles(maxDots - dots);
}

// The dots from the current one up to and including the one of pixel 159,
// when the window does not start again: a discarded window fetch to its
// end, the fetch under way, the pixels the fine scroll drops and those
// left. After the pixels: the dot that enters H-blank.
uint32_t DotsToEndOfPixels() {
  if (dotRoutine != DotMode3) return 1;
  uint32_t dots = 0;
  uint32_t step = fetchStep;
  uint8_t flags = fetchFlags;
  if (flags & kWindowDiscard) {
    dots += 7 - step;
    step = 1;
    flags = 0;
  }
  if (!(flags & kFetched)) {
    dots += 8 - step;
  } else if (!(flags & kFlowing)) {
    dots += (8 - step) & 7;
  }
  const uint32_t drop = discardMask ? static_cast<uint32_t>(__builtin_ctz(discardMask)) : 0;
  return dots + drop + (160u - pixelX);
}

// The dot event at the first tick of the 16-tick grid at or after the dot
// of pixel 159 (the frame row takes the line there), were the window not
// to start again (when it does, the event finds the pixels unfinished and
// comes again); after the pixels, at the dot that enters H-blank. One
// event a step: every 16 ticks.
void InsertDotEvent() {
  uint32_t delay = 16;
  if (!DMGOneEventAStep) {
    const uint32_t at = DrawStart() + kDMGTicksPerDot * (dotsRun + DotsToEndOfPixels() - 1);
    delay = (at - SchedTime + 15) & ~15u;
    if (delay < 16) delay = 16;
  }
  DMGDotEvent.Delay = delay;
  Sched_InsertEvent(&DMGDotEvent);
  DMGDotEvent.Delay = 16;
  dotEventMayBeQueued = true;
}

// Runs the drawing dots due by time (those at or before it).
[[gnu::hot]] void DrawTo(uint32_t time) {
  const uint32_t due = (time - DrawStart()) / 4 + 1;
  while (dotsRun < due && !dotStop) {
    if (dotRoutine == DotMode3 && !DMGOneEventAStep) {
      const uint32_t dots = DrawSpan(due - dotsRun);
      if (dots) {
        dotsRun += dots;
        continue;
      }
    }
    dotRoutine();
    dotsRun++;
  }
}

// Before a register that drawing reads changes.
inline void CatchUp() {
  if (lazyDrawing) DrawTo(SchedTime);
}

// The dot event: runs the dots up to its time and comes again until the
// line is drawn.
void DotEvent() {
  dotEventMayBeQueued = false;
  DrawTo(SchedTime);
  if (!dotStop) InsertDotEvent();
}

void CancelLineEvents() {
  lazyDrawing = false;
  dotEventMayBeQueued = false;
  Sched_CancelEvent(DMGDotEvent);
  Sched_CancelEvent(DMGLineStartEvent);
  Sched_CancelEvent(DMGMode3Event);
  Sched_CancelEvent(DMGLinePhaseEvent);
  Sched_CancelEvent(DMGLine153Event);
  Sched_CancelEvent(DMGBlankFrameEvent);
}

void BlankFrame() {
  for (int y = 0; y < kFrameHeight; y += 2)
    Video_FillLine(DMGShadeColors[0], y, kFrameWidth);
  Present();
}

void DisplayOn() {
  // The lines start afresh. Their events are queued only while the display
  // is on, but a state's event record may have queued them beside
  // registers that have it off: they go first, so each is queued once.
  for (TSchedEvent* e : {&DMGDotEvent, &DMGLineStartEvent, &DMGMode3Event, &DMGLinePhaseEvent, &DMGLine153Event})
    Sched_CancelEvent(*e);
  lazyDrawing = false;
  dotEventMayBeQueued = false;
  spriteCount = 0;
  std::memset(spriteList, 0, sizeof(spriteList));
  Sched_InsertEvent(&DMGMode3Event);
  windowLine = 0;
  CompareLYC();
  InsertLineStart(kLineStartTicks);
  phaseRoutine = NoPhase;
}

void DisplayOff() {
  DMGPPU.LY = 0;
  DMGPPU.Mode = kModeOff;
  presentSkip = 1;
  CancelLineEvents();
  Sched_InsertEvent(&DMGBlankFrameEvent);
}

// ---- DMA ----

void DMAEvent() {
  DMG_SetDMABus(TDMGDMABus{0, 0});
  dmaActive = false;
  if (DMGPPU.DMAIndex >= 160) {
    DMGPPU.DMAIndex = 160;
    return;
  }
  const uint8_t byte = DMG_DMARead(static_cast<uint16_t>(DMGPPU.DMA << 8 | DMGPPU.DMAIndex));
  DMGPPU.OAM[DMGPPU.DMAIndex] = byte;
  DMGPPU.DMAIndex++;
  DMG_SetDMABus(TDMGDMABus{byte, AccessClass});
  dmaActive = true;
  DMGDMAEvent.Delay = kDMAByteTicks;
  Sched_InsertEvent(&DMGDMAEvent);
}

void StartDMA() {
  Sched_CancelEvent(DMGDMAEvent);
  DMGPPU.DMAIndex = 0;
  DMG_SetDMABus(TDMGDMABus{0, 0});
  dmaActive = false;
  DMGDMAEvent.Delay = kDMAStartTicks;
  Sched_InsertEvent(&DMGDMAEvent);
  DMGDMAEvent.Delay = kDMAByteTicks;
}

// ---- register handlers ----

void ReadOAM(uint32_t address) {
  if ((DMGPPU.Mode & 0x02) || dmaActive) return;
  const uint32_t i = address & 0xFF;
  DataBus = i < 160 ? DMGPPU.OAM[i] : DMGPPU.OAMRest[i - 160];
}
void WriteOAM(uint32_t address) {
  if ((DMGPPU.Mode & 0x02) || dmaActive) return;
  DMGPPU.OAM[address & 0xFF] = DataBus;
}

void WriteLCDC(uint32_t) {
  CatchUp();
  const uint8_t old = DMGPPU.LCDC;
  DMGPPU.LCDC = DataBus;
  if ((old ^ DataBus) & 0x80) {
    if (DataBus & 0x80) DisplayOn();
    else DisplayOff();
  }
}
void ReadSTAT(uint32_t) {
  DataBus = static_cast<uint8_t>(0x80 | (DMGPPU.STAT & 0x78) | (DMGPPU.LYCFlag << 2) | (DMGPPU.Mode & 3));
}
void WriteSTAT(uint32_t) {
  CatchUp();
  const uint8_t old = DMGPPU.STAT;
  DMGPPU.STAT = DataBus;
  if (DMGPPU.LCDC & 0x80) {
    UpdateStatLine(old | DMGPPU.Mode);
    UpdateStatLine(DMGPPU.STAT);
  }
}

// A register read back as written.
template <uint8_t TDMGPPURegs::*R>
void ReadRegister(uint32_t) {
  DataBus = DMGPPU.*R;
}
// A register the drawing reads: the dots so far are drawn first. Palettes
// also rebuild their shades.
template <uint8_t TDMGPPURegs::*R, bool Palette = false>
void WriteDrawn(uint32_t) {
  CatchUp();
  DMGPPU.*R = DataBus;
  if constexpr (Palette) RebuildShades();
}
void WriteLYC(uint32_t) {
  CatchUp();
  DMGPPU.LYC = DataBus;
  if (DMGPPU.LCDC & 0x80) CompareLYC();
}
void WriteDMA(uint32_t) {
  DMGPPU.DMA = DataBus;
  StartDMA();
}

void InstallHandlers() {
  for (uint32_t a = 0; a < 0x100; a++) {
    DMGHighReadHandlers[a] = ReadOAM;
    if (a < 0xA0) DMGHighWriteHandlers[a] = WriteOAM;
  }
  const struct {
    uint32_t Address;
    TBusHandler Read, Write;
  } regs[] = {
      {0xFF40, ReadRegister<&TDMGPPURegs::LCDC>, WriteLCDC},
      {0xFF41, ReadSTAT, WriteSTAT},
      {0xFF42, ReadRegister<&TDMGPPURegs::SCY>, WriteDrawn<&TDMGPPURegs::SCY>},
      {0xFF43, ReadRegister<&TDMGPPURegs::SCX>, WriteDrawn<&TDMGPPURegs::SCX>},
      {0xFF44, ReadRegister<&TDMGPPURegs::LY>, nullptr},
      {0xFF45, ReadRegister<&TDMGPPURegs::LYC>, WriteLYC},
      {0xFF46, ReadRegister<&TDMGPPURegs::DMA>, WriteDMA},
      {0xFF47, ReadRegister<&TDMGPPURegs::BGP>, WriteDrawn<&TDMGPPURegs::BGP, true>},
      {0xFF48, ReadRegister<&TDMGPPURegs::OBP0>, WriteDrawn<&TDMGPPURegs::OBP0, true>},
      {0xFF49, ReadRegister<&TDMGPPURegs::OBP1>, WriteDrawn<&TDMGPPURegs::OBP1, true>},
      {0xFF4A, ReadRegister<&TDMGPPURegs::WY>, WriteDrawn<&TDMGPPURegs::WY>},
      {0xFF4B, ReadRegister<&TDMGPPURegs::WX>, WriteDrawn<&TDMGPPURegs::WX>},
  };
  for (const auto& r : regs) {
    DMGHighReadHandlers[r.Address & 0x1FF] = r.Read;
    if (r.Write) DMGHighWriteHandlers[r.Address & 0x1FF] = r.Write;
  }
}

void ClearRegisters() {
  std::memset(&DMGPPU, 0, sizeof(DMGPPU));
  DMGPPU.BGP = DMGPPU.OBP0 = DMGPPU.OBP1 = DMGPPU.DMA = 0xFF;
  DMGPPU.DMAIndex = 160;  // no DMA
}

void SetupEvents() {
  Sched_SetupEvent(DMGDotEvent, "DMG-DOT", 16, DotEvent);
  Sched_SetupEvent(DMGLineStartEvent, "DMG-LINE", kLineStartTicks, LineStart);
  Sched_SetupEvent(DMGLinePhaseEvent, "DMG-PHAS", kPhaseTicks, LinePhase);
  Sched_SetupEvent(DMGMode3Event, "DMG-MOD3", kMode3Ticks, EnterMode3);
  Sched_SetupEvent(DMGLine153Event, "DMG-153", kLine153Ticks, Line153Event);
  Sched_SetupEvent(DMGBlankFrameEvent, "DMG-BLNK", kDMGTicksPerFrame, BlankFrame);
  Sched_SetupEvent(DMGDMAEvent, "DMG-DMA", kDMAByteTicks, DMAEvent);
}

// ---- the registers, the drawing and the picture in a state ----

// The mode bytes the unit sets (a held line's too).
bool ModeValid(uint8_t mode) {
  constexpr uint8_t kModes[] = {kModeOff,    kModeLineStart, kModeScan,   kModeDraw,
                                kModeHBlank, kModeHBlank | 0x80, kModeVBlank, kModeVBlankHeld};
  for (uint8_t m : kModes)
    if (mode == m) return true;
  return false;
}

const char* CheckRegisters(const uint8_t* data, uint32_t) {
  TDMGPPURegs r;
  std::memcpy(&r, data, sizeof(r));
  if (r.LY > 153) return "LY out of range";
  if (r.WinDots > 166) return "window dot count out of range";
  if (r.DMAIndex > 160) return "DMA index out of range";
  if (r.LYCFlag > 1 || r.StatLine > 1) return "STAT flag neither 0 nor 1";
  if (!ModeValid(r.Mode)) return "mode out of range";
  return nullptr;
}

// A colour of the frame or the line buffer as a state holds it: the shade
// it shows (0-3), or kBlankCode for the colour of a frame nothing was drawn
// into yet (0).
constexpr uint8_t kBlankCode = 4;
uint8_t ShadeCode(uint32_t colour) {
  for (uint8_t c = 0; c < 4; c++)
    if (DMGShadeColors[c] == colour) return c;
  return kBlankCode;
}
uint32_t CodeColour(uint8_t code) { return code < 4 ? DMGShadeColors[code] : 0; }

// "DMGD": the drawing of the line under way (it runs behind, so a save can
// fall inside it: the fetcher, the shifters, the sprites found and the
// sprite row, the pixels drawn so far) and the present-skip flag.
struct TDrawWork {
  uint8_t PresentSkip = 1;
  uint8_t Drawing = 0;
  uint8_t DotStop = 0;
  uint32_t DrawLead = 0;
  uint32_t DotsRun = 0;
  uint8_t FetchStep = 0;
  uint16_t FetchAddress = 0;
  uint8_t TileLow = 0, TileHigh = 0, ShiftHigh = 0, ShiftLow = 0, Column = 0, FineRow = 0;
  uint16_t MapRowBase = 0;
  uint8_t WindowMap = 0, ShiftLoad = 0, DiscardMask = 0, CatchUp = 0, PixelX = 0, FetchFlags = 0;
  uint8_t SpritesOnLine = 0, SpriteCount = 0;
  uint8_t SpriteList[10][4] = {};
  uint8_t SpriteLine[160] = {};
  uint8_t LinePixels[160] = {};  // the line buffer's pixels, as shade codes
};
constexpr uint32_t kDrawWorkSize = 390;
uint8_t drawData[kDrawWorkSize];

void PackDrawWork(TStatePack& p, TDrawWork& w) {
  for (uint8_t* f : {&w.PresentSkip, &w.Drawing, &w.DotStop}) p.Field(*f);
  p.Field(w.DrawLead);
  p.Field(w.DotsRun);
  p.Field(w.FetchStep);
  p.Field(w.FetchAddress);
  for (uint8_t* f : {&w.TileLow, &w.TileHigh, &w.ShiftHigh, &w.ShiftLow, &w.Column, &w.FineRow}) p.Field(*f);
  p.Field(w.MapRowBase);
  for (uint8_t* f : {&w.WindowMap, &w.ShiftLoad, &w.DiscardMask, &w.CatchUp, &w.PixelX, &w.FetchFlags,
                     &w.SpritesOnLine, &w.SpriteCount})
    p.Field(*f);
  p.Bytes(w.SpriteList, sizeof(w.SpriteList));
  p.Bytes(w.SpriteLine, sizeof(w.SpriteLine));
  p.Bytes(w.LinePixels, sizeof(w.LinePixels));
}

// Copies the drawing's variables into w (save) or w into them.
void CopyDrawWork(TDrawWork& w, bool save) {
  const auto field = [save](auto& kept, auto& live) {
    if (save) kept = static_cast<std::remove_reference_t<decltype(kept)>>(live);
    else live = static_cast<std::remove_reference_t<decltype(live)>>(kept);
  };
  field(w.PresentSkip, presentSkip);
  field(w.Drawing, lazyDrawing);
  field(w.DotStop, dotStop);
  field(w.DrawLead, drawLead);
  field(w.DotsRun, dotsRun);
  field(w.FetchStep, fetchStep);
  field(w.FetchAddress, fetchAddress);
  field(w.TileLow, tileLow);
  field(w.TileHigh, tileHigh);
  field(w.ShiftHigh, shiftHigh);
  field(w.ShiftLow, shiftLow);
  field(w.Column, column);
  field(w.FineRow, fineRow);
  field(w.MapRowBase, mapRowBase);
  field(w.WindowMap, windowMap);
  field(w.ShiftLoad, shiftLoad);
  field(w.DiscardMask, discardMask);
  field(w.CatchUp, catchUp);
  field(w.PixelX, pixelX);
  field(w.FetchFlags, fetchFlags);
  field(w.SpritesOnLine, spritesOnLine);
  field(w.SpriteCount, spriteCount);
  if (save) {
    std::memcpy(w.SpriteList, spriteList, sizeof(spriteList));
    std::memcpy(w.SpriteLine, spriteLine, sizeof(w.SpriteLine));
    for (int x = 0; x < 160; x++) w.LinePixels[x] = ShadeCode(lineBuffer[2 * x]);
  } else {
    std::memcpy(spriteList, w.SpriteList, sizeof(spriteList));
    std::memcpy(spriteLine, w.SpriteLine, sizeof(w.SpriteLine));
    for (int x = 0; x < 160; x++) lineBuffer[2 * x] = lineBuffer[2 * x + 1] = CodeColour(w.LinePixels[x]);
  }
}

// What a file without "DMGD" gets: the values of power-on.
void ResetDrawWork() {
  TDrawWork w;
  std::memset(w.LinePixels, kBlankCode, sizeof(w.LinePixels));
  CopyDrawWork(w, false);
}

const char* DrawWorkFault(const TDrawWork& w) {
  for (uint8_t flag : {w.PresentSkip, w.Drawing, w.DotStop, w.WindowMap, w.ShiftLoad, w.SpritesOnLine})
    if (flag > 1) return "drawing flag neither 0 nor 1";
  if (w.DrawLead > kDMGTicksPerLine || w.DotsRun > kDMGTicksPerLine / kDMGTicksPerDot)
    return "drawing time out of range";
  if (w.FetchStep > 7 || w.FineRow > 15 || (w.FetchFlags & ~(kFetched | kFlowing | kWindowDiscard)))
    return "fetcher out of range";
  if (w.MapRowBase > 0x1FE0) return "map row out of range";
  if (w.PixelX > 160 || w.CatchUp > 7 || (w.DiscardMask & (w.DiscardMask - 1)))
    return "pixel position out of range";
  if (w.SpriteCount > 10) return "sprite count out of range";
  for (uint8_t code : w.LinePixels)
    if (code > kBlankCode) return "shade out of range";
  return nullptr;
}

TDrawWork drawWork;
void PackDraw(TStatePack& p) { PackDrawWork(p, drawWork); }

const char* CheckDraw(const uint8_t* data, uint32_t size) {
  TDrawWork w;
  TStatePack p(const_cast<uint8_t*>(data), size, true);
  PackDrawWork(p, w);
  return DrawWorkFault(w);
}

void DrawBeforeSave() {
  CopyDrawWork(drawWork, true);
  State_RunPack(drawData, kDrawWorkSize, false, PackDraw);
}

void DrawAfterLoad() {
  State_RunPack(drawData, kDrawWorkSize, true, PackDraw);
  CopyDrawWork(drawWork, false);
}

// "DMGF": the frame as it stands, a shade code for every pair of output
// pixels, two to a byte (the left one in the low half): the rows the
// drawing has not reached yet are the previous frame's, the odd rows those
// of the last frame shown.
constexpr uint32_t kPictureSize = kFrameHeight * (kFrameWidth / 2) / 2;
uint8_t pictureData[kPictureSize];

void PictureBeforeSave() {
  for (int row = 0; row < kFrameHeight; row++) {
    const uint32_t* line = FrameLines[row];
    for (int x = 0; x < kFrameWidth / 2; x += 2) {
      const uint8_t left = line ? ShadeCode(line[2 * x]) : kBlankCode;
      const uint8_t right = line ? ShadeCode(line[2 * x + 2]) : kBlankCode;
      pictureData[row * (kFrameWidth / 4) + x / 2] = static_cast<uint8_t>(left | right << 4);
    }
  }
}

void PictureAfterLoad() {
  for (int row = 0; row < kFrameHeight; row++) {
    uint32_t* line = FrameLines[row];
    if (!line) continue;
    for (int x = 0; x < kFrameWidth / 2; x++) {
      const uint8_t codes = pictureData[row * (kFrameWidth / 4) + x / 2];
      line[2 * x] = line[2 * x + 1] = CodeColour((x & 1) ? codes >> 4 : codes & 15);
    }
  }
}

const char* CheckPicture(const uint8_t* data, uint32_t size) {
  for (uint32_t i = 0; i < size; i++)
    if ((data[i] & 15) > kBlankCode || (data[i] >> 4) > kBlankCode) return "shade out of range";
  return nullptr;
}

// The frame of a file without "DMGF": as at power-on.
void ClearPicture() {
  for (int row = 0; row < kFrameHeight; row++)
    if (FrameLines[row]) std::memset(FrameLines[row], 0, kFrameWidth * sizeof(uint32_t));
}

constinit TStateBlock drawBlock =
    State_Checked(State_ExtraBlock("DMGD", drawData, kDrawWorkSize, DrawAfterLoad, DrawBeforeSave), CheckDraw);
constinit TStateBlock pictureBlock = State_Checked(
    State_ExtraBlock("DMGF", pictureData, kPictureSize, PictureAfterLoad, PictureBeforeSave), CheckPicture);

}  // namespace

// ---- video memory ----

uint8_t DMG_VRAM_Read(uint16_t address) {
  if ((DMGPPU.Mode & 3) == 3) return DataBus = 0xFF;
  if (DMGDMABus.Class == 3) return DataBus = DMGDMABus.Byte;
  AccessClass = 3;
  return DataBus = VideoRAM[address & 0x1FFF];
}

void DMG_VRAM_Write(uint16_t address, uint8_t value) {
  if ((DMGPPU.Mode & 3) == 3 || DMGDMABus.Class == 3) return;
  VideoRAM[address & 0x1FFF] = value;
}

void DMG_VRAM_RegisterState() {
  State_RegisterBlock(vramBlock);
}

// ---- module ----

void DMG_PPU_PowerOn() {
  ClearRegisters();
  InstallHandlers();
  SetupEvents();
  Video_SetFrameSize(kFrameWidth, kFrameHeight);
  State_RegisterBlock(ppuBlock);
  State_RegisterBlock(drawBlock);
  State_RegisterBlock(pictureBlock);
}

void DMG_PPU_Reset() {
  CancelLineEvents();
  Sched_CancelEvent(DMGDMAEvent);
  ClearRegisters();
  windowLine = 0;
  phaseRoutine = NoPhase;
  dotRoutine = DotMode3;
  line153Stage = 0;
  scanThisLine = false;
  dmaActive = false;
  DMG_SetDMABus(TDMGDMABus{0, 0});
  RebuildShades();
  presentSkip = 1;
}

// The events are rebuilt from the registers: LCD off gets the blank-frame
// event; LCD on restarts the line LY from its beginning; a DMA in progress
// goes on with its next byte. The event block, when the state has one, then
// puts back the exact events. What "DMGD" and "DMGF" bring (the drawing of
// the line under way, the picture) is first set as at power-on, so a file
// without them runs on alike whatever ran before it.
void DMG_PPU_AfterLoad() {
  loadedMode = DMGPPU.Mode;
  RebuildShades();
  ResetDrawWork();
  ClearPicture();
  CancelLineEvents();
  Sched_CancelEvent(DMGDMAEvent);
  DMG_SetDMABus(TDMGDMABus{0, 0});
  dmaActive = DMGPPU.DMAIndex > 0 && DMGPPU.DMAIndex < 160;
  line153Stage = 0;
  scanThisLine = false;
  dotRoutine = DotMode3;
  phaseRoutine = NoPhase;
  if (DMGPPU.LCDC & 0x80) {
    // Hold LY so that the next line start begins line LY again.
    DMGPPU.Mode = static_cast<uint8_t>((DMGPPU.LY >= 144 ? kModeVBlank : kModeHBlank) | 0x80);
    InsertLineStart(16);
  } else {
    DMGPPU.Mode = kModeOff;
    Sched_InsertEvent(&DMGBlankFrameEvent);
  }
  if (DMGPPU.DMAIndex < 160) Sched_InsertEvent(&DMGDMAEvent);
}

void DMG_PPU_StoreWork(uint8_t out[8]) {
  std::memset(out, 0, 8);
  for (int i = 0; i < 4; i++)
    if (kPhaseRoutines[i] == phaseRoutine) out[0] = static_cast<uint8_t>(i);
  out[1] = dotRoutine == EnterHBlank ? 1 : 0;
  out[2] = line153Stage;
  out[3] = windowLine;
  out[4] = scanThisLine ? 1 : 0;
  out[5] = dmaActive ? 1 : 0;
  out[6] = DMGDMABus.Byte;
  out[7] = DMGDMABus.Class;
}

const char* DMG_PPU_WorkFault(const uint8_t in[8]) {
  if (in[0] > 3 || in[1] > 1 || in[2] > 1 || in[4] > 1 || in[5] > 1 || in[7] > 3)
    return "picture unit's routine or flag out of range";
  return nullptr;
}

// Each event no further off than the wait the unit queues it with, and
// together as the line's sequence queues them: the line phase alone (it
// queues the line start, and mode 3 or line 153's step); mode 3 with the
// line start queued by the same phase; line 153's step with the line start
// of its phase, one step later at the second; the dot event, which the
// next mode 3 queues again, before the line start that ends its line.
// Otherwise an event would come to be queued while it still is, which
// breaks the scheduler's list, or the drawing would outlast its line.
const char* DMG_PPU_EventFault(const TDMGPictureEvents& e, const uint8_t work[8]) {
  const struct {
    const TDMGEventTime& Event;
    uint32_t Longest;
  } waits[] = {{e.Dot, kDotEventTicks},       {e.LineStart, kLineStartTicks},     {e.Phase, kPhaseTicks},
               {e.Mode3, kMode3Ticks},        {e.Line153, kLine153Ticks},         {e.BlankFrame, kDMGTicksPerFrame},
               {e.DMA, kDMAStartTicks}};
  for (const auto& w : waits)
    if (w.Event.Pending && w.Event.Ticks > w.Longest) return "event time out of range";
  if (e.Phase.Pending && (e.LineStart.Pending || e.Mode3.Pending || e.Line153.Pending || e.Dot.Pending))
    return "line phase event out of place";
  if (e.Mode3.Pending && (!e.LineStart.Pending || e.LineStart.Ticks - e.Mode3.Ticks != kDrawLead))
    return "mode 3 event out of place";
  if (e.Line153.Pending &&
      (!e.LineStart.Pending || e.LineStart.Ticks - e.Line153.Ticks != kLineStartTicks - kLine153Ticks * (1 + work[2])))
    return "line 153 event out of place";
  if (e.Dot.Pending && (!e.LineStart.Pending || e.Dot.Ticks >= e.LineStart.Ticks)) return "dot event past its line";
  return nullptr;
}

void DMG_PPU_LoadWork(const uint8_t in[8]) {
  dotEventMayBeQueued = true;
  phaseRoutine = kPhaseRoutines[in[0]];
  dotRoutine = kDotRoutines[in[1]];
  line153Stage = in[2];
  windowLine = in[3];
  scanThisLine = in[4] != 0;
  dmaActive = in[5] != 0;
  DMG_SetDMABus(TDMGDMABus{in[6], in[7]});
  // The rebuild from registers held LY; with the exact events the saved
  // mode byte holds again.
  DMGPPU.Mode = loadedMode;
}

bool DMG_PPU_Drawing() { return Sched_IsPending(DMGDotEvent); }

void DMG_PPU_PostBoot() {
  DMGPPU.BGP = 0xFC;
  DMGPPU.OBP0 = DMGPPU.OBP1 = 0xFF;
  RebuildShades();
  DataBus = 0x91;
  WriteLCDC(0xFF40);
}
