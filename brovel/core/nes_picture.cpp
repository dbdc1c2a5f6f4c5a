/*
 * Renders the NES picture unit line by line and serves its registers on bus pages $20 and $40.
 * Register writes update NesPpuRegs and set the dirty flags for the colour cache and the sprite
 * list; Picture_RenderLine rebuilds both before drawing. A line is built as palette indices in
 * BackgroundLine (the background, then sprites merged over it). OutputLine expands these through
 * ColourCache into two identical frame rows. Reset and state load reinstall the page handlers, and
 * NES_InstallUnits hands the entry points to the cartridge and line units.
 */
#include "brovel/core/nes_picture.h"

#include <array>
#include <cstring>

#include "brovel/core/bus.h"
#include "brovel/core/cpu.h"
#include "brovel/core/dma.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/gfx.h"
#include "brovel/core/io.h"
#include "brovel/core/nes_mappers.h"
#include "brovel/core/tracelog.h"
#include "frame/common.h"

namespace brovel {

TNesPpuRegs NesPpuRegs{};

// Indexed by the low 6 bits of a palette byte. BuildColourCache stores each entry's low byte
// first.
const uint32_t kNesColours[64] = {
    0x808080, 0x003DA6, 0x0012B0, 0x440096, 0xA1005E, 0xC70028, 0xBA0600, 0x8C1700, 0x5C2F00, 0x104500, 0x054A00,
    0x00472E, 0x004166, 0x000000, 0x050505, 0x050505, 0xC7C7C7, 0x0077FF, 0x2155FF, 0x8237FA, 0xEB2FB5, 0xFF2950,
    0xFF2200, 0xD63200, 0xC46200, 0x358000, 0x058F00, 0x008A55, 0x0099CC, 0x212121, 0x090909, 0x090909, 0xFFFFFF,
    0x0FD7FF, 0x69A2FF, 0xD480FF, 0xFF45F3, 0xFF618B, 0xFF8833, 0xFF9C12, 0xFABC20, 0x9FE30E, 0x2BF035, 0x0CF0A4,
    0x05FBFF, 0x5E5E5E, 0x0D0D0D, 0x0D0D0D, 0xFFFFFF, 0xA6FCFF, 0xB3ECFF, 0xDAABEB, 0xFFA8F9, 0xFFABB3, 0xFFD2B0,
    0xFFEFA6, 0xFFF79C, 0xD7E895, 0xA6EDAF, 0xA2F2DA, 0x99FFFC, 0xDDDDDD, 0x111111, 0x000000,
};

namespace {

constinit TNesPpuRegs& R = NesPpuRegs;

// This index sits past the 32 palette entries. Picture_Reset zeroes it, and Picture_BlankLine
// fills lines with it.
constexpr uint8_t kBlackEntry = 32;
// The first tile of a finely scrolled line writes x from -7 to -1 into these 8 bytes.
constexpr uint32_t kMargin = 8;

// Tile row r of the 64 the scrolled line can reach, as an offset from the
// selected name table: rows 0-29 in it, rows 30-59 in the table $800
// above, rows 60-63 again as rows 26-29 of that one.
constexpr std::array<uint16_t, 64> kRowTable = [] {
  std::array<uint16_t, 64> t{};
  for (int r = 0; r < 64; r++) {
    // r = 35 gives row 5 at $8A0, and r = 62 gives row 28 at $B80.
    const int row = r < 30 ? r : r < 60 ? r - 30 : r - 34;
    t[r] = static_cast<uint16_t>((r < 30 ? 0 : 0x800) + row * 32);
  }
  return t;
}();

// For example, with mask $27FF, $2C05 becomes $2405.
inline uint16_t Mirror(uint16_t address) { return static_cast<uint16_t>((address & R.NameTableMask) | R.NameTableBase); }

void BuildColourCache() {
  for (int n = 0; n < 32; n++) {
    const uint32_t c = kNesColours[R.Memory[0x3F00 + n] & 0x3F];
    // The colour's three bytes appear twice, because OutputLine spends 6 bytes on each NES pixel.
    const uint8_t bgr[6] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16),
                            static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16)};
    std::memcpy(R.ColourCache[n], bgr, 6);
  }
}

void BuildSpriteList() {
  for (int i = 0; i < 64; i++) {
    const uint8_t* m = R.SpriteMemory + i * 4;
    TNesSprite& s = R.Sprites[i];
    s.X = m[3];
    // Byte 0 plus 1 is the first line drawn, so a sprite starts one line below its Y byte.
    s.Top = static_cast<uint16_t>(m[0] + 1);
    // The tile number (0-511) times 16 matches the cache layout, where the cache index is this
    // value plus row x 2, times 4.
    s.Pattern = static_cast<uint16_t>(((R.SpriteTable << 8) | m[1]) << 4);
    // Sprites use palette entries $10-$1F; attribute 2 gives $18.
    s.Palette = static_cast<uint8_t>(((m[2] & 3) << 2) | 0x10);
    s.InFront = (m[2] & 0x20) ? 0 : 1;
    // Flip bit 0 (attribute bit 6) mirrors columns, and bit 1 (attribute bit 7) mirrors rows.
    s.Flip = static_cast<uint8_t>(m[2] >> 6);
  }
}

void ApplyControl(uint8_t value) {
  R.Control = value;
  // The result is $20, $24, $28 or $2C, used shifted left by 8 as the table base.
  R.NameTableSelect = static_cast<uint8_t>(0x20 | ((value & 3) << 2));
  R.Increment = (value & 4) ? 32 : 1;
  R.SpriteTable = (value >> 3) & 1;
  R.BackgroundTable = (value >> 4) & 1;
  const bool tall = value & 0x20;
  R.SpriteHeight = tall ? 16 : 8;
  // In 8x16 mode the tile's low bit picks the table (see SpriteLine). Masking bit 4 makes rows
  // 8-15 step into the next tile.
  R.TileMask = tall ? 0xFFEF : 0xFFFF;
  R.RowFlipMask = tall ? 15 : 7;
  // Only bit 7 is passed to NMITIMEN; its other bits stay.
  IO.NMITIMEN = static_cast<uint8_t>((IO.NMITIMEN & 0x7F) | (value & 0x80));
  // A change of pattern table invalidates the cached sprite patterns, so both caches are rebuilt.
  R.PaletteDirty = R.SpriteDirty = 1;
}

void ApplyMask(uint8_t value) {
  R.Mask = value;
  R.BackgroundClip = (value & 2) ? 0 : 8;
  R.SpriteClip = (value & 4) ? 0 : 8;
  // If either the background or sprites are on, the full renderer is used; otherwise blank lines.
  if (value & 0x18) {
    R.PaletteDirty = R.SpriteDirty = 1;
    FrameLoop.LineRenderer = Picture_RenderLine;
  } else {
    FrameLoop.LineRenderer = Picture_BlankLine;
  }
}

void WriteSpriteMemory(uint8_t value) {
  R.SpriteMemory[R.SpriteAddress++] = value;
  R.SpriteDirty = 1;
}

// ---- the line ----

void BackgroundLine(uint16_t scrolled) {
  // Selected table $2400 with scrolled = 248 gives row 31, that is $820 ^ $2400 = $2C20.
  const uint16_t rowAddress = static_cast<uint16_t>(kRowTable[(scrolled >> 3) & 63] ^ (R.NameTableSelect << 8));
  // The row's 64 pattern addresses and palette offsets.
  uint16_t patterns[64];
  uint8_t palettes[64];
  const uint16_t tableBase = static_cast<uint16_t>(R.BackgroundTable << 8);
  for (int half = 0; half < 2; half++) {
    // The second half reads the table $400 across, giving 64 columns that wrap.
    const uint16_t row = static_cast<uint16_t>(rowAddress ^ (half ? 0x400 : 0));
    for (int t = 0; t < 32; t++)
      patterns[half * 32 + t] = static_cast<uint16_t>((tableBase | R.Memory[Mirror(static_cast<uint16_t>(row + t))]) << 4);
  }
  const uint16_t inTable = rowAddress & 0x3FF;
  // One attribute byte covers 4 rows x 4 columns, and 8 bytes span a 4-row band. For example, row
  // 6 (inTable $0C0) uses band 1 and the upper nibble.
  const uint16_t attrBase = static_cast<uint16_t>((rowAddress & 0x2C00) + 0x3C0 + (inTable >> 7) * 8);
  const int shift = (inTable & 0x40) ? 4 : 0;
  for (int half = 0; half < 2; half++) {
    const uint16_t at = static_cast<uint16_t>(attrBase ^ (half ? 0x400 : 0));
    for (int b = 0; b < 8; b++) {
      const uint8_t bits = static_cast<uint8_t>(R.Memory[Mirror(static_cast<uint16_t>(at + b))] >> shift);
      uint8_t* p = palettes + half * 32 + b * 4;
      // Each 2-bit group colours 2 columns. Multiplying by 4 gives the base of a 4-entry palette.
      p[0] = p[1] = static_cast<uint8_t>((bits & 3) * 4);
      p[2] = p[3] = static_cast<uint8_t>(((bits >> 2) & 3) * 4);
    }
  }
  // The cache row stride is 2 in pattern units, matching Picture_DecodePatterns.
  const uint32_t fine = (scrolled & 7) * 2;
  uint32_t column = R.HScroll >> 3;
  uint8_t* line = R.BackgroundLine + kMargin;
  for (int x = -static_cast<int>(R.HScroll & 7); x < 256; x += 8, column = (column + 1) & 63) {
    const uint8_t* pixels = R.PatternCache + (static_cast<uint32_t>(patterns[column] + fine) & 0x1FFF) * 4;
    const uint8_t offset = palettes[column];
    uint8_t* out = line + x;
    // Pixel value 0 stays 0, the backdrop entry, so behind-priority sprites can show through.
    for (int i = 0; i < 8; i++) out[i] = pixels[i] ? static_cast<uint8_t>(pixels[i] + offset) : 0;
  }
  // Clipping sets the first 8 pixels to the backdrop.
  for (int x = 0; x < R.BackgroundClip; x++) line[x] = 0;
}

void SpriteLine(uint16_t line) {
  // $80 marks a column with no opaque sprite pixel, so stale SpriteLine bytes are ignored.
  Common_FillBytes(R.PriorityLine, 0x80, 256);
  uint8_t* background = R.BackgroundLine + kMargin;
  // With the background off, sprites merge over a line of backdrop.
  if (!(R.Mask & 8)) Common_ZeroBytes(background, 256);
  uint8_t found[8];
  int count = 0;
  for (int i = 0; i < 64; i++) {
    // Unsigned subtraction also skips sprites whose top is below this line.
    if (static_cast<uint16_t>(line - R.Sprites[i].Top) >= R.SpriteHeight) continue;
    // Only the first 8 sprites in list order are drawn. Finding a ninth sets status bit 5.
    if (count == 8) {
      R.Status |= 0x20;
      break;
    }
    found[count++] = static_cast<uint8_t>(i);
  }
  // Drawing in reverse lets lower-numbered sprites overwrite higher ones.
  for (int k = count - 1; k >= 0; k--) {
    const TNesSprite& s = R.Sprites[found[k]];
    uint16_t row = static_cast<uint16_t>(line - s.Top);
    if (s.Flip & 2) row ^= R.RowFlipMask;
    uint16_t pattern = s.Pattern;
    if (R.SpriteHeight == 16 && (pattern & 0x10)) pattern |= 0x1000;
    pattern = static_cast<uint16_t>(((pattern & R.TileMask) + row * 2) & 0x1FFF);
    const uint8_t* pixels = R.PatternCache + pattern * 4;
    for (int i = 0; i < 8; i++) {
      const uint32_t x = s.X + i;
      if (x >= 256) break;
      const uint8_t colour = pixels[(s.Flip & 1) ? 7 - i : i];
      if (!colour) continue;
      // Any opaque pixel of sprite 0 sets status bit 6, whatever the background holds.
      if (found[k] == 0) R.Status |= 0x40;
      R.SpriteLine[x] = static_cast<uint8_t>(colour + s.Palette);
      R.PriorityLine[x] = s.InFront;
    }
  }
  for (int x = R.SpriteClip; x < 256; x++) {
    const uint8_t priority = R.PriorityLine[x];
    if (priority == 0x80) continue;
    // A front sprite always wins. A sprite behind the background shows only where the background
    // pixel's low 2 bits are 0.
    if (priority == 1 || (background[x] & 3) == 0) background[x] = R.SpriteLine[x];
  }
}

void OutputLine() {
  // Rows are written only while both fit, but FrameRow still advances by 2.
  if (GFX.FrameRow + 1 < kFrameRowCount) {
    uint8_t* row = GFX.FrameRows[GFX.FrameRow];
    const uint8_t* line = R.BackgroundLine + kMargin;
    for (int x = 0; x < 256; x++) std::memcpy(row + x * 6, R.ColourCache[line[x]], 6);
    Common_MoveBytes(GFX.FrameRows[GFX.FrameRow + 1], row, kFrameRowBytes);
  }
  GFX.FrameRow += 2;
}

// ---- registers ----

uint8_t Answer(uint8_t value) {
  Bus.OpenBusValue = value;
  return value;
}

// Used both by reads and by side-effect-free peeks. $2005 and $2006 give 0.
uint8_t PeekRegister(uint16_t address) {
  switch (address & 7) {
    case 0: return R.Control;
    case 1: return R.Mask;
    // Status combines RDNMI bit 7 with picture bits 5 and 6.
    case 2: return static_cast<uint8_t>((IO.RDNMI & 0x80) | R.Status);
    case 3: return R.SpriteAddress;
    case 4: return R.SpriteMemory[R.SpriteAddress];
    case 7: return R.ReadBuffer;
    default: return 0;
  }
}

uint8_t PeekPage20(uint8_t, uint16_t address) { return PeekRegister(address); }

uint8_t PeekPage40(uint8_t bank, uint16_t address) {
  const uint8_t low = address & 0xFF;
  if (low == 0x15) return R.Stubs[20];
  if (low == 0x16 || low == 0x17) return IO_PeekPage40(bank, address);
  return Bus.OpenBusValue;
}

}  // namespace

uint16_t Picture_MappedAddress(uint16_t address, bool write) {
  // Writes to $3F10 land on $3F00; other palette addresses are used as they are.
  address &= 0x3FFF;
  if (address >= 0x2000 && address < 0x3F00) return Mirror(address);
  if (write && address == 0x3F10) return 0x3F00;
  return address;
}

uint8_t Picture_ReadPage20(uint8_t, uint16_t address) {
  // The value is taken before the side effects below, so $2007 returns the old buffer.
  const uint8_t value = PeekRegister(address);
  switch (address & 7) {
    case 2:
      R.Toggle = 0;
      // Setting RDNMI to 1 clears bit 7, so a second status read shows it clear.
      IO.RDNMI = 1;
      break;
    case 4: R.SpriteAddress++; break;
    case 7:
      R.ReadBuffer = R.Memory[Picture_MappedAddress(R.Address, false)];
      R.Address = static_cast<uint16_t>(R.Address + R.Increment);
      break;
    default: break;
  }
  return Answer(value);
}

void Picture_WritePage20(uint8_t bank, uint16_t address, uint8_t value) {
  switch (address & 7) {
    case 0: ApplyControl(value); break;
    case 1: ApplyMask(value); break;
    case 2: OpenBusWrite(bank, address, value); break;
    case 3: R.SpriteAddress = value; break;
    case 4: WriteSpriteMemory(value); break;
    case 5:
      if (R.Toggle == 0) {
        R.ScrollX = value;
        R.HScroll = value;
      } else {
        R.ScrollY = value;
        // Values $F0-$FF scroll up: $F8 gives -8.
        R.VScroll = static_cast<int16_t>(value >= 0xF0 ? value - 256 : value);
      }
      R.Toggle ^= 1;
      break;
    case 6:
      // The first write sets the high byte and the second the low byte. The 14-bit wrap happens in
      // Picture_MappedAddress.
      R.Address = R.Toggle == 0 ? static_cast<uint16_t>((value << 8) | (R.Address & 0xFF))
                                : static_cast<uint16_t>((R.Address & 0xFF00) | value);
      R.Toggle ^= 1;
      break;
    default:
      R.Memory[Picture_MappedAddress(R.Address, true)] = value;
      R.Address = static_cast<uint16_t>(R.Address + R.Increment);
      // Marked dirty on every write, so pattern RAM is also decoded again before the next line.
      R.PaletteDirty = 1;
      break;
  }
}

uint8_t Picture_ReadPage40(uint8_t bank, uint16_t address) {
  const uint8_t low = address & 0xFF;
  if (low == 0x15) {
    TraceLog_NoMapRead(R.Stubs[20], bank, address);
    return Answer(R.Stubs[20]);
  }
  if (low == 0x16 || low == 0x17) return IO_ReadPage40(bank, address);
  return OpenBusRead(bank, address);
}

void Picture_WritePage40(uint8_t bank, uint16_t address, uint8_t value) {
  const uint8_t low = address & 0xFF;
  // $4000-$4013 and $4015 are only stored, with $4015 in slot 20.
  if (low <= 0x13 || low == 0x15) {
    R.Stubs[low <= 0x13 ? low : 20] = value;
    TraceLog_NoMapWrite(value, bank, address);
  } else if (low == 0x14) {
    // The $4014 write starts a 256-step sprite copy from page DmaPage, run one byte per step
    // through DmaContinuation.
    R.DmaPage = value;
    R.DmaIndex = 0;
    IO.MDMAEN = 1;
    DMA.DmaContinuation = Picture_SpriteDMAStep;
  } else if (low == 0x16 || low == 0x17) {
    IO_WritePage40(bank, address, value);
  } else {
    OpenBusWrite(bank, address, value);
  }
}

void Picture_SpriteDMAStep() {
  // The copy reads bank 0 through the bus and writes through WriteSpriteMemory, so the sprite list
  // is marked dirty.
  WriteSpriteMemory(BUS_ReadByte(0, static_cast<uint16_t>((R.DmaPage << 8) | R.DmaIndex)));
  if (++R.DmaIndex == 0) IO.MDMAEN = 0;
}

uint8_t NES_PRGRead(uint8_t, uint16_t address) {
  // Each program access costs 3 on LineClock.
  LineClock += 3;
  return Bus.OpenBusValue = RomImage[address];
}

void NES_PRGWrite(uint8_t bank, uint16_t address, uint8_t value) {
  LineClock += 3;
  // The page table routes the write, so mapper routines installed for $80-$FF receive it.
  Bus.SysPageWrite[address >> 8](bank, address, value);
}

void Picture_DecodePatterns() {
  // 4096 rows are 512 tiles of 8 rows, covering pattern memory $0000-$1FFF.
  for (uint32_t row = 0; row < 0x1000; row++) {
    // Row r of tile t: pattern bytes t x 16 + r and + 8; cache index
    // (t x 16 + r x 2) x 4 = t x 64 + r x 8.
    const uint32_t tile = row >> 3, r = row & 7;
    const uint8_t low = R.Memory[tile * 16 + r], high = R.Memory[tile * 16 + r + 8];
    uint8_t* out = R.PatternCache + tile * 64 + r * 8;
    // Bit 7 is the leftmost pixel. For example, low $80 and high $80 give a first pixel of 3.
    for (int i = 0; i < 8; i++) out[i] = static_cast<uint8_t>((((high >> (7 - i)) & 1) << 1) | ((low >> (7 - i)) & 1));
  }
}

void Picture_RenderLine() {
  const uint16_t line = Bus.VCounter;
  const uint16_t scrolled = static_cast<uint16_t>(line + R.VScroll);
  if (R.PaletteDirty) {
    BuildColourCache();
    R.PaletteDirty = 0;
    // The colour cache is rebuilt before any pixels are drawn, and pattern RAM is decoded again
    // after writes.
    if (R.PatternRam) Picture_DecodePatterns();
  }
  // With the background off, SpriteLine clears the line itself.
  if (R.Mask & 8) BackgroundLine(scrolled);
  if (R.Mask & 0x10) {
    if (R.SpriteDirty) {
      BuildSpriteList();
      R.SpriteDirty = 0;
    }
    SpriteLine(line);
  }
  OutputLine();
}

void Picture_BlankLine() {
  uint8_t* line = R.BackgroundLine + kMargin;
  Common_FillBytes(line, kBlackEntry, 256);
  // The clip area is set to entry 0 rather than black.
  Common_ZeroBytes(line, R.BackgroundClip);
  OutputLine();
}

void Picture_Reset() {
  R.Control = R.Mask = R.Status = R.SpriteAddress = 0;
  Common_ZeroBytes(R.SpriteMemory, sizeof(R.SpriteMemory));
  R.ScrollX = R.ScrollY = 0;
  R.HScroll = 0;
  R.VScroll = 0;
  R.Address = 0;
  R.Toggle = R.ReadBuffer = 0;
  Common_ZeroBytes(R.Stubs, sizeof(R.Stubs));
  R.DmaPage = R.DmaIndex = 0;
  // Name tables and the palette are cleared, while pattern memory keeps its bytes.
  Common_ZeroBytes(R.Memory + 0x2000, 0x2000);
  R.SpriteHeight = 8;
  R.BackgroundClip = R.SpriteClip = 8;
  R.Increment = 1;
  FrameLoop.LastVisibleLine = 224;
  IO.NMITIMEN = 0;
  // An earlier image's transfers must not run on into this one's bus.
  IO.MDMAEN = 0;
  IO.HDMAEN = 0;
  DMA.HdmaActive = 0;
  // These calls run after the fields are cleared: they rebuild the derived fields and select
  // Picture_BlankLine.
  ApplyControl(0);
  ApplyMask(0);
  BuildColourCache();
  // BuildColourCache fills only entries 0-31, so entry 32 is zeroed separately.
  Common_ZeroBytes(R.ColourCache[kBlackEntry], 6);
  Picture_InstallPages();
}

void Picture_InstallPages() {
  Bus.SysPageRead[0x20] = Picture_ReadPage20;
  Bus.SysPageWrite[0x20] = Picture_WritePage20;
  Bus.SysPagePeek[0x20] = PeekPage20;
  Bus.SysPageRead[0x40] = Picture_ReadPage40;
  Bus.SysPageWrite[0x40] = Picture_WritePage40;
  Bus.SysPagePeek[0x40] = PeekPage40;
}

void Picture_StateLoaded() {
  Picture_InstallPages();
  // The loaded Super Famicom chunks chose their own line hook (the blank
  // line, in NES mode): the mask the program last wrote chooses again.
  ApplyMask(R.Mask);
}

// Clears status bits 5 and 6.
void Picture_VBlank() { R.Status &= 0x9F; }

void NES_InstallUnits() {
  CartUnits.NesBusRead = NES_PRGRead;
  CartUnits.NesBusWrite = NES_PRGWrite;
  CartUnits.NesMapperInit = NES_MapperInit;
  CartUnits.NesDecodePatterns = Picture_DecodePatterns;
  CartUnits.NesPictureReset = Picture_Reset;
  CartUnits.NesStateLoaded = Picture_StateLoaded;
  LineUnits.NesVBlank = Picture_VBlank;
}

}  // namespace brovel
