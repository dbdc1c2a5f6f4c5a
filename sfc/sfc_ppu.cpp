/*
 * Runs the register side of the two picture chips. All their state lives in the single record
 * SFCPPU, and the global references below alias its fields. Handlers placed in SFCBBusWriteTable
 * and SFCBBusReadTable change registers and keep derived caches in step: palette, window,
 * colour-math, background, Mode 7 and sprite-size caches, plus mask dirty slots. The VRAM data
 * ports are template instances picked from VMAINC and swapped in whenever VMAINC changes. Line
 * steps drive sprite listing and tile fetch for the renderer. Save blocks "5C77", "5C78", "VLAT",
 * "PPUL", "PPUF" and "VRAM" are registered here, and their checks and after-load steps rebuild
 * whatever a file does not hold.
 */
#include "sfc/sfc_ppu.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "frame/bus.h"
#include "frame/common.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_ppu_render.h"
#include "sfc/sfc_state.h"
#include "frame/video.h"

namespace {
// ---- derivation on an explicit state (restores; a second program's copy) ----
// Everything derived from the registers and memories of s: palette, fixed
// colour, colour-math and window slots, backgrounds, Mode 7, sprite name base
// and size cache, masks, tile tags; the line-position values from SETINI.
void SFC_PPU_DeriveAll(TSFCPPUState& s);
}  // namespace

// The one state record: every reference below names a field of it, so a write through either name
// changes the same storage.
TSFCPPUState SFCPPU;
TSFCPPU1Block& SFCPPU1Block = SFCPPU.P1;
TSFCPPU2Block& SFCPPU2Block = SFCPPU.P2;
uint8_t (&SFCVRAM)[kSFCVRAMSize] = SFCPPU.VRAM;
uint16_t& SFCVRAMPrefetch = SFCPPU.VRAMPrefetch;
uint32_t (&SFCPalette)[256] = SFCPPU.Palette;
uint8_t& STAT77 = SFCPPU.P1.STAT77;
uint8_t& STAT78 = SFCPPU.P2.STAT78;
uint16_t& OPHCT = SFCPPU.P2.OPHCT;
uint16_t& OPVCT = SFCPPU.P2.OPVCT;
uint8_t& INIDISP = SFCPPU.P2.INIDISP;
uint8_t& SETINI = SFCPPU.P2.SETINI;
uint16_t& SFCHCounter = SFCPPU.P2.HCounter;
uint16_t& SFCVCounter = SFCPPU.P2.VCounter;
uint8_t& SFCVBlankFlag = SFCPPU.VBlankFlag;
uint8_t& SFCVBlankStart = SFCPPU.VBlankStart;
int16_t& SFCMosaicCounter = SFCPPU.MosaicCounter;
int32_t& SFCPPUOutputLineOffset = SFCPPU.OutputLineOffset;
int32_t& SFCPPUFieldOffset = SFCPPU.FieldOffset;
uint8_t& SFCOBJLineCount = SFCPPU.OBJLineCount;
// Check2 uses this as the largest V counter it accepts, and DrawnRows treats a V counter at or
// past it as being between frames. PowerOn2 sets it again.
uint16_t SFCLinesPerFrame = 262;

// Bit 7 gates counter latching: ReadSLHV and SFC_PPU_LatchCounters latch only while it is set, and
// ReadSTAT78 clears the latched flag only then.
uint8_t SFCWRIOLatch = 0xFF;
namespace {
// Do-nothing defaults let SFCWRIOHook and SFCVBlankHook be called without a null check; PowerOn2
// replaces the WRIO hook.
void NoWRIOHook(uint8_t, uint8_t) {}
void NoVBlankHook(uint8_t) {}
}  // namespace
TSFCWRIOHook SFCWRIOHook = NoWRIOHook;
TSFCVBlankHook SFCVBlankHook = NoVBlankHook;

// Starts on the blank line routine; SFC_PPU_SelectRenderProc switches between this and
// SFC_PPU_RenderLine from INIDISP.
TSFCPPUProc SFCPPURenderLineProc = SFC_PPU_BlankLine;
const uint8_t* SFCBrightnessRow = BrightnessTable[15];
// Snapshot of register values for viewers, filled by SFC_PPU_UpdateRegisterImage; slots it never
// writes keep their last contents.
uint8_t SFCPPURegisterImage[64];

TStateBlock SFCPPU1StateBlock;
TStateBlock SFCPPU2StateBlock;
TStateBlock SFCVRAMStateBlock;
TStateBlock SFCPrefetchStateBlock;
TStateBlock SFCPPULineStateBlock;
TStateBlock SFCPPUPictureStateBlock;

namespace {

using S = TSFCPPUState;
// Short name for SFCPPU that the handlers in this namespace use.
S& P = SFCPPU;

// ---- power-on images ----

// Powered-up memory holds irregular patterns: mostly all-clear or all-set
// bytes with a few stray bits. Built from a fixed seed so that every start is
// the same.
struct TPowerOnImages {
  uint8_t OAM[512];
  uint16_t CGRAM[256];
};

// A linear congruential generator is stepped once per byte or word. Bit 0 (OAM) or bit 1 (CGRAM)
// of each draw picks all-clear or all-set. When bits 4-6 are all zero, one draw in eight, a single
// bit chosen by the bits from 8 up is flipped. The first 12 OAM bytes and the first 8 CGRAM words
// come from the fixed tables instead.
constexpr TPowerOnImages MakePowerOnImages() {
  TPowerOnImages img{};
  const uint8_t oamStart[12] = {0x01, 0x21, 0xFD, 0xF6, 0x90, 0x00, 0xFF, 0xFF, 0x84, 0x01, 0xFE, 0xFF};
  const uint16_t cgStart[8] = {0x0000, 0xDFFF, 0x0008, 0x7F6F, 0x0010, 0xDFFF, 0x0100, 0xDFFF};
  uint32_t seed = 0x2C1B3A5Du;
  // Multiplies and adds modulo 2^32 and returns the high 16 bits of the new seed, so the low bits
  // tested above are not the generator's weakest ones.
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int i = 0; i < 512; i++) {
    uint32_t r = next();
    uint8_t b = (r & 1) ? 0xFF : 0x00;
    if ((r & 0x70) == 0) b ^= static_cast<uint8_t>(1u << ((r >> 8) & 7));
    img.OAM[i] = i < 12 ? oamStart[i] : b;
  }
  for (int i = 0; i < 256; i++) {
    uint32_t r = next();
    uint16_t w = (r & 2) ? 0xFFFF : 0x0000;
    if ((r & 0x70) == 0) w ^= static_cast<uint16_t>(1u << ((r >> 8) & 15));
    img.CGRAM[i] = i < 8 ? cgStart[i] : w;
  }
  return img;
}
// Built at compile time; PowerOn1 and PowerOn2 copy from it.
constexpr TPowerOnImages kPowerOn = MakePowerOnImages();

// Word step per access, indexed by VMAINC bits 0-1; codes 2 and 3 both step 128.
constexpr uint16_t kVRAMStep[4] = {1, 32, 128, 128};

// Sprite sizes: bits 0-3 rows, 4-7 rows under sprite interlace, 8-11 extent,
// 12-15 tiles across minus 1.
constexpr uint16_t OBJSizeTable[16] = {
    0x0111, 0x1222, 0x0111, 0x3444, 0x0111, 0x7888, 0x1222, 0x3444,
    0x1222, 0x7888, 0x3444, 0x7888, 0x1424, 0x3888, 0x1424, 0x3444,
};

// ---- helpers ----

inline uint16_t OAMAddress() { return static_cast<uint16_t>(P.P1.OAMAddress[0] | (P.P1.OAMAddress[1] << 8)); }
// The address is kept as a byte index. Bit 9 (0x200) selects the 32-byte high table, and bit 0
// tells the low and high halves of a low-table word apart.
inline void SetOAMAddress(uint16_t a) {
  P.P1.OAMAddress[0] = a & 0xFF;
  P.P1.OAMAddress[1] = a >> 8;
}
// Turns the word address in OAMADDH:OAMADDL into a byte address. Example: OAMADDL 0x10 and OAMADDH
// 0x01 give 0x220, byte 0 of the high table. OAMADDH bit 7 is shifted out by the 16-bit cast.
inline void ReloadOAMAddress() {
  SetOAMAddress(static_cast<uint16_t>(((P.P1.OAMADDH << 8) | P.P1.OAMADDL) << 1));
}

// Bit i of bits (0-4) marks main-screen mask slot i dirty; FlagSub does the same for slots 5-9.
// Slot 10 is only ever set directly.
inline void FlagMain(uint8_t bits) {
  for (int i = 0; i < 5; i++)
    if ((bits >> i) & 1) P.MaskDirty[i] = 1;
}
inline void FlagSub(uint8_t bits) {
  for (int i = 0; i < 5; i++)
    if ((bits >> i) & 1) P.MaskDirty[5 + i] = 1;
}

// The name base counts 8K-word steps in units of two pages: OBJSEL & 7 of 1 gives base 2, which
// FetchOBJTilesOf scales to word 0x2000. Marking sizes dirty makes the next
// SFC_PPU_EnableOBJEvaluation rebuild the size cache.
void DeriveOBJSEL(S& s) {
  s.OBJNameBase = static_cast<uint16_t>((s.P1.OBJSEL & 7) * 2);
  s.OBJNameGap = (s.P1.OBJSEL >> 3) & 3;
  s.OBJSizesDirty = 1;
}

// OBJRowShift makes OBJOnLine count sprite rows in 4-line units when SETINI bit 1 is set, else in
// 8-line tiles. LastVisibleLine (224 or 239) is what SFC_PPU_LineStart compares against.
void DeriveSETINI(S& s) {
  s.ExtBGSelect = (s.P2.SETINI >> 6) & 1;
  s.OBJRowShift = (s.P2.SETINI & 2) ? 2 : 3;
  s.LastVisibleLine = (s.P2.SETINI & 4) ? 239 : 224;
}

// Bit 0 picks direct colour, bits 4-5 and 6-7 the two window fields.
void DeriveCGWSEL(S& s) {
  s.DirectColour = s.P2.CGWSEL & 1;
  s.PreventField = (s.P2.CGWSEL >> 4) & 3;
  s.ClipField = (s.P2.CGWSEL >> 6) & 3;
}

// Bits 0-5 enable math per layer, bit 7 picks subtract over add and bit 6 picks halving. The
// backdrop routine always takes the non-halving variant.
void DeriveCGADSUB(S& s) {
  const uint8_t v = s.P2.CGADSUB;
  for (int i = 0; i < 6; i++) s.LayerMath[i] = (v >> i) & 1;
  if (v & 0x80) {
    s.MathBackdropProc = SFC_PPU_MathSub;
    s.MathProc = (v & 0x40) ? SFC_PPU_MathSubHalf : SFC_PPU_MathSub;
  } else {
    s.MathBackdropProc = SFC_PPU_MathAdd;
    s.MathProc = (v & 0x40) ? SFC_PPU_MathAddHalf : SFC_PPU_MathAdd;
  }
}

// Only the invert bits of each window are kept: bit 0 for window 1, bit 2 for window 2.
void DeriveWindowSelect(S& s, int layer, uint8_t nibble) {
  s.WindowInvert[layer][0] = nibble & 1;
  s.WindowInvert[layer][1] = (nibble >> 2) & 1;
}

// Layers 0-5 take the nibbles of W12SEL, W34SEL and WOBJSEL low then high. WindowLogic takes two
// bits per background from WBGLOG, and slots 4 and 5 from the two low fields of WOBJLOG.
void DeriveWindows(S& s) {
  DeriveWindowSelect(s, 0, s.P1.W12SEL & 15);
  DeriveWindowSelect(s, 1, s.P1.W12SEL >> 4);
  DeriveWindowSelect(s, 2, s.P1.W34SEL & 15);
  DeriveWindowSelect(s, 3, s.P1.W34SEL >> 4);
  DeriveWindowSelect(s, 4, s.P1.WOBJSEL & 15);
  DeriveWindowSelect(s, 5, s.P1.WOBJSEL >> 4);
  for (int i = 0; i < 4; i++) s.WindowLogic[i] = (s.P1.WBGLOG >> (2 * i)) & 3;
  s.WindowLogic[4] = s.P1.WOBJLOG & 3;
  s.WindowLogic[5] = (s.P1.WOBJLOG >> 2) & 3;
}

// A MapRowKey of 0x8000 marks the cached map row stale so the next fetch reloads it. The size bits
// 0-1 choose the row fetcher, and bits 2-7 are the map base.
void DeriveBGSC(S& s, int bg) {
  s.BGRowFetch[bg] = SFCRowFetchTable[s.P1.BGSC[bg] & 3];
  s.MapRowKey[bg] = 0x8000;
  s.BGMapBase[bg] = s.P1.BGSC[bg] & 0xFC;
}

// The low nibble gives the first background's tile base and the high nibble the second's. Example:
// v 0x21 gives bases 0x10 and 0x20. Both map row keys are invalidated.
void DeriveNBA(S& s, int first, uint8_t v) {
  s.MapRowKey[first] = 0x8000;
  s.MapRowKey[first + 1] = 0x8000;
  s.BGTileBase[first] = static_cast<uint8_t>((v & 0x0F) << 4);
  s.BGTileBase[first + 1] = v & 0xF0;
}

// ---- register write handlers ($21xx; the byte is in DataBus) ----

void SFC_PPU_WriteINIDISP(uint32_t) {
  // OAM address reload happens only when forced blank is being left on the line where vertical
  // blank began. The render routine is reselected so the next line uses the new blank and
  // brightness.
  uint8_t previous = P.P2.INIDISP;
  P.P2.INIDISP = DataBus;
  if ((previous & 0x80) && P.VBlankStart == 0x80) ReloadOAMAddress();
  SFC_PPU_SelectRenderProc();
}

// Unchanged values return early here and in the other cached registers, which skips rederiving and
// dirty flags.
void SFC_PPU_WriteOBJSEL(uint32_t) {
  if (P.P1.OBJSEL == DataBus) return;
  P.P1.OBJSEL = DataBus;
  DeriveOBJSEL(P);
}

// Each address byte write reloads the byte address at once, which also puts the next OAMDATA write
// in the low-byte phase.
void SFC_PPU_WriteOAMADDL(uint32_t) {
  P.P1.OAMADDL = DataBus;
  ReloadOAMAddress();
}

void SFC_PPU_WriteOAMADDH(uint32_t) {
  P.P1.OAMADDH = DataBus;
  ReloadOAMAddress();
}

void SFC_PPU_WriteOAMDATA(uint32_t) {
  // Sprite evaluation is brought up to date before OAM changes.
  SFC_PPU_CatchUpOBJ();
  uint16_t a = OAMAddress();
  // An even address only latches the byte, unless it is in the high table. An odd low-table
  // address stores the latch and this byte together as a pair. Example: at 0x011, OAM[0x10] gets
  // the latch and OAM[0x11] gets this byte.
  if (!(a & 1)) P.P1.OAMLatch = DataBus;
  if (a & 0x200) {
    P.P1.OAM[512 + (a & 31)] = DataBus;
    // High-table bytes carry X bit 8 and size bits, so the size cache is rebuilt before the next
    // evaluation.
    P.OBJSizesDirty = 1;
  } else if (a & 1) {
    P.P1.OAM[a & 0x1FE] = P.P1.OAMLatch;
    P.P1.OAM[(a & 0x1FE) + 1] = DataBus;
  }
  SetOAMAddress(static_cast<uint16_t>(a + 1));
}

void SFC_PPU_WriteBGMODE(uint32_t) {
  if (P.P1.BGMODE == DataBus) return;
  P.P1.BGMODE = DataBus;
  // Every background's cached map row is invalidated, and the per-line routine comes from the low
  // four bits.
  for (uint16_t& key : P.MapRowKey) key = 0x8000;
  P.ModeLineProc = SFCModeLineTable[DataBus & 15];
}

void SFC_PPU_WriteMOSAIC(uint32_t) {
  if (P.P1.MOSAIC == DataBus) return;
  P.P1.MOSAIC = DataBus;
  P.MosaicSize = DataBus >> 4;
  // -1 makes the next SFC_PPU_StepMosaic land on 0.
  P.MosaicCounter = -1;
}

template <int BG>
void SFC_PPU_WriteBGSC(uint32_t) {
  if (P.P1.BGSC[BG] == DataBus) return;
  P.P1.BGSC[BG] = DataBus;
  DeriveBGSC(P, BG);
}

void SFC_PPU_WriteBG12NBA(uint32_t) {
  if (P.P1.BG12NBA == DataBus) return;
  P.P1.BG12NBA = DataBus;
  DeriveNBA(P, 0, DataBus);
}

void SFC_PPU_WriteBG34NBA(uint32_t) {
  if (P.P1.BG34NBA == DataBus) return;
  P.P1.BG34NBA = DataBus;
  DeriveNBA(P, 2, DataBus);
}

// The eight scroll registers share one ScrollLatch, and the first two also share Mode7Latch with
// the Mode 7 registers.
template <int N>  // 0 BG1HOFS ... 7 BG4VOFS
void SFC_PPU_WriteBGScroll(uint32_t) {
  const uint8_t v = DataBus;
  if constexpr (N < 2) {
    // The Mode 7 offset is the new byte over the previous one written to any Mode 7 or BG1 scroll
    // register.
    P.P1.M7[6 + N] = static_cast<uint16_t>(v * 256 + P.P1.Mode7Latch);
    P.P1.Mode7Latch = v;
  }
  uint16_t& word = P.P1.BGOFS[N];
  // Bits 8-10 come from the new byte, bits 3-7 from the previous scroll write and bits 0-2 from
  // the old bits 8-10, so the word never exceeds 0x7FF. Example: latch 0x35, word 0x0203, v 0x01
  // gives 0x100 | 0x30 | 2 = 0x132.
  word = static_cast<uint16_t>(((v & 7) << 8) | (P.P1.ScrollLatch & 0xF8) | ((word >> 8) & 7));
  P.P1.ScrollLatch = v;
  if constexpr (N < 2) P.M7Dirty = 1;
}

void SFC_PPU_WriteM7SEL(uint32_t) {
  if (P.P1.M7SEL == DataBus) return;
  P.P1.M7SEL = DataBus;
  SFC_PPU_M7DecodeSelect(P);
}

template <int N>  // 0 M7A ... 5 M7Y
void SFC_PPU_WriteMode7(uint32_t) {
  const uint8_t v = DataBus;
  // Two writes form a word, the later byte high. The matrix copy for M7A-M7D is signed, and
  // writing M7A or M7B makes the product stale until SFC_PPU_ComputeMPY runs.
  P.P1.M7[N] = static_cast<uint16_t>(v * 256 + P.P1.Mode7Latch);
  P.P1.Mode7Latch = v;
  P.M7Dirty = 1;
  if constexpr (N < 4) P.M7Matrix[N] = static_cast<int16_t>(P.P1.M7[N]);
  if constexpr (N < 2) P.MPYDirty = 1;
}

void SFC_PPU_WriteCGADD(uint32_t) {
  P.P2.CGADD = DataBus;
  // Bit 0 of Toggles[0] is the CGRAM byte phase, shared by CGDATA reads and writes; clearing it
  // makes the next access the low byte.
  P.P2.Toggles[0] &= static_cast<uint8_t>(~1);
}

void SFC_PPU_WriteCGDATA(uint32_t) {
  uint8_t was = P.P2.Toggles[0] & 1;
  P.P2.Toggles[0] ^= 1;
  // The first write of a pair only latches. The second stores latch plus this byte, converts that
  // entry for the palette and moves CGADD on, wrapping 255 to 0.
  if (!was) {
    P.P2.CGRAMLatch = DataBus;
    return;
  }
  uint8_t i = P.P2.CGADD;
  P.P2.CGRAM[i] = static_cast<uint16_t>(DataBus * 256 + P.P2.CGRAMLatch);
  P.Palette[i] = SFC_PPU_ConvertColour(P.P2.CGRAM[i]);
  P.P2.CGADD = static_cast<uint8_t>(i + 1);
}

void SFC_PPU_WriteW12SEL(uint32_t) {
  if (P.P1.W12SEL == DataBus) return;
  P.P1.W12SEL = DataBus;
  DeriveWindowSelect(P, 0, DataBus & 15);
  DeriveWindowSelect(P, 1, DataBus >> 4);
  // Only layers that are windowed on the main (TMW) or sub (TSW) screen need new masks; W12SEL
  // covers layers 0 and 1.
  FlagMain(P.P1.TMW & 3);
  FlagSub(P.P1.TSW & 3);
}

void SFC_PPU_WriteW34SEL(uint32_t) {
  if (P.P1.W34SEL == DataBus) return;
  P.P1.W34SEL = DataBus;
  DeriveWindowSelect(P, 2, DataBus & 15);
  DeriveWindowSelect(P, 3, DataBus >> 4);
  FlagMain(P.P1.TMW & 0x0C);
  FlagSub(P.P1.TSW & 0x0C);
}

void SFC_PPU_WriteWOBJSEL(uint32_t) {
  if (P.P1.WOBJSEL == DataBus) return;
  P.P1.WOBJSEL = DataBus;
  DeriveWindowSelect(P, 4, DataBus & 15);
  DeriveWindowSelect(P, 5, DataBus >> 4);
  P.MaskDirty[10] = 1;
  FlagMain(P.P1.TMW & 0x10);
  FlagSub(P.P1.TSW & 0x10);
}

template <int N>
void SFC_PPU_WriteWindowPosition(uint32_t) {
  // A window edge affects every windowed layer and slot 10, so all of them are flagged.
  uint8_t* reg[4] = {&P.P1.WH0, &P.P1.WH1, &P.P1.WH2, &P.P1.WH3};
  if (*reg[N] == DataBus) return;
  *reg[N] = DataBus;
  FlagMain(P.P1.TMW);
  FlagSub(P.P1.TSW);
  P.MaskDirty[10] = 1;
}

void SFC_PPU_WriteWBGLOG(uint32_t) {
  if (P.P1.WBGLOG == DataBus) return;
  P.P1.WBGLOG = DataBus;
  for (int i = 0; i < 4; i++) P.WindowLogic[i] = (DataBus >> (2 * i)) & 3;
  FlagMain(P.P1.TMW & 15);
  FlagSub(P.P1.TSW & 15);
}

void SFC_PPU_WriteWOBJLOG(uint32_t) {
  if (P.P1.WOBJLOG == DataBus) return;
  P.P1.WOBJLOG = DataBus;
  P.WindowLogic[4] = DataBus & 3;
  P.WindowLogic[5] = (DataBus >> 2) & 3;
  P.MaskDirty[10] = 1;
  FlagMain(P.P1.TMW & 0x10);
  FlagSub(P.P1.TSW & 0x10);
}

template <int N>  // 0 TM, 1 TS, 2 TMW, 3 TSW
void SFC_PPU_WriteScreens(uint32_t) {
  uint8_t* reg[4] = {&P.P1.TM, &P.P1.TS, &P.P1.TMW, &P.P1.TSW};
  // Only the layers whose enable bit actually changes are flagged. Example: TM going from 0x03 to
  // 0x05 flags main slots 1 and 2. TM and TMW map to main slots, TS and TSW to sub slots.
  uint8_t changed = *reg[N] ^ DataBus;
  if (N == 0 || N == 2)
    FlagMain(changed & 0x1F);
  else
    FlagSub(changed & 0x1F);
  *reg[N] = DataBus;
}

void SFC_PPU_WriteCGWSEL(uint32_t) {
  if (P.P2.CGWSEL == DataBus) return;
  P.P2.CGWSEL = DataBus;
  DeriveCGWSEL(P);
}

void SFC_PPU_WriteCGADSUB(uint32_t) {
  if (P.P2.CGADSUB == DataBus) return;
  P.P2.CGADSUB = DataBus;
  DeriveCGADSUB(P);
}

void SFC_PPU_WriteCOLDATA(uint32_t) {
  const uint8_t v = DataBus, level = v & 31;
  uint16_t& w = P.P2.FixedColourWord;
  // Bits 5, 6 and 7 choose which 5-bit fields of the fixed colour take the level. Example: 0xFF
  // sets all three to 31, giving 0x7FFF; 0x20 | 4 changes only the lowest field.
  if (v & 0x20) w = static_cast<uint16_t>((w & ~0x001F) | level);
  if (v & 0x40) w = static_cast<uint16_t>((w & ~0x03E0) | (level << 5));
  if (v & 0x80) w = static_cast<uint16_t>((w & ~0x7C00) | (level << 10));
  P.FixedColour = SFC_PPU_ConvertColour(w);
}

void SFC_PPU_WriteSETINI(uint32_t) {
  if (P.P2.SETINI == DataBus) return;
  // Evaluation catches up under the old setting. SFC_PPU_LineStart then rechecks vertical blank
  // against the new last visible line, and the size cache is rebuilt because sprite rows depend on
  // SETINI bit 1.
  SFC_PPU_CatchUpOBJ();
  P.P2.SETINI = DataBus;
  DeriveSETINI(P);
  SFC_PPU_LineStart();
  SFC_PPU_RebuildOBJSizes();
}

// ---- VRAM ports ----

void SFC_PPU_WriteVMAINC(uint32_t) {
  P.P1.VMAINC = DataBus;
  // Any VMAINC write reinstalls the data-port handlers for the new remap, step and timing.
  SFC_PPU_SelectVRAMPorts();
}

// Only the high-byte write refills the read prefetch.
void SFC_PPU_WriteVMADDL(uint32_t) { P.P1.VRAMAddress = static_cast<uint16_t>((P.P1.VRAMAddress & 0xFF00) | DataBus); }

void SFC_PPU_WriteVMADDH(uint32_t) {
  P.P1.VRAMAddress = static_cast<uint16_t>((P.P1.VRAMAddress & 0x00FF) | (DataBus << 8));
  uint32_t w = P.P1.VRAMAddress & 0x7FFF;
  // Video memory is two 32K-byte planes: the low byte of word w is at w and the high byte at 32768
  // + w. This fill uses the address without remapping.
  P.VRAMPrefetch = static_cast<uint16_t>(P.VRAM[w] | (P.VRAM[32768 + w] << 8));
}

template <int R>
inline uint32_t Remap(uint16_t a) {
  // Modes 1-3 rotate the low 8, 9 or 10 bits by 3. Example for mode 1: 0x0021 keeps 0x0000 above
  // bit 7, moves 0x01 up to 0x08 and moves bit 5 down to bit 0, giving 0x0009.
  if constexpr (R == 0) return a & 0x7FFF;
  if constexpr (R == 1) return ((a & 0x7F00) | ((a & 0x1F) << 3) | ((a >> 5) & 7)) & 0x7FFF;
  if constexpr (R == 2) return ((a & 0x7E00) | ((a & 0x3F) << 3) | ((a >> 6) & 7)) & 0x7FFF;
  return ((a & 0x7C00) | ((a & 0x7F) << 3) | ((a >> 7) & 7)) & 0x7FFF;
}

// Whether the data ports write video memory now: always with a remap, else
// only in forced blank or the vertical blank.
template <int R>
inline bool VRAMWritable() {
  return R != 0 || ((P.VBlankFlag | P.P2.INIDISP) & 0x80);
}

// A byte through $2118 (plane 0) or $2119 (plane 1) of the port set (remap
// R, step St, timing T) at port address a, which moves on after the plane
// the timing names.
template <int R, int St, int T, int Plane>
inline void PutVRAMByte(uint16_t& a, uint8_t v, bool writable) {
  // Clearing the tag of the word's 8-word group makes renderer tile caches drop it. The address
  // still advances when the write is refused.
  if (writable) {
    const uint32_t w = Remap<R>(a);
    P.VRAM[Plane * 32768 + w] = v;
    P.TileCacheTags[w >> 3] = 0;
  }
  // T is VMAINC bit 7: the address steps after the low byte when it is 0, after the high byte when
  // it is 1.
  if constexpr (T == Plane) a = static_cast<uint16_t>(a + kVRAMStep[St]);
}

template <int R, int St, int T, int Plane>
void SFC_PPU_WriteVMDATA(uint32_t) {
  uint16_t a = P.P1.VRAMAddress;
  PutVRAMByte<R, St, T, Plane>(a, DataBus, VRAMWritable<R>());
  P.P1.VRAMAddress = a;
}

// $2139 (plane 0) and $213A (plane 1).
template <int R, int St, int T, int Plane>
void SFC_PPU_ReadVMDATA(uint32_t) {
  // Reads return the prefetch, which is refilled from the current remapped address before the
  // step, so a read always hands back data fetched one access earlier.
  DataBus = Plane ? static_cast<uint8_t>(P.VRAMPrefetch >> 8) : static_cast<uint8_t>(P.VRAMPrefetch);
  P.P1.PPU1OpenBus = DataBus;
  if constexpr (T == Plane) {
    const uint16_t a = P.P1.VRAMAddress;
    uint32_t w = Remap<R>(a);
    P.VRAMPrefetch = static_cast<uint16_t>(P.VRAM[w] | (P.VRAM[32768 + w] << 8));
    P.P1.VRAMAddress = static_cast<uint16_t>(a + kVRAMStep[St]);
  }
}

// Bytes of a DMA's row through the data ports of the same set: byte i from
// src[i x step] to plane bit (unit + i) & 3 of planes, as the port
// handlers above would take them one by one. Nothing in a row can change
// whether video memory is writable.
template <int R, int St, int T>
void WriteVMDATARow(const uint8_t* src, int step, uint32_t count, uint32_t planes, uint32_t unit) {
  uint16_t a = P.P1.VRAMAddress;
  const bool writable = VRAMWritable<R>();
  uint32_t i = 0;
  // planes is indexed by unit & 3, and a set bit sends that byte to plane 1. 0b1010 alternates low
  // and high. An odd start unit writes one high byte first, then whole pairs follow, and a last
  // single byte drops to the general loop. Example: count 3 from unit 0 gives one pair, then unit
  // 2 goes to plane 0.
  if (planes == 0b1010) {
    // Low and high bytes in turn (the two-register patterns): whole pairs
    // from the first low byte on.
    if (unit & 1) {
      PutVRAMByte<R, St, T, 1>(a, *src, writable);
      src += step;
      unit++;
      i = 1;
    }
    for (; i + 2 <= count; i += 2, unit += 2, src += 2 * step) {
      PutVRAMByte<R, St, T, 0>(a, src[0], writable);
      PutVRAMByte<R, St, T, 1>(a, src[step], writable);
    }
  }
  for (; i < count; i++, unit++, src += step) {
    if ((planes >> (unit & 3)) & 1) PutVRAMByte<R, St, T, 1>(a, *src, writable);
    else PutVRAMByte<R, St, T, 0>(a, *src, writable);
  }
  P.P1.VRAMAddress = a;
}

using TVRAMRow = void (*)(const uint8_t* src, int step, uint32_t count, uint32_t planes, uint32_t unit);

// The handlers for one VMAINC setting: the four data ports plus the DMA row writer.
struct TVRAMPortSet {
  TBusHandler WriteLow, WriteHigh, ReadLow, ReadHigh;
  TVRAMRow WriteRow;
};

template <int I>
constexpr TVRAMPortSet PortSet() {
  constexpr int r = (I >> 2) & 3, st = I & 3, t = I >> 4;
  return {SFC_PPU_WriteVMDATA<r, st, t, 0>, SFC_PPU_WriteVMDATA<r, st, t, 1>, SFC_PPU_ReadVMDATA<r, st, t, 0>,
          SFC_PPU_ReadVMDATA<r, st, t, 1>, WriteVMDATARow<r, st, t>};
}

template <int... I>
constexpr auto MakePortSets(std::integer_sequence<int, I...>) {
  // The array is wrapped in a struct so the constexpr function can return it by value.
  struct T {
    TVRAMPortSet v[sizeof...(I)];
  };
  return T{{PortSet<I>()...}};
}
// 32 sets: 4 steps × 4 remaps × 2 timings.
constexpr auto kVRAMPortSets = MakePortSets(std::make_integer_sequence<int, 32>());

// ---- reads ----

void SFC_PPU_ReadPPU1OpenBus(uint32_t) { DataBus = P.P1.PPU1OpenBus; }

template <int N>
void SFC_PPU_ReadMPY(uint32_t) {
  // The product is worked out on first read after M7A or M7B changes; N 0-2 picks low, middle and
  // high byte.
  if (P.MPYDirty) SFC_PPU_ComputeMPY();
  const uint8_t bytes[3] = {P.P1.MPYL, P.P1.MPYM, P.P1.MPYH};
  DataBus = bytes[N];
  P.P1.PPU1OpenBus = DataBus;
}

void SFC_PPU_ReadSLHV(uint32_t) {
  // Only the counters are latched; DataBus is left as it is.
  if (SFCWRIOLatch & 0x80) SFC_PPU_LatchHV();
}

void SFC_PPU_ReadOAMDATA(uint32_t) {
  uint16_t a = OAMAddress();
  // Reads take no latch: high-table addresses wrap every 32 bytes, low-table ones read the byte
  // the address names.
  DataBus = (a & 0x200) ? P.P1.OAM[512 + (a & 31)] : P.P1.OAM[a & 0x1FF];
  SetOAMAddress(static_cast<uint16_t>(a + 1));
  P.P1.PPU1OpenBus = DataBus;
}

void SFC_PPU_ReadCGDATA(uint32_t) {
  const uint16_t w = P.P2.CGRAM[P.P2.CGADD];
  uint8_t was = P.P2.Toggles[0] & 1;
  P.P2.Toggles[0] ^= 1;
  if (!was) {
    DataBus = static_cast<uint8_t>(w);
  } else {
    // The second read gives the colour's upper 7 bits with bit 7 from the previous PPU2 bus value,
    // and only this read advances CGADD.
    DataBus = static_cast<uint8_t>((P.P2.PPU2OpenBus & 0x80) | ((w >> 8) & 0x7F));
    P.P2.CGADD = static_cast<uint8_t>(P.P2.CGADD + 1);
  }
  P.P2.PPU2OpenBus = DataBus;
}

template <int N>  // 0 OPHCT, 1 OPVCT
void SFC_PPU_ReadCounter(uint32_t) {
  const uint16_t counter = N == 0 ? P.P2.OPHCT : P.P2.OPVCT;
  const uint8_t bit = N == 0 ? 0x40 : 0x80;
  // Toggles[0] bit 6 holds H and bit 7 holds V read phase. The second read puts counter bit 8 in
  // bit 0 and fills the rest from the open bus.
  uint8_t was = P.P2.Toggles[0] & bit;
  P.P2.Toggles[0] ^= bit;
  if (!was)
    DataBus = static_cast<uint8_t>(counter);
  else
    DataBus = static_cast<uint8_t>((P.P2.PPU2OpenBus & 0xFE) | ((counter >> 8) & 1));
  P.P2.PPU2OpenBus = DataBus;
}

void SFC_PPU_ReadSTAT77(uint32_t) {
  // Sprite flags are brought up to date first; bit 4 comes from the previous PPU1 bus value.
  SFC_PPU_CatchUpOBJ();
  DataBus = static_cast<uint8_t>((P.P1.PPU1OpenBus & 0x10) | P.P1.STAT77);
  P.P1.PPU1OpenBus = DataBus;
}

void SFC_PPU_ReadSTAT78(uint32_t) {
  DataBus = static_cast<uint8_t>((P.P2.STAT78 & 0xDF) | (P.P2.PPU2OpenBus & 0x20));
  P.P2.PPU2OpenBus = DataBus;
  // Reading clears the latched flag (bit 6) only while latching is enabled. Clearing Toggles[0]
  // bits 6 and 7 restarts both counter reads but leaves the CGRAM phase.
  if (SFCWRIOLatch & 0x80) P.P2.STAT78 &= static_cast<uint8_t>(~0x40);
  P.P2.Toggles[0] &= 0x3F;
}

// ---- sprite evaluation ----

// Whether the sprite's rows cover the line; a sprite whose X is negative
// only when some of it reaches x >= 0.
inline bool OBJOnLine(const S& s, uint8_t sprite, uint8_t line) {
  const uint8_t x = s.P1.OAM[sprite * 4], y = s.P1.OAM[sprite * 4 + 1];
  if ((static_cast<uint8_t>(line - y) >> s.OBJRowShift) >= s.OBJRows[sprite]) return false;
  // Example for a 16-pixel extent: 257 - 16 is 241, so x 240 with the high bit (at -16) is dropped
  // and x 241 (at -15, reaching pixel 0) is kept.
  return !(s.OBJXHigh[sprite] && x != 0 && x < 257 - 8 * s.OBJExtent[sprite]);
}

}  // namespace

// Positions OBJEvalAt .. h-1. The step at a position that is a multiple of
// 4 below 512 passes the flags of the sprites looked at so far to STAT77,
// then lists the next sprite in the order when it is on the line.
void SFC_PPU_EvaluateOBJTo(uint16_t h) {
  // Runs only while evaluation is enabled (state 1) and only forward; SFC_PPU_EnableOBJEvaluation
  // starts it and passing 512 ends it.
  if (P.OBJEvalState != 1 || h <= P.OBJEvalAt) return;
  const uint32_t end = h < 512 ? h : 512;
  // Steps fall on multiples of 4. Example: from 5 to 14, steps run at 8 and 12, looking at two
  // sprites.
  uint32_t at = (P.OBJEvalAt + 3u) & ~3u;
  if (at < end) {
    // The loop keeps the evaluation's state in locals: stores to the list
    // would otherwise make the compiler reload every field of the record.
    const uint8_t line = static_cast<uint8_t>(P.P2.VCounter);
    uint8_t next = P.OBJNextSprite, count = P.OBJListCount, flags = P.OBJFlags, stat = P.P1.STAT77;
    for (; at < end; at += 4) {
      // Flags are folded in before each sprite, so overflow found at one step reaches STAT77 from
      // the next step on.
      stat |= flags;
      // The sprite index wraps 127 to 0 from the priority start, so 128 steps look at each sprite
      // once.
      const uint8_t sprite = next++ & 127;
      if (!OBJOnLine(P, sprite, line)) continue;
      // The first 32 sprites on the line are listed; any later one only sets the 0x40 flag.
      if (count < 32)
        P.OBJList[count++] = sprite;
      else
        flags |= 0x40;
    }
    P.OBJNextSprite = next;
    P.OBJListCount = count;
    P.OBJFlags = flags;
    P.P1.STAT77 = stat;
  }
  P.OBJEvalAt = h;
  // A target of exactly 512 keeps the state open; only going past it folds the last flags and
  // stops evaluation.
  if (h > 512) {
    P.P1.STAT77 |= P.OBJFlags;
    P.OBJEvalState = 0;
  }
}

namespace {

// Swaps nibbles, then pairs, then bits: 0x01 becomes 0x80. Used for horizontally flipped sprite
// rows.
inline uint8_t Reverse(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

void PowerOn1() {
  // The whole block is cleared first, then the high table is set and the low table filled from the
  // image. The OAM address registers and VMAINC 0x80 (step after the high byte) are set after the
  // clear.
  std::memset(&P.P1, 0, sizeof(P.P1));
  std::memset(P.P1.OAM + 512, 0xFF, 32);
  std::memcpy(P.P1.OAM, kPowerOn.OAM, 512);
  P.P1.PPU1OpenBus = 0xFF;
  P.P1.OAMADDL = 0xFB;
  P.P1.OAMADDH = 0x01;
  P.P1.VMAINC = 0x80;
  P.VRAMPrefetch = 0;
}

void PowerOn2() {
  std::memset(&P.P2, 0, sizeof(P.P2));
  // 512 bytes is all 256 colour words.
  std::memcpy(P.P2.CGRAM, kPowerOn.CGRAM, 512);
  SFCWRIOHook = SFC_PPU_WRIOChanged;
  Video_SetFrameSize(512, 480);
  SFCLinesPerFrame = 262;
  P.P2.PPU2OpenBus = 0xFF;
  P.P2.OPHCT = 0x1FF;
  P.P2.OPVCT = 0x1FF;
}

// The "5C77" restore: after load and at reset.
void Restore1() {
  // A set vertical-blank flag makes the data ports writable and keeps sprite evaluation off until
  // SFC_PPU_LineStart recomputes it.
  P.VBlankFlag = 0x80;
  SFC_PPU_SelectVRAMPorts();
  DeriveOBJSEL(P);
  std::memset(P.TileCacheTags, 0, sizeof(P.TileCacheTags));
}

// The "5C78" restore, ending with the whole-unit restore.
void Restore2() {
  SFC_PPU_DeriveAll(P);
  SFC_PPU_SelectRenderProc();
}

void Reset2() {
  // 0x8F is forced blank at brightness 15. STAT78 keeps only its low five bits, the version and
  // the bit SFC_PPU_SetPPU2Version sets for PAL.
  P.P2.INIDISP = 0x8F;
  P.P2.SETINI = P.P2.CGADD = P.P2.CGWSEL = P.P2.CGADSUB = 0;
  P.P2.FixedColourWord = 0;
  P.P2.STAT78 &= 0x1F;
  P.P2.HCounter = 1;
  Restore2();
}

// "5C77" loaded: a file without "VLAT" (written before the latch was kept)
// leaves the latch at its power-on value, whatever ran before.
void AfterLoad1() {
  P.VRAMPrefetch = 0;
  Restore1();
}

void BeforeSave1() {
  // The saved block then holds current sprite flags and product bytes.
  SFC_PPU_CatchUpOBJ();
  if (P.MPYDirty) SFC_PPU_ComputeMPY();
}

// A counter outside the frame would leave the line routine waiting for a
// position it never reaches: such a record refuses the file. (Between
// frames the line number is the frame's line count.)
const char* Check2(const uint8_t* data, uint32_t) {
  // Both counters are read little-endian at their offsets in the block image. H may reach 682, and
  // V may equal the line count.
  const uint16_t h = Common_GetLE16(data + offsetof(TSFCPPU2Block, HCounter));
  const uint16_t v = Common_GetLE16(data + offsetof(TSFCPPU2Block, VCounter));
  if (h > 682 || v > SFCLinesPerFrame) return "H or V counter outside the frame";
  return nullptr;
}

// The output-row offset of the next line as an unbroken run has it at the
// counters: lines 0-240 go on from the frame's first pair (56, or -16 with
// overscan), line 240 puts the rows back (-112, -184) and the lines after
// it count on. Between frames: the next frame's first pair.
// The lines of the frame whose start has run.
int32_t LinesBegun() { return P.P2.HCounter == 0 ? P.P2.VCounter : P.P2.VCounter + 1; }

int32_t RowOffsetAtCounters() {
  const bool overscan = P.P2.SETINI & 4;
  const int32_t begun = LinesBegun();
  // Example: 10 lines begun without overscan gives 56 + 80 = 136; 241 gives -112; 250 with
  // overscan gives -184 + 72 = -112.
  if (begun <= 240) return (overscan ? -16 : 56) + 8 * begun;
  return (overscan ? -184 : -112) + 8 * (begun - 241);
}

void AfterLoad2() {
  Restore2();
  // The frame's rows start cleared: a file holds the rows of the frame in
  // progress ("PPUF", applied after this), never what the machine drew
  // before the load.
  for (int32_t row = 0; row < FrameHeight; row++)
    if (FrameLines[row]) std::memset(FrameLines[row], 0, sizeof(uint32_t) * static_cast<size_t>(FrameWidth));
  // What "PPUL" restores, as a file without it left it: the rows of the
  // next line where the counters put them by SETINI (between frames, where
  // such files were written, where line 240 put them), no sprite listed or
  // fetched.
  P.OutputLineOffset = RowOffsetAtCounters();
  // STAT78 bit 7 gives the row offset of the field, 4 for the second.
  P.FieldOffset = (P.P2.STAT78 & 0x80) ? 4 : 0;
  P.VBlankStart = 0;
  P.OBJEvalState = 0;
  P.OBJEvalAt = 0;
  // Listing restarts from the priority sprite, as at the start of a line.
  P.OBJNextSprite = SFC_PPU_OBJPriorityStart();
  P.OBJFlags = 0;
  P.OBJListCount = 0;
  P.OBJLineCount = 0;
}

// ---- the block "PPUL" ----

uint8_t lineData[kSFCPPULineSize];

// One field list serves both directions: packing into lineData before a save and unpacking from it
// after a load.
void PackLine() { State_RunPack(lineData, kSFCPPULineSize, false, SFC_PPU_PackLineBlock); }
void AfterLoadLine() { State_RunPack(lineData, kSFCPPULineSize, true, SFC_PPU_PackLineBlock); }

const char* CheckLine(const uint8_t* data, uint32_t size) {
  return SFC_CheckUnpacked(
      data, size, SFC_PPU_PackLineBlock,
      []() -> const char* {
        // The limits match what the code keeps: flags hold only bit 7, evaluation state is 0 or 1,
        // the list holds at most 32 sprites and the sliver list at most 34.
        if ((P.VBlankFlag | P.VBlankStart) & 0x7F || P.OBJEvalState > 1) return "line flag out of range";
        if (P.OutputLineOffset % 8 != 0 || P.OutputLineOffset < kSFCPPUOffsetMin ||
            P.OutputLineOffset > kSFCPPUOffsetMax)
          return "output row out of range";
        if (P.OBJListCount > 32 || P.OBJLineCount > 34) return "sprite count out of range";
        return nullptr;
      },
      P.OutputLineOffset, P.FieldOffset, P.MosaicCounter, P.VBlankFlag, P.VBlankStart, P.OBJEvalState,
      P.OBJEvalAt, P.OBJNextSprite, P.OBJFlags, P.OBJListCount, P.OBJList, P.OBJLineCount, P.OBJLineList);
}

// ---- the block "PPUF" ----

uint8_t pictureData[kSFCPPUPictureMaxSize];

// Rows 0 up to the end of the last row pair the frame in progress has
// drawn: none between frames or before its first line has begun, all once
// line 240 has begun.
int32_t DrawnRows() {
  if (P.P2.VCounter >= SFCLinesPerFrame) return 0;
  const int32_t begun = LinesBegun();
  if (begun == 0) return 0;
  if (begun > 240) return kSFCPPUPictureRows;
  // Example: an offset of 136 is 17 pairs, so 34 rows are saved.
  const int32_t pairs = P.OutputLineOffset / 8;  // the pair after the last line's
  return pairs <= 0 ? 0 : pairs >= kSFCPPUPictureRows / 2 ? kSFCPPUPictureRows : 2 * pairs;
}

// Kind 0 repeats the row above, kind 1 stores 256 pixels each drawn twice, and kind 2 stores all
// 512; each stored pixel takes 3 bytes.
uint32_t RowBytes(uint8_t kind) { return kind == 0 ? 0 : kind == 1 ? 256 * 3 : 512 * 3; }

void PackPicture() {
  // Nothing is saved unless the frame is at least 512 wide and the picture's height; with no rows
  // the block is empty, with no count either.
  const int32_t rows = FrameWidth >= 512 && FrameHeight >= kSFCPPUPictureRows ? DrawnRows() : 0;
  uint8_t* out = pictureData;
  if (rows > 0) {
    Common_PutLE16(out, static_cast<uint16_t>(rows));
    out += 2;
  }
  for (int32_t r = 0; r < rows; r++) {
    const uint32_t* row = FrameLines[r];
    // A row equal to the one above costs one byte. Otherwise the row is kind 1 when every even
    // pixel matches the next one.
    if (r > 0 && std::memcmp(row, FrameLines[r - 1], 512 * sizeof(uint32_t)) == 0) {
      *out++ = 0;
      continue;
    }
    bool doubled = true;
    for (int x = 0; x < 512 && doubled; x += 2) doubled = row[x] == row[x + 1];
    *out++ = doubled ? 1 : 2;
    for (int x = 0; x < 512; x += doubled ? 2 : 1) {
      // Only the low three bytes of each pixel are kept; the top byte is dropped.
      out[0] = static_cast<uint8_t>(row[x]);
      out[1] = static_cast<uint8_t>(row[x] >> 8);
      out[2] = static_cast<uint8_t>(row[x] >> 16);
      out += 3;
    }
  }
  SFCPPUPictureStateBlock.Used = static_cast<uint32_t>(out - pictureData);
}

const char* CheckPicture(const uint8_t* data, uint32_t size) {
  if (size < 2) return "picture cut short";
  const uint32_t rows = Common_GetLE16(data);
  // Rows come in pairs, and the first row cannot be kind 0 because it has no row above.
  if (rows == 0 || rows % 2 != 0 || rows > kSFCPPUPictureRows) return "row count out of range";
  uint32_t at = 2;
  for (uint32_t r = 0; r < rows; r++) {
    if (at >= size) return "picture cut short";
    const uint8_t kind = data[at++];
    if (kind > 2 || (kind == 0 && r == 0)) return "row kind out of range";
    if (size - at < RowBytes(kind)) return "picture cut short";
    at += RowBytes(kind);
  }
  // Trailing bytes fail the check just as missing ones do.
  return at == size ? nullptr : "picture longer than its rows";
}

void AfterLoadPicture() {
  const uint32_t rows = Common_GetLE16(pictureData);
  // On a frame too small for the saved rows the picture is skipped and the cleared rows stay.
  if (FrameWidth < 512 || FrameHeight < static_cast<int32_t>(rows)) return;
  const uint8_t* in = pictureData + 2;
  for (uint32_t r = 0; r < rows; r++) {
    uint32_t* row = FrameLines[r];
    const uint8_t kind = *in++;
    if (kind == 0) {
      // r is at least 1 here, since CheckPicture refuses kind 0 for the first row.
      std::memcpy(row, FrameLines[r - 1], 512 * sizeof(uint32_t));
      continue;
    }
    for (int x = 0; x < 512; x += kind == 1 ? 2 : 1) {
      // Restored pixels have a zero top byte.
      row[x] = static_cast<uint32_t>(in[0] | (in[1] << 8) | (in[2] << 16));
      if (kind == 1) row[x + 1] = row[x];
      in += 3;
    }
  }
}

void Attach1() {
  PowerOn1();
  // Installs the data ports for VMAINC 0x80 set by PowerOn1; the read slots 0x39 and 0x3A are
  // filled there, not below.
  SFC_PPU_SelectVRAMPorts();
  TBusHandler* w = SFCBBusWriteTable;
  TBusHandler* r = SFCBBusReadTable;
  w[0x01] = SFC_PPU_WriteOBJSEL;
  w[0x02] = SFC_PPU_WriteOAMADDL;
  w[0x03] = SFC_PPU_WriteOAMADDH;
  w[0x04] = SFC_PPU_WriteOAMDATA;
  w[0x15] = SFC_PPU_WriteVMAINC;
  w[0x16] = SFC_PPU_WriteVMADDL;
  w[0x17] = SFC_PPU_WriteVMADDH;
  w[0x1A] = SFC_PPU_WriteM7SEL;
  w[0x1B] = SFC_PPU_WriteMode7<0>;
  w[0x1C] = SFC_PPU_WriteMode7<1>;
  w[0x1D] = SFC_PPU_WriteMode7<2>;
  w[0x1E] = SFC_PPU_WriteMode7<3>;
  w[0x1F] = SFC_PPU_WriteMode7<4>;
  w[0x20] = SFC_PPU_WriteMode7<5>;
  // These read slots return the last PPU1 bus value.
  for (int low : {0x04, 0x05, 0x06, 0x08, 0x09, 0x0A, 0x14, 0x15, 0x16, 0x18, 0x19, 0x1A})
    r[low] = SFC_PPU_ReadPPU1OpenBus;
  r[0x34] = SFC_PPU_ReadMPY<0>;
  r[0x35] = SFC_PPU_ReadMPY<1>;
  r[0x36] = SFC_PPU_ReadMPY<2>;
  r[0x38] = SFC_PPU_ReadOAMDATA;
  r[0x3E] = SFC_PPU_ReadSTAT77;
  State_InitBlock(SFCPPU1StateBlock, "5C77", &P.P1, kSFCPPU1BlockSize, AfterLoad1, BeforeSave1);
  State_RegisterBlock(SFCPPU1StateBlock);
  // The read latch of the VRAM data ports, in a block of its own so that
  // files without it still load (the latch then has its power-on value).
  State_InitExtraBlock(SFCPrefetchStateBlock, "VLAT", &P.VRAMPrefetch, sizeof(P.VRAMPrefetch));
  State_RegisterBlock(SFCPrefetchStateBlock);
}

void Attach2() {
  PowerOn2();
  TBusHandler* w = SFCBBusWriteTable;
  TBusHandler* r = SFCBBusReadTable;
  w[0x21] = SFC_PPU_WriteCGADD;
  w[0x22] = SFC_PPU_WriteCGDATA;
  w[0x30] = SFC_PPU_WriteCGWSEL;
  w[0x31] = SFC_PPU_WriteCGADSUB;
  w[0x32] = SFC_PPU_WriteCOLDATA;
  w[0x33] = SFC_PPU_WriteSETINI;
  r[0x37] = SFC_PPU_ReadSLHV;
  r[0x3B] = SFC_PPU_ReadCGDATA;
  r[0x3C] = SFC_PPU_ReadCounter<0>;
  r[0x3D] = SFC_PPU_ReadCounter<1>;
  r[0x3F] = SFC_PPU_ReadSTAT78;
  // The check refuses a file whose counters lie outside the frame before AfterLoad2 runs.
  State_InitBlock(SFCPPU2StateBlock, "5C78", &P.P2, kSFCPPU2BlockSize, AfterLoad2);
  SFCPPU2StateBlock.Check = Check2;
  State_RegisterBlock(SFCPPU2StateBlock);
  // After "5C78", whose restore derives what this block then replaces.
  State_InitExtraBlock(SFCPPULineStateBlock, "PPUL", lineData, kSFCPPULineSize, AfterLoadLine, PackLine);
  SFCPPULineStateBlock.Check = CheckLine;
  State_RegisterBlock(SFCPPULineStateBlock);
  State_InitExtraBlock(SFCPPUPictureStateBlock, "PPUF", pictureData, kSFCPPUPictureMaxSize, AfterLoadPicture,
                       PackPicture);
  // Variable: the saved size is Used from PackPicture, not the buffer size.
  SFCPPUPictureStateBlock.Variable = true;
  SFCPPUPictureStateBlock.Check = CheckPicture;
  State_RegisterBlock(SFCPPUPictureStateBlock);
}

}  // namespace

// Restore1 serves as the reset of the first chip and Reset2 of the second.
constinit TChipRecord SFCPPU1Chip = Chip_Record("5C77", Attach1, nullptr, Restore1);
constinit TChipRecord SFCPPU2Chip = Chip_Record("5C78", Attach2, nullptr, Reset2);

// ---- machine start ----

// Video memory starts cleared, or from the image when there is one (not
// from what the machine before left in it).
void SFC_VRAM_LoadDebugImage() {
  Common_ZeroBytes(SFCPPU.VRAM, kSFCVRAMSize);
  Common_LoadFile(ProgramFolder + "sfc/vram.bin", kSFCVRAMSize, SFCPPU.VRAM);
}

void SFC_VRAM_Attach() {
  SFC_VRAM_LoadDebugImage();
  // Tile caches and map rows come from video memory, so a load clears every tag and invalidates
  // every map row key.
  State_InitBlock(SFCVRAMStateBlock, "VRAM", SFCPPU.VRAM, kSFCVRAMSize, [] {
    std::memset(SFCPPU.TileCacheTags, 0, sizeof(SFCPPU.TileCacheTags));
    for (uint16_t& key : SFCPPU.MapRowKey) key = 0x8000;
  });
  State_RegisterBlock(SFCVRAMStateBlock);
}

// Installs the write handlers not owned by either chip record, then hands both records to
// Chip_Attach.
void SFC_PPU_Attach() {
  TBusHandler* w = SFCBBusWriteTable;
  w[0x00] = SFC_PPU_WriteINIDISP;
  w[0x05] = SFC_PPU_WriteBGMODE;
  w[0x06] = SFC_PPU_WriteMOSAIC;
  w[0x07] = SFC_PPU_WriteBGSC<0>;
  w[0x08] = SFC_PPU_WriteBGSC<1>;
  w[0x09] = SFC_PPU_WriteBGSC<2>;
  w[0x0A] = SFC_PPU_WriteBGSC<3>;
  w[0x0B] = SFC_PPU_WriteBG12NBA;
  w[0x0C] = SFC_PPU_WriteBG34NBA;
  w[0x0D] = SFC_PPU_WriteBGScroll<0>;
  w[0x0E] = SFC_PPU_WriteBGScroll<1>;
  w[0x0F] = SFC_PPU_WriteBGScroll<2>;
  w[0x10] = SFC_PPU_WriteBGScroll<3>;
  w[0x11] = SFC_PPU_WriteBGScroll<4>;
  w[0x12] = SFC_PPU_WriteBGScroll<5>;
  w[0x13] = SFC_PPU_WriteBGScroll<6>;
  w[0x14] = SFC_PPU_WriteBGScroll<7>;
  w[0x23] = SFC_PPU_WriteW12SEL;
  w[0x24] = SFC_PPU_WriteW34SEL;
  w[0x25] = SFC_PPU_WriteWOBJSEL;
  w[0x26] = SFC_PPU_WriteWindowPosition<0>;
  w[0x27] = SFC_PPU_WriteWindowPosition<1>;
  w[0x28] = SFC_PPU_WriteWindowPosition<2>;
  w[0x29] = SFC_PPU_WriteWindowPosition<3>;
  w[0x2A] = SFC_PPU_WriteWBGLOG;
  w[0x2B] = SFC_PPU_WriteWOBJLOG;
  w[0x2C] = SFC_PPU_WriteScreens<0>;
  w[0x2D] = SFC_PPU_WriteScreens<1>;
  w[0x2E] = SFC_PPU_WriteScreens<2>;
  w[0x2F] = SFC_PPU_WriteScreens<3>;
  Chip_Attach(SFCPPU1Chip);
  Chip_Attach(SFCPPU2Chip);
}

// The version fills the low nibble and clears every other STAT77 bit.
void SFC_PPU_SetPPU1Version(uint8_t version) { SFCPPU.P1.STAT77 = version & 15; }

void SFC_PPU_SetPPU2Version(uint8_t version, uint8_t pal) {
  // Bit 4 is set for PAL; the other upper bits start clear.
  SFCPPU.P2.STAT78 = static_cast<uint8_t>((version & 15) | (pal ? 0x10 : 0));
}

// ---- the block "PPUL" ----

void SFC_PPU_PackLineBlock(TStatePack& p) {
  // The order of fields here is the byte layout of "PPUL"; CheckLine lists the same fields in the
  // same order, so both must change together.
  TSFCPPUState& s = SFCPPU;
  p.Field(s.OutputLineOffset);
  p.Field(s.FieldOffset);
  p.Field(s.MosaicCounter);
  for (uint8_t* v : {&s.VBlankFlag, &s.VBlankStart, &s.OBJEvalState}) p.Field(*v);
  p.Field(s.OBJEvalAt);
  for (uint8_t* v : {&s.OBJNextSprite, &s.OBJFlags, &s.OBJListCount}) p.Field(*v);
  p.Bytes(s.OBJList, sizeof(s.OBJList));
  p.Field(s.OBJLineCount);
  // Each of the sliver slots is saved, listed or not.
  for (TSFCOBJSliver& sliver : s.OBJLineList)
    for (uint16_t* v : {&sliver.X, &sliver.Colour, &sliver.Pixels[0], &sliver.Pixels[1]}) p.Field(*v);
}

// ---- derivation ----

void SFC_PPU_RestoreBackgrounds(TSFCPPUState& s) {
  s.ModeLineProc = SFCModeLineTable[s.P1.BGMODE & 15];
  s.MosaicSize = s.P1.MOSAIC >> 4;
  s.MosaicCounter = -1;
  for (int bg = 0; bg < 4; bg++) DeriveBGSC(s, bg);
  DeriveNBA(s, 0, s.P1.BG12NBA);
  DeriveNBA(s, 2, s.P1.BG34NBA);
  // Scroll words from a file are cut to the 11 bits WriteBGScroll can produce.
  for (uint16_t& w : s.P1.BGOFS) w &= 0x7FF;
}

namespace {
// Counts from a file beyond the list sizes are reset to 0, so indexing OBJLineList and OBJList
// stays in range; the product is marked stale for the next read.
void SFC_PPU_DeriveAll(TSFCPPUState& s) {
  for (int i = 0; i < 256; i++) s.Palette[i] = SFC_PPU_ConvertColour(s.P2.CGRAM[i]);
  s.FixedColour = SFC_PPU_ConvertColour(s.P2.FixedColourWord);
  DeriveCGWSEL(s);
  DeriveCGADSUB(s);
  DeriveSETINI(s);
  DeriveWindows(s);
  SFC_PPU_RestoreBackgrounds(s);
  SFC_PPU_M7Restore(s);
  SFC_PPU_InvalidateMasks(s);
  DeriveOBJSEL(s);
  std::memset(s.TileCacheTags, 0, sizeof(s.TileCacheTags));
  s.MPYDirty = 1;
  if (s.OBJLineCount > 34) s.OBJLineCount = 0;
  if (s.OBJListCount > 32) s.OBJListCount = 0;
}
}  // namespace

void SFC_PPU_RebuildOBJSizesOf(TSFCPPUState& s) {
  // OBJSEL bits 5-7 pick a pair of table entries, small and large.
  const uint8_t sel = static_cast<uint8_t>((s.P1.OBJSEL >> 5) * 2);
  for (int i = 0; i < 128; i++) {
    // Each high-table byte holds 2 bits for each of 4 sprites: sprite 5 uses byte 513, bits 2-3.
    // The low bit is X bit 8 and the high bit picks the large size.
    const uint8_t bits = (s.P1.OAM[512 + (i >> 2)] >> ((i & 3) * 2)) & 3;
    const uint16_t size = OBJSizeTable[sel + (bits >> 1)];
    s.OBJXHigh[i] = bits & 1;
    // With SETINI bit 1 the row count comes from the interlace nibble.
    s.OBJRows[i] = (s.P2.SETINI & 2) ? (size >> 4) & 15 : size & 15;
    s.OBJExtent[i] = (size >> 8) & 15;
    s.OBJTilesLess1[i] = (size >> 12) & 15;
  }
  s.OBJSizesDirty = 0;
}

void SFC_PPU_RebuildOBJSizes() { SFC_PPU_RebuildOBJSizesOf(SFCPPU); }

// With OAMADDH bit 7 set, listing starts at the sprite the OAM address names: OAMADDL 0x10 starts
// at sprite 8.
uint8_t SFC_PPU_OBJPriorityStart() { return (SFCPPU.P1.OAMADDH & 0x80) ? SFCPPU.P1.OAMADDL >> 1 : 0; }

void SFC_PPU_ComputeMPY() {
  // Signed M7A times the signed high byte of M7B. Example: M7A 0x0100 and high byte 0xFF give
  // -256, stored as 0x00, 0xFF, 0xFF.
  int32_t product = static_cast<int16_t>(SFCPPU.P1.M7[0]) * static_cast<int8_t>(SFCPPU.P1.M7[1] >> 8);
  SFCPPU.P1.MPYL = static_cast<uint8_t>(product);
  SFCPPU.P1.MPYM = static_cast<uint8_t>(product >> 8);
  SFCPPU.P1.MPYH = static_cast<uint8_t>(product >> 16);
  SFCPPU.MPYDirty = 0;
}

void SFC_PPU_RebuildPalette() {
  for (int i = 0; i < 256; i++) SFCPPU.Palette[i] = SFC_PPU_ConvertColour(SFCPPU.P2.CGRAM[i]);
}

uint16_t SFC_PPU_RemapVRAMAddress(uint8_t code, uint16_t a) {
  switch (code & 3) {
    // Mode 0 returns the address unmasked; the other modes also cut it to 15 bits.
    case 0: return a;
    case 1: return static_cast<uint16_t>(Remap<1>(a));
    case 2: return static_cast<uint16_t>(Remap<2>(a));
    default: return static_cast<uint16_t>(Remap<3>(a));
  }
}

namespace {
const TVRAMPortSet& SelectedVRAMPorts() {
  const uint8_t v = SFCPPU.P1.VMAINC;
  // VMAINC bits 0-3 and bit 7 form the index; bits 4-6 are ignored. Example: 0x80 selects set 16,
  // step 1 after the high byte.
  return kVRAMPortSets.v[((v >> 7) << 4) | (v & 15)];
}
}  // namespace

int SFC_PPU_VRAMDataPlane(TBusHandler handler) {
  const TVRAMPortSet& set = SelectedVRAMPorts();
  // Tells DMA whether a handler is the current low (0) or high (1) data port; -1 for anything
  // else, including a set that VMAINC has since replaced.
  return handler == set.WriteLow ? 0 : handler == set.WriteHigh ? 1 : -1;
}

void SFC_PPU_WriteVRAMDataRow(const uint8_t* src, int step, uint32_t count, uint32_t planes, uint32_t unit) {
  SelectedVRAMPorts().WriteRow(src, step, count, planes, unit);
}

void SFC_PPU_SelectVRAMPorts() {
  const TVRAMPortSet& set = SelectedVRAMPorts();
  SFCBBusWriteTable[0x18] = set.WriteLow;
  SFCBBusWriteTable[0x19] = set.WriteHigh;
  SFCBBusReadTable[0x39] = set.ReadLow;
  SFCBBusReadTable[0x3A] = set.ReadHigh;
}

void SFC_PPU_SelectRenderProc() {
  if (SFCPPU.P2.INIDISP & 0x80) {
    SFCPPURenderLineProc = SFC_PPU_BlankLine;
  } else {
    // The brightness row changes only when the display is on; forced blank leaves the old row.
    SFCBrightnessRow = BrightnessTable[SFCPPU.P2.INIDISP & 15];
    SFCPPURenderLineProc = SFC_PPU_RenderLine;
  }
}

// ---- line steps ----

void SFC_PPU_LineStart() {
  // V counter past the last visible line is vertical blank.
  const uint8_t f = SFCPPU.P2.VCounter > SFCPPU.LastVisibleLine ? 0x80 : 0;
  // VBlankStart is set only on the line where the flag rises. The OAM address reload happens there
  // unless forced blank is on, which is the case SFC_PPU_WriteINIDISP covers.
  if (f > SFCPPU.VBlankFlag) {
    SFCPPU.VBlankStart = 0x80;
    if (!(SFCPPU.P2.INIDISP & 0x80)) ReloadOAMAddress();
  } else {
    SFCPPU.VBlankStart = 0;
  }
  SFCPPU.VBlankFlag = f;
  // The hook runs every line with the current flag, not only on a change.
  SFCVBlankHook(f);
}

void SFC_PPU_BeginOBJEvaluation() {
  SFCPPU.OBJNextSprite = SFC_PPU_OBJPriorityStart();
  // Only the range flag (0x40) clears here; the time flag (0x80) is cleared when tiles are
  // fetched.
  SFCPPU.OBJFlags &= static_cast<uint8_t>(~0x40);
  SFCPPU.OBJListCount = 0;
}

void SFC_PPU_EnableOBJEvaluation() {
  // No evaluation during forced blank or vertical blank; a sprite list from before stays as it
  // was.
  if ((SFCPPU.P2.INIDISP | SFCPPU.VBlankFlag) & 0x80) return;
  SFCPPU.OBJEvalState = 1;
  SFCPPU.OBJEvalAt = SFCPPU.P2.HCounter;
  if (SFCPPU.OBJSizesDirty) SFC_PPU_RebuildOBJSizes();
}

namespace {

// Cuts the listed sprites of the line into slivers, at most 34.
void FetchOBJTilesOf(S& s, uint8_t vline) {
  // Sprites are taken from the last listed to the first, so the first listed sprite's slivers are
  // added last. The time flag is set when more than 34 slivers would be needed.
  s.OBJFlags &= 0x7F;
  for (int k = s.OBJListCount - 1; k >= 0; k--) {
    const uint8_t sprite = s.OBJList[k] & 127;
    const uint8_t* e = &s.P1.OAM[sprite * 4];
    const uint8_t x = e[0], y = e[1], tile = e[2], attr = e[3];
    const uint16_t bigX = static_cast<uint16_t>(x + 256 * s.OBJXHigh[sprite]);
    uint8_t line = static_cast<uint8_t>(vline - y);
    // Under sprite interlace rows are doubled and STAT78 bit 7 picks the field's row.
    if (s.P2.SETINI & 2) line = static_cast<uint8_t>(line * 2 + (s.P2.STAT78 >> 7));
    uint32_t row = line >> 3, fine = line & 7;
    if (attr & 0x80) {
      row = static_cast<uint32_t>(s.OBJRows[sprite] - 1 - row) & 0xFF;
      fine = 7 - fine;
    }
    uint8_t high = static_cast<uint8_t>(s.OBJNameBase + ((attr & 1) ? 1 + s.OBJNameGap : 0));
    // Tiles are 16 words; tile plus 16 per row wraps within the 256-tile page. Example: tile 0x0F
    // at row 1 reads tile 0x1F.
    const uint16_t a = static_cast<uint16_t>((high * 256 + ((tile + 16 * row) & 255)) * 16 + fine);
    const uint8_t last = s.OBJTilesLess1[sprite];
    for (uint32_t i = 0; i <= last; i++) {
      const uint16_t xi = static_cast<uint16_t>(bigX + 8 * i);
      // With x of 128 or more, a sliver whose position has bit 8 set is dropped unless its low
      // byte is 248 or more.
      if (x >= 128 && !((xi & 255) + 8 > 255 || !(xi & 0x100))) continue;
      const uint32_t k2 = (attr & 0x40) ? last - i : i;
      // The column wraps inside the same row of 16 tiles: the second column of tile 0x0F reads
      // tile 0x00 of that row.
      const uint16_t addr = static_cast<uint16_t>((a & 0xFF00) | ((a + 16 * k2) & 0xFF));
      // Bitplanes 0-1 are in the word at addr and bitplanes 2-3 eight words on.
      const uint32_t w0 = addr & 0x7FFF, w1 = (addr + 8) & 0x7FFF;
      uint8_t b[4] = {s.VRAM[w0], s.VRAM[32768 + w0], s.VRAM[w1], s.VRAM[32768 + w1]};
      if (attr & 0x40)
        for (uint8_t& v : b) v = Reverse(v);
      // Tiles past the 34th are still read before being dropped; only the time flag records them.
      if (s.OBJLineCount >= 34) {
        s.OBJFlags |= 0x80;
        continue;
      }
      TSFCOBJSliver& out = s.OBJLineList[s.OBJLineCount++];
      out.X = xi;
      // The palette starts at entry 128 plus 16 per palette number, and the priority goes to bits
      // 8-9.
      out.Colour = static_cast<uint16_t>((0x80 + 16 * ((attr >> 1) & 7)) | (((attr >> 4) & 3) << 8));
      out.Pixels[0] = static_cast<uint16_t>(b[0] | (b[1] << 8));
      out.Pixels[1] = static_cast<uint16_t>(b[2] | (b[3] << 8));
    }
  }
}

}  // namespace

void SFC_PPU_FetchOBJTiles() {
  SFC_PPU_CatchUpOBJ();
  if (SFCPPU.OBJListCount == 0) {
    SFCPPU.OBJFlags &= 0x7F;
    return;
  }
  FetchOBJTilesOf(SFCPPU, static_cast<uint8_t>(SFCPPU.P2.VCounter & 255));
  // After a fetch the OAM address points into the high table at the byte of the first listed
  // sprite.
  SetOAMAddress(static_cast<uint16_t>(0x200 + (SFCPPU.OBJList[0] >> 2)));
}

// Lists and fetches a whole line at once: all 128 sprites from the priority start, with the first
// 32 kept and no range flag set.
void SFC_PPU_ListOBJLineOf(TSFCPPUState& s, uint8_t line) {
  const uint8_t start = SFC_PPU_OBJPriorityStart();
  s.OBJListCount = 0;
  s.OBJLineCount = 0;
  for (int n = 0; n < 128; n++) {
    const uint8_t sprite = static_cast<uint8_t>((start + n) & 127);
    if (OBJOnLine(s, sprite, line) && s.OBJListCount < 32) s.OBJList[s.OBJListCount++] = sprite;
  }
  FetchOBJTilesOf(s, line);
}

void SFC_PPU_StepMosaic() {
  SFCPPU.MosaicCounter++;
  // The counter cycles 0 to MosaicSize: size 3 gives 0, 1, 2, 3, 0.
  if (SFCPPU.MosaicCounter > static_cast<int16_t>(SFCPPU.MosaicSize)) SFCPPU.MosaicCounter = 0;
}

void SFC_PPU_RenderLine() {
  SFC_PPU_DrawLine(SFCPPU, SFCBrightnessRow, FrameLines, FrameHeight, FrameWidth);
}

void SFC_PPU_BlankLine() { SFC_PPU_OutputBlankLine(SFCPPU, FrameLines, FrameHeight, FrameWidth); }

// ---- counters ----

void SFC_PPU_WRIOChanged(uint8_t value, uint8_t previous) {
  // Only a falling edge of bit 7 latches the counters.
  if ((previous & 0x80) && !(value & 0x80)) SFC_PPU_LatchHV();
}

void SFC_PPU_LatchHV() {
  // The horizontal counter is stored halved: 680 latches as 340. Bit 6 of STAT78 records that a
  // latch happened.
  SFCPPU.P2.OPHCT = SFCPPU.P2.HCounter >> 1;
  SFCPPU.P2.OPVCT = SFCPPU.P2.VCounter;
  SFCPPU.P2.STAT78 |= 0x40;
}

void SFC_PPU_LatchCounters(uint16_t h, uint16_t v) {
  // Latching needs WRIO bit 7; both values are cut to 9 bits, and the H value is stored as given,
  // not halved.
  if (!(SFCWRIOLatch & 0x80)) return;
  STAT78 |= 0x40;
  OPHCT = h & 0x1FF;
  OPVCT = v & 0x1FF;
}

// ---- viewers ----

uint8_t SFC_PPU_PeekOAM(uint32_t n) { return n < 544 ? SFCPPU.P1.OAM[n] : 0; }
uint16_t SFC_PPU_PeekCGRAM(uint32_t n) { return SFCPPU.P2.CGRAM[n & 255]; }
uint16_t SFC_PPU_PeekVRAM(uint32_t word) {
  word &= 0x7FFF;
  return static_cast<uint16_t>(SFCPPU.VRAM[word] | (SFCPPU.VRAM[32768 + word] << 8));
}

void SFC_PPU_UpdateRegisterImage(uint8_t full) {
  // Sprite flags are brought up to date first so STAT77 is current.
  SFC_PPU_CatchUpOBJ();
  const TSFCPPU1Block& a = SFCPPU.P1;
  const TSFCPPU2Block& b = SFCPPU.P2;
  uint8_t* r = SFCPPURegisterImage;
  r[0x00] = b.INIDISP;
  r[0x01] = a.OBJSEL;
  r[0x02] = a.OAMADDL;
  r[0x03] = a.OAMADDH;
  r[0x05] = a.BGMODE;
  r[0x06] = a.MOSAIC;
  for (int i = 0; i < 4; i++) r[0x07 + i] = a.BGSC[i];
  r[0x0B] = a.BG12NBA;
  r[0x0C] = a.BG34NBA;
  r[0x15] = a.VMAINC;
  r[0x16] = static_cast<uint8_t>(a.VRAMAddress);
  r[0x17] = static_cast<uint8_t>(a.VRAMAddress >> 8);
  r[0x1A] = a.M7SEL;
  r[0x21] = b.CGADD;
  // These registers are consecutive from 0x23, so one copy fills 0x23 to 0x2F.
  const uint8_t win[13] = {a.W12SEL, a.W34SEL, a.WOBJSEL, a.WH0, a.WH1, a.WH2, a.WH3,
                           a.WBGLOG, a.WOBJLOG, a.TM,      a.TS,  a.TMW, a.TSW};
  std::memcpy(r + 0x23, win, sizeof(win));
  r[0x30] = b.CGWSEL;
  r[0x31] = b.CGADSUB;
  r[0x33] = b.SETINI;
  // Only a full update computes a stale product and copies the status registers.
  if (full == 1) {
    if (SFCPPU.MPYDirty) SFC_PPU_ComputeMPY();
    r[0x34] = a.MPYL;
    r[0x35] = a.MPYM;
    r[0x36] = a.MPYH;
    r[0x3E] = a.STAT77;
    r[0x3F] = b.STAT78;
  }
}
