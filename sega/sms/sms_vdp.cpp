#include "sega/sms/sms_vdp.h"

#include <array>
#include <cstring>

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/video.h"
#include "sega/sms/sms_cpu.h"

TSMSVDPState SMSVDP;
TSchedEvent SMSVDPEvent;
uint8_t SMSVDPBlock[kSMSVDPBlockSize];
constinit TStateBlock SMSVDPStateBlock = State_Checked(
    State_Block("VDP1", SMSVDPBlock, kSMSVDPBlockSize, SMS_VDP_AfterLoad, SMS_VDP_BeforeSave), SMS_VDP_CheckState);

constinit TChipRecord SMSVDPChip = Chip_Record("SMS-PPU", SMS_VDP_PowerOn, nullptr, SMS_VDP_Reset);

namespace {

constexpr uint32_t kDotTicks = 10;

// ---- the per-dot actions ----

enum : uint8_t {
  ACT_NONE,
  ACT_DRAW_SPRITES,  // 0x000
  ACT_PIXEL_LEFT,    // 0x008-0x00F: pixel unless R0 bit 5 blanks the left column
  ACT_PIXEL,         // 0x010-0x107
  ACT_JUMP,          // 0x127
  ACT_FRAME_REQUEST, // 0x1E6
  ACT_LINE_END,      // 0x1E8
  ACT_IRQ_LINE,      // 0x1EA
  ACT_LINE_COUNTER,  // 0x1EC
  ACT_SPRITE_LATCH,  // 0x1F0
};

constexpr std::array<uint8_t, 512> MakeActions() {
  std::array<uint8_t, 512> a{};
  a[0x000] = ACT_DRAW_SPRITES;
  for (int i = 0x008; i <= 0x00F; i++) a[i] = ACT_PIXEL_LEFT;
  for (int i = 0x010; i <= 0x107; i++) a[i] = ACT_PIXEL;
  a[0x127] = ACT_JUMP;
  a[0x1E6] = ACT_FRAME_REQUEST;
  a[0x1E8] = ACT_LINE_END;
  a[0x1EA] = ACT_IRQ_LINE;
  a[0x1EC] = ACT_LINE_COUNTER;
  a[0x1F0] = ACT_SPRITE_LATCH;
  return a;
}
constexpr std::array<uint8_t, 512> kActions = MakeActions();

constexpr uint32_t NextIndex(uint32_t index) { return index == 0x127 ? 0x1D2 : (index + 1) & 0x1FF; }

// ---- access slots ----

enum : uint8_t {
  SLOT_IDLE = 0,
  SLOT_M4_NAME = 2,
  SLOT_M4_PATTERN = 3,
  SLOT_SPRITE_ATTR = 5,
  SLOT_SPRITE_PATTERN = 6,  // parameter: list slot x 2 + word
  SLOT_SPRITE_Y = 7,
  SLOT_GII_NAME = 8,
  SLOT_GII_COLOUR = 9,
  SLOT_GII_PATTERN = 10,
  SLOT_GI_NAME = 11,
  SLOT_GI_COLOUR = 12,
  SLOT_GI_PATTERN = 13,
  SLOT_TMS_Y = 14,
};

constexpr uint16_t Slot(uint8_t kind, uint8_t parameter) { return static_cast<uint16_t>(kind << 8 | parameter); }

using TSlotTable = std::array<uint16_t, 256>;

// The fetches of a sprite: attributes, then its two pattern words.
constexpr void SpriteFetches(TSlotTable& t, int first, int listSlot) {
  t[first] = Slot(SLOT_SPRITE_ATTR, static_cast<uint8_t>(listSlot));
  t[first + 1] = Slot(SLOT_SPRITE_PATTERN, static_cast<uint8_t>(listSlot * 2));
  t[first + 2] = Slot(SLOT_SPRITE_PATTERN, static_cast<uint8_t>(listSlot * 2 + 1));
}

constexpr TSlotTable MakeMode4Slots() {
  TSlotTable t{};
  int pair = 8;
  for (int c = 0; c < 32; c++) {
    t[4 * c] = Slot(SLOT_M4_NAME, static_cast<uint8_t>(c));
    if (c % 4 != 0) t[4 * c + 1] = Slot(SLOT_SPRITE_Y, static_cast<uint8_t>(pair++));
    t[4 * c + 2] = Slot(SLOT_M4_PATTERN, 0);
    t[4 * c + 3] = Slot(SLOT_M4_PATTERN, 1);
  }
  for (int j = 0; j < 4; j++) SpriteFetches(t, 132 + 3 * j, j);
  for (int j = 0; j < 4; j++) SpriteFetches(t, 234 + 3 * j, 4 + j);
  for (int p = 0; p < 8; p++) t[248 + p] = Slot(SLOT_SPRITE_Y, static_cast<uint8_t>(p));
  return t;
}

constexpr TSlotTable MakeTMSSlots(bool graphics2) {
  TSlotTable t{};
  int sprite = 8;
  for (int c = 0; c < 32; c++) {
    t[4 * c] = Slot(graphics2 ? SLOT_GII_NAME : SLOT_GI_NAME, static_cast<uint8_t>(c));
    if (c % 4 != 0) t[4 * c + 1] = Slot(SLOT_TMS_Y, static_cast<uint8_t>(sprite++));
    t[4 * c + 2] = Slot(graphics2 ? SLOT_GII_COLOUR : SLOT_GI_COLOUR, 0);
    t[4 * c + 3] = Slot(graphics2 ? SLOT_GII_PATTERN : SLOT_GI_PATTERN, 0);
  }
  for (int j = 0; j < 8; j++) t[248 + j] = Slot(SLOT_TMS_Y, static_cast<uint8_t>(j));
  return t;
}

constexpr TSlotTable kMode4Slots = MakeMode4Slots();
constexpr TSlotTable kGraphics1Slots = MakeTMSSlots(false);
constexpr TSlotTable kGraphics2Slots = MakeTMSSlots(true);
constexpr TSlotTable kBlankSlots{};

// How a mode draws its background.
enum : uint8_t { BG_BACKDROP, BG_MODE4, BG_TMS };

struct TModeInfo {
  const TSlotTable* Slots;
  uint8_t Background;
  uint8_t Lines;  // 0: 192, 1: 224, 2: 240
  bool Terminator;
};

constexpr TModeInfo kModes[16] = {
    {&kGraphics1Slots, BG_TMS, 0, true},      // 0 Graphics I
    {&kBlankSlots, BG_BACKDROP, 0, true},     // 1
    {&kBlankSlots, BG_BACKDROP, 0, true},     // 2
    {&kBlankSlots, BG_BACKDROP, 0, true},     // 3
    {&kGraphics2Slots, BG_TMS, 0, true},      // 4 Graphics II
    {&kBlankSlots, BG_BACKDROP, 0, true},     // 5
    {&kBlankSlots, BG_BACKDROP, 0, true},     // 6
    {&kBlankSlots, BG_BACKDROP, 0, true},     // 7
    {&kMode4Slots, BG_MODE4, 0, true},        // 8
    {&kMode4Slots, BG_BACKDROP, 0, true},     // 9
    {&kMode4Slots, BG_BACKDROP, 0, true},     // 10
    {&kMode4Slots, BG_BACKDROP, 0, true},     // 11
    {&kMode4Slots, BG_MODE4, 0, true},        // 12
    {&kMode4Slots, BG_MODE4, 1, false},       // 13: 224 lines
    {&kMode4Slots, BG_MODE4, 2, false},       // 14: 240 lines
    {&kMode4Slots, BG_BACKDROP, 0, true},     // 15
};

constexpr uint16_t kDisplayLines[3] = {192, 224, 240};
// V value at which the counter jumps back, NTSC and PAL.
constexpr uint16_t kJumpLine[2][3] = {{0xDB, 0xEB, 0xF3}, {0xF3, 0x103, 0x10B}};
constexpr uint16_t kFrameLines[2] = {262, 313};
constexpr int16_t kRowRestart[2] = {-19, -46};

// A dot's place in the cycle of a line as the batched timing walks it: 0 at
// 0x1ED (after the line counter's dot), 341 at 0x1EC.
constexpr uint32_t CyclePlace(uint32_t index) {
  return index >= 0x1ED ? index - 0x1ED : index <= 0x127 ? index + 19 : index - 0x1D2 + 315;
}
constexpr uint32_t kFrameRequestPlace = CyclePlace(0x1E6), kLineEndPlace = CyclePlace(0x1E8),
                   kIRQPlace = CyclePlace(0x1EA), kCounterPlace = CyclePlace(0x1EC);

// The dots from the next dot to run up to and including the next one where
// the interrupt line can change while no port access comes between: 0x1EA
// of the line whose frame request is set at 0x1E6 (and of the current line
// when its 0x1E6 is already past), 0x1EC where the line counter runs out.
// The display state, the V counter and the line counter are followed line
// by line from the current ones; every frame has a frame request, so the
// walk ends within a frame.
uint32_t DotsToPoint(const TSMSVDPState& s) {
  uint32_t place = CyclePlace(s.H & 0x1FF);
  uint32_t v = s.V, counter = s.LineCounter, state = s.DisplayState, dots = 0;
  const uint32_t lines = kDisplayLines[s.LinesKind], jump = kJumpLine[s.PAL][s.LinesKind];
  const uint32_t frame = kFrameLines[s.PAL];
  for (uint32_t n = 0; n <= 2 * 313u; n++) {
    if (place <= kFrameRequestPlace && state == 2) return dots + kIRQPlace - place + 1;
    if (place > kFrameRequestPlace && place <= kIRQPlace) return dots + kIRQPlace - place + 1;
    if (place <= kLineEndPlace) {
      v = (v + 1) & 0x1FF;
      if (v == jump) v = (v - frame) & 0x1FF;
    }
    if (state <= 2) {
      if (counter == 0) return dots + kCounterPlace - place + 1;
      counter--;
    } else {
      counter = s.Reg[10];
    }
    if (v == lines)
      state = 2;
    else if (v == 0)
      state = 1;
    else if (v == 0x1FF)
      state = 0;
    dots += 342 - place;
    place = 0;
  }
  return dots;
}

inline uint8_t HFlip(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// The low byte first (the host is little-endian, as the Z80 core requires).
inline uint16_t VRAMWord(uint32_t wordAddress) {
  uint16_t word;
  std::memcpy(&word, VideoRAM + (wordAddress & 0x1FFF) * 2, sizeof(word));
  return word;
}

inline uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
constexpr uint64_t kEachByte = 0x0101010101010101ull;

inline uint8_t CRAMColour(const TSMSVDPState& s, uint8_t index) {
  return s.CRAMMode4 ? s.CRAM[index & 0x1F] : kSMSTMSColours[index & 0x0F];
}
// The backdrop's colour byte (register 7, sprite palette).
inline uint8_t BackdropColour(const TSMSVDPState& s) { return CRAMColour(s, static_cast<uint8_t>(s.Reg[7] | 0x10)); }

void UpdateInterruptLine(const TSMSVDPState& s) {
  const uint8_t enables = static_cast<uint8_t>(((s.Reg[0] & 0x10) ? 0x40 : 0) | ((s.Reg[1] & 0x20) ? 0x80 : 0));
  SMSInterruptLine = (s.Requests & enables) ? 1 : 0;
}

uint8_t SpriteHeight(const TSMSVDPState& s) { return (s.Reg[1] & 0x02) ? 16 : 8; }

// Mode-4 evaluation of sprite n at Y.
void Evaluate(TSMSVDPState& s, uint8_t n, uint8_t y) {
  if (s.EvalStop != 0x3F) return;
  s.LastSprite = n;
  if (s.Terminator && y == 0xD0) {
    s.EvalStop = n;
    return;
  }
  const uint8_t line = static_cast<uint8_t>(s.V - y);
  if (line >= SpriteHeight(s)) return;
  s.Presence = static_cast<uint16_t>(s.Presence << 1 | 1);
  if ((s.Presence & 0x100) || s.SpriteCount >= 8) return;
  s.SpriteList[s.SpriteCount] = n;
  s.SpriteLine[s.SpriteCount] = line;
  s.SpriteCount++;
}

// Graphics I / II: the same range test without a terminator; the sprites
// are listed while presence bit 5 is clear and never drawn.
void EvaluateTMS(TSMSVDPState& s, uint8_t n, uint8_t y) {
  if (s.EvalStop != 0x3F) return;
  s.LastSprite = n;
  const uint8_t line = static_cast<uint8_t>(s.V - y);
  if (line >= SpriteHeight(s)) return;
  s.Presence = static_cast<uint16_t>(s.Presence << 1 | 1);
  if ((s.Presence & 0x20) || s.SpriteCount >= 8) return;
  s.SpriteList[s.SpriteCount] = n;
  s.SpriteLine[s.SpriteCount] = line;
  s.SpriteCount++;
}

// Mode 4: byte address of column c's name entry; notes the line within the
// tile.
inline uint32_t NameAddress(TSMSVDPState& s, uint32_t c) {
  uint32_t row, base;
  if (s.Mode <= 12) {
    row = s.V + s.VScroll;
    if (row >= 224) row -= 224;
    base = static_cast<uint32_t>(s.Reg[2] & 0x0E) << 10;
  } else {
    row = (s.V + s.VScroll) & 0xFF;
    base = (static_cast<uint32_t>(s.Reg[2] & 0x0C) << 10) + 0x700;
  }
  s.NameLine = static_cast<uint8_t>(row & 7);
  return base + (row >> 3) * 64 + 2 * ((c - (s.HScroll >> 3)) & 31);
}

// The pattern row of a name entry on a line within its tile.
inline uint32_t PatternRow(uint16_t entry, uint32_t line) {
  return (entry & 0x1FF) * 8 + ((entry & 0x400) ? 7u - line : line);
}

// Mode 4: the name entry read; the tile's pattern address.
inline void NameData(TSMSVDPState& s, uint16_t word) {
  s.NameEntry = word;
  s.PatternAddress = static_cast<uint16_t>(PatternRow(word, s.NameLine) * 4);
}

// Mode 4: pattern word 0 (planes 0-1) or 1 (planes 2-3, then the shift
// registers' low bytes are loaded).
inline void PatternData(TSMSVDPState& s, uint32_t second, uint16_t word) {
  uint8_t a = static_cast<uint8_t>(word), b = static_cast<uint8_t>(word >> 8);
  if (s.NameEntry & 0x200) {
    a = HFlip(a);
    b = HFlip(b);
  }
  if (!second) {
    s.PatternPlanes01 = static_cast<uint16_t>(a | b << 8);
    return;
  }
  s.Shift[0] = static_cast<uint16_t>((s.Shift[0] & 0xFF00) | (s.PatternPlanes01 & 0xFF));
  s.Shift[1] = static_cast<uint16_t>((s.Shift[1] & 0xFF00) | (s.PatternPlanes01 >> 8));
  s.Shift[2] = static_cast<uint16_t>((s.Shift[2] & 0xFF00) | a);
  s.Shift[3] = static_cast<uint16_t>((s.Shift[3] & 0xFF00) | b);
  s.Shift[4] = static_cast<uint16_t>((s.Shift[4] & 0xFF00) | ((s.NameEntry & 0x800) ? 0xFF : 0));
  s.Shift[5] = static_cast<uint16_t>((s.Shift[5] & 0xFF00) | ((s.NameEntry & 0x1000) ? 0xFF : 0));
}

inline uint32_t SpriteYAddress(const TSMSVDPState& s, uint32_t pair) {
  return (static_cast<uint32_t>(s.Reg[5] & 0x7E) << 7) + 2u * pair;
}

// The mode-4 sprite slots: the attribute word of list slot p, then pattern
// word p and 1 of list slot p shr 1; a Y pair's evaluation.
inline uint32_t SpriteAttrAddress(const TSMSVDPState& s, uint8_t p) {
  return (static_cast<uint32_t>(s.Reg[5] | 1) << 7) + 2u * s.SpriteList[p & 7];
}
inline uint32_t SpritePatternAddress(const TSMSVDPState& s, uint8_t p) {
  return s.PatternAddress + 2u * (p & 1) + ((s.Reg[6] & 0x04) ? 0x2000u : 0u);
}
inline void SpriteAttrData(TSMSVDPState& s, uint8_t p, uint16_t word) {
  const uint8_t slot = p & 7;
  s.SpriteX[slot] = static_cast<uint8_t>(word);
  const uint32_t tile = (word >> 8) & ((s.Reg[1] & 0x02) ? 0xFE : 0xFF);
  s.PatternAddress = static_cast<uint16_t>((tile * 8 + s.SpriteLine[slot]) * 4);
}
inline void SpritePatternData(TSMSVDPState& s, uint8_t p, uint16_t word) {
  uint8_t* bytes = s.SpritePattern[(p >> 1) & 7];
  bytes[2 * (p & 1)] = static_cast<uint8_t>(word);
  bytes[2 * (p & 1) + 1] = static_cast<uint8_t>(word >> 8);
}
inline void SpriteYData(TSMSVDPState& s, uint8_t p, uint16_t word) {
  Evaluate(s, static_cast<uint8_t>(2 * p), static_cast<uint8_t>(word));
  Evaluate(s, static_cast<uint8_t>(2 * p + 1), static_cast<uint8_t>(word >> 8));
}

// The Y pairs first to last (mode 4) in a row: what SpriteYData gives for
// each, the evaluation's state kept in locals.
void SpriteYPairs(TSMSVDPState& s, uint32_t first, uint32_t last) {
  if (s.EvalStop != 0x3F) return;
  const uint8_t* y = VideoRAM + SpriteYAddress(s, 0);  // within video memory for every pair
  const uint8_t v = static_cast<uint8_t>(s.V), height = SpriteHeight(s);
  const bool terminator = s.Terminator;
  uint32_t presence = s.Presence, count = s.SpriteCount, n = 2 * first;
  for (; n <= 2 * last + 1; n++) {
    if (terminator && y[n] == 0xD0) {
      s.EvalStop = static_cast<uint8_t>(n);
      break;
    }
    const uint8_t line = static_cast<uint8_t>(v - y[n]);
    if (line >= height) continue;
    presence = presence << 1 | 1;
    if ((presence & 0x100) || count >= 8) continue;
    s.SpriteList[count] = static_cast<uint8_t>(n);
    s.SpriteLine[count] = line;
    count++;
  }
  s.LastSprite = static_cast<uint8_t>(n <= 2 * last + 1 ? n : 2 * last + 1);
  s.Presence = static_cast<uint16_t>(presence);
  s.SpriteCount = static_cast<uint8_t>(count);
}

// Even dot: the slot word and the address of its fetch.
void SlotAddress(TSMSVDPState& s, uint32_t slot) {
  const uint16_t word = ((s.Reg[1] & 0x40) && s.DisplayState <= 1) ? s.Slots[slot] : 0;
  s.SlotWord = word;
  const uint8_t p = static_cast<uint8_t>(word);
  uint32_t byte;
  switch (word >> 8) {
    case SLOT_M4_NAME: byte = NameAddress(s, p); break;
    case SLOT_M4_PATTERN: byte = s.PatternAddress + 2u * p; break;
    case SLOT_SPRITE_ATTR: byte = SpriteAttrAddress(s, p); break;
    case SLOT_SPRITE_PATTERN: byte = SpritePatternAddress(s, p); break;
    case SLOT_SPRITE_Y: byte = SpriteYAddress(s, p); break;
    case SLOT_GII_NAME:
    case SLOT_GI_NAME:
      byte = ((static_cast<uint32_t>(s.Reg[2]) << 10) | ((s.V >> 3) * 32u) | p) & 0x3FFF;
      break;
    case SLOT_GII_COLOUR: byte = ((static_cast<uint32_t>(s.Reg[3]) << 6) | 0x3F) & s.TMSOffset; break;
    case SLOT_GII_PATTERN: byte = ((static_cast<uint32_t>(s.Reg[4]) << 11) | 0x7FF) & s.TMSOffset; break;
    case SLOT_GI_COLOUR: byte = s.Reg[3] * 64u + (s.TMSName >> 3); break;
    case SLOT_GI_PATTERN:
      byte = ((static_cast<uint32_t>(s.Reg[4]) << 11) | (static_cast<uint32_t>(s.TMSName) << 3) | (s.V & 7)) & 0x3FFF;
      break;
    case SLOT_TMS_Y: byte = (static_cast<uint32_t>(s.Reg[5]) << 7) + 4u * p; break;
    default: return;  // idle
  }
  s.FetchLatch = static_cast<uint16_t>(byte >> 1);
  if (word >> 8 >= SLOT_GII_NAME) s.ByteSelect = static_cast<uint8_t>(byte & 1);
}

// Odd dot: the word of the pending slot and what its kind does with it.
void SlotData(TSMSVDPState& s) {
  const uint8_t kind = static_cast<uint8_t>(s.SlotWord >> 8);
  if (kind == SLOT_IDLE || kind == 1 || kind == 4 || kind > SLOT_TMS_Y) return;
  const uint16_t word = VRAMWord(s.FetchLatch);
  s.FetchLatch = word;
  const uint8_t p = static_cast<uint8_t>(s.SlotWord);
  const uint8_t lo = static_cast<uint8_t>(word), hi = static_cast<uint8_t>(word >> 8);
  const uint8_t byte = s.ByteSelect ? hi : lo;
  switch (kind) {
    case SLOT_M4_NAME: NameData(s, word); break;
    case SLOT_M4_PATTERN: PatternData(s, p & 1, word); break;
    case SLOT_SPRITE_ATTR: SpriteAttrData(s, p, word); break;
    case SLOT_SPRITE_PATTERN: SpritePatternData(s, p, word); break;
    case SLOT_SPRITE_Y: SpriteYData(s, p, word); break;
    case SLOT_GII_NAME:
      s.TMSOffset = static_cast<uint16_t>(0x2000 | ((s.V >> 6) & 3) << 11 | byte << 3 | (s.V & 7));
      break;
    case SLOT_GI_NAME: s.TMSName = byte; break;
    case SLOT_GII_COLOUR:
    case SLOT_GI_COLOUR: s.TMSColour = byte; break;
    case SLOT_GII_PATTERN:
    case SLOT_GI_PATTERN:
      s.Shift[0] = static_cast<uint16_t>((s.Shift[0] & 0xFF00) | byte);
      s.TMSCurrentColour = s.TMSColour;
      break;
    case SLOT_TMS_Y: EvaluateTMS(s, p, byte); break;
    default: break;
  }
}

// Pixel k of a byte window is its bit 7 - k: lane (byte) k of the table's
// word holds that bit.
constexpr std::array<uint64_t, 256> MakeChunky() {
  std::array<uint64_t, 256> t{};
  for (uint32_t b = 0; b < 256; b++)
    for (uint32_t k = 0; k < 8; k++)
      if ((b >> (7 - k)) & 1) t[b] |= uint64_t{1} << (8 * k);
  return t;
}
constexpr std::array<uint64_t, 256> kChunky = MakeChunky();

// Pixel k's colour index bits from the four plane bytes (pixel k is bit
// 7 - k of each).
inline uint64_t IndexRow(uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) {
  return kChunky[p0] | kChunky[p1] << 1 | kChunky[p2] << 2 | kChunky[p3] << 3;
}

// The sprites listed for this line into the sprite line, slot 7 first so
// that slot 0 is on top; the pattern bytes are used up.
void DrawSprites(TSMSVDPState& s) {
  if (!s.SpriteLineClear) {
    std::memset(s.SpriteBuffer, 0, sizeof(s.SpriteBuffer));
    std::memset(s.Overlap, 0, sizeof(s.Overlap));
  }
  s.SpriteLineClear = s.DrawSet == 0;
  for (int k = 7; k >= 0; k--) {
    if (!((s.DrawSet >> k) & 1)) continue;
    const uint8_t* p = s.SpritePattern[k];
    // The row's pixels from the left, up to its last one not transparent.
    uint32_t x = s.SpriteX[k];
    for (uint64_t row = IndexRow(p[0], p[1], p[2], p[3]); row; row >>= 8, x++) {
      const uint8_t c = static_cast<uint8_t>(row);
      if (!c) continue;
      s.SpriteBuffer[x] = static_cast<uint8_t>(c | 0x10);
      s.Overlap[x]++;
    }
  }
  std::memset(s.SpritePattern, 0, sizeof(s.SpritePattern));
}

// Pixel x of the active display: background, then the sprite line.
inline uint8_t Pixel(TSMSVDPState& s, uint32_t x, uint8_t backdrop) {
  if (s.DisplayState != 1 || !(s.Reg[1] & 0x40)) return backdrop;
  if (s.Overlap[x] > 1) s.Status |= 0x20;
  uint8_t bg = backdrop;
  if (s.Background == BG_MODE4) {
    const uint32_t bit = 7 + (s.HScroll & 7);
    bg = static_cast<uint8_t>(((s.Shift[0] >> bit) & 1) | ((s.Shift[1] >> bit) & 1) << 1 |
                              ((s.Shift[2] >> bit) & 1) << 2 | ((s.Shift[3] >> bit) & 1) << 3 |
                              ((s.Shift[4] >> bit) & 1) << 4 | ((s.Shift[5] >> bit) & 1) << 5);
  } else if (s.Background == BG_TMS) {
    const uint8_t nibble = ((s.Shift[0] >> 7) & 1) ? s.TMSCurrentColour >> 4 : s.TMSCurrentColour & 0x0F;
    if (nibble) bg = nibble;
  }
  const uint8_t sprite = s.SpriteBuffer[x];
  if (sprite && (!(bg & 0x0F) || !(bg & 0x20))) return sprite;
  return bg;
}

// ---- tile-row caches of the batched runs ----
//
// Each entry is valid while its generation is the current one: a write of
// the row's video memory clears the row's entries; a CRAM write, new pixel
// pairs (the colour table built) and the start of a batched run (video
// memory may have changed outside the ports in between) move the current
// generation on (outside batched runs the caches are not used).
uint32_t rowGeneration = 1;

// The colour bytes of unflipped pattern rows by (row, palette).
struct TRowColours {
  uint64_t Colours;
  uint32_t Generation;
};
TRowColours rowCache[0x1000 * 2];

// The frame pixels of pattern rows, each pixel twice, by (row, palette,
// horizontal flip): entry 4 row + 2 palette + flip.
struct alignas(64) THostRow {
  uint32_t Pixels[16];
};
THostRow hostRows[0x1000 * 4];
uint32_t hostGeneration[0x1000 * 4];

// A write of video memory byte a: the entries of its pattern row.
inline void ForgetRow(uint32_t a) {
  const uint32_t row = (a & 0x3FFF) >> 2;
  rowCache[2 * row].Generation = rowCache[2 * row + 1].Generation = 0;
  std::memset(hostGeneration + 4 * row, 0, 4 * sizeof(uint32_t));
}

// The pixel pairs follow ColorTable, which only SMS_VDP_BuildColorTable
// writes while this machine runs.
void TakePixelPairs(TSMSVDPState& s) {
  for (uint32_t i = 0; i < 256; i++) {
    const uint64_t c = ColorTable[i & 0x3F];
    s.PixelPairs[i] = c | c << 32;
  }
  rowGeneration++;
}

// count (a multiple of 8) frame pixel pairs of one value.
inline void FillPixels(uint32_t* dest, uint32_t count, uint64_t pair) {
  const uint64_t four[4] = {pair, pair, pair, pair};
  for (uint32_t x = 0; x < count; x += 8) {
    std::memcpy(dest + 2 * x, four, sizeof(four));
    std::memcpy(dest + 2 * x + 8, four, sizeof(four));
  }
}

// The frame row a line goes to, or null when it lies outside the frame.
inline uint32_t* OutputRowPixels(const TSMSVDPState& s) {
  const int32_t row = s.OutputRow;
  if (row < 0 || row >= 240 || 2 * row >= FrameHeight || FrameWidth < 512) return nullptr;
  return FrameLines[2 * row];
}

void OutputLine(const TSMSVDPState& s) {
  uint32_t* dest = OutputRowPixels(s);
  if (!dest) return;
  // A line of one colour (the border, a blank display) is one pair over.
  const uint64_t first = s.LineBuffer[0] * kEachByte;
  int same = 0;
  while (same < 256 && Load8(s.LineBuffer + same) == first) same += 8;
  if (same == 256) {
    FillPixels(dest, 256, s.PixelPairs[s.LineBuffer[0]]);
    return;
  }
  for (int x = 0; x < 256; x += 4) {
    const uint8_t* in = s.LineBuffer + x;
    const uint64_t four[4] = {s.PixelPairs[in[0]], s.PixelPairs[in[1]], s.PixelPairs[in[2]], s.PixelPairs[in[3]]};
    std::memcpy(dest + 2 * x, four, sizeof(four));
  }
}

// drawn: the line already went straight to its frame row (LineRun).
void LineEnd(TSMSVDPState& s, bool drawn = false) {
  if (!drawn) OutputLine(s);
  s.OutputRow++;
  s.EvalStop = 0x3F;
  s.Status |= s.Requests & 0x80;
  if (s.Presence & 0x100) s.Status |= 0x40;
  s.V++;
  s.HScroll = ((s.Reg[0] & 0x40) && (s.V & 0xF0) == 0) ? 0 : s.Reg[8];
  s.V &= 0x1FF;
  if (s.V == kJumpLine[s.PAL][s.LinesKind]) {
    s.OutputRow = kRowRestart[s.PAL];
    s.V = static_cast<uint16_t>((s.V - kFrameLines[s.PAL]) & 0x1FF);
    Video_DoubleLines(512, 480);
    Video_BlitFrame();
  }
}

void LineCounter(TSMSVDPState& s) {
  if (s.DisplayState <= 2) {
    if (s.LineCounter-- == 0) {
      s.Requests |= 0x40;
      UpdateInterruptLine(s);
      s.LineCounter = s.Reg[10];
    }
  } else {
    s.LineCounter = s.Reg[10];
  }
  if (s.V == kDisplayLines[s.LinesKind]) {
    s.DisplayState = 2;
  } else if (s.V == 0) {
    s.DisplayState = 1;
    s.VScroll = s.Reg[9];
  } else if (s.V == 0x1FF) {
    s.DisplayState = 0;
  }
}

// The actions of the border dots (no pixel, no jump).
inline void BorderAction(TSMSVDPState& s, uint8_t action) {
  switch (action) {
    case ACT_DRAW_SPRITES: DrawSprites(s); break;
    case ACT_FRAME_REQUEST:
      if (s.DisplayState == 2) {
        s.Requests |= 0x80;
        s.DisplayState = 3;
      }
      break;
    case ACT_LINE_END: LineEnd(s); break;
    case ACT_IRQ_LINE: UpdateInterruptLine(s); break;
    case ACT_LINE_COUNTER: LineCounter(s); break;
    case ACT_SPRITE_LATCH:
      s.DrawSet = static_cast<uint8_t>(s.Presence);
      s.SpriteCount = 0;
      s.Presence = 0;
      break;
    default: break;
  }
}

[[gnu::hot]] inline void Dot(TSMSVDPState& s) {
  uint8_t colour = static_cast<uint8_t>(s.Reg[7] | 0x10);
  const uint32_t index = s.H & 0x1FF;
  s.H++;
  switch (kActions[index]) {
    case ACT_NONE: break;
    case ACT_PIXEL_LEFT:
      if (s.Reg[0] & 0x20) break;
      colour = Pixel(s, index - 8, colour);
      break;
    case ACT_PIXEL: colour = Pixel(s, index - 8, colour); break;
    case ACT_JUMP: s.H = 0x1D2; break;
    default: BorderAction(s, kActions[index]); break;
  }
  // Only the pixels of dots 8-263 are ever output.
  if (index - 8 < 256) s.LineBuffer[index - 8] = CRAMColour(s, colour);
  for (uint16_t& r : s.Shift) r = static_cast<uint16_t>(r << 1);
  if (index & 1)
    SlotData(s);
  else
    SlotAddress(s, index >> 1);
}

// The four slots of a group in mode 4 while fetching (slots 4c to 4c + 3:
// name of column c, sprite Y pair or idle, the two pattern words), as the
// slot routines run them one by one.
inline void Mode4GroupSlots(TSMSVDPState& s, uint32_t column) {
  if (column >= 32) {  // slots 128-131 are idle
    s.SlotWord = 0;
    return;
  }
  uint16_t word = VRAMWord(NameAddress(s, column) >> 1);
  NameData(s, word);
  if (column & 3) {
    const uint32_t pair = 8 + column - column / 4 - 1;
    word = VRAMWord(SpriteYAddress(s, pair) >> 1);
    Evaluate(s, static_cast<uint8_t>(2 * pair), static_cast<uint8_t>(word));
    Evaluate(s, static_cast<uint8_t>(2 * pair + 1), static_cast<uint8_t>(word >> 8));
  }
  word = VRAMWord(s.PatternAddress >> 1);
  PatternData(s, 0, word);
  word = VRAMWord((s.PatternAddress + 2u) >> 1);
  PatternData(s, 1, word);
  s.FetchLatch = word;
  s.SlotWord = Slot(SLOT_M4_PATTERN, 1);
}


// The eight dots 8c + 8 to 8c + 15 (c = 0-31) of the pixel region in one
// step, with what the eight single dots give: the registers stand still
// between two port accesses, so the eight pixels come from the shift
// registers as they stand at the group's start (pixel k sees them shifted
// k times), the eight shifts are one, and the group's four slots (name,
// sprite Y, two pattern words in mode 4; name, sprite Y, colour, pattern
// in Graphics I / II) come after them in their order: only the last one
// loads the shift registers, after the last shift.
[[gnu::hot]] void PixelGroup(TSMSVDPState& s, uint32_t index) {
  const uint32_t x0 = index - 8;
  const uint8_t backdrop = static_cast<uint8_t>(s.Reg[7] | 0x10);
  const bool active = s.DisplayState == 1 && (s.Reg[1] & 0x40) && !(x0 == 0 && (s.Reg[0] & 0x20));
  uint8_t* out = s.LineBuffer + x0;
  if (!active) {
    std::memset(out, CRAMColour(s, backdrop), 8);
  } else {
    uint8_t bg[8];
    if (s.Background == BG_MODE4) {
      const uint32_t fine = s.HScroll & 7;
      const uint64_t c = kChunky[(s.Shift[0] >> fine) & 0xFF] | kChunky[(s.Shift[1] >> fine) & 0xFF] << 1 |
                         kChunky[(s.Shift[2] >> fine) & 0xFF] << 2 | kChunky[(s.Shift[3] >> fine) & 0xFF] << 3 |
                         kChunky[(s.Shift[4] >> fine) & 0xFF] << 4 | kChunky[(s.Shift[5] >> fine) & 0xFF] << 5;
      std::memcpy(bg, &c, 8);
    } else if (s.Background == BG_TMS) {
      const uint8_t bits = static_cast<uint8_t>(s.Shift[0]);
      const uint8_t hi = s.TMSCurrentColour >> 4, lo = s.TMSCurrentColour & 0x0F;
      for (uint32_t k = 0; k < 8; k++) {
        const uint8_t nibble = ((bits >> (7 - k)) & 1) ? hi : lo;
        bg[k] = nibble ? nibble : backdrop;
      }
    } else {
      std::memset(bg, backdrop, 8);
    }
    if (Load8(s.Overlap + x0) & 0xFEFEFEFEFEFEFEFEull) s.Status |= 0x20;
    if (Load8(s.SpriteBuffer + x0)) {
      for (uint32_t k = 0; k < 8; k++) {
        const uint8_t sprite = s.SpriteBuffer[x0 + k];
        if (sprite && (!(bg[k] & 0x0F) || !(bg[k] & 0x20))) bg[k] = sprite;
      }
    }
    if (s.CRAMMode4) {
      for (uint32_t k = 0; k < 8; k++) out[k] = s.CRAM[bg[k] & 0x1F];
    } else {
      for (uint32_t k = 0; k < 8; k++) out[k] = kSMSTMSColours[bg[k] & 0x0F];
    }
  }
  for (uint16_t& r : s.Shift) r = static_cast<uint16_t>(r << 8);
  s.H = static_cast<uint16_t>(s.H + 8);
  const uint32_t slot = index >> 1;
  if (!(s.Reg[1] & 0x40) || s.DisplayState > 1) {
    s.SlotWord = 0;  // the blank table: four idle slots
  } else if (s.Slots == kMode4Slots.data()) {
    Mode4GroupSlots(s, slot >> 2);
  } else {
    for (uint32_t j = 0; j < 4; j++) {
      SlotAddress(s, slot + j);
      SlotData(s);
    }
  }
}

// ---- spans ----

// From each dot index: the dots before the next one with an action other
// than a pixel (that dot not counted; 0 on such a dot).
constexpr std::array<uint16_t, 512> MakeRunToAction() {
  std::array<uint16_t, 512> d{};
  for (uint32_t i = 0; i < 512; i++) {
    uint32_t index = i;
    uint16_t n = 0;
    while (kActions[index] == ACT_NONE || kActions[index] == ACT_PIXEL || kActions[index] == ACT_PIXEL_LEFT) {
      index = NextIndex(index);
      n++;
    }
    d[i] = n;
  }
  return d;
}
constexpr std::array<uint16_t, 512> kRunToAction = MakeRunToAction();

// True while the slots come from the blank table: every pixel is the
// backdrop and every slot idle.
inline bool BlankSlots(const TSMSVDPState& s) { return !(s.Reg[1] & 0x40) || s.DisplayState > 1; }

// Up to n dots from an even dot of a line whose slots come from the blank
// table, to the next dot with an action other than a pixel, in one step:
// the pixels of the pixel region the backdrop, the shifts, the slot word
// the blank table's. Returns the dots run (0 when fewer than two fit).
uint32_t BlankSpan(TSMSVDPState& s, uint32_t index, uint32_t n) {
  const uint32_t k = n < kRunToAction[index] ? n : kRunToAction[index];
  if (k < 2) return 0;
  const uint32_t first = index < 8 ? 8 : index, end = index + k < 264 ? index + k : 264;
  if (first < end) std::memset(s.LineBuffer + (first - 8), BackdropColour(s), end - first);
  s.H = static_cast<uint16_t>(s.H + k);
  for (uint16_t& r : s.Shift) r = k < 16 ? static_cast<uint16_t>(r << k) : 0;
  s.SlotWord = 0;
  return k;
}

// Border pairs from an even dot after the pixel region up to the pair of the
// jump at 0x127 or the line's end (at most n dots): each pair's action and
// slot, then the shifts of all of them at once (the slots there, sprite
// fetches and Y pairs, do not use them, nor do the actions; the column-0
// fetch before the pixel region does, so it goes with the pixel span or
// pair by pair). An action that switches the slots to the blank table ends
// the span after its pair. Returns the dots run (0 when no whole pair fits).
uint32_t BorderSpan(TSMSVDPState& s, uint32_t index, uint32_t n) {
  if (index < 264) return 0;
  const uint32_t stop = index <= 0x126 ? 0x126 : 0x200;
  const uint32_t end = index + ((n < stop - index ? n : stop - index) & ~1u);
  if (end == index) return 0;
  uint32_t i = index;
  for (; i < end; i += 2) {
    if (kActions[i] != ACT_NONE) {
      BorderAction(s, kActions[i]);
      if (BlankSlots(s)) {
        s.SlotWord = 0;
        i += 2;
        break;
      }
    }
    const uint16_t word = s.Slots[i >> 1];
    const uint8_t p = static_cast<uint8_t>(word);
    uint16_t data;
    switch (word >> 8) {
      case SLOT_IDLE: s.SlotWord = word; continue;
      case SLOT_SPRITE_ATTR:
        data = VRAMWord(SpriteAttrAddress(s, p) >> 1);
        SpriteAttrData(s, p, data);
        break;
      case SLOT_SPRITE_PATTERN:
        data = VRAMWord(SpritePatternAddress(s, p) >> 1);
        SpritePatternData(s, p, data);
        break;
      case SLOT_SPRITE_Y:
        data = VRAMWord(SpriteYAddress(s, p) >> 1);
        SpriteYData(s, p, data);
        break;
      default:
        SlotAddress(s, i >> 1);
        SlotData(s);
        continue;
    }
    s.SlotWord = word;
    s.FetchLatch = data;
  }
  const uint32_t k = i - index;
  s.H = static_cast<uint16_t>(s.H + k);
  for (uint16_t& r : s.Shift) r = k < 16 ? static_cast<uint16_t>(r << k) : 0;
  return k;
}

// The mode-4 pixel region's groups in a row, each with what PixelGroup and
// Mode4GroupSlots give (docs/ARCHITECTURE.md, "The Master System"). A
// tile's row is carried as eight bytes, one a pixel: its colour indexes
// (bits 3-0, palette bit 4, priority bit 5) and its colours through CRAM;
// a group's pixels are the two rows in the shift registers moved by the
// fine scroll. The shift registers, the fetch words and the slot word are
// set from the last rows at the end.

// Plane i's byte of an index row (pixel k to bit 7 - k).
inline uint8_t PlaneOf(uint64_t row, uint32_t i) {
  return static_cast<uint8_t>((((row >> i) & 0x0101010101010101ull) * 0x8040201008040201ull) >> 56);
}

inline uint64_t ColoursOf(const TSMSVDPState& s, uint64_t index) {
  uint64_t c = 0;
  for (uint32_t k = 0; k < 8; k++) c |= static_cast<uint64_t>(s.CRAM[(index >> (8 * k)) & 0x1F]) << (8 * k);
  return c;
}

// The index row of a fetched tile: its pattern words, flipped by the name
// entry, with its palette and priority bits.
inline uint64_t TileIndexRow(uint16_t entry, uint16_t w0, uint16_t w1) {
  uint64_t row = IndexRow(static_cast<uint8_t>(w0), static_cast<uint8_t>(w0 >> 8), static_cast<uint8_t>(w1),
                          static_cast<uint8_t>(w1 >> 8));
  if (entry & 0x200) row = __builtin_bswap64(row);
  return row | ((entry & 0x800) ? 0x10 * kEachByte : 0) | ((entry & 0x1000) ? 0x20 * kEachByte : 0);
}

// In three passes: the fetches of the groups' columns (their rows' colours
// one after the other, behind the two rows in the shift registers), the
// pixels as one copy of those bytes moved by the fine scroll with the
// sprite line laid over them, then the sprite Y pairs.
[[gnu::hot]] void PixelSpan(TSMSVDPState& s, uint32_t index, uint32_t groups) {
  constexpr uint32_t kMost = 33 + 2;
  uint64_t rows[kMost];  // rows 0 and 1: the shift registers' high and low bytes
  uint16_t names[kMost], low[kMost], high[kMost];
  uint64_t shiftI[2] = {0, 0};
  for (uint32_t i = 0; i < 6; i++) {
    shiftI[0] |= kChunky[s.Shift[i] >> 8] << i;
    shiftI[1] |= kChunky[s.Shift[i] & 0xFF] << i;
  }
  rows[0] = ColoursOf(s, shiftI[0]);
  rows[1] = ColoursOf(s, shiftI[1]);
  const uint32_t first = index >> 3;  // the column the first group fetches
  // The name table row of this line.
  const uint32_t hcolumn = s.HScroll >> 3;
  const uint32_t nameBase = NameAddress(s, 0) - 2 * ((0 - hcolumn) & 31);
  uint32_t fetches = 0;
  for (uint32_t g = 0; g < groups; g++) {
    const uint32_t column = first + g;
    if (column >= 32) {  // slots 128-131 are idle: the low bytes stay 0
      names[g + 2] = low[g + 2] = high[g + 2] = 0;
      rows[g + 2] = s.CRAM[0] * kEachByte;
      continue;
    }
    const uint16_t word = VRAMWord((nameBase + 2 * ((column - hcolumn) & 31)) >> 1);
    const uint32_t pattern = PatternRow(word, s.NameLine) * 4;
    const uint16_t w0 = VRAMWord(pattern >> 1), w1 = VRAMWord((pattern >> 1) + 1);
    const uint32_t palette = (word >> 11) & 1;
    TRowColours& e = rowCache[((pattern >> 2) & 0xFFF) * 2 + palette];
    if (e.Generation != rowGeneration) {
      e.Colours = ColoursOf(s, TileIndexRow(static_cast<uint16_t>(word & 0x800), w0, w1));
      e.Generation = rowGeneration;
    }
    rows[g + 2] = (word & 0x200) ? __builtin_bswap64(e.Colours) : e.Colours;
    names[g + 2] = word;
    low[g + 2] = w0;
    high[g + 2] = w1;
    fetches = g + 1;
  }
  // Group g's pixel k is byte 8 (g + 1) - fine + k of the rows. A span
  // from dot 0 starts with the column-0 fetch, whose dots have no pixels.
  const uint32_t skip = index == 0 ? 1 : 0, pixels = 8 * (groups - skip);
  const uint32_t fine = s.HScroll & 7;
  const uint32_t x0 = index + 8 * skip - 8;
  uint8_t* out = s.LineBuffer + x0;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(rows) + 8 * (skip + 1) - fine;
  if (s.DisplayState != 1) {
    std::memset(out, BackdropColour(s), pixels);  // above the display
  } else {
    std::memcpy(out, bytes, pixels);
    // The left column blanked: that group's pixels are the backdrop, with
    // no collision and no sprite.
    const uint32_t from = (x0 == 0 && (s.Reg[0] & 0x20)) ? 8 : 0;
    if (from) std::memset(out, BackdropColour(s), 8);
    uint64_t overlap = 0, sprites = 0;
    for (uint32_t x = s.SpriteLineClear ? pixels : from; x < pixels; x += 8) {
      overlap |= Load8(s.Overlap + x0 + x);
      sprites |= Load8(s.SpriteBuffer + x0 + x);
    }
    if (overlap & 0xFEFEFEFEFEFEFEFEull) s.Status |= 0x20;
    if (sprites) {
      uint64_t indexes[kMost];
      indexes[0] = shiftI[0];
      indexes[1] = shiftI[1];
      for (uint32_t g = 0; g < groups; g++) indexes[g + 2] = TileIndexRow(names[g + 2], low[g + 2], high[g + 2]);
      const uint8_t* bg = reinterpret_cast<const uint8_t*>(indexes) + 8 * (skip + 1) - fine;
      for (uint32_t x = from; x < pixels; x++) {
        const uint8_t sprite = s.SpriteBuffer[x0 + x], b = bg[x];
        if (sprite && (!(b & 0x0F) || !(b & 0x20))) out[x] = s.CRAM[sprite & 0x1F];
      }
    }
  }
  // The sprite Y pairs of the columns that have one, until the evaluation
  // stops.
  for (uint32_t g = 0; g < groups && s.EvalStop == 0x3F; g++) {
    const uint32_t column = first + g;
    if (column >= 32 || !(column & 3)) continue;
    const uint32_t pair = 8 + column - column / 4 - 1;
    SpriteYData(s, static_cast<uint8_t>(pair), VRAMWord(SpriteYAddress(s, pair) >> 1));
  }
  // What the last groups leave: the shift registers hold the last two rows;
  // the fetch words are the last fetched tile's.
  s.H = static_cast<uint16_t>(s.H + 8 * groups);
  const uint64_t before = groups >= 2 ? TileIndexRow(names[groups], low[groups], high[groups]) : shiftI[1];
  const uint64_t last = TileIndexRow(names[groups + 1], low[groups + 1], high[groups + 1]);
  for (uint32_t i = 0; i < 6; i++) s.Shift[i] = static_cast<uint16_t>(PlaneOf(before, i) << 8 | PlaneOf(last, i));
  if (fetches) {
    const uint32_t t = fetches + 1;
    const uint16_t word = names[t];
    NameData(s, word);
    s.FetchLatch = high[t];
    const uint64_t row = TileIndexRow(word, low[t], high[t]);
    s.PatternPlanes01 = static_cast<uint16_t>(PlaneOf(row, 0) | PlaneOf(row, 1) << 8);
  }
  s.SlotWord = fetches == groups ? Slot(SLOT_M4_PATTERN, 1) : 0;
}

// ---- whole lines ----
//
// A mode-4 line whose dots from 0 through the pair of its end (0x1E8) run in
// one call, no port access falling inside it, goes in one pass with what
// the spans give: dot 0's action, the pixel region drawn straight into the
// line's frame row, the border's fetches and actions.

// A tile row's frame pixels from the cache, filled from its pattern words
// when stale (generation: rowGeneration, read once a line). key: pattern
// row x 4 + palette x 2 + horizontal flip.
inline const uint32_t* HostRow(const TSMSVDPState& s, uint32_t key, uint32_t generation) {
  THostRow& e = hostRows[key];
  if (hostGeneration[key] != generation) [[unlikely]] {
    const uint32_t pattern = (key >> 2) * 4, palette = (key >> 1) & 1;
    const uint16_t w0 = VRAMWord(pattern >> 1), w1 = VRAMWord((pattern >> 1) + 1);
    uint64_t index = IndexRow(static_cast<uint8_t>(w0), static_cast<uint8_t>(w0 >> 8), static_cast<uint8_t>(w1),
                              static_cast<uint8_t>(w1 >> 8));
    if (key & 1) index = __builtin_bswap64(index);
    for (uint32_t k = 0; k < 8; k++) {
      const uint64_t pair = s.PixelPairs[s.CRAM[((index >> (8 * k)) & 0x0F) | palette << 4]];
      std::memcpy(e.Pixels + 2 * k, &pair, sizeof(pair));
    }
    hostGeneration[key] = generation;
  }
  return e.Pixels;
}

// The low part of a name entry's cache key by the line within its tile and
// its bits 9-11 (the flips and the palette): the row within the tile x 4,
// palette x 2, horizontal flip.
constexpr std::array<std::array<uint8_t, 8>, 8> MakeRowKeys() {
  std::array<std::array<uint8_t, 8>, 8> t{};
  for (uint32_t line = 0; line < 8; line++)
    for (uint32_t f = 0; f < 8; f++)
      t[line][f] = static_cast<uint8_t>(((f & 2) ? 7 - line : line) * 4 + ((f >> 1) & 2) + (f & 1));
  return t;
}
constexpr std::array<std::array<uint8_t, 8>, 8> kRowKeys = MakeRowKeys();

// The mode-4 pixel region of a whole line (dots 0-263: the column-0 fetch,
// the 32 groups of pixels, the idle group) with what PixelSpan gives for
// it: the tile rows' frame pixels from the cache copied to where the fine
// scroll puts them, the sprite line laid over them; the line buffer is not
// written (LineBorder's line end outputs nothing).
[[gnu::hot]] void LinePixels(TSMSVDPState& s) {
  uint64_t shiftLow = 0;
  for (uint32_t i = 0; i < 6; i++) shiftLow |= kChunky[s.Shift[i] & 0xFF] << i;
  const uint32_t hcolumn = s.HScroll >> 3;
  // The name table row of this line: 32 words, column c at c - hcolumn.
  const uint32_t nameRow = NameAddress(s, 0) - 2 * ((0 - hcolumn) & 31);
  uint16_t nameWords[64];
  std::memcpy(nameWords, VideoRAM + (nameRow & 0x3FC0), 64);
  std::memcpy(nameWords + 32, nameWords, 64);
  const uint16_t* names = nameWords + ((0 - hcolumn) & 31);
  const uint32_t fine = s.HScroll & 7, line = s.NameLine;
  uint32_t* dest = OutputRowPixels(s);
  const bool shown = s.DisplayState == 1;
  // Column c's pixels are x = 8c + fine to 8c + fine + 7; the first fine
  // pixels come from the shift registers' low bytes.
  const uint64_t backdrop = s.PixelPairs[BackdropColour(s)];
  const uint32_t from = (s.Reg[0] & 0x20) ? 8 : 0;
  if (dest && !shown) {
    FillPixels(dest, 256, backdrop);
  } else if (dest) {
    for (uint32_t k = 8 - fine; k < 8; k++) {
      const uint64_t pair = s.PixelPairs[s.CRAM[(shiftLow >> (8 * k)) & 0x1F]];
      std::memcpy(dest + 2 * (k - 8 + fine), &pair, 8);
    }
    // A name entry's cache key: its tile x 32 + kRowKeys[line][bits 9-11].
    const uint8_t* low = kRowKeys[line].data();
    const uint32_t generation = rowGeneration;
    uint32_t* out = dest + 2 * fine;
    for (uint32_t c = 0; c < 31; c++) {
      const uint16_t entry = names[c];
      std::memcpy(out + 16 * c, HostRow(s, (entry & 0x1FF) * 32u + low[(entry >> 9) & 7], generation), 64);
    }
    const uint16_t entry = names[31];
    std::memcpy(out + 16 * 31, HostRow(s, (entry & 0x1FF) * 32u + low[(entry >> 9) & 7], generation), 8 * (8 - fine));
    FillPixels(dest, from, backdrop);
  }
  if (shown && !s.SpriteLineClear) {
    uint64_t overlap = 0;
    for (uint32_t x = from; x < 256; x += 8) overlap |= Load8(s.Overlap + x);
    if (overlap & 0xFEFEFEFEFEFEFEFEull) s.Status |= 0x20;
    // The background's colour index bytes where a sprite pixel lies: pixel
    // x is byte x - fine of column (x - fine) / 8, or of the shift
    // registers' low bytes before column 0.
    uint64_t indexes[33];
    uint64_t have = 1;
    indexes[0] = shiftLow;
    for (uint32_t x = from; dest && x < 256; x += 8) {
      if (!Load8(s.SpriteBuffer + x)) continue;
      for (uint32_t k = 0; k < 8; k++) {
        const uint8_t sprite = s.SpriteBuffer[x + k];
        if (!sprite) continue;
        const uint32_t byte = 8 + x + k - fine, r = byte >> 3;
        if (!((have >> r) & 1)) {
          const uint32_t pattern = PatternRow(names[r - 1], line) * 4;
          indexes[r] = TileIndexRow(names[r - 1], VRAMWord(pattern >> 1), VRAMWord((pattern >> 1) + 1));
          have |= uint64_t{1} << r;
        }
        const uint8_t b = static_cast<uint8_t>(indexes[r] >> (8 * (byte & 7)));
        if (!(b & 0x0F) || !(b & 0x20)) std::memcpy(dest + 2 * (x + k), &s.PixelPairs[s.CRAM[sprite & 0x1F]], 8);
      }
    }
  }
  // The sprite Y pairs of the columns that have one (columns 1-31 but
  // every fourth: pairs 8-31).
  SpriteYPairs(s, 8, 31);
  // What the region leaves: the shift registers hold column 31's row and
  // the idle group's zeros; the fetch words are column 31's.
  s.H = static_cast<uint16_t>(s.H + 264);
  const uint16_t entry = names[31];
  const uint32_t pattern = PatternRow(entry, line) * 4;
  const uint16_t w0 = VRAMWord(pattern >> 1), w1 = VRAMWord((pattern >> 1) + 1);
  const uint64_t last = TileIndexRow(entry, w0, w1);
  for (uint32_t i = 0; i < 6; i++) s.Shift[i] = static_cast<uint16_t>(PlaneOf(last, i) << 8);
  s.NameEntry = entry;
  s.PatternAddress = static_cast<uint16_t>(pattern);
  s.FetchLatch = w1;
  s.PatternPlanes01 = static_cast<uint16_t>(PlaneOf(last, 0) | PlaneOf(last, 1) << 8);
  s.SlotWord = 0;
}

// The border of a whole line from dot 264 through the pair of its end
// (0x1E8-0x1E9), with what BorderSpan gives: list slots 0-3's fetches
// (slots 132-143), the jump, list slots 4-6's, list slot 7's attributes
// (slot 243), the line's end, then slot 7's first pattern word (slot 244).
// The other slots are idle and the frame request at 0x1E6 waits for the
// first line below the display; the shift registers run empty. The
// registers are read once (nothing in between writes them).
void LineBorder(TSMSVDPState& s) {
  const uint32_t attrBase = static_cast<uint32_t>(s.Reg[5] | 1) << 7;
  const uint32_t patternBase = (s.Reg[6] & 0x04) ? 0x2000u : 0u;
  const uint32_t tileMask = (s.Reg[1] & 0x02) ? 0xFE : 0xFF;
  uint32_t pattern = 0;
  for (uint32_t p = 0;; p++) {
    const uint16_t attr = VRAMWord((attrBase + 2u * s.SpriteList[p]) >> 1);
    s.SpriteX[p] = static_cast<uint8_t>(attr);
    pattern = (((attr >> 8) & tileMask) * 8 + s.SpriteLine[p]) * 4 + patternBase;
    if (p == 7) break;
    const uint32_t words = VRAMWord(pattern >> 1) | static_cast<uint32_t>(VRAMWord((pattern >> 1) + 1)) << 16;
    std::memcpy(s.SpritePattern[p], &words, sizeof(words));
  }
  s.PatternAddress = static_cast<uint16_t>(pattern - patternBase);
  LineEnd(s, true);
  const uint16_t word = VRAMWord(pattern >> 1);
  SpritePatternData(s, 14, word);
  s.SlotWord = Slot(SLOT_SPRITE_PATTERN, 14);
  s.FetchLatch = word;
  for (uint16_t& r : s.Shift) r = 0;
  s.H = 0x1EA;
}

// The rest of a line after its end (dots 0x1EA-0x1FF) with what
// BorderSpan gives: the interrupt line's update and list slot 7's second
// pattern word (slot 245), the line counter, which may switch to the blank
// table (the run ends after its pair then), the sprite latch at 0x1F0 and
// the Y pairs 0-7 (slots 248-255); slots 246 and 247 are idle. Returns the
// dots run.
uint32_t LineTail(TSMSVDPState& s) {
  UpdateInterruptLine(s);
  uint16_t word = VRAMWord(SpritePatternAddress(s, 15) >> 1);
  SpritePatternData(s, 15, word);
  s.FetchLatch = word;
  LineCounter(s);
  for (uint16_t& r : s.Shift) r = 0;
  if (BlankSlots(s)) {
    s.SlotWord = 0;
    s.H = 0x1EE;
    return 4;
  }
  BorderAction(s, ACT_SPRITE_LATCH);
  SpriteYPairs(s, 0, 7);
  s.SlotWord = Slot(SLOT_SPRITE_Y, 7);
  s.FetchLatch = VRAMWord(SpriteYAddress(s, 7) >> 1);
  s.H = 0x200;
  return 0x200 - 0x1EA;
}

// Dots from dot 0 through the pair of the line's end.
constexpr uint32_t kLineToEnd = 0x128 + (0x1EA - 0x1D2);

// A whole line from dot 0: dot 0's action, the pixel region, the border.
void LineRun(TSMSVDPState& s) {
  BorderAction(s, ACT_DRAW_SPRITES);
  LinePixels(s);
  LineBorder(s);
}

// Two border dots (an even dot outside the pixel region and the odd one
// after it) in one step: the even dot's action, both shifts, then the
// slot's address and data. Neither the actions nor the slot use the shift
// registers, and the odd dot's only possible action is the jump at 0x127.
inline void BorderPair(TSMSVDPState& s, uint32_t index) {
  if (kActions[index] != ACT_NONE) BorderAction(s, kActions[index]);
  s.H = index + 1 == 0x127 ? 0x1D2 : static_cast<uint16_t>(s.H + 2);
  for (uint16_t& r : s.Shift) r = static_cast<uint16_t>(r << 2);
  // An idle slot only takes its word (the blank table, most border slots).
  const uint16_t word = ((s.Reg[1] & 0x40) && s.DisplayState <= 1) ? s.Slots[index >> 1] : 0;
  if ((word >> 8) == SLOT_IDLE) {
    s.SlotWord = word;
    return;
  }
  SlotAddress(s, index >> 1);
  SlotData(s);
}

// Runs n dots: stretches of the blank table to the next action at once,
// the mode-4 pixel region in spans of whole groups and the other modes'
// eight at a time, the border two at a time where a whole group or pair
// lies within the run, every other dot on its own.
[[gnu::hot]] void RunDots(TSMSVDPState& s, uint32_t n) {
  while (n) {
    const uint32_t index = s.H & 0x1FF;
    const bool blank = BlankSlots(s);
    if (blank && n >= 2 && (index & 1) == 0) {
      const uint32_t k = BlankSpan(s, index, n);
      if (k) {
        n -= k;
        continue;
      }
    }
    if (index == 0 && n >= kLineToEnd && !blank && s.Background == BG_MODE4) {
      LineRun(s);
      n -= kLineToEnd;
      continue;
    }
    if (index == 0x1EA && n >= 0x200 - 0x1EA && !blank && s.Background == BG_MODE4) {
      n -= LineTail(s);
      continue;
    }
    if (index == 0 && n >= 8 && !blank && s.Background == BG_MODE4) {
      // Dot 0's action, then the column-0 fetch with the pixel region.
      BorderAction(s, ACT_DRAW_SPRITES);
      const uint32_t groups = n / 8 < 33 ? n / 8 : 33;
      PixelSpan(s, 0, groups);
      n -= 8 * groups;
      continue;
    }
    if (index - 8 < 256) {
      if (n >= 8 && (index & 7) == 0) {
        if (!blank && s.Background == BG_MODE4) {
          const uint32_t groups = n / 8 < (264 - index) / 8 ? n / 8 : (264 - index) / 8;
          PixelSpan(s, index, groups);
          n -= 8 * groups;
        } else {
          PixelGroup(s, index);
          n -= 8;
        }
        continue;
      }
    } else if (n >= 2 && (index & 1) == 0) {
      const uint32_t k = blank ? 0 : BorderSpan(s, index, n);
      if (k) {
        n -= k;
        continue;
      }
      BorderPair(s, index);
      n -= 2;
      continue;
    }
    Dot(s);
    n--;
  }
}

// ---- timing ----

// Scheduler time of the next dot not yet run.
uint32_t NextDotTime() {
  const TSMSVDPState& s = SMSVDP;
  if (!s.Batched) return SMSVDPEvent.Due;
  return SMSVDPEvent.Due - 1 - kDotTicks * (s.Pending - 1u);
}

// The event for the next dot at the given time, in the current form.
void ScheduleFrom(uint32_t nextDot) {
  TSMSVDPState& s = SMSVDP;
  Sched_CancelEvent(SMSVDPEvent);
  uint32_t due = nextDot;
  if (s.Batched) {
    s.Pending = DotsToPoint(s);
    due = nextDot + kDotTicks * (s.Pending - 1u) + 1;
  }
  SMSVDPEvent.Delay = due - SchedTime;
  Sched_InsertEvent(&SMSVDPEvent);
}

void ResetValues(TSMSVDPState& s) {
  s.Reg[0] = s.Reg[1] = s.Reg[7] = s.Reg[8] = s.Reg[9] = 0;
  s.Reg[10] = 0xFF;
  s.V = 0x99;
  s.H = 0x1D3;
  s.DisplayState = 3;
}

}  // namespace

// ---- module ----

void SMS_VDP_Recompute() {
  TSMSVDPState& s = SMSVDP;
  s.Mode = static_cast<uint8_t>(((s.Reg[0] & 0x04) ? 8 : 0) | ((s.Reg[0] & 0x02) ? 4 : 0) |
                                ((s.Reg[1] & 0x08) ? 2 : 0) | ((s.Reg[1] & 0x10) ? 1 : 0));
  const TModeInfo& m = kModes[s.Mode];
  s.Slots = m.Slots->data();
  s.Background = m.Background;
  s.LinesKind = m.Lines;
  s.Terminator = m.Terminator ? 1 : 0;
  s.CRAMMode4 = (s.Reg[0] & 0x04) ? 1 : 0;
  UpdateInterruptLine(s);
}

int SMS_VDP_DisplayLines() { return kDisplayLines[SMSVDP.LinesKind]; }

bool SMS_VDP_HasLine(int32_t line) {
  const TSMSVDPState& s = SMSVDP;
  const int32_t jump = kJumpLine[s.PAL][s.LinesKind];
  return line >= 0 && (line < jump || (line >= ((jump - kFrameLines[s.PAL]) & 0x1FF) && line <= 0x1FF));
}

uint8_t SMS_VDP_ReadCRAM(uint8_t index) { return CRAMColour(SMSVDP, index); }

void SMS_VDP_PaletteToRGB(int count, const uint8_t* colours, uint32_t* pixels) {
  for (int i = 0; i < count; i++) pixels[i] = ColorTable[colours[i] & 0x3F];
}

void SMS_VDP_BuildColorTable() {
  uint8_t bytes[256];
  for (uint32_t c = 0; c < 64; c++) {
    const uint32_t rgb = static_cast<uint32_t>(kSMSColourLevels[c & 3]) << 16 |
                         static_cast<uint32_t>(kSMSColourLevels[(c >> 2) & 3]) << 8 |
                         kSMSColourLevels[(c >> 4) & 3];
    Common_PutLE32(bytes + 4 * c, rgb);
  }
  Common_LoadFile(Common_DataFile("sms/palette.bin"), sizeof(bytes), bytes);
  for (uint32_t c = 0; c < 64; c++) ColorTable[c] = Common_GetLE32(bytes + 4 * c) & 0xFFFFFF;
  TakePixelPairs(SMSVDP);
}

void SMS_VDP_PowerOn() {
  SMSVDP = TSMSVDPState{};
  Video_SetFrameSize(512, 480);
  SMS_VDP_BuildColorTable();
  SMSVDP.PAL = 0;
  SMSVDP.EvalStop = 0x3F;
  SMSVDP.OutputRow = kRowRestart[0];
  SMS_VDP_Recompute();
  Sched_SetupEvent(SMSVDPEvent, "SMS-PPU", kDotTicks, SMS_VDP_Event);
  Sched_AddEvent(SMSVDPEvent);
  ReadHandlers[256 + 0x40] = SMS_VDP_ReadV;
  ReadHandlers[256 + 0x41] = SMS_VDP_ReadH;
  ReadHandlers[256 + 0x80] = SMS_VDP_ReadData;
  ReadHandlers[256 + 0x81] = SMS_VDP_ReadStatus;
  WriteHandlers[256 + 0x80] = SMS_VDP_WriteData;
  WriteHandlers[256 + 0x81] = SMS_VDP_WriteControl;
  State_RegisterBlock(SMSVDPStateBlock);
}

void SMS_VDP_Reset() {
  SMS_VDP_Sync();
  const uint32_t next = NextDotTime();
  ResetValues(SMSVDP);
  SMS_VDP_Recompute();
  SMS_VDP_DeriveWorkingValues();
  if (Sched_IsPending(SMSVDPEvent)) ScheduleFrom(next);
}

void SMS_VDP_SetPAL() {
  SMSVDP.PAL = 1;
  SMS_VDP_DeriveWorkingValues();
}

[[gnu::hot]] void SMS_VDP_Event() {
  TSMSVDPState& s = SMSVDP;
  if (!s.Batched) {
    Dot(s);
    SMSVDPEvent.Delay = kDotTicks;
  } else {
    RunDots(s, s.Pending);
    s.Pending = DotsToPoint(s);
    SMSVDPEvent.Delay = kDotTicks * s.Pending;
  }
  Sched_InsertEvent(&SMSVDPEvent);
}

[[gnu::hot]] void SMS_VDP_Sync() {
  TSMSVDPState& s = SMSVDP;
  if (!s.Batched) return;
  const int32_t behind = static_cast<int32_t>(SchedTime - NextDotTime());
  if (behind <= 0) return;
  // The dots due before now; the event's own dot always waits for it.
  uint32_t n = (static_cast<uint32_t>(behind) + kDotTicks - 1) / kDotTicks;
  if (n > s.Pending - 1u) n = s.Pending - 1u;
  RunDots(s, n);
  s.Pending -= n;
}

void SMS_VDP_SetBatched(bool batched) {
  TSMSVDPState& s = SMSVDP;
  if ((s.Batched != 0) == batched || !Sched_IsPending(SMSVDPEvent)) return;
  SMS_VDP_Sync();
  const uint32_t next = NextDotTime();
  s.Batched = batched ? 1 : 0;
  rowGeneration++;  // the video memory may have changed outside the ports
  ScheduleFrom(next);
}

uint32_t SMS_VDP_TicksToNextDot() {
  SMS_VDP_Sync();
  return NextDotTime() - SchedTime;
}

void SMS_VDP_ScheduleNextDot(uint32_t ticks) { ScheduleFrom(SchedTime + ticks); }

void SMS_VDP_LatchH() {
  SMS_VDP_Sync();
  SMSVDP.LatchedH = static_cast<uint8_t>(SMSVDP.H >> 1);
}

// ---- ports ----

void SMS_VDP_WriteControl(uint32_t) {
  SMS_VDP_Sync();
  TSMSVDPState& s = SMSVDP;
  const uint8_t v = DataBus;
  s.Status ^= 1;
  if (s.Status & 1) {
    s.Address = static_cast<uint16_t>((s.Address & 0xFF00) | v);
    return;
  }
  s.Address = static_cast<uint16_t>(v << 8 | (s.Address & 0xFF));
  s.Code = static_cast<uint8_t>(v >> 6);
  if (s.Code == 0) {
    s.ReadBuffer = VideoRAM[s.Address & 0x3FFF];
    s.Address++;
  } else if (s.Code == 2) {
    const uint32_t r = v & 0x0F;
    const uint8_t before = s.Reg[r];
    s.Reg[r] = static_cast<uint8_t>(s.Address);
    SMS_VDP_Recompute();
    // The mode's line count and the line counter's reload value decide
    // where the interrupt line can change next.
    if (s.Batched && (r == 0 || r == 1 || r == 10) && s.Reg[r] != before && Sched_IsPending(SMSVDPEvent))
      ScheduleFrom(NextDotTime());
  }
}

void SMS_VDP_WriteData(uint32_t) {
  SMS_VDP_Sync();
  TSMSVDPState& s = SMSVDP;
  s.ReadBuffer = DataBus;
  s.Status &= static_cast<uint8_t>(~1);
  if (s.Code == 3) {
    s.CRAM[s.Address & 0x1F] = DataBus;
    rowGeneration++;
  } else {
    VideoRAM[s.Address & 0x3FFF] = DataBus;
    ForgetRow(s.Address);
  }
  s.Address++;
}

void SMS_VDP_ReadData(uint32_t) {
  SMS_VDP_Sync();
  TSMSVDPState& s = SMSVDP;
  s.Status &= static_cast<uint8_t>(~1);
  DataBus = s.ReadBuffer;
  s.ReadBuffer = VideoRAM[s.Address & 0x3FFF];
  s.Address++;
}

void SMS_VDP_ReadStatus(uint32_t) {
  SMS_VDP_Sync();
  TSMSVDPState& s = SMSVDP;
  DataBus = static_cast<uint8_t>((s.Status & 0xE0) | ((s.LastSprite >> 1) & 0x1F));
  s.Status = 0;
  s.Requests = 0;
  SMSInterruptLine = 0;
}

void SMS_VDP_ReadV(uint32_t) {
  SMS_VDP_Sync();
  DataBus = static_cast<uint8_t>(SMSVDP.V);
}

void SMS_VDP_ReadH(uint32_t) {
  SMS_VDP_Sync();
  DataBus = SMSVDP.LatchedH;
}

// ---- save state ----

namespace {

// "VDPF": the frame bitmap's pixel pairs as colour bytes, kPictureCleared
// for a pixel no colour of the table gives (the bitmap as cleared).
constexpr uint8_t kPictureCleared = 0x40;
uint8_t pictureData[kSMSPictureBlockSize];

bool PictureRowsPresent() { return FrameWidth >= 512 && FrameHeight >= static_cast<int32_t>(kSMSPictureRows); }

void ClearPicture() {
  if (!PictureRowsPresent()) return;
  for (uint32_t row = 0; row < kSMSPictureRows; row++) std::memset(FrameLines[row], 0, 512 * sizeof(uint32_t));
}

void PictureBeforeSave() {
  SMS_VDP_Sync();
  std::memset(pictureData, kPictureCleared, sizeof(pictureData));
  if (!PictureRowsPresent()) return;
  uint32_t lastPixel = ColorTable[0];
  uint8_t lastByte = 0;
  for (uint32_t row = 0; row < kSMSPictureRows; row++) {
    const uint32_t* pixels = FrameLines[row];
    uint8_t* bytes = pictureData + 256 * row;
    for (uint32_t x = 0; x < 256; x++) {
      const uint32_t pixel = pixels[2 * x];
      if (pixel != lastPixel) {
        uint8_t found = kPictureCleared;
        for (uint8_t c = 0; c < 64 && found == kPictureCleared; c++)
          if (ColorTable[c] == pixel) found = c;
        lastPixel = pixel;
        lastByte = found;
      }
      bytes[x] = lastByte;
    }
  }
}

void PictureAfterLoad() {
  if (!PictureRowsPresent()) return;
  const TSMSVDPState& s = SMSVDP;
  for (uint32_t row = 0; row < kSMSPictureRows; row++) {
    const uint8_t* bytes = pictureData + 256 * row;
    uint32_t* pixels = FrameLines[row];
    for (uint32_t x = 0; x < 256; x++) {
      const uint64_t pair = bytes[x] == kPictureCleared ? 0 : s.PixelPairs[bytes[x]];
      std::memcpy(pixels + 2 * x, &pair, sizeof(pair));
    }
  }
}

const char* CheckPicture(const uint8_t* data, uint32_t size) {
  for (uint32_t i = 0; i < size; i++)
    if (data[i] > kPictureCleared) return "a pixel's colour byte out of range";
  return nullptr;
}

}  // namespace

constinit TStateBlock SMSPictureBlock = State_Checked(
    State_ExtraBlock("VDPF", pictureData, kSMSPictureBlockSize, PictureAfterLoad, PictureBeforeSave), CheckPicture);

namespace {

void PackVDP(TStatePack& p, TSMSVDPState& s) {
  p.Field(s.H);
  p.Field(s.V);
  p.Bytes(s.Reg, sizeof(s.Reg));
  p.Bytes(s.CRAM, sizeof(s.CRAM));
  p.Field(s.FetchLatch);
  p.Field(s.Address);
  p.Field(s.ReadBuffer);
  p.Field(s.Status);
  p.Zeros(2);
  p.Field(s.Code);
  p.Field(s.LatchedH);
  p.Field(s.LineCounter);
  p.Field(s.ByteSelect);
  for (uint16_t& r : s.Shift) p.Field(r);
  p.Field(s.HScroll);
  p.Field(s.VScroll);
  p.Bytes(s.SpriteList, sizeof(s.SpriteList));
  p.Zeros(1);
  p.Field(s.SpriteCount);
  p.Field(s.EvalStop);
  p.Bytes(s.SpriteX, sizeof(s.SpriteX));
  p.Bytes(s.SpriteLine, sizeof(s.SpriteLine));
  p.Bytes(s.SpritePattern, sizeof(s.SpritePattern));
  p.Field(s.LastSprite);
  p.Zeros(2);
  p.Field(s.DisplayState);
  p.Field(s.Presence);
  p.Field(s.Requests);
}

void PackExtra(TStatePack& p, TSMSVDPState& s) {
  p.Field(s.OutputRow);
  p.Field(s.SlotWord);
  p.Field(s.NameEntry);
  p.Field(s.PatternAddress);
  p.Field(s.PatternPlanes01);
  p.Field(s.TMSOffset);
  p.Field(s.NameLine);
  p.Field(s.TMSName);
  p.Field(s.TMSColour);
  p.Field(s.TMSCurrentColour);
  p.Field(s.DrawSet);
  p.Bytes(s.LineBuffer, sizeof(s.LineBuffer));
  p.Bytes(s.SpriteBuffer, sizeof(s.SpriteBuffer));
  p.Bytes(s.Overlap, sizeof(s.Overlap));
}

// A record's values in a state of their own, the chip's untouched (an
// unpacking pack only reads the bytes).
void Unpacked(const uint8_t* data, uint32_t size, void (*pack)(TStatePack&, TSMSVDPState&), TSMSVDPState& s) {
  TStatePack p(const_cast<uint8_t*>(data), size, true);
  pack(p, s);
}

// The rows a frame can reach: from the PAL restart to a PAL frame's last line.
constexpr bool OutputRowInRange(int32_t row) {
  return row >= kRowRestart[1] && row <= kRowRestart[1] + kFrameLines[1];
}

}  // namespace

void SMS_VDP_PackState(TStatePack& p) { PackVDP(p, SMSVDP); }
void SMS_VDP_PackExtra(TStatePack& p) { PackExtra(p, SMSVDP); }

void SMS_VDP_BeforeSave() {
  SMS_VDP_Sync();
  State_RunPack(SMSVDPBlock, kSMSVDPBlockSize, false, SMS_VDP_PackState);
}

const char* SMS_VDP_CheckState(const uint8_t* data, uint32_t size) {
  TSMSVDPState s{};
  Unpacked(data, size, PackVDP, s);
  if (s.V > 0x1FF) return "V counter out of range";
  if (s.Code > 3 || s.ByteSelect > 1) return "access code or byte select out of range";
  if (s.SpriteCount > 8) return "sprite count out of range";
  if (s.DisplayState > 3) return "display state out of range";
  return nullptr;
}

const char* SMS_VDP_CheckExtra(const uint8_t* data, uint32_t size) {
  TSMSVDPState s{};
  Unpacked(data, size, PackExtra, s);
  if (!OutputRowInRange(s.OutputRow)) return "output row out of range";
  if (s.NameLine > 7) return "line within the tile out of range";
  return nullptr;
}

// The values were checked before the file was applied. What "VDPX" and
// "VDPF" bring is set as a file without them gives it: the output row
// follows the restored V counter, the line's working values and buffers
// are cleared, and so is the frame bitmap.
void SMS_VDP_AfterLoad() {
  TSMSVDPState& s = SMSVDP;
  State_RunPack(SMSVDPBlock, kSMSVDPBlockSize, true, SMS_VDP_PackState);
  SMS_VDP_Recompute();
  SMS_VDP_DeriveWorkingValues();
  std::memset(s.LineBuffer, 0, sizeof(s.LineBuffer));
  std::memset(s.SpriteBuffer, 0, sizeof(s.SpriteBuffer));
  std::memset(s.Overlap, 0, sizeof(s.Overlap));
  s.SpriteLineClear = 1;
  ClearPicture();
}

void SMS_VDP_ExtraLoaded() { SMSVDP.SpriteLineClear = 0; }

void SMS_VDP_DeriveWorkingValues() {
  TSMSVDPState& s = SMSVDP;
  const uint16_t jump = kJumpLine[s.PAL][s.LinesKind];
  const uint16_t first = static_cast<uint16_t>((jump - kFrameLines[s.PAL]) & 0x1FF);
  s.OutputRow = static_cast<int16_t>(kRowRestart[s.PAL] + ((s.V - first) & 0x1FF));
  s.SlotWord = 0;
  s.NameEntry = 0;
  s.PatternAddress = 0;
  s.PatternPlanes01 = 0;
  s.NameLine = 0;
  s.TMSName = s.TMSColour = s.TMSCurrentColour = 0;
  s.TMSOffset = 0;
  s.DrawSet = 0;
}
