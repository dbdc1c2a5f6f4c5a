#include "brovel/shell/inspector_pages.h"

#include "brovel/core/apu.h"
#include "brovel/core/bus.h"
#include "brovel/core/dma.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/io.h"
#include "brovel/core/mode7.h"
#include "brovel/core/nes_picture.h"
#include "brovel/core/ppu.h"
#include "brovel/core/sa1.h"
#include "brovel/core/superfx.h"
#include "brovel/shell/inspector_peek.h"

namespace brovel {

namespace {

TGridRow Row(const std::string& name, uint32_t value, int digits) { return {name, Inspector_Hex(value, digits)}; }
TGridRow Unkept(const std::string& name) { return {name, "??"}; }
std::string Dollar(uint32_t value) { return '$' + Inspector_Hex(value, 4); }
const char* Flag(bool on, const char* yes, const char* no) { return on ? yes : no; }
// bit picks the layer in TM and TS, 0-3 for BG1-BG4 and 4 for OBJ; TM $11 and TS $01 give
// "Main/Sub" for bit 0 and "Main" for bit 4.
std::string ScreenSelect(uint8_t tm, uint8_t ts, int bit) {
  const bool main = (tm >> bit) & 1, sub = (ts >> bit) & 1;
  return main && sub ? "Main/Sub" : main ? "Main" : sub ? "Sub" : "None";
}

}  // namespace

// Linear search by key; an existing key keeps its position and only its value changes, while a new
// key is appended.
void ValueList_Set(TValueList& list, const std::string& key, const std::string& value) {
  for (auto& entry : list)
    if (entry.first == key) {
      entry.second = value;
      return;
    }
  list.emplace_back(key, value);
}

std::string ValueList_Get(const TValueList& list, const std::string& key) {
  for (const auto& entry : list)
    if (entry.first == key) return entry.second;
  // An absent key gives the empty string, the same as a key stored with an empty value.
  return std::string();
}

std::string Inspector_Hex(uint32_t value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text(static_cast<size_t>(digits), '0');
  // Digits fill from the right, one nibble each; leading places stay '0' and nibbles beyond the
  // count are dropped, so 0x12345 with 4 digits gives "2345".
  for (int i = digits - 1; i >= 0; i--, value >>= 4) text[static_cast<size_t>(i)] = kDigits[value & 15];
  return text;
}

TGridRows Inspector_CpuRows(const TCPURegs& r) {
  // PB becomes the top byte of PC (PB $80, PC $1234 give "801234"), and the E flag is appended to
  // P as "+" when set or "-" when clear.
  return {Row("A", r.A, 4),
          Row("X", r.X, 4),
          Row("Y", r.Y, 4),
          Row("S", r.S, 4),
          Row("D", r.D, 4),
          Row("PC", (static_cast<uint32_t>(r.PB) << 16) | r.PC, 6),
          Row("DB", r.DB, 2),
          {"P", Inspector_Hex(r.P, 2) + " E" + (r.E ? "+" : "-")}};
}

TGridRows Inspector_ApuRows(const TSPC700Regs& r) {
  // X and PSW are cut to their low byte before display.
  return {Row("A", r.A, 2), Row("X", r.X & 0xFF, 2), Row("Y", r.Y, 2),
          Row("SP", r.SP, 4), Row("PC", r.PC, 4),    Row("P", r.PSW & 0xFF, 2)};
}

TGridRows Inspector_SpcRegRows() {
  TGridRows rows;
  // Labels run "00F0" to "00FF", one row per byte of Apu.Io.
  for (uint32_t i = 0; i < 16; i++) rows.push_back(Row(Inspector_Hex(0xF0 + i, 4), Apu.Io[i], 2));
  return rows;
}

TGridRows Inspector_Sa1WriteRows() {
  const TSA1State& s = SA1;
  TGridRows rows = {
      Row("2200 CCNT", s.CCNT, 2), Row("2201 SIE", s.SIE, 2),   Row("2202 SIC", s.SIC, 2),
      Row("2203 CRV", s.CRV, 4),   Row("2205 CNV", s.CNV, 4),   Row("2207 CIV", s.CIV, 4),
      Row("2209 SCNT", s.SCNT, 2), Row("220A CIE", s.CIE, 2),   Row("220B CIC", s.CIC, 2),
      Row("220C SNV", s.SNV, 4),   Row("220E SIV", s.SIV, 4),   Row("2210 TMC", s.TMC, 2),
      Row("2211 CTR", s.CTR, 2),   Row("2212 HCNT", s.HCNT, 4), Row("2214 VCNT", s.VCNT, 4),
      Row("2220 CXB", s.XB[0], 2), Row("2221 DXB", s.XB[1], 2), Row("2222 EXB", s.XB[2], 2),
      Row("2223 FXB", s.XB[3], 2), Row("2224 BMAPS", s.BMAPS, 2), Row("2225 BMAP", s.BMAP, 2),
      Row("2226 SBWE", s.SBWE, 2), Row("2227 CBWE", s.CBWE, 2), Row("2228 BWPA", s.BWPA, 2),
      Row("2229 SIWP", s.SIWP, 2), Row("222A CIWP", s.CIWP, 2), Row("2230 DCNT", s.DCNT, 2),
      Row("2231 CDMA", s.CDMA, 2), Row("2232 SDA", s.SDA, 6),   Row("2235 DDA", s.DDA, 6),
      Row("2238 DTC", s.DTC, 4),   Row("223F BBF", s.BBF, 2)};
  // Sixteen BRF rows, labelled by one hex digit: i = 10 gives "224A BRFA".
  for (uint32_t i = 0; i < 16; i++) rows.push_back(Row("224" + Inspector_Hex(i, 1) + " BRF" + Inspector_Hex(i, 1), s.BRF[i], 2));
  rows.push_back(Row("2250 MCNT", s.MCNT, 2));
  rows.push_back(Row("2251 MA", s.MA, 4));
  rows.push_back(Row("2253 MB", s.MB, 4));
  rows.push_back(Row("2258 VBD", s.VBD, 4));
  rows.push_back(Row("2259 VDA", s.VDA, 6));
  return rows;
}

TGridRows Inspector_Sa1ReadRows() {
  const TSA1State& s = SA1;
  // With TMC bit 7 set, the HCR and VCR rows show the live HCNT and VCNT, otherwise the latched
  // counters.
  const bool latched = s.TMC & 0x80;
  // SFR and CFR combine the written control bits (SCNT & $5F, CCNT & $0F) with the status flags
  // that are kept apart.
  TGridRows rows = {Row("2300 SFR", (s.SCNT & 0x5F) | s.SfrFlags, 2), Row("2301 CFR", (s.CCNT & 0x0F) | s.CfrFlags, 2),
                    Row("2302 HCR", latched ? s.HCNT : s.HLatch, 4), Row("2304 VCR", latched ? s.VCNT : s.VLatch, 4)};
  // The MR rows are MathResult's bytes from the lowest up: i = 2 gives "2308 MR2" from bits 16-23.
  for (uint32_t i = 0; i < 5; i++)
    rows.push_back(Row("230" + Inspector_Hex(6 + i, 1) + " MR" + Inspector_Hex(i, 1),
                       static_cast<uint8_t>(s.MathResult >> (8 * i)), 2));
  rows.push_back(Row("230B OF", s.MathOverflow, 2));
  rows.push_back({"230C VDP", "????"});
  rows.push_back(Row("230E VC", s.Version, 2));
  return rows;
}

void Inspector_SfxList(TValueList& list) {
  const TGSUState& g = GSU;
  // R0-R15 first, then the byte registers, then CBR; through ValueList_Set, repeated calls
  // overwrite the same entries.
  for (uint32_t i = 0; i < 16; i++) ValueList_Set(list, 'R' + std::to_string(i), Inspector_Hex(g.R[i], 4));
  ValueList_Set(list, "SFR", Inspector_Hex(g.SFR, 4));
  const std::pair<const char*, uint8_t> bytes[] = {{"BRAMR", g.BRAMR}, {"PBR", g.PBR},   {"ROMBR", g.ROMBR},
                                                   {"CFGR", g.CFGR},   {"SCBR", g.SCBR}, {"CLSR", g.CLSR},
                                                   {"SCMR", g.SCMR},   {"RAMBR", g.RAMBR}};
  for (const auto& [key, value] : bytes) ValueList_Set(list, key, Inspector_Hex(value, 2));
  ValueList_Set(list, "CBR", Inspector_Hex(g.CBR, 4));
}

TGridRows Inspector_Ppu1Rows() {
  const TSFCPPU1Block& p = PPU.P1;
  const TSFCPPU2Block& q = PPU.P2;
  // Called first so that the MPYL-MPYH rows below hold the current product.
  Mode7_UpdateProduct();  // the cached product, as a read would see it
  TGridRows rows = {Row("2100 INIDISP", q.INIDISP, 2), Row("2101 OBJSEL", p.OBJSEL, 2),
                    Row("2102 OAMADDL", p.OAMADDL, 2), Row("2103 OAMADDH", p.OAMADDH, 2),
                    Unkept("2104 OAMDATA"),            Row("2105 BGMODE", p.BGMODE, 2),
                    Row("2106 MOSAIC", p.MOSAIC, 2)};
  for (uint32_t i = 0; i < 4; i++) rows.push_back(Row(Inspector_Hex(0x2107 + i, 4) + " BG" + std::to_string(i + 1) + "SC", p.BGSC[i], 2));
  rows.push_back(Row("210B BG12NBA", p.BG12NBA, 2));
  rows.push_back(Row("210C BG34NBA", p.BG34NBA, 2));
  // Two rows per background, horizontal then vertical: i = 3 gives "2110 BG2VOFS".
  for (uint32_t i = 0; i < 8; i++)
    rows.push_back(Row(Inspector_Hex(0x210D + i, 4) + " BG" + std::to_string(i / 2 + 1) + (i & 1 ? "VOFS" : "HOFS"), p.BGOFS[i], 4));
  rows.push_back(Row("2115 VMAINC", p.VMAINC, 2));
  // VMADDL and VMADDH are the two halves of the kept VRAMAddress word.
  rows.push_back(Row("2116 VMADDL", p.VRAMAddress & 0xFF, 2));
  rows.push_back(Row("2117 VMADDH", p.VRAMAddress >> 8, 2));
  rows.push_back(Unkept("2118 VMDATAL"));
  rows.push_back(Unkept("2119 VMDATAH"));
  rows.push_back(Row("211A M7SEL", p.M7SEL, 2));
  const char* m7[] = {"211B M7A", "211C M7B", "211D M7C", "211E M7D", "211F M7X", "2120 M7Y"};
  for (uint32_t i = 0; i < 6; i++) rows.push_back(Row(m7[i], p.M7[i], 4));
  rows.push_back(Row("2121 CGADD", q.CGADD, 2));
  rows.push_back(Unkept("2122 CGDATA"));
  const std::pair<const char*, uint8_t> windows[] = {
      {"2123 W12SEL", p.W12SEL}, {"2124 W34SEL", p.W34SEL}, {"2125 WOBJSEL", p.WOBJSEL}, {"2126 WH0", p.WH0},
      {"2127 WH1", p.WH1},       {"2128 WH2", p.WH2},       {"2129 WH3", p.WH3},         {"212A WBGLOG", p.WBGLOG},
      {"212B WOBJLOG", p.WOBJLOG}, {"212C TM", p.TM},       {"212D TS", p.TS},           {"212E TMW", p.TMW},
      {"212F TSW", p.TSW}};
  for (const auto& [name, value] : windows) rows.push_back(Row(name, value, 2));
  rows.push_back(Row("2130 CGWSEL", q.CGWSEL, 2));
  rows.push_back(Row("2131 CGADSUB", q.CGADSUB, 2));
  rows.push_back(Row("2132 COLDATA", q.FixedColourWord, 4));
  rows.push_back(Row("2133 SETINI", q.SETINI, 2));
  rows.push_back(Row("2134 MPYL", p.MPYL, 2));
  rows.push_back(Row("2135 MPYM", p.MPYM, 2));
  rows.push_back(Row("2136 MPYH", p.MPYH, 2));
  rows.push_back(Unkept("2137 SLHV"));
  rows.push_back(Row("213C OPHCT", q.OPHCT, 4));
  rows.push_back(Row("213D OPVCT", q.OPVCT, 4));
  rows.push_back(Row("213E STAT77", p.STAT77, 2));
  rows.push_back(Row("213F STAT78", q.STAT78, 2));
  return rows;
}

void Inspector_Ppu1Detail(TValueList& list) {
  const TSFCPPU1Block& p = PPU.P1;
  const TSFCPPU2Block& q = PPU.P2;
  static const char* const kScreenSizes[] = {"32x32", "64x32", "32x64", "64x64"};
  for (int n = 1; n <= 4; n++) {
    const std::string bg = "BG" + std::to_string(n);
    // BG1 and BG3 take the low nibble of their NBA register and BG2 and BG4 the high one; nibble 3
    // gives $3000.
    const uint8_t nba = n <= 2 ? p.BG12NBA : p.BG34NBA;
    const uint8_t nibble = (n & 1) ? (nba & 15) : (nba >> 4);
    const uint8_t sc = p.BGSC[n - 1];
    // BGMODE bit 3 + n is the tile-size bit: bit 4 for BG1 up to bit 7 for BG4.
    ValueList_Set(list, bg + " Tile Size", Flag((p.BGMODE >> (3 + n)) & 1, "16x16", "8x8"));
    ValueList_Set(list, bg + " SC Base Address", Dollar(nibble * 0x1000u));
    ValueList_Set(list, bg + " SC Size", kScreenSizes[sc & 3]);
    // The SC register's upper six bits times 256: $7C gives $7C00; its low two bits pick the size
    // name.
    ValueList_Set(list, bg + " Name Address", Dollar((sc & 0xFCu) * 256));
    ValueList_Set(list, bg + " Screen Select", ScreenSelect(p.TM, p.TS, n - 1));
  }
  static const char* const kObjSizes[] = {"8:16", "8:32", "8:64", "16:32", "16:64", "32:64"};
  const uint32_t size = p.OBJSEL >> 5;
  // Size values 6 and 7 have no name, so the entry is left as it was, and is absent from a fresh
  // list.
  if (size < 6) ValueList_Set(list, "OBJ Size Select", kObjSizes[size]);
  const uint32_t base = p.OBJSEL & 7, gap = (p.OBJSEL >> 3) & 3;
  ValueList_Set(list, "OBJ Name Base Select", Dollar(base * 0x2000));
  // The second table sits gap + 1 4K blocks past the base, wrapped to 16 bits: base 3 and gap 1
  // give $8000; base 7 and gap 3 give $12000, shown as $2000.
  ValueList_Set(list, "OBJ Name Base 4K", Dollar(((base * 2 + gap + 1) * 0x1000) & 0xFFFF));
  ValueList_Set(list, "OBJ Interlaced", Flag(q.SETINI & 2, "True", "False"));
  ValueList_Set(list, "OBJ Screen Select", ScreenSelect(p.TM, p.TS, 4));
  ValueList_Set(list, "Screen Height", Flag(q.SETINI & 4, "240", "224"));
  ValueList_Set(list, "Screen Interlaced", Flag(q.SETINI & 1, "True", "False"));
}

TGridRows Inspector_OamRows() {
  const uint8_t* oam = PPU.P1.OAM;
  TGridRows rows;
  for (uint32_t i = 0; i < 128; i++) {
    const uint8_t* s = oam + 4 * i;
    // Two bits per sprite come from the table after the 512 main bytes: sprite 5 reads byte 513
    // shifted right by 2. Bit 0 is shown as the leading digit of X and bit 1 after "S:".
    const uint8_t high = static_cast<uint8_t>(oam[512 + i / 4] >> (2 * (i % 4)));
    rows.push_back({Inspector_Hex(i, 2), std::string("X:") + static_cast<char>('0' + (high & 1)) + Inspector_Hex(s[0], 2),
                    "Y:" + Inspector_Hex(s[1], 2), "C:" + Inspector_Hex(s[2], 2), "F:" + Inspector_Hex(s[3], 2),
                    std::string("S:") + static_cast<char>('0' + ((high >> 1) & 1))});
  }
  return rows;
}

TGridRows Inspector_Ppu2Rows() {
  const TIOState& io = IO;
  TGridRows rows = {Row("4200 NMITIMEN", io.NMITIMEN, 2), Row("4201 WRIO", io.WRIO, 2),
                    Row("4202 WRMPYA", io.WRMPYA, 2),     Row("4203 WRMPYB", io.WRMPYB, 2),
                    Row("4204 WRDIVL", io.WRDIV & 0xFF, 2), Row("4205 WRDIVH", io.WRDIV >> 8, 2),
                    Row("4206 WRDIVB", io.WRDIVB, 2),     Row("4207 HTIMEL", io.HTIME & 0xFF, 2),
                    Row("4208 HTIMEH", io.HTIME >> 8, 2), Row("4209 VTIMEL", io.VTIME & 0xFF, 2),
                    Row("420A VTIMEH", io.VTIME >> 8, 2), Row("420B MDMAEN", io.MDMAEN, 2),
                    Row("420C HDMAEN", io.HDMAEN, 2),     Row("420D MEMSEL", io.MEMSEL, 2),
                    Row("4210 RDNMI", io.RDNMI, 2),       Row("4211 TIMEUP", io.TIMEUP, 2),
                    Row("4212 HVBJOY", io.HVBJOY, 2),     Row("4213 RDIO", io.RDIO, 2),
                    Row("4214 RDDIVL", io.RDDIV & 0xFF, 2), Row("4215 RDDIVH", io.RDDIV >> 8, 2),
                    Row("4216 RDMPYL", io.RDMPY & 0xFF, 2), Row("4217 RDMPYH", io.RDMPY >> 8, 2)};
  for (uint32_t pad = 0; pad < 4; pad++) {
    const std::string n = std::to_string(pad + 1);
    // Each pad gives a low and a high row: pad index 2 gives "421C JOY3L" and "421D JOY3H".
    rows.push_back(Row(Inspector_Hex(0x4218 + 2 * pad, 4) + " JOY" + n + "L", io.JOY[pad] & 0xFF, 2));
    rows.push_back(Row(Inspector_Hex(0x4219 + 2 * pad, 4) + " JOY" + n + "H", io.JOY[pad] >> 8, 2));
  }
  return rows;
}

TGridRows Inspector_DmaRows() {
  TGridRows rows;
  for (uint32_t r = 0; r < 16; r++) {
    // Sixteen rows of eight cover eight channels of 16 bytes. Offsets $C-$F of each channel show
    // "XX", so every odd row ends in four XX cells: r = 1 covers cells 8-15, and cells 12-15 are
    // XX.
    TGridRow row = {Inspector_Hex(0x4300 + 8 * r, 4)};
    for (uint32_t c = 0; c < 8; c++) {
      const uint32_t cell = 8 * r + c;
      row.push_back((cell & 15) >= 12 ? "XX" : Inspector_Hex(DMA.DmaRegs[cell], 2));
    }
    rows.push_back(row);
  }
  return rows;
}

void Inspector_Ppu2Detail(TValueList& list) {
  static const char* const kIrq[] = {"Disabled", "Horizontal", "Vertical", "Both"};
  // NMITIMEN bits 4-5 pick the name: $30 gives "Both".
  ValueList_Set(list, "IRQ", kIrq[(IO.NMITIMEN >> 4) & 3]);
  ValueList_Set(list, "Non-Maskable IRQ", Flag(IO.NMITIMEN & 0x80, "Enabled", "Disabled"));
  ValueList_Set(list, "Auto-Poll Joypads", Flag(IO.NMITIMEN & 1, "Enabled", "Disabled"));
  // Any non-zero MEMSEL is shown as the faster setting.
  ValueList_Set(list, "Memory Speed", Flag(IO.MEMSEL != 0, "2.68/3.58Mhz", "2.68Mhz"));
  ValueList_Set(list, "Counter Latching", Flag(IO.WRIO & 0x80, "Enabled", "Disabled"));
}

TGridRows Inspector_NesRows() {
  const TNesPpuRegs& n = NesPpuRegs;
  return {Row("2000 PPUCNT0", n.Control, 2),
          Row("2001 PPUCNT1", n.Mask, 2),
          Row("2002 PPUSTAT", n.Status, 2),
          Row("2003 SPRADDR", n.SpriteAddress, 2),
          Row("2004 SPRDATA", n.SpriteMemory[0], 2),
          Row("2005 BGSCROL", (static_cast<uint32_t>(n.ScrollX) << 8) | n.ScrollY, 4),
          Row("2006 PPUADDR", n.Address, 4),
          Unkept("2007 PPUDATA")};
}

void Inspector_NesDetail(TValueList& list) {
  const TNesPpuRegs& n = NesPpuRegs;
  const char* size = "?";
  // Only these four masks have a name; any other value shows "?".
  switch (n.NameTableMask) {
    case 0x23FF: size = "32x32"; break;
    case 0x27FF: size = "64x32"; break;
    case 0x2BFF: size = "32x64"; break;
    case 0x2FFF: size = "64x64"; break;
    default: break;
  }
  ValueList_Set(list, "Screen Size", size);
  ValueList_Set(list, "Screen Base Address", Flag(n.Control & 0x10, "$1000", "$0000"));
  // Control bits 0-1 pick one of four $400 blocks: 2 gives $2800.
  ValueList_Set(list, "Screen Name Address", Dollar(0x2000 + (n.Control & 3) * 0x400u));
  // A set mask bit shows clipping as "False" and a clear one as "True"; the sprite row below works
  // the same way.
  ValueList_Set(list, "Screen Clipping", Flag(n.Mask & 2, "False", "True"));
  ValueList_Set(list, "Screen Visible", Flag(n.Mask & 8, "True", "False"));
  ValueList_Set(list, "Sprite Size", Flag(n.Control & 0x20, "8x16", "8x8"));
  ValueList_Set(list, "Sprite Base Address", Flag(n.Control & 8, "$1000", "$0000"));
  ValueList_Set(list, "Sprite Clipping", Flag(n.Mask & 4, "False", "True"));
  ValueList_Set(list, "Sprite Visible", Flag(n.Mask & 0x10, "True", "False"));
}

TGridRows Inspector_SprRows() {
  TGridRows rows;
  for (uint32_t i = 0; i < 64; i++) {
    // The bytes are stored as Y, C, F, X, and X is shown first.
    const uint8_t* s = NesPpuRegs.SpriteMemory + 4 * i;
    rows.push_back({Inspector_Hex(i, 2), "X:" + Inspector_Hex(s[3], 2), "Y:" + Inspector_Hex(s[0], 2),
                    "C:" + Inspector_Hex(s[1], 2), "F:" + Inspector_Hex(s[2], 2)});
  }
  return rows;
}

TGridRows Inspector_MemoryRows(uint32_t baseRow, bool hex) {
  TGridRows rows;
  for (uint32_t r = 0; r < 16; r++) {
    // Rows start at baseRow * 16 and wrap at 24 bits, so the row after baseRow $FFFFF starts at 0.
    const uint32_t start = ((baseRow + r) * 16) & 0xFFFFFF;
    std::string address = Inspector_Hex(start, 6);
    // Adding 32 lower-cases the letters A-F; digits are left alone.
    for (char& c : address) c = static_cast<char>(c >= 'A' ? c + 32 : c);
    TGridRow row = {address};
    for (uint32_t c = 0; c < 16; c++) {
      // mapped starts at 0 for each cell, so the cell stays blank unless the peek sets it; in text
      // mode the byte is shown as its raw character.
      uint8_t mapped = 0;
      const uint8_t value = Inspector_PeekByte((start + c) & 0xFFFFFF, mapped);
      row.push_back(!mapped ? std::string() : hex ? Inspector_Hex(value, 2) : std::string(1, static_cast<char>(value)));
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace brovel
