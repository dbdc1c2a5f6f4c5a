// The 68000 decode tables: the micro labels and micro-ROM, and per opcode
// the A1/A2/A3 micro addresses, the decode flags and the ALU column, all
// computed from bit patterns once at start.
#include <cstdio>
#include <cstring>

#include "cpu/cpu_68000.h"
#include "cpu/cpu_68000_microcode.h"

// Every instance reads this one global. M68K_BuildTables fills it. M68K_FindLabel reads its Labels
// and M68K_DefineMicroWord writes its MicroRom, so every label must be stored before any word is
// defined.
TM68KDecodeTables M68KTables;

namespace {

// Set before any table is filled, so a second M68K_BuildTables call returns at once.
bool Built = false;

using Pat = TM68KPattern;

template <size_t N>
bool Any(const Pat (&list)[N], uint16_t op) {
  for (const Pat& p : list)
    if (p.Matches(op)) return true;
  return false;
}

// A1 rules with Group 2 hold only for opcodes that also match one of these.
constexpr Pat kLongGroup[] = {P("1xx1xxx11xxxxxxx"), P("1xx1xxxx10xxxxxx"), P("1x0xxxxx10xxxxxx"),
                              P("0101xxxx10xxxxxx"), P("0100101010xxxxxx"), P("01000xx010xxxxxx"),
                              P("0010xxxxxxxxxxxx")};
// A1 rules with Group 1 hold only for opcodes that also match one of these.
constexpr Pat kWordGroup[] = {
    P("11100xxx11xxxxxx"), P("0101xxxxx1xxxxxx"), P("0101xxxx0xxxxxxx"), P("1xx1xxx0x1xxxxxx"),
    P("1xx1xxxx0xxxxxxx"), P("1x00xxxxx1xxxxxx"), P("1x00xxxx0xxxxxxx"), P("01001010x1xxxxxx"),
    P("01000xx0x1xxxxxx"), P("0100xxx000xxxxxx"), P("0100xxx110xxxxxx"), P("00x1xxxxxxxxxxxx"),
    P("0000xxx1xxxxxxxx")};

// A match with any of these makes an opcode illegal, whatever else matches. IsIllegal checks these
// first.
constexpr Pat kIllegal[] = {
    P("0100111001111xxx"), P("11100xxx11111x1x"), P("11100xxx111111xx"), P("11100xxx1100xxxx"),
    P("1x00xxx110000xxx"), P("1x00xxx111001xxx"), P("1x00xxx0xx001xxx"), P("11101xxx11xxxxxx"),
    P("1xx1xxx000001xxx"), P("1000xxx101000xxx"), P("0111xxx1xxxxxxxx"), P("0101xxxxxx1111xx"),
    P("0101xxxxxx111x1x"), P("0101xxxx00001xxx"), P("0100xxx111x00xxx"), P("010011x01xx00xxx"),
    P("0100100001100xxx"), P("010011101x011xxx"), P("0100xxx111011xxx"), P("010010001x011xxx"),
    P("01001000x1011xxx"), P("010011100111x100"), P("0100xxx10xxxxxxx"), P("01000xx01011101x"),
    P("0100x0x01x11101x"), P("010011000xxxxxxx"), P("010011x000xxxxxx"), P("0100001011xxxxxx"),
    P("0001xxx001xxxxxx"), P("00001110xxxxxxxx")};

// A pattern that makes an opcode illegal unless one of up to three
// exceptions also matches.
struct Combination {
  Pat Match;
  // Only the first UnlessCount entries are read. An unfilled entry is {0, 0}, which would match
  // every opcode and except everything.
  Pat Unless[3];
  int UnlessCount;
};
// Example: 0x8008 (1000 000 000 001 000) matches the first entry, and its bits 8-6 are not 100, so
// it is illegal. 0x8108 has 100 there and is excepted.
constexpr Combination kIllegalCombinations[] = {
    {P("1000xxxxxx001xxx"), {P("xxxxxxx100xxxxxx")}, 1},
    {P("0100xxxx0x11101x"), {P("xxxx1000x1xxxxxx")}, 1},
    {P("0100xxxxxx001xxx"), {P("xxxx111001xxxxxx")}, 1},
    {P("00xxx1x111xxxxxx"), {P("xx00xxxxxxxxxxxx")}, 1},
    {P("00xx1xx111xxxxxx"), {P("xx00xxxxxxxxxxxx")}, 1},
    {P("000xxxxxxx001xxx"), {P("xxx0xxx1xxxxxxxx")}, 1},
    {P("0000xxx011xxxxxx"), {P("xxxx100xxxxxxxxx")}, 1},
    {P("0100xxxxxx111100"), {P("xxxxxxx110xxxxxx"), P("xxxx01x011xxxxxx")}, 2},
    {P("0000xxxxxx11101x"), {P("xxxx100000xxxxxx"), P("xxxxxxx100xxxxxx")}, 2},
    {P("0000xxxxxx111100"), {P("xxxx00x00xxxxxxx"), P("xxxxx0100xxxxxxx"), P("xxxxxxx100xxxxxx")}, 3},
};
constexpr Pat kIllegalNotLine14[] = {P("1xxxxxx1x01111xx"), P("1xxxxxx10x1111xx"),
                                     P("1xxxxxx1x011101x"), P("1xxxxxx10x11101x")};

bool IsIllegal(uint16_t op) {
  if (Any(kIllegal, op)) return true;
  for (const Combination& c : kIllegalCombinations) {
    if (!c.Match.Matches(op)) continue;
    bool excepted = false;
    for (int i = 0; i < c.UnlessCount; i++) excepted |= c.Unless[i].Matches(op);
    if (!excepted) return true;
  }
  const bool line14 = P("1110xxxxxxxxxxxx").Matches(op);
  if (Any(kIllegalNotLine14, op) && !line14) return true;
  if ((P("xxxxxxxxxx11111x").Matches(op) || P("xxxxxxxxxx1111x1").Matches(op)) &&
      !P("011xxxxxxxxxxxxx").Matches(op) && !line14)
    return true;
  return false;
}

// Maps a missing label to kM68KNoMicroWord (1023) so the result fits the 16-bit tables.
uint16_t LabelAddress(const char* label) {
  const int32_t a = M68K_FindLabel(label);
  return static_cast<uint16_t>(a < 0 ? kM68KNoMicroWord : a);
}

// Label addresses of the rules and terms, looked up once.
uint16_t A1RuleAddress[kM68KA1RuleCount];
uint16_t A2TermAddress[kM68KTermCount];
uint16_t A3TermAddress[kM68KTermCount];

uint16_t ComputeA1(uint16_t op, bool illegal, uint16_t trap1) {
  const bool initial = P("000010001xxxxxxx").Matches(op);
  const bool word = Any(kWordGroup, op);
  const bool longGroup = Any(kLongGroup, op);
  // Rule i is stored at holds[i + kM68KFirstA1Rule]. A Not entry n reads that slot, so it can only
  // exclude rules already evaluated; later rules still read false.
  bool holds[kM68KA1RuleCount + kM68KFirstA1Rule] = {};
  uint16_t a1 = initial ? LabelAddress("o#w1") : 0xFFFF;
  for (int i = 0; i < kM68KA1RuleCount; i++) {
    const TM68KA1Rule& r = M68KA1Rules[i];
    bool h = r.Pattern.Matches(op);
    if (r.Group == 1) h = h && word;
    if (r.Group == 2) h = h && longGroup;
    if (r.NotInitial) h = h && !initial;
    for (uint8_t n : r.Not)
      if (n) h = h && !holds[n];
    holds[i + kM68KFirstA1Rule] = h;
    if (h) a1 = A1RuleAddress[i];
  }
  if (P("1010xxxxxxxxxxxx").Matches(op) || P("1111xxxxxxxxxxxx").Matches(op) || illegal) a1 = trap1;
  return a1;
}

void ComputeA2A3(uint16_t op, uint16_t& a2, uint16_t& a3) {
  const bool g = P("0000xxxxxxxxxxxx").Matches(op);
  const bool h = P("xxxxxxx010xxxxxx").Matches(op);
  // A term's truth includes its own exclusions; they nest two deep at most
  // (62 excludes 63, which excludes 77), so three passes settle them.
  bool base[kM68KTermCount + 1] = {};
  for (int i = 0; i < kM68KTermCount; i++) {
    const TM68KTerm& t = M68KA23Terms[i];
    base[i + 1] = t.Pattern.Matches(op) && (!t.G || g) && (!t.H || h);
  }
  bool result[kM68KTermCount + 1];
  // result starts as the raw matches, so the first pass applies each exclusion against un-excluded
  // terms; later passes correct that.
  std::memcpy(result, base, sizeof(result));
  for (int pass = 0; pass < 3; pass++) {
    bool next[kM68KTermCount + 1] = {};
    for (int i = 1; i <= kM68KTermCount; i++) {
      bool r = base[i];
      for (uint8_t n : M68KA23Terms[i - 1].Not)
        if (n) r = r && !result[n];
      next[i] = r;
    }
    std::memcpy(result, next, sizeof(result));
  }
  // A table with no holding term keeps 1023. Otherwise the last holding term with a non-empty
  // label for that table wins, so empty labels never reach A2TermAddress or A3TermAddress.
  a2 = a3 = kM68KNoMicroWord;
  for (int i = 0; i < kM68KTermCount; i++) {
    if (!result[i + 1]) continue;
    if (M68KA23Terms[i].A2[0]) a2 = A2TermAddress[i];
    if (M68KA23Terms[i].A3[0]) a3 = A3TermAddress[i];
  }
}

uint16_t ComputeDecodeFlags(uint16_t op) {
  auto m = [op](const Pat& p) { return p.Matches(op); };
  uint16_t f = 0;
  if (m(P("0000xxx000xxxxxx")) || m(P("0100010011xxxxxx")) || m(P("0100111001110111"))) f |= 1 << 0;
  if (m(P("0101xxxx11001xxx")) || m(P("xxxxxxxxxx000xxx")) || m(P("1110xxxx0xxxxxxx")) ||
      m(P("1110xxxxx0xxxxxx")))
    f |= 1 << 1;
  if (m(P("xxxxxxxxxx111x0x")) && !m(P("1110xxxxxx111xxx"))) f |= 1 << 2;
  if (m(P("xxxxxxxxxx11101x")) && !m(P("1110xxxxxx111xxx"))) f |= 1 << 3;
  if (m(P("0001xxxxxxxxxxxx")) || m(P("x1xxxxxx00xxxxxx")) || m(P("1xxxxxxx00xxxxxx")) ||
      (m(P("0000xxx000xxxxxx")) && !m(P("xxxx100xxx00xxxx"))))
    f |= 1 << 4;
  if ((m(P("0101xxxx11xxxxxx")) && !m(P("0101xxxx11001xxx"))) || m(P("0000xxx10x001xxx")) ||
      m(P("0100x01011xxxxxx")) || (m(P("00001000xxxxxxxx")) && !m(P("xxxxxxxxxx00xxxx"))) ||
      (m(P("0000xxx1xxxxxxxx")) && !m(P("xxxxxxxxxx00xxxx"))))
    f |= 1 << 5;
  if (m(P("010010001x100xxx"))) f |= 1 << 9;
  if (m(P("01001x001xxxxxxx"))) f |= 1 << 10;
  if ((m(P("001xxxxxxxxxxxxx")) && !m(P("xxxxxxx000xxxxxx"))) ||
      (m(P("00x1xxxxxxxxxxxx")) && !m(P("xxxxxxx000xxxxxx"))) || m(P("0100xxx111xxxxxx")) ||
      m(P("1xx1xxxx11xxxxxx")) || m(P("10xxxxx1xx001xxx")) ||
      (m(P("1x0xxxx1xx001xxx")) && !m(P("1100xxx110001xxx"))))
    f |= 1 << 11;
  if (m(P("0100100001xxxxxx")) || m(P("01001110xxxxxxxx")) || m(P("01100001xxxxxxxx"))) f |= 1 << 12;
  if (m(P("0000xxx0xxxxxxxx")) || m(P("0101xxxxxxxxxxxx"))) f |= 1 << 13;
  if (m(P("010011100110xxxx"))) f |= 1 << 14;
  return f;
}

// ADDA, SUBA, MOVEA and ADDQ/SUBQ to An: the destination is an address
// register, so the condition codes stay as they were.
bool KeepsConditionCodes(uint16_t op) {
  return P("1x01xxxx11xxxxxx").Matches(op) || P("001xxxx001xxxxxx").Matches(op) ||
         P("0101xxxx01001xxx").Matches(op) || P("0101xxxx10001xxx").Matches(op);
}

// Each matching pattern ORs a 15-bit mask into acc. The column is one plus the position of the
// only bit left clear, and 0 when no bit or several bits stay clear. Example: 0xD000 matches only
// 1101 and 1x01 (neither r9 nor r10), so acc = 0x77FD | 0x0A00 = 0x7FFD, clear = 0x0002, k = 1,
// column 2.
uint8_t ComputeAluColumn(uint16_t op) {
  auto m = [op](const Pat& p) { return p.Matches(op); };
  uint16_t acc = 0;
  const bool r9 = m(P("1x01xxx10x00xxxx")), r10 = m(P("1x01xxx1x000xxxx"));
  if (m(P("1101xxxxxxxxxxxx"))) acc |= 0x77FD;
  if (r9) acc |= 0x0012;
  if (r10) acc |= 0x0012;
  if (m(P("1x01xxxxxxxxxxxx")) && !r9 && !r10) acc |= 0x0A00;
  if (m(P("1001xxxxxxxxxxxx"))) acc |= 0x7DEF;
  if (m(P("1100xxxxxxxxxxxx"))) acc |= 0x7FB3;
  const bool r14 = m(P("1x00xxxx11xxxxxx")), r15 = m(P("1x00xxx10000xxxx"));
  if (r14) acc |= 0x210C;
  if (r15) acc |= 0x2049;
  if (m(P("1x00xxxxxxxxxxxx")) && !r14 && !r15) acc |= 0x0145;
  if (m(P("1000xxxxxxxxxxxx"))) acc |= 0x5EFE;
  if (m(P("0x1xxxxxxxxxxxxx"))) acc |= 0x7FFD;
  const bool r19 = m(P("0x01xxxx11xxxxxx"));
  if (r19) acc |= 0x3FFF;
  if (m(P("0x01xxx1xxxxxxxx")) && !r19) acc |= 0x7FEF;
  if (m(P("0x01xxx0xxxxxxxx")) && !r19) acc |= 0x7FFD;
  if (m(P("0000xxxxxxxxxxxx"))) acc |= 0x4FC5;
  if (m(P("0000xxx11xxxxxxx"))) acc |= 0x103A;
  if (m(P("0000xxx10xxxxxxx"))) acc |= 0x203A;
  if (m(P("00001100xxxxxxxx"))) acc |= 0x301A;
  if (m(P("0x0010001xxxxxxx"))) acc |= 0x573A;
  if (m(P("0x001010xxxxxxxx"))) acc |= 0x27BA;
  if (m(P("0x000000xxxxxxxx"))) acc |= 0x55BA;
  if (m(P("0x000110xxxxxxxx"))) acc |= 0x73B8;
  if (m(P("0x000100xxxxxxxx"))) acc |= 0x77AA;
  if (m(P("0x0010000xxxxxxx"))) acc |= 0x66BA;
  if (m(P("0x000010xxxxxxxx"))) acc |= 0x77B2;
  if (m(P("0100xxx110xxxxxx"))) acc |= 0x4798;
  if (m(P("0100xxxxxxxxxxxx"))) acc |= 0x3847;
  const bool r35 = m(P("1110xxxx11xxxxxx"));
  if (m(P("1110xxxxxxx01xxx")) && !r35) acc |= 0x0786;
  if (m(P("1110x01x11xxxxxx"))) acc |= 0x0786;
  if (m(P("1110xxxxxxx11xxx")) && !r35) acc |= 0x049E;
  if (m(P("1110x11x11xxxxxx"))) acc |= 0x049E;
  if (m(P("1110xxxxxxx00xxx")) && !r35) acc |= 0x0798;
  if (m(P("1110x00x11xxxxxx"))) acc |= 0x0798;
  if (m(P("1110xxxxxxx10xxx")) && !r35) acc |= 0x031E;
  if (m(P("1110x10x11xxxxxx"))) acc |= 0x031E;
  if (m(P("1110xxx1xxxxxxxx"))) acc |= 0x7AF3;
  if (m(P("1110xxx0xxxxxxxx"))) acc |= 0x7D6D;
  const bool r46 = m(P("1011xxxxxx001xxx")), r47 = m(P("1011xxx111xxxxxx")),
             r48 = m(P("1011xxx0xxxxxxxx"));
  if (r46 || r47 || r48) acc |= 0x7FDF;
  if (m(P("1011xxxxxxxxxxxx")) && !r46 && !r47 && !r48) acc |= 0x6FFF;
  if (acc & 0x8000) return 0;
  const uint16_t clear = static_cast<uint16_t>(~acc & 0x7FFF);
  // clear & (clear - 1) is nonzero exactly when more than one bit is set.
  if (clear == 0 || (clear & (clear - 1)) != 0) return 0;
  uint8_t k = 0;
  while (!(clear & (1u << k))) k++;
  return static_cast<uint8_t>(k + 1);
}

}  // namespace

// Runtime form of P. It stops at the string's end, so a shorter pattern leaves the remaining low
// bits free, and any character other than 0 or 1 is free. Example: "0100" matches 0x4000-0x4FFF.
bool M68K_MatchPattern(const char* pattern, uint16_t opcode) {
  uint16_t mask = 0, value = 0;
  for (int i = 0; i < 16 && pattern[i]; i++) {
    const uint16_t bit = static_cast<uint16_t>(0x8000u >> i);
    if (pattern[i] == '0' || pattern[i] == '1') mask |= bit;
    if (pattern[i] == '1') value |= bit;
  }
  return (opcode & mask) == value;
}

// Scans from 1023 down, so among duplicate labels the highest address wins. A label longer than 7
// characters cannot be stored, so it returns -1.
int32_t M68K_FindLabel(const char* label) {
  const size_t n = std::strlen(label);
  if (n > 7) return -1;
  for (int32_t a = 1023; a >= 0; a--) {
    const uint8_t* e = M68KTables.Labels[a];
    if (e[0] == n && std::memcmp(e + 1, label, n) == 0) return a;
  }
  return -1;
}

// A dispatching word (control bits 1-0 nonzero) ignores its successor. An unknown successor
// encodes address 0.
void M68K_DefineMicroWord(const char* label, const char* successor, uint8_t condition,
                          uint8_t control) {
  const int32_t a = M68K_FindLabel(label);
  if (a < 0) {
    std::printf("label not found %s\n", label);
    return;
  }
  uint32_t n = 0;
  if ((control & 3) == 0) {
    const int32_t s = M68K_FindLabel(successor);
    n = s < 0 ? 0 : static_cast<uint32_t>(s);
  }
  uint32_t field;
  // Conditional layout: n's bits 9-8 and 5-0, then the 5-bit condition. Example: n = 0x105,
  // condition 3 gives 0x45 << 5 + 3 = 0x8A3.
  if (control & 0x80)
    field = ((((n >> 8) << 6) | (n & 0x3F)) << 5) + (condition & 31u);
  else
    field = (n << 3) + (((control >> 5) & 1u) << 2) + (control & 3u);
  // Bit 0 holds control bit 4. With n at most 1023, both layouts stay within 14 bits before the
  // shift, so the cast loses nothing.
  M68KTables.MicroRom[a] = static_cast<uint16_t>((field << 1) | ((control >> 4) & 1u));
  M68KTables.MicroRomFlags[a] = (control >> 7) & 1;
}

void M68K_BuildTables() {
  if (Built) return;
  Built = true;
  TM68KDecodeTables& t = M68KTables;
  std::memset(t.MicroRom, 0, sizeof(t.MicroRom));
  std::memset(t.MicroRomFlags, 0, sizeof(t.MicroRomFlags));
  std::memset(t.Labels, 0, sizeof(t.Labels));
  // All labels go in before any word is defined, because a successor may name a later address.
  for (const TM68KMicroDef& w : M68KMicroWords) {
    const size_t n = std::strlen(w.Label);
    t.Labels[w.Address][0] = static_cast<uint8_t>(n);
    std::memcpy(t.Labels[w.Address] + 1, w.Label, n);
  }
  for (const TM68KMicroDef& w : M68KMicroWords)
    M68K_DefineMicroWord(w.Label, w.Successor, w.Condition, w.Control);

  for (int i = 0; i < kM68KA1RuleCount; i++) A1RuleAddress[i] = LabelAddress(M68KA1Rules[i].Label);
  for (int i = 0; i < kM68KTermCount; i++) {
    A2TermAddress[i] = LabelAddress(M68KA23Terms[i].A2);
    A3TermAddress[i] = LabelAddress(M68KA23Terms[i].A3);
  }
  const uint16_t trap1 = LabelAddress("trap1");
  // Counted in 32 bits: a 16-bit counter would wrap at 65535 and the loop would never end.
  for (uint32_t op = 0; op < 65536; op++) {
    const uint16_t o = static_cast<uint16_t>(op);
    // Illegal is stored before A1 because ComputeA1 sends illegal opcodes to trap1.
    t.Illegal[op] = IsIllegal(o);
    t.A1[op] = ComputeA1(o, t.Illegal[op], trap1);
    ComputeA2A3(o, t.A2[op], t.A3[op]);
    t.DecodeFlags[op] = ComputeDecodeFlags(o);
    // Bit 4 (the +16) marks opcodes whose ALU functions leave SR's condition codes unchanged.
    t.AluColumn[op] = static_cast<uint8_t>(ComputeAluColumn(o) | (KeepsConditionCodes(o) ? 16 : 0));
  }
  // Runs last, once the labels are in, as M68K_BuildStepTable requires.
  M68K_BuildStepTable();
}
