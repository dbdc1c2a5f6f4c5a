#include "nes/nes_ppu.h"

#include <cstring>
#include <iterator>
#include <utility>

#include "frame/bus.h"
#include "frame/common.h"
#include "nes/nes_cpu.h"
#include "nes/nes_palette.h"
#include "frame/video.h"

// ---- records and save block ----
constinit TChipRecord NESPPUChipNTSC = Chip_Record("NES-PPU", NES_PPU_Attach);
constinit TChipRecord NESPPUChipPAL = Chip_Record("NES-PPU", NES_PPU_AttachPAL);
uint8_t NESPPUStateData[kNESPPUStateSize];
constinit TStateBlock NESPPUStateBlock = State_Block("2C02", NESPPUStateData, kNESPPUStateSize,
                                                     NES_PPU_AfterLoad, NES_PPU_BeforeSave);

const uint8_t NESPaletteMirror[32] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
    0,  17, 18, 19, 4,  21, 22, 23, 8,  25, 26, 27, 12, 29, 30, 31};
const uint8_t NESPaletteAtPower[32] = {
    0x09, 0x01, 0x00, 0x01, 0x00, 0x02, 0x02, 0x0D, 0x08, 0x10, 0x08, 0x24, 0x00, 0x00, 0x04, 0x2C,
    0x09, 0x01, 0x34, 0x03, 0x00, 0x04, 0x00, 0x14, 0x08, 0x3A, 0x00, 0x02, 0x00, 0x20, 0x2C, 0x08};

TSchedEvent NESPPUEvent;
TSchedEvent NESNMIEvent;
TSchedEvent NESFrameEvent;

// ---- debugger ----
TPPUReadProc NES_PPU_ReadHook = NES_PPUPeek;
uint8_t LogicFrameStart;

namespace {

using TDotProc = TNESDotProc;

constexpr int kDotsPerLine = kNESDotsPerLine;
constexpr uint16_t kToggle = 0x100;
constexpr uint16_t kVBlank = 0x80;

// Every dot runs one routine from the current line's table, indexed by the
// dot: the idle line, the rendering test (first dot of a rendered line and the
// dot after a $2001 write), and the two outcomes of that test for the rest of
// a rendered line. Choosing the table when the line starts or $2001 changes
// keeps the per-dot work to a single jump: each table routine does the dot's
// work and then finishes the dot (its follow-up work); whoever runs the dot
// (the dot event, or the processor's bus event running a batch) times it.
//
// Each table holds a second row behind its 341 dot routines: the span
// routines (NES_PPU_RunThreeDots), entry d running dots d, d+1 and d+2 of
// the line in one routine, each exactly as its own table routine would.
TDotProc IdleLineDots[2 * kDotsPerLine];
TDotProc TestLineDots[2 * kDotsPerLine];
TDotProc RenderOnDots[2 * kDotsPerLine];
TDotProc RenderOffDots[2 * kDotsPerLine];

TNESPPURender& R = NESPPUState.Render;

// Bit i of a byte spread to bit 4i, for loading pattern bytes.
uint32_t SpreadNibbles[256];
// Attribute bits 0-1 repeated into bits 2-3 of all eight nibbles.
constexpr uint32_t kAttrNibbles[4] = {0x00000000, 0x44444444, 0x88888888, 0xCCCCCCCC};
// A background nibble as a pixel: the attribute counts only under an opaque
// pixel, so colours 0 become 0. A table keeps the pixel path free of branches
// on picture data, which the host cannot predict.
constexpr uint8_t kOpaqueNibble[16] = {0, 1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 13, 14, 15};

// Output: the colour of each palette address under the current grey mask and
// emphasis, refreshed when any of them changes and at the start of every
// visible line. Pixels are stored as colours and the finished line is copied
// into its frame row when the line ends.
alignas(64) uint32_t PaletteColours[32];
// The colour of each background nibble under the current pixel mask, for
// the whole-tile path: PaletteColours[kOpaqueNibble[nibble AND mask]].
alignas(64) uint32_t NibbleColours[16];

// Rows of the frame the unit draws (0-238; row 239 stays black).
constexpr int32_t kPictureRows = 239;

// Registers the save blocks of the unit's working values and of the frame.
void RegisterExtraBlocks();

// Per-byte masks of $2004 reads: attribute bits 2-4 do not exist.
constexpr uint8_t kOAMReadMask[4] = {0xFF, 0xFF, 0xE3, 0xFF};

// ---- v arithmetic ----

inline void CoarseXIncrement() {
  uint16_t v = NESPPUAddr;
  if ((v & 0x1F) == 31)
    NESPPUAddr = static_cast<uint16_t>((v & ~0x1F) ^ 0x0400);
  else
    NESPPUAddr = static_cast<uint16_t>(v + 1);
}

inline void YIncrement() {
  uint16_t v = NESPPUAddr;
  if ((v & 0x7000) != 0x7000) {
    NESPPUAddr = static_cast<uint16_t>(v + 0x1000);
    return;
  }
  v &= static_cast<uint16_t>(~0x7000);
  uint32_t coarseY = (v >> 5) & 31;
  if (coarseY == 29) {
    coarseY = 0;
    v ^= 0x0800;
  } else {
    coarseY = (coarseY + 1) & 31;  // 31 wraps to 0 without switching nametables
  }
  NESPPUAddr = static_cast<uint16_t>((v & ~0x03E0) | (coarseY << 5));
}

// v after a $2007 access.
inline void AdvanceAfterData() {
  if (NESPPURendering) {
    CoarseXIncrement();
    YIncrement();
  } else {
    NESPPUAddr = static_cast<uint16_t>(NESPPUAddr + ((NESPPUCtrl & 0x04) ? 32 : 1));
  }
}

inline uint16_t ColourIndex(uint32_t paletteAddress) {
  return static_cast<uint16_t>(
      (NESPaletteRAM[NESPaletteMirror[paletteAddress & 31]] & NESPPUGreyMask) | NESPPUEmphasis);
}

void RefreshPaletteColours() {
  for (uint32_t i = 0; i < 32; i++) PaletteColours[i] = NESColourTable[ColourIndex(i) & 0x1FF];
  for (uint32_t i = 0; i < 16; i++) NibbleColours[i] = PaletteColours[kOpaqueNibble[i & R.BGPixelMask]];
}

// An NMI is raised when bit 7 of $2000, vertical blank and the gate become
// set together.
inline void CheckNMI() {
  const uint8_t x = NESPPUCtrl & static_cast<uint8_t>(NESPPUStatus) & NESNMIGate;
  if (x > NESNMIPrevious) NESNMILine = 1;
  NESNMIPrevious = x;
}

// The end of a dot: the delayed part of a register access, then the NMI
// edge detector. Rare, so kept out of the dot event.
[[gnu::noinline]] void FollowUpDot() {
  NESPPUPending();
  CheckNMI();
  R.DotFollowUp = NESPPUPending != NES_NoHook;
}

// The end of every dot's work.
inline void FinishDot() {
  if (R.DotFollowUp) FollowUpDot();
}

// A table routine: the dot's work, then the end of the dot. The routines
// that run on every dot or cycle are marked hot, which lays them out
// together (measurably faster than spreading them through the program).
// Always inlined where it is called by name (the span routines); the tables
// take its address.
template <TDotProc Work>
[[gnu::hot, gnu::always_inline]] inline void FinishedDot(uint32_t dot) {
  Work(dot);
  FinishDot();
}

// ---- register routines ----

void ApplyCtrl(uint8_t value) {
  NESPPUCtrl = value;
  R.DotFollowUp = true;
  NESPPUSpriteTable = (value & 0x08) ? 0x1000 : 0;
  NESPPUBGTable = (value & 0x10) ? 0x1000 : 0;
  NESPPUSpriteHeight = (value & 0x20) ? 16 : 8;
}

void ApplyMask(uint8_t value) {
  NESPPUMask = value;
  NESPPUBGEnableMask = (value & 0x08) ? 3 : 0;
  NESPPUGreyMask = (value & 0x01) ? 0x30 : 0x3F;
  NESPPUEmphasis = static_cast<uint16_t>((value & 0xE0) << 1);
  R.SpriteEnableMask = (value & 0x10) ? 0xFF : 0;
  R.BGPixelMask = static_cast<uint8_t>(0x0C | NESPPUBGEnableMask);
  RefreshPaletteColours();
  // A rendered line re-tests whether rendering is on at its next dot.
  if (R.LineIsRendered) R.LineDots = TestLineDots;
}

void Write2000(uint8_t value) {
  NESPPUTemp = static_cast<uint16_t>((NESPPUTemp & ~0x0C00) | ((value & 3) << 10));
  ApplyCtrl(value);
}

void Write2001(uint8_t value) { ApplyMask(value); }

void WriteNothing(uint8_t) {}

void Write2003(uint8_t value) { NESOAMAddr = value; }

void Write2004(uint8_t value) { NESOAM[NESOAMAddr++] = value; }

void Write2005(uint8_t value) {
  if (!(NESPPUStatus & kToggle)) {
    NESPPUScrollX = value;
    R.FineShift = 60 - 4 * (value & 7);
    NESPPUTemp = static_cast<uint16_t>((NESPPUTemp & ~0x001F) | (value >> 3));
  } else {
    NESPPUTemp = static_cast<uint16_t>((NESPPUTemp & ~0x73E0) | ((value >> 3) << 5) |
                                       ((value & 7) << 12));
  }
  NESPPUStatus ^= kToggle;
}

// The second $2006 write reaches v two dots after the write.
void AddressCopyLate() {
  NESPPUAddr = NESPPUTemp;
  NESPPUPending = NES_NoHook;
}

void AddressCopyEarly() { NESPPUPending = AddressCopyLate; }

void Write2006(uint8_t value) {
  if (!(NESPPUStatus & kToggle)) {
    NESPPUTemp = static_cast<uint16_t>((NESPPUTemp & 0x00FF) | ((value & 0x3F) << 8));
  } else {
    NESPPUTemp = static_cast<uint16_t>((NESPPUTemp & 0x7F00) | value);
    NESPPUPending = AddressCopyEarly;
    R.DotFollowUp = true;
  }
  NESPPUStatus ^= kToggle;
}

void Write2007(uint8_t value) {
  uint16_t v = NESPPUAddr;
  if ((v & 0x3F00) == 0x3F00) {
    NESPaletteRAM[NESPaletteMirror[NESPPUPixelIndex & 31]] = value;
    RefreshPaletteColours();
  } else if (!NESPPURendering) {
    uint16_t address = v & 0x3FFF;
    NESPPUWriteValue = value;
    NESPPUMemWrite(address);
    NESPPUBusAddress = address;
  }
  AdvanceAfterData();
}

// Write-only registers read back the last value on the ports.
void ReadLatch() {}

// Vertical blank and the write toggle are cleared one dot after a $2002 read.
void StatusClearLate() {
  NESPPUStatus &= static_cast<uint16_t>(~(kVBlank | kToggle));
  NESPPUPending = NES_NoHook;
}

void Read2002() {
  NESPPUPortLatch = static_cast<uint8_t>((NESPPUStatus & 0xE0) | (NESPPUPortLatch & 0x1F));
  NESPPUPending = StatusClearLate;
  R.DotFollowUp = true;
}

void Read2004() {
  if (NESPPURendering)
    NESPPUPortLatch = NESPPUOAMLatch;
  else
    NESPPUPortLatch = NESOAM[NESOAMAddr] & kOAMReadMask[NESOAMAddr & 3];
}

void Read2007() {
  uint16_t v = NESPPUAddr;
  uint16_t address = v & 0x3FFF;
  uint8_t value = NESPPUReadBuffer;
  NESPPUReadBuffer = NESPPUMemRead(address);
  NESPPUBusAddress = address;
  // Palette reads answer at once; the buffer still takes the nametable byte
  // underneath.
  if ((v & 0x3F00) == 0x3F00)
    value = static_cast<uint8_t>(NESPaletteRAM[NESPaletteMirror[NESPPUPixelIndex & 31]] &
                                 NESPPUGreyMask);
  NESPPUPortLatch = value;
  AdvanceAfterData();
}

using TRegWrite = void (*)(uint8_t value);
using TRegRead = void (*)();

constexpr TRegWrite kRegWrites[8] = {Write2000, Write2001, WriteNothing, Write2003,
                                     Write2004, Write2005, Write2006,    Write2007};
constexpr TRegRead kRegReads[8] = {ReadLatch, ReadLatch, Read2002,  ReadLatch,
                                   Read2004,  ReadLatch, ReadLatch, Read2007};

// ---- fetch steps ----

inline void SetBus(uint16_t address, uint8_t* target) {
  NESPPUBusAddress = address;
  R.FetchTarget = target;
}

inline void NametableAddress() { SetBus(static_cast<uint16_t>(0x2000 | (NESPPUAddr & 0x0FFF)), &R.NTLatch); }

// At most one memory read per dot: the flag set at the start of the dot is
// cleared by the read. Reads at dot AND 7 = 1 and 3 usually fetch from a
// nametable, the others from a pattern table.
template <uint32_t Phase>
inline void ReadStep() {
  if (NESPPUFetchFlag & 0x80) {
    NESPPUFetchFlag = 0;
    const uint8_t value = NES_PPUFetch<(Phase & 7) < 4>(NESPPUBusAddress);
    *R.FetchTarget = value;
  }
}

// Loads the next tile's pattern and attribute bits into the low half.
inline void ReloadShifters() {
  const uint32_t attr = (R.ATLatch >> (2 * R.BGAttrQuadrant)) & 3;
  const uint32_t next = SpreadNibbles[R.PTLowLatch] | (SpreadNibbles[R.PTHighLatch] << 1) | kAttrNibbles[attr];
  R.BGShift = (R.BGShift & 0xFFFFFFFF00000000ull) | next;
}

// The background fetch step of a dot by dot AND 7.
template <uint32_t Phase>
inline void BackgroundStep() {
  if constexpr (Phase == 0) {
    ReloadShifters();
    NametableAddress();
  } else if constexpr (Phase == 2) {
    SetBus(NES_PPU_AttributeAddress(NESPPUAddr), &R.ATLatch);
    R.BGAttrQuadrant = NESPPUAttributeQuadrant;
  } else if constexpr (Phase == 4) {
    R.BGPatternAddress = static_cast<uint16_t>(NESPPUBGTable + R.NTLatch * 16 + ((NESPPUAddr >> 12) & 7));
    SetBus(R.BGPatternAddress, &R.PTLowLatch);
  } else if constexpr (Phase == 6) {
    CoarseXIncrement();
    SetBus(static_cast<uint16_t>(R.BGPatternAddress + 8), &R.PTHighLatch);
  } else {
    ReadStep<Phase>();
  }
}

// Dots 1, 3, ..., 63: clear the secondary OAM on visible lines, read it on
// the pre-render line.
inline void SecondaryOAMStep() {
  if (R.SecondaryStep < 32)
    NESSecondaryOAM[R.SecondaryStep] = NESPPUOAMLatch;
  else
    NESPPUOAMLatch = NESSecondaryOAM[R.SecondaryStep & 31];
  R.SecondaryStep++;
}

// Dots 256 + 8i + K (K = 0-3): byte K of secondary entry i.
template <uint32_t K>
inline void SlotByte(uint32_t dot) {
  const uint32_t slot = (dot >> 3) & 7;
  NESPPUOAMLatch = NESSecondaryOAM[4 * slot + K];
  if constexpr (K == 2) NESSpriteSlots[slot].Attributes = NESPPUOAMLatch;
  if constexpr (K == 3) NESSpriteSlots[slot].X = NESPPUOAMLatch;
}

// The nibble at 15 - fine X (pattern bits 0-1, attribute bits 2-3), with the
// colour bits masked by the background enable.
inline uint32_t BackgroundPixel() {
  return kOpaqueNibble[static_cast<uint32_t>(R.BGShift >> R.FineShift) & R.BGPixelMask];
}

// The pixel of background index `index` with the sprite line's byte
// `sprite` (already masked by the sprite enable) over it; an opaque sprite
// pixel over an opaque background pixel sets sprite-zero hit.
inline uint32_t OverlaySprite(uint32_t index, uint32_t sprite) {
  if (sprite & 3) {
    if (index & 3) {
      NESPPUStatus |= R.SpriteHitMask & sprite;
      if (!(sprite & 0x80)) index = sprite;
    } else {
      index = sprite;
    }
  }
  return index;
}

inline void MixPixel(uint32_t x) {
  uint32_t index;
  bool hidden = false;
  if (R.LeftColumnMask) {  // only the first pixels of a line
    hidden = (R.LeftColumnMask & 0x80) != 0;
    R.LeftColumnMask = static_cast<uint8_t>(R.LeftColumnMask << 1);
  }
  if (hidden)
    index = 0;
  else
    index = OverlaySprite(BackgroundPixel(), NESSpriteLine[x] & R.SpriteEnableMask);
  NESPPUPixelIndex = static_cast<uint8_t>(index);
  R.BGShift <<= 4;
  NESLineColours[x] = PaletteColours[index & 31];
}

// ---- dot routines of lines with rendering on ----

// Dots 0-255: background fetch step, the secondary-OAM step on odd dots
// below 64, the pixel.
// The pixel position is read back from NESPPUDot after the fetch step, so
// that nothing has to survive the call of a board's own fetch routine.
template <uint32_t Phase, bool Secondary>
[[gnu::always_inline]] inline void VisibleDot(uint32_t) {
  BackgroundStep<Phase>();
  if constexpr (Secondary) SecondaryOAMStep();
  MixPixel(NESPPUDot);
}

// Dots 258-319: sprite pattern fetches between dummy nametable fetches, and
// the secondary-OAM byte reads of the first four dots of each slot.
template <uint32_t Phase>
[[gnu::always_inline]] inline void SpriteDot(uint32_t dot) {
  if constexpr (Phase == 0) {
    NametableAddress();
  } else if constexpr (Phase == 2) {
    R.SpritePatternAddress = NES_PPU_SpriteAddress((dot >> 3) & 7);
    NametableAddress();
  } else if constexpr (Phase == 4) {
    SetBus(R.SpritePatternAddress, &NESSpriteSlots[(dot >> 3) & 7].PatternLow);
  } else if constexpr (Phase == 6) {
    SetBus(static_cast<uint16_t>(R.SpritePatternAddress + 8), &NESSpriteSlots[(dot >> 3) & 7].PatternHigh);
  } else {
    ReadStep<Phase>();
  }
  if constexpr (Phase < 4) SlotByte<Phase>(dot);
}

void Dot256(uint32_t dot) {
  R.SpriteHitMask = 0;
  if (NESPPULine <= 239) NES_PPU_EvaluateSprites();
  YIncrement();
  NametableAddress();
  SlotByte<0>(dot);
}

void Dot257(uint32_t dot) {
  NESPPUAddr = static_cast<uint16_t>((NESPPUAddr & 0x7BE0) | (NESPPUTemp & 0x041F));
  ReadStep<1>();
  SlotByte<1>(dot);
}

void Dot280(uint32_t dot) {
  if (NESPPULine >= 240) NESPPUAddr = NESPPUTemp;  // the pre-render line
  NametableAddress();
  SlotByte<0>(dot);
}

// Dots 320-340: the first two tiles of the next line.
template <uint32_t Phase>
[[gnu::always_inline]] inline void PrefetchDot(uint32_t) {
  BackgroundStep<Phase>();
}

void Dot320(uint32_t) {
  BackgroundStep<0>();
  NESPPUOAMLatch = NESSecondaryOAM[0];
}

void Dot336(uint32_t) {
  R.BGShift <<= 32;  // the first prefetched tile moves into the high half
  NametableAddress();
}

void Dot338(uint32_t) { NametableAddress(); }

// ---- dot routines of lines with rendering off ----

void IdlePixelDot(uint32_t dot) {
  NES_PPU_IdleDot(dot);
  NESLineColours[dot] = PaletteColours[NESPPUPixelIndex & 31];
}

// The table routine of each dot of a line, as constant functions so that
// both the tables and the span routines are made from them.
// Dots 0-255 by dot AND 7, the second eight for dots below 64 (with the
// secondary-OAM step on odd dots).
constexpr TDotProc kVisible[16] = {
    FinishedDot<VisibleDot<0, false>>, FinishedDot<VisibleDot<1, false>>,
    FinishedDot<VisibleDot<2, false>>, FinishedDot<VisibleDot<3, false>>,
    FinishedDot<VisibleDot<4, false>>, FinishedDot<VisibleDot<5, false>>,
    FinishedDot<VisibleDot<6, false>>, FinishedDot<VisibleDot<7, false>>,
    FinishedDot<VisibleDot<0, false>>, FinishedDot<VisibleDot<1, true>>,
    FinishedDot<VisibleDot<2, false>>, FinishedDot<VisibleDot<3, true>>,
    FinishedDot<VisibleDot<4, false>>, FinishedDot<VisibleDot<5, true>>,
    FinishedDot<VisibleDot<6, false>>, FinishedDot<VisibleDot<7, true>>};
constexpr TDotProc kSprite[8] = {
    FinishedDot<SpriteDot<0>>, FinishedDot<SpriteDot<1>>, FinishedDot<SpriteDot<2>>,
    FinishedDot<SpriteDot<3>>, FinishedDot<SpriteDot<4>>, FinishedDot<SpriteDot<5>>,
    FinishedDot<SpriteDot<6>>, FinishedDot<SpriteDot<7>>};
constexpr TDotProc kPrefetch[8] = {
    FinishedDot<PrefetchDot<0>>, FinishedDot<PrefetchDot<1>>, FinishedDot<PrefetchDot<2>>,
    FinishedDot<PrefetchDot<3>>, FinishedDot<PrefetchDot<4>>, FinishedDot<PrefetchDot<5>>,
    FinishedDot<PrefetchDot<6>>, FinishedDot<PrefetchDot<7>>};

constexpr TDotProc RenderOnAt(uint32_t dot) {
  switch (dot) {
    case 256: return FinishedDot<Dot256>;
    case 257: return FinishedDot<Dot257>;
    case 280: return FinishedDot<Dot280>;
    case 320: return FinishedDot<Dot320>;
    case 336: return FinishedDot<Dot336>;
    case 338: return FinishedDot<Dot338>;
    default: break;
  }
  if (dot < 256) return kVisible[(dot & 7) | (dot < 64 ? 8 : 0)];
  if (dot < 320) return kSprite[dot & 7];
  return kPrefetch[dot & 7];
}

constexpr TDotProc RenderOffAt(uint32_t dot) {
  return dot < 256 ? FinishedDot<IdlePixelDot> : FinishedDot<NES_PPU_IdleDot>;
}

constexpr TDotProc IdleAt(uint32_t) { return FinishedDot<NES_PPU_IdleDot>; }

// ---- span routines: three dots in one routine ----

// What starts every dot: one memory read allowed, the position moved on.
[[gnu::always_inline]] inline void StartDot() {
  NESPPUFetchFlag = 0x80;
  NESPPUDotsLeft--;
  NESPPUDot++;
}

// Three dots of a line whose table stays the same for all three (no table
// routine of the rendered and idle lines changes the table), run in one
// routine with each dot's table routine inlined.
template <TDotProc A, TDotProc B, TDotProc C>
[[gnu::hot]] void ThreeDots(uint32_t dot) {
  StartDot();
  A(dot);
  StartDot();
  B(dot + 1);
  StartDot();
  C(dot + 2);
}

// Three dots one after another through the current table: the rendering
// test's table (its first dot picks another table), the starts past the end
// of a line's table, and the dots of a rendered line outside dots 64-255.
// Those have many different routines (sprite fetches, prefetch, the
// secondary-OAM steps), and inlining them as well would make the span code
// outgrow the host's instruction cache, which costs more than the calls.
void ThreeDotsOneByOne(uint32_t) {
  for (int i = 0; i < 3; i++) {
    StartDot();
    const uint32_t dot = NESPPUDot;
    R.LineDots[dot](dot);
  }
}

// The span routine of the three dots from Dot: inlined when all three lie
// in [From, To).
template <auto At, uint32_t From, uint32_t To, uint32_t Dot>
constexpr TDotProc SpanAt() {
  if constexpr (Dot >= From && Dot + 3 <= To)
    return ThreeDots<At(Dot), At(Dot + 1), At(Dot + 2)>;
  else
    return ThreeDotsOneByOne;
}

template <auto At, uint32_t From, uint32_t To, size_t... Dots>
void FillTable(TDotProc* table, std::index_sequence<Dots...>) {
  constexpr TDotProc kSpans[] = {SpanAt<At, From, To, Dots>()...};
  for (uint32_t dot = 0; dot < kDotsPerLine; dot++) {
    table[dot] = At(dot);
    table[kDotsPerLine + dot] = kSpans[dot];
  }
}

void BuildDotTables() {
  constexpr auto kDots = std::make_index_sequence<kDotsPerLine>();
  FillTable<IdleAt, 0, kDotsPerLine>(IdleLineDots, kDots);
  FillTable<RenderOffAt, 0, kDotsPerLine>(RenderOffDots, kDots);
  FillTable<RenderOnAt, 64, 256>(RenderOnDots, kDots);
  for (uint32_t dot = 0; dot < kDotsPerLine; dot++) {
    TestLineDots[dot] = NES_PPU_RenderDot;
    TestLineDots[kDotsPerLine + dot] = ThreeDotsOneByOne;
  }
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t spread = 0;
    for (uint32_t bit = 0; bit < 8; bit++)
      if (i & (1u << bit)) spread |= 1u << (4 * bit);
    SpreadNibbles[i] = spread;
  }
}

void CancelEvents() {
  Sched_CancelEvent(NESPPUEvent);
  Sched_CancelEvent(NESNMIEvent);
  Sched_CancelEvent(NESFrameEvent);
}

void AttachCommon(const char* tag, int16_t lastLine) {
  NES_PPU_PowerOn();
  NESPPULastLine = lastLine;
  NES_PPU_InstallHandlers();
  std::memcpy(NESPPUStateBlock.Tag, tag, 4);
  State_RegisterBlock(NESPPUStateBlock);
  RegisterExtraBlocks();
}

}  // namespace

namespace {

// What the unit holds at power-on, before its register writes of $2000 and
// $2001 and its OAM and palette contents.
constexpr TNESPPUState PowerState() {
  TNESPPUState s{};
  s.SpriteHeight = 8;
  s.GreyMask = 0x3F;
  s.Pending = NES_NoHook;
  s.NMIGate = 0x80;
  s.DotsLeft = kDotsPerLine;
  s.LastLine = 261;
  s.Render.LineDots = IdleLineDots;
  s.Render.FetchTarget = &NESPPUState.Render.NTLatch;
  s.Render.FineShift = 60;
  s.Render.BGPixelMask = 0x0C;
  s.Render.DotFollowUp = true;
  return s;
}
constexpr TNESPPUState kPowerState = PowerState();

}  // namespace

constinit TNESPPUState NESPPUState = kPowerState;

void NES_PPU_Init() {
  BuildDotTables();
  NES_BuildPalette();
  Sched_SetupEvent(NESPPUEvent, "PPU", 4, NES_PPU_DotEvent);
  Sched_SetupEvent(NESNMIEvent, "NMI", 8, NES_PPU_OpenNMIGate);
  Sched_SetupEvent(NESFrameEvent, "FRAME", 1348, NES_PPU_FrameStart);
}

// ---- registers ----

void NES_PPU_RegRead(uint32_t address) {
  NESPPUPending = NES_NoHook;
  kRegReads[address & 7]();
  DataBus = NESPPUPortLatch;
}

uint8_t NES_PPU_PeekRegister(uint32_t address) {
  switch (address & 7) {
    case 2: return static_cast<uint8_t>((NESPPUStatus & 0xE0) | (NESPPUPortLatch & 0x1F));
    case 4: return NESOAM[NESOAMAddr];
    case 7: return NESPPUReadBuffer;
    default: return NESPPUPortLatch;
  }
}

void NES_PPU_RegWrite(uint32_t address) {
  NESPPUPending = NES_NoHook;
  NESPPUPortLatch = DataBus;
  kRegWrites[address & 7](DataBus);
}

void NES_PPU_InstallHandlers() {
  Bus_SetHandlers(0x20, 0x3F, NES_PPU_RegRead, NES_PPU_RegWrite);
}

void NES_PPU_CheckNMI() { CheckNMI(); }

void NES_PPU_OpenNMIGate() {
  NESNMIGate = 0x80;
  R.DotFollowUp = true;
}

uint32_t NES_PPU_ReadPalette(uint32_t index) {
  // Only the six colour bits of the stored byte select a colour.
  return NESColourTable[NESPaletteRAM[index & 31] & 0x3F];
}

uint16_t NES_PPU_AttributeAddress(uint16_t v) {
  NESPPUAttributeQuadrant = static_cast<uint8_t>(((v >> 5) & 2) | ((v >> 1) & 1));
  return static_cast<uint16_t>(0x23C0 | (v & 0x0C00) | ((v >> 4) & 0x38) | ((v >> 2) & 0x07));
}

// ---- lifecycle ----

void NES_PPU_PowerOn() {
  CancelEvents();
  // Nothing of a previous image carries over: the registers, the latches
  // and the renderer's pipeline all start from the power-on record, and
  // line 0 of the first frame is idle.
  NESPPUState = kPowerState;
  std::memset(NESPPUStateData, 0, sizeof(NESPPUStateData));
  Write2000(0);
  ApplyMask(0);
  std::memset(NESOAM, 0xFF, sizeof(NESOAM));
  std::memset(NESSecondaryOAM, 0xFF, sizeof(NESSecondaryOAM));
  std::memcpy(NESPaletteRAM, NESPaletteAtPower, sizeof(NESPaletteRAM));
  RefreshPaletteColours();
  NESNMIEvent.Callback = NES_PPU_OpenNMIGate;
  std::memcpy(NESNMIEvent.Name, "NMI\0\0\0\0\0", 8);
  std::memcpy(NESPPUEvent.Name, "PPU\0\0\0\0\0", 8);
  Sched_InsertEvent(&NESPPUEvent);
}

void NES_PPU_Attach() {
  NESNMIEvent.Delay = 8;
  NESPPUEvent.Delay = 4;
  NESFrameEvent.Delay = 1348;
  AttachCommon("2C02", 261);
}

void NES_PPU_AttachPAL() {
  NESNMIEvent.Delay = 10;
  NESPPUEvent.Delay = 5;
  NESFrameEvent.Delay = 1685;
  AttachCommon("2C07", 311);
}

void NES_PPU_PackState(TStatePack& p) {
  // $2000 and $2001 come back through their field routines, not their write
  // routines: a $2000 write would overwrite the nametable bits of t.
  uint8_t ctrl = NESPPUCtrl, mask = NESPPUMask;
  p.Field(ctrl);
  p.Field(mask);
  p.Field(NESPPUStatus);
  p.Field(NESPPUScrollX);
  p.Field(NESPPUTemp);
  p.Field(NESPPUReadBuffer);
  p.Field(NESOAMAddr);
  p.Bytes(NESOAM, sizeof(NESOAM));
  p.Zeros(32);
  p.Bytes(NESPaletteRAM, sizeof(NESPaletteRAM));
  if (!p.Unpacking()) return;
  // Only the flag bits and the toggle exist in the status word; t has 15 bits.
  NESPPUStatus &= 0x1E0;
  NESPPUTemp &= 0x7FFF;
  R.FineShift = 60 - 4 * (NESPPUScrollX & 7);
  ApplyCtrl(ctrl);
  ApplyMask(mask);
  RefreshPaletteColours();
  // A delayed register effect belongs to the timeline before the load, and
  // the NMI edge detector starts from the loaded levels so that the load
  // itself raises no NMI.
  NESPPUPending = NES_NoHook;
  R.DotFollowUp = true;
  NESNMIPrevious = NESPPUCtrl & static_cast<uint8_t>(NESPPUStatus) & NESNMIGate;
}

void NES_PPU_BeforeSave() {
  State_RunPack(NESPPUStateData, kNESPPUStateSize, false, NES_PPU_PackState);
}

// A file without "NPPU" and "NCPU" finds everything they hold at its
// power-on value: line 0 begins with the next dot one dot on, nothing is
// latched or pending; so the run after the load is the same whatever ran
// before it. Without "NPIC" the frame keeps its rows: line 0 on draws every
// one of them before the frame is shown or read.
void NES_PPU_AfterLoad() {
  CancelEvents();
  Sched_InsertEvent(&NESPPUEvent);
  const int16_t lastLine = NESPPULastLine;
  NESPPUState = kPowerState;
  NESPPULastLine = lastLine;
  std::memset(NESSecondaryOAM, 0xFF, sizeof(NESSecondaryOAM));
  NESPPUBusAddress = 0;
  NESPPUFetchFlag = 0;
  NESPPUWriteValue = 0;
  State_RunPack(NESPPUStateData, kNESPPUStateSize, true, NES_PPU_PackState);
}

// ---- the unit between two dots: "NPPU"; the frame drawn so far: "NPIC" ----

namespace {

// The routine tables, the delayed register effects and the latches the next
// fetch fills, by the numbers the block keeps.
const TDotProc* const kLineTables[] = {IdleLineDots, TestLineDots, RenderOnDots, RenderOffDots};
const TNESHook kPendingEffects[] = {NES_NoHook, AddressCopyEarly, AddressCopyLate, StatusClearLate};
constexpr uint8_t kFetchTargets = 4 + 2 * 8;
uint8_t* FetchTarget(uint8_t n) {
  uint8_t* const latches[4] = {&R.NTLatch, &R.ATLatch, &R.PTLowLatch, &R.PTHighLatch};
  if (n < 4) return latches[n];
  TNESSpriteSlot& slot = NESSpriteSlots[(n - 4) / 2];
  return (n & 1) ? &slot.PatternHigh : &slot.PatternLow;
}

// The unit's working values with the routines and the latch as numbers.
struct TDotRecord {
  TNESPPUState Unit;
  uint8_t LineTable, Pending, FetchTarget;
  uint16_t BusAddress;
  uint8_t FetchFlag, WriteValue;
};

constexpr uint32_t kDotBlockSize = 1403;
uint8_t dotData[kDotBlockSize];

void PackDotRecord(TStatePack& p, TDotRecord& d) {
  TNESPPUState& u = d.Unit;
  TNESPPURender& r = u.Render;
  p.Field(u.Addr);
  p.Bytes(u.SecondaryOAM, sizeof(u.SecondaryOAM));
  p.Field(u.OAMLatch);
  p.Field(u.PortLatch);
  p.Field(u.Rendering);
  p.Field(u.PixelIndex);
  p.Field(d.Pending);
  p.Field(u.NMIGate);
  p.Field(u.NMIPrevious);
  p.Field(u.Dot);
  p.Field(u.Line);
  p.Field(u.DotsLeft);
  p.Field(u.FrameParity);
  for (TNESSpriteSlot& slot : u.SpriteSlots) {
    p.Field(slot.PatternLow);
    p.Field(slot.PatternHigh);
    p.Field(slot.Attributes);
    p.Field(slot.X);
  }
  p.Bytes(u.SpriteLine, sizeof(u.SpriteLine));
  p.Field(u.AttributeQuadrant);
  for (uint32_t& colour : u.LineColours) p.Field(colour);
  p.Field(d.LineTable);
  p.Field(d.FetchTarget);
  p.Field(r.BGShift);
  p.Field(r.SecondaryStep);
  p.Field(r.BGPatternAddress);
  p.Field(r.SpritePatternAddress);
  p.Field(r.NTLatch);
  p.Field(r.ATLatch);
  p.Field(r.PTLowLatch);
  p.Field(r.PTHighLatch);
  p.Field(r.BGAttrQuadrant);
  p.Field(r.SpriteHitMask);
  p.Field(r.LeftColumnMask);
  p.Field(r.LineIsRendered);
  p.Field(r.DotFollowUp);
  p.Field(d.BusAddress);
  p.Field(d.FetchFlag);
  p.Field(d.WriteValue);
}

// The record as a file holds it, over the unit as it stands. Kept out of
// the stack: the unit's record is large.
TDotRecord scratch;
const TDotRecord& UnpackDotRecord(const uint8_t* data, uint32_t size) {
  scratch = TDotRecord{NESPPUState, 0, 0, 0, 0, 0, 0};
  TStatePack p(const_cast<uint8_t*>(data), size, true);
  PackDotRecord(p, scratch);
  return scratch;
}

void DotBeforeSave() {
  TDotRecord& d = scratch;
  d.Unit = NESPPUState;
  d.LineTable = Common_NumberIn(kLineTables, R.LineDots);
  d.Pending = Common_NumberIn(kPendingEffects, NESPPUPending);
  d.FetchTarget = 0;
  while (d.FetchTarget < kFetchTargets - 1 && FetchTarget(d.FetchTarget) != R.FetchTarget) d.FetchTarget++;
  d.BusAddress = NESPPUBusAddress;
  d.FetchFlag = NESPPUFetchFlag;
  d.WriteValue = NESPPUWriteValue;
  TStatePack p(dotData, kDotBlockSize, false);
  PackDotRecord(p, d);
}

// A dot stands in a line of 341 (340 on a short odd frame) and the line in
// the frame; the numbers name a routine table, a delayed effect and a latch.
const char* CheckDots(const uint8_t* data, uint32_t size) {
  const TDotRecord& d = UnpackDotRecord(data, size);
  const TNESPPUState& u = d.Unit;
  const uint32_t end = u.Dot + static_cast<uint32_t>(u.DotsLeft);
  if (u.Dot > 340 || u.DotsLeft < 1 || (end != 340 && end != 341)) return "dot out of range";
  if (u.Line < -1 || u.Line > NESPPULastLine) return "line out of range";
  if (d.LineTable >= std::size(kLineTables) || d.Pending >= std::size(kPendingEffects) ||
      d.FetchTarget >= kFetchTargets)
    return "renderer state out of range";
  if (u.AttributeQuadrant > 3 || u.Render.BGAttrQuadrant > 3) return "attribute quadrant out of range";
  return nullptr;
}

void DotAfterLoad() {
  const TDotRecord& d = UnpackDotRecord(dotData, kDotBlockSize);
  // The record was unpacked over the unit as "2C02" left it: the values of
  // "2C02" and those derived from them stay, the rest is the record's, and
  // the routines go back by their numbers.
  NESPPUState = d.Unit;
  NESPPUState.Pending = kPendingEffects[d.Pending];
  NESPPUState.Render.LineDots = kLineTables[d.LineTable];
  NESPPUState.Render.FetchTarget = FetchTarget(d.FetchTarget);
  NESPPUBusAddress = d.BusAddress;
  NESPPUFetchFlag = d.FetchFlag;
  NESPPUWriteValue = d.WriteValue;
}

constinit TStateBlock dotBlock =
    State_Checked(State_ExtraBlock("NPPU", dotData, kDotBlockSize, DotAfterLoad, DotBeforeSave), CheckDots);

// The frame's rows as they stand: the lines drawn so far of this frame and
// the rest of the last one (row 239 is never drawn).
constexpr uint32_t kPictureBlockSize = kPictureRows * 256 * 4;
uint8_t pictureData[kPictureBlockSize];

void PackPicture(TStatePack& p) {
  for (int32_t row = 0; row < kPictureRows; row++) {
    if (!FrameLines[row]) return;
    for (int32_t x = 0; x < 256; x++) p.Field(FrameLines[row][x]);
  }
}
void PictureBeforeSave() { State_RunPack(pictureData, kPictureBlockSize, false, PackPicture); }
void PictureAfterLoad() { State_RunPack(pictureData, kPictureBlockSize, true, PackPicture); }

constinit TStateBlock pictureBlock =
    State_ExtraBlock("NPIC", pictureData, kPictureBlockSize, PictureAfterLoad, PictureBeforeSave);

// After "2C02", whose after-load sets what a file without them finds.
void RegisterExtraBlocks() {
  State_RegisterBlock(dotBlock);
  State_RegisterBlock(pictureBlock);
}

}  // namespace

// ---- renderer ----

void NES_PPU_SetupRenderer() {
  NESFrameParity = 0;
  R.LineDots = IdleLineDots;
  R.LineIsRendered = false;
  NESPPUDotsLeft = kDotsPerLine;
  Video_SetFrameSize(256, 240);
  NESPPUEvent.Callback = NES_PPU_DotEvent;
  NESFrameEvent.Callback = NES_PPU_FrameStart;
}

// A dot with a board watching the address bus, or the dot that ends a line.
[[gnu::noinline]] void NES_PPU_DotInFull() {
  if (NESPPUAddressHook != NES_NoHook) NESPPUAddressHook();
  NESPPUFetchFlag = 0x80;
  NESPPUDot++;
  if (--NESPPUDotsLeft <= 0) NES_PPU_EndLine();
  const uint32_t dot = NESPPUDot;
  R.LineDots[dot](dot);  // the dot's work and the end of the dot
}

// The dot event on its own: the dot, then its re-insertion. The processor's
// bus event runs dots without it while no other event is due (nes_cpu.cpp).
void NES_PPU_DotEvent() {
  NES_PPU_RunDot();
  Sched_InsertEvent(&NESPPUEvent);
}

namespace {

// One dot through the current table.
inline void OneDot() {
  StartDot();
  const uint32_t dot = NESPPUDot;
  R.LineDots[dot](dot);
}

// A whole tile of a rendered line, dots x to x + 7 (x = 8k, 8 <= x <= 248),
// when no follow-up is pending, the left column's mask is used up and the
// board does not watch fetches: the same work as the eight table routines,
// ordered by what depends on what. The fetch steps run in their order; the
// secondary-OAM steps of the odd dots below 64 touch nothing else; the eight
// pixels read only the shift word loaded at dot x, the sprite line and the
// palette colours, none of which the fetches touch, so they are drawn after
// them in one pass.
// The fetch steps of the tile at dots x to x + 7 (x = 8k): the shifters
// reloaded at dot x, then the fetches of dots x + 1, x + 3, x + 5 and x + 7,
// each address on the bus from the dot before; the bus and the fetch target
// are left as the eight table routines leave them.
[[gnu::always_inline]] inline void FetchTile() {
  ReloadShifters();
  const uint16_t v = NESPPUAddr;
  uint16_t address = static_cast<uint16_t>(0x2000 | (v & 0x0FFF));
  NESPPUBusAddress = address;
  R.NTLatch = NES_PPUFetch<true>(address);
  address = NES_PPU_AttributeAddress(v);
  R.BGAttrQuadrant = NESPPUAttributeQuadrant;
  NESPPUBusAddress = address;
  R.ATLatch = NES_PPUFetch<true>(address);
  address = static_cast<uint16_t>(NESPPUBGTable + R.NTLatch * 16 + ((v >> 12) & 7));
  R.BGPatternAddress = address;
  NESPPUBusAddress = address;
  R.PTLowLatch = NES_PPUFetch<false>(address);
  CoarseXIncrement();
  address = static_cast<uint16_t>(address + 8);
  NESPPUBusAddress = address;
  R.PTHighLatch = NES_PPUFetch<false>(address);
  R.FetchTarget = &R.PTHighLatch;
  NESPPUFetchFlag = 0;
}

[[gnu::hot]] void RenderTile() {
  const uint32_t x = NESPPUDot + 1;
  FetchTile();
  if (x < 64)
    for (int i = 0; i < 4; i++) SecondaryOAMStep();  // the tile's odd dots
  NESPPUDot = x + 7;
  NESPPUDotsLeft -= 8;
  // The pixels: the eight nibbles from fine X on, pixel i in bits 28 - 4i.
  const uint32_t word = static_cast<uint32_t>(R.BGShift >> (R.FineShift - 28));
  R.BGShift <<= 32;
  uint32_t* out = NESLineColours + x;
  uint64_t sprites;
  std::memcpy(&sprites, NESSpriteLine + x, 8);
  sprites &= R.SpriteEnableMask * 0x0101010101010101ull;
  if ((sprites & 0x0303030303030303ull) == 0) {
    // No sprite pixel: each pixel is its background nibble's colour.
    out[0] = NibbleColours[word >> 28];
    out[1] = NibbleColours[(word >> 24) & 15];
    out[2] = NibbleColours[(word >> 20) & 15];
    out[3] = NibbleColours[(word >> 16) & 15];
    out[4] = NibbleColours[(word >> 12) & 15];
    out[5] = NibbleColours[(word >> 8) & 15];
    out[6] = NibbleColours[(word >> 4) & 15];
    const uint32_t last = kOpaqueNibble[word & R.BGPixelMask];
    out[7] = PaletteColours[last];
    NESPPUPixelIndex = static_cast<uint8_t>(last);
    return;
  }
  const uint32_t pixelMask = R.BGPixelMask;
  const uint8_t* line = NESSpriteLine + x;
  const uint32_t spriteMask = R.SpriteEnableMask;
  uint32_t index = 0;
  for (uint32_t i = 0; i < 8; i++) {
    index = OverlaySprite(kOpaqueNibble[(word >> (28 - 4 * i)) & pixelMask], line[i] & spriteMask);
    out[i] = PaletteColours[index & 31];
  }
  NESPPUPixelIndex = static_cast<uint8_t>(index);
}

// The eight dots of sprite slot i (dots x to x + 7, x = 256 + 8i) of a
// rendered line, under the same conditions as RenderTile: the slot's four
// secondary-OAM bytes, the two dummy nametable fetches and the two pattern
// fetches, in their order. Slot 0 starts with the line's sprite evaluation
// and the vertical step of v and copies the horizontal bits of t into v at
// dot 257; the pre-render line copies t into v at dot 280.
[[gnu::hot]] void SpriteSlotDots() {
  const uint32_t x = NESPPUDot + 1;
  const uint32_t slot = (x >> 3) & 7;
  if (x == 256) {
    R.SpriteHitMask = 0;
    if (NESPPULine <= 239) NES_PPU_EvaluateSprites();
    YIncrement();
  } else if (x == 280 && NESPPULine >= 240) {
    NESPPUAddr = NESPPUTemp;
  }
  const uint8_t* entry = NESSecondaryOAM + 4 * slot;
  TNESSpriteSlot& sprite = NESSpriteSlots[slot];
  uint16_t nametable = static_cast<uint16_t>(0x2000 | (NESPPUAddr & 0x0FFF));
  NESPPUBusAddress = nametable;
  NESPPUOAMLatch = entry[0];
  if (x == 256) NESPPUAddr = static_cast<uint16_t>((NESPPUAddr & 0x7BE0) | (NESPPUTemp & 0x041F));
  R.NTLatch = NES_PPUFetch<true>(nametable);
  NESPPUOAMLatch = entry[1];
  const uint16_t pattern = NES_PPU_SpriteAddress(slot);
  R.SpritePatternAddress = pattern;
  nametable = static_cast<uint16_t>(0x2000 | (NESPPUAddr & 0x0FFF));
  NESPPUBusAddress = nametable;
  NESPPUOAMLatch = entry[2];
  sprite.Attributes = NESPPUOAMLatch;
  R.NTLatch = NES_PPUFetch<true>(nametable);
  NESPPUOAMLatch = entry[3];
  sprite.X = NESPPUOAMLatch;
  NESPPUBusAddress = pattern;
  sprite.PatternLow = NES_PPUFetch<false>(pattern);
  const uint16_t high = static_cast<uint16_t>(pattern + 8);
  NESPPUBusAddress = high;
  sprite.PatternHigh = NES_PPUFetch<false>(high);
  R.FetchTarget = &sprite.PatternHigh;
  NESPPUFetchFlag = 0;
  NESPPUDot = x + 7;
  NESPPUDotsLeft -= 8;
}

// Dots 336-339: the first prefetched tile moves into the high half of the
// pattern word, then two dummy nametable fetches.
[[gnu::hot]] void PrefetchTail() {
  R.BGShift <<= 32;
  const uint16_t nametable = static_cast<uint16_t>(0x2000 | (NESPPUAddr & 0x0FFF));
  NESPPUBusAddress = nametable;
  R.NTLatch = NES_PPUFetch<true>(nametable);
  R.NTLatch = NES_PPUFetch<true>(nametable);
  R.FetchTarget = &R.NTLatch;
  NESPPUFetchFlag = 0;
  NESPPUDot = 339;
  NESPPUDotsLeft -= 4;
}

// The two prefetched tiles of the next line, dots x to x + 7 (x = 320 or
// 328), under the same conditions: the fetch steps only (no pixel, no shift
// of the pattern word); dot 320 also reads the first secondary-OAM byte.
[[gnu::hot]] void PrefetchTile() {
  const uint32_t x = NESPPUDot + 1;
  if (x == 320) NESPPUOAMLatch = NESSecondaryOAM[0];
  FetchTile();
  NESPPUDot = x + 7;
  NESPPUDotsLeft -= 8;
}

// n dots of a line without rendering and without a follow-up pending: v
// stays where it is, so every dot puts the same address on the bus and
// picks the same pixel index; the visible ones draw that colour.
void IdleDots(uint32_t n, bool drawn) {
  const uint32_t first = NESPPUDot + 1;
  NES_PPU_IdleDot(first);
  NESPPUFetchFlag = 0x80;
  NESPPUDot += n;
  NESPPUDotsLeft -= static_cast<int32_t>(n);
  if (!drawn || first >= 256) return;
  const uint32_t end = first + n < 256 ? first + n : 256;
  const uint32_t colour = PaletteColours[NESPPUPixelIndex & 31];
  for (uint32_t x = first; x < end; x++) NESLineColours[x] = colour;
}

}  // namespace

[[gnu::hot]] void NES_PPU_RunDots(uint32_t n) {
  while (n != 0) {
    if (!R.DotFollowUp) {
      if (R.LineDots == IdleLineDots || R.LineDots == RenderOffDots) {
        IdleDots(n, R.LineDots == RenderOffDots);
        return;
      }
      const uint32_t next = NESPPUDot + 1;
      if (R.LineDots == RenderOnDots && NESPPUMemRead == NES_PPURead) {
        const bool pixels = next >= 8 && next <= 248 && R.LeftColumnMask == 0;
        const bool sprites = next >= 256 && next < 336;
        if (next == 336 && n >= 4) {
          PrefetchTail();
          n -= 4;
          continue;
        }
        if (pixels || sprites) {
          if ((next & 7) == 0 && n >= 8) {
            // Whole tiles up to dot 255 (nothing they do changes the tests),
            // or whole sprite slots and prefetched tiles up to dot 335.
            const uint32_t limit = pixels ? 256 : 336;
            const uint32_t end = next + (n & ~7u) < limit ? next + (n & ~7u) : limit;
            n -= end - next;
            for (uint32_t x = next; x < end; x += 8) {
              if (pixels)
                RenderTile();
              else if (x < 320)
                SpriteSlotDots();
              else
                PrefetchTile();
            }
            continue;
          }
          // Up to the next tile or slot.
          uint32_t k = 8 - (next & 7);
          if (k > n) k = n;
          n -= k;
          for (; k != 0; k--) OneDot();
          continue;
        }
      }
    }
    if (n >= 3) {
      NES_PPU_RunThreeDots();
      n -= 3;
    } else {
      OneDot();
      n--;
    }
  }
}

// Once per line; kept out of the dot event so that the dot's own path stays
// small.
[[gnu::noinline]] void NES_PPU_EndLine() {
  NESPPUDot = 0;
  // The frame shows lines 1-239 as rows 0-238; line 0 and the pre-render
  // line fall outside and are not written.
  int32_t line = NESPPULine;
  NES_PPU_OutputLine(line - 1);
  line++;
  NESPPULine = static_cast<int16_t>(line);
  if (line < 240) {
    NES_PPU_StartLine();
  } else {
    NESPPURendering = 0;
    R.LineDots = IdleLineDots;
    R.LineIsRendered = false;
    if (line == 241) {
      NESNMIGate = 0;
      R.DotFollowUp = true;
      // Queued once a frame and gone a few dots later; a state may hold it
      // queued beside a line of its own choosing, so it goes first.
      Sched_CancelEvent(NESNMIEvent);
      Sched_InsertEvent(&NESNMIEvent);
      NESPPUStatus |= kVBlank;
      Video_BlitFrame();
    }
  }
  if (line == NESPPULastLine) {
    NESPPUStatus &= 0xFF00;
    R.DotFollowUp = true;
    Sched_CancelEvent(NESFrameEvent);  // the same
    Sched_InsertEvent(&NESFrameEvent);
    NES_PPU_StartPreRender();
  }
  NESPPUDotsLeft = kDotsPerLine;
}

void NES_PPU_FrameStart() {
  LogicFrameStart = 1;
  if ((NESPPUMask & 0x08) && (NESFrameParity & 1)) NESPPUDotsLeft -= 1;
  NESFrameParity++;
  NESPPULine = -1;
}

void NES_PPU_StartLine() {
  R.SecondaryStep = 0;
  R.LineDots = TestLineDots;
  R.LineIsRendered = true;
  RefreshPaletteColours();
  std::memset(NESSpriteLine, 0, sizeof(NESSpriteLine));
  NES_PPU_DrawSprites();
  R.LeftColumnMask = (NESPPUMask & 0x02) ? 0 : 0xFF;
  if (!(NESPPUMask & 0x04)) std::memset(NESSpriteLine, 0, 8);
  NESPPUOAMLatch = 0xFF;
}

void NES_PPU_StartPreRender() {
  R.SecondaryStep = 32;
  R.LineDots = TestLineDots;
  R.LineIsRendered = true;
  std::memset(NESSpriteLine, 0, sizeof(NESSpriteLine));
}

// The rendering test: picks the line's routines for the rest of the line
// (or until the next $2001 write) and runs this dot with them, which also
// finishes the dot.
void NES_PPU_RenderDot(uint32_t dot) {
  if ((NESPPUMask & 0x18) == 0) {
    NESPPURendering = 0;
    R.LineDots = RenderOffDots;
  } else {
    NESPPURendering = 1;
    R.LineDots = RenderOnDots;
  }
  R.LineDots[dot](dot);
}

void NES_PPU_IdleDot(uint32_t) {
  uint16_t v = NESPPUAddr;
  NESPPUBusAddress = v;
  NESPPUPixelIndex = ((v & 0x3F00) == 0x3F00) ? static_cast<uint8_t>(v) : 0;
}

void NES_PPU_EvaluateSprites() {
  const uint32_t line = static_cast<uint16_t>(NESPPULine);
  const uint32_t height = NESPPUSpriteHeight;
  auto inRange = [&](uint8_t y) { return ((line - y) & 0xFFFF) < height; };
  uint32_t found = 0;
  uint32_t address = 0;
  R.SpriteHitMask = 0x40;
  // While fewer than eight are found, each entry is read from its Y byte.
  while (address < 256) {
    const uint8_t* entry = NESOAM + address;
    address += 4;
    if (inRange(entry[0])) {
      uint8_t* out = NESSecondaryOAM + 4 * found;
      out[0] = entry[0];
      out[1] = entry[1];
      // Sprite 0 carries bit 4 besides the in-range bit.
      out[2] = static_cast<uint8_t>((entry[2] & 0xE3) | (entry == NESOAM ? 0x14 : 0x04));
      out[3] = entry[3];
      if (++found == 8) break;
    }
  }
  // Each Y byte read while the secondary OAM has room is also copied into its
  // next free entry; of those copies only the last one stays.
  if (found < 8 && !inRange(NESOAM[252])) NESSecondaryOAM[4 * found] = NESOAM[252];
  // Once eight are found, the following entries are read with a growing
  // offset inside each 4-byte entry; the first one in range sets overflow.
  for (uint32_t k = 0; address < 256; address += 4, k = (k + 1) & 3) {
    if (inRange(NESOAM[(address + k) & 255])) {
      NESPPUStatus |= 0x20;
      break;
    }
  }
  NESOAMAddr = 0;
}

uint16_t NES_PPU_SpriteAddress(uint32_t entry) {
  const uint8_t* s = NESSecondaryOAM + 4 * (entry & 7);
  uint8_t row = static_cast<uint8_t>(NESPPULine - s[0]);
  if (s[2] & 0x80) row = static_cast<uint8_t>(~row);
  uint32_t tile = s[1];
  uint32_t table;
  if (NESPPUSpriteHeight == 16) {
    table = (tile & 1) ? 0x1000 : 0;
    tile = (tile & 0xFE) + ((row >> 3) & 1);
  } else {
    table = NESPPUSpriteTable;
  }
  return static_cast<uint16_t>(table + tile * 16 + (row & 7));
}

void NES_PPU_DrawSprites() {
  for (int i = 7; i >= 0; i--) {  // lower slots drawn last, so they win
    TNESSpriteSlot& slot = NESSpriteSlots[i];
    uint8_t low = slot.PatternLow;
    uint8_t high = slot.PatternHigh;
    slot.PatternLow = 0;
    slot.PatternHigh = 0;
    if (slot.Attributes == 0xFF) continue;
    uint8_t bits = static_cast<uint8_t>(slot.Attributes << 2);
    uint8_t* out = NESSpriteLine + slot.X;
    bool mirrored = (slot.Attributes & 0x40) != 0;
    for (int px = 0; px < 8; px++) {
      int bit = mirrored ? px : 7 - px;
      uint8_t colour = static_cast<uint8_t>(((low >> bit) & 1) | (((high >> bit) & 1) << 1));
      if (colour) out[px] = colour | bits;
    }
  }
  NESSpriteLine[255] &= static_cast<uint8_t>(~0x40);  // no sprite-0 hit at x = 255
}

uint32_t NES_PPU_BackgroundPixel() { return BackgroundPixel(); }

void NES_PPU_MixPixel(uint32_t x) { MixPixel(x & 255); }

void NES_PPU_OutputLine(int32_t row) {
  // Row 239 is never drawn and keeps what the frame bitmap held (black after
  // the renderer's set-up).
  if (row < 0 || row >= 239) return;
  uint32_t* out = FrameLines[row];
  if (out) std::memcpy(out, NESLineColours, sizeof(NESLineColours));
}
