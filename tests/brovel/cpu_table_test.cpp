// Every entry of the five opcode tables, run once on a bus that costs
// nothing, against the costs and lengths of the instruction set as one
// data table; then the SA-1 instance at a third of every cost.
#include <array>
#include <vector>

#include "tests/brovel/brovel_fixture.h"

namespace brovel_test {
namespace {

// Which width picks the native cost: the accumulator's, the index
// registers', or neither.
enum Width : uint8_t { kNone, kM, kX };
// Marks rows whose instruction loads PC (jumps, calls, returns, interrupts). The advance from
// $8000 says nothing about length there, so the length check is skipped.
constexpr int kNoLength = -1;  // PC is loaded, not advanced

// Expected length and cost of one opcode in each of the five families. The width W decides which
// of each pair of columns applies in native mode.
struct OpRow {
  uint8_t Opcode;
  const char* Name;
  // PC advance in E, and in native families where W's register is 8-bit; used in every family when
  // W is kNone.
  int Length;      // 8-bit; kNoLength when PC is loaded
  // PC advance where WideFor is true. It differs from Length only for immediates, e.g. LDA # is 2
  // bytes at 8 bits and 3 at 16.
  int LengthWide;  // 16-bit
  // Cost in family E at 3 units per cycle, independent of W.
  int Emulation;   // line units
  // Native cost when W's register is 8-bit, and in every native family when W is kNone.
  int Native8;
  // Native cost when W's register is 16-bit. Read-modify-write rows add 6 over Native8 because
  // both the read and the write grow by a byte.
  int Native16;
  Width W;
};

// Branches: cost not taken / taken; which are taken with all flags clear.
struct BranchRow {
  // The opcode must also appear in Rows(), where it gets a placeholder row.
  uint8_t Opcode;
  // Whether the branch is taken when RunOnce sets C, Z, V and N all to 0.
  bool TakenWhenClear;
  // Whether it is taken with all four set to 1. BRA ($80) is taken in both states, and every other
  // entry in exactly one.
  bool TakenWhenSet;
};
// With memory cleared, the offset byte after the opcode is expected to be zero. A taken branch
// then lands on $8002, inside the page, so no page extra arises and the advance is 2 whether or
// not the branch is taken.
constexpr BranchRow kBranches[] = {
    {0x10, true, false}, {0x30, false, true}, {0x50, true, false}, {0x70, false, true}, {0x90, true, false},
    {0xB0, false, true}, {0xD0, true, false}, {0xF0, false, true}, {0x80, true, true},
};

// The listed rows, the generated accumulator-group rows and one placeholder per branch together
// must name each of the 256 opcodes exactly once, which TheDataTableCoversEveryOpcodeOnce checks.
std::vector<OpRow> Rows() {
  std::vector<OpRow> rows = {
      // ---- loads and stores ----
      {0xA1, "LDA (dp,X)", 2, 2, 18, 18, 21, kM}, {0xA3, "LDA sr,S", 2, 2, 12, 12, 15, kM},
      {0xA5, "LDA dp", 2, 2, 9, 9, 12, kM}, {0xA7, "LDA [dp]", 2, 2, 18, 18, 21, kM},
      {0xA9, "LDA #", 2, 3, 6, 6, 9, kM}, {0xAD, "LDA abs", 3, 3, 12, 12, 15, kM},
      {0xAF, "LDA long", 4, 4, 15, 15, 18, kM}, {0xB1, "LDA (dp),Y", 2, 2, 15, 15, 18, kM},
      {0xB2, "LDA (dp)", 2, 2, 15, 15, 18, kM}, {0xB3, "LDA (sr,S),Y", 2, 2, 21, 21, 24, kM},
      {0xB5, "LDA dp,X", 2, 2, 12, 12, 15, kM}, {0xB7, "LDA [dp],Y", 2, 2, 18, 18, 21, kM},
      {0xB9, "LDA abs,Y", 3, 3, 12, 12, 15, kM}, {0xBD, "LDA abs,X", 3, 3, 12, 12, 15, kM},
      {0xBF, "LDA long,X", 4, 4, 15, 15, 18, kM},
      {0xA2, "LDX #", 2, 3, 6, 6, 9, kX}, {0xA6, "LDX dp", 2, 2, 9, 9, 12, kX},
      {0xAE, "LDX abs", 3, 3, 12, 12, 15, kX}, {0xB6, "LDX dp,Y", 2, 2, 12, 12, 15, kX},
      {0xBE, "LDX abs,Y", 3, 3, 12, 12, 15, kX},
      {0xA0, "LDY #", 2, 3, 6, 6, 9, kX}, {0xA4, "LDY dp", 2, 2, 9, 9, 12, kX},
      {0xAC, "LDY abs", 3, 3, 12, 12, 15, kX}, {0xB4, "LDY dp,X", 2, 2, 12, 12, 15, kX},
      {0xBC, "LDY abs,X", 3, 3, 12, 12, 15, kX},
      {0x81, "STA (dp,X)", 2, 2, 18, 18, 21, kM}, {0x83, "STA sr,S", 2, 2, 12, 12, 15, kM},
      {0x85, "STA dp", 2, 2, 9, 9, 12, kM}, {0x87, "STA [dp]", 2, 2, 18, 18, 21, kM},
      {0x8D, "STA abs", 3, 3, 12, 12, 15, kM}, {0x8F, "STA long", 4, 4, 15, 15, 18, kM},
      {0x91, "STA (dp),Y", 2, 2, 18, 18, 21, kM}, {0x92, "STA (dp)", 2, 2, 15, 15, 18, kM},
      {0x93, "STA (sr,S),Y", 2, 2, 21, 21, 24, kM}, {0x95, "STA dp,X", 2, 2, 12, 12, 15, kM},
      {0x97, "STA [dp],Y", 2, 2, 18, 18, 21, kM}, {0x99, "STA abs,Y", 3, 3, 15, 15, 18, kM},
      {0x9D, "STA abs,X", 3, 3, 15, 15, 18, kM}, {0x9F, "STA long,X", 4, 4, 15, 15, 18, kM},
      {0x86, "STX dp", 2, 2, 9, 9, 12, kX}, {0x8E, "STX abs", 3, 3, 12, 12, 15, kX},
      {0x96, "STX dp,Y", 2, 2, 12, 12, 15, kX},
      {0x84, "STY dp", 2, 2, 9, 9, 12, kX}, {0x8C, "STY abs", 3, 3, 12, 12, 15, kX},
      {0x94, "STY dp,X", 2, 2, 12, 12, 15, kX},
      {0x64, "STZ dp", 2, 2, 9, 9, 12, kM}, {0x74, "STZ dp,X", 2, 2, 12, 12, 15, kM},
      {0x9C, "STZ abs", 3, 3, 12, 12, 15, kM}, {0x9E, "STZ abs,X", 3, 3, 15, 15, 18, kM},
      // ---- compares with the index registers ----
      {0xE0, "CPX #", 2, 3, 6, 6, 9, kX}, {0xE4, "CPX dp", 2, 2, 9, 9, 12, kX},
      {0xEC, "CPX abs", 3, 3, 12, 12, 15, kX},
      {0xC0, "CPY #", 2, 3, 6, 6, 9, kX}, {0xC4, "CPY dp", 2, 2, 9, 9, 12, kX},
      {0xCC, "CPY abs", 3, 3, 12, 12, 15, kX},
      // ---- read-modify-write and bit tests ----
      {0x04, "TSB dp", 2, 2, 15, 15, 21, kM}, {0x06, "ASL dp", 2, 2, 15, 15, 21, kM},
      {0x0A, "ASL A", 1, 1, 6, 6, 6, kM}, {0x0C, "TSB abs", 3, 3, 18, 18, 24, kM},
      {0x0E, "ASL abs", 3, 3, 18, 18, 24, kM}, {0x14, "TRB dp", 2, 2, 15, 15, 21, kM},
      {0x16, "ASL dp,X", 2, 2, 18, 18, 24, kM}, {0x1A, "INC A", 1, 1, 6, 6, 6, kM},
      {0x1C, "TRB abs", 3, 3, 18, 18, 24, kM}, {0x1E, "ASL abs,X", 3, 3, 21, 21, 27, kM},
      {0x24, "BIT dp", 2, 2, 9, 9, 12, kM}, {0x26, "ROL dp", 2, 2, 15, 15, 21, kM},
      {0x2A, "ROL A", 1, 1, 6, 6, 6, kM}, {0x2C, "BIT abs", 3, 3, 12, 12, 15, kM},
      {0x2E, "ROL abs", 3, 3, 18, 18, 24, kM}, {0x34, "BIT dp,X", 2, 2, 12, 12, 15, kM},
      {0x36, "ROL dp,X", 2, 2, 18, 18, 24, kM}, {0x3A, "DEC A", 1, 1, 6, 6, 6, kM},
      {0x3C, "BIT abs,X", 3, 3, 12, 12, 15, kM}, {0x3E, "ROL abs,X", 3, 3, 21, 21, 27, kM},
      {0x46, "LSR dp", 2, 2, 15, 15, 21, kM}, {0x4A, "LSR A", 1, 1, 6, 6, 6, kM},
      {0x4E, "LSR abs", 3, 3, 18, 18, 24, kM}, {0x56, "LSR dp,X", 2, 2, 18, 18, 24, kM},
      {0x5E, "LSR abs,X", 3, 3, 21, 21, 27, kM}, {0x66, "ROR dp", 2, 2, 15, 15, 21, kM},
      {0x6A, "ROR A", 1, 1, 6, 6, 6, kM}, {0x6E, "ROR abs", 3, 3, 18, 18, 24, kM},
      {0x76, "ROR dp,X", 2, 2, 18, 18, 24, kM}, {0x7E, "ROR abs,X", 3, 3, 21, 21, 27, kM},
      {0x88, "DEY", 1, 1, 6, 6, 6, kX}, {0x89, "BIT #", 2, 3, 6, 6, 9, kM},
      {0xC6, "DEC dp", 2, 2, 15, 15, 21, kM}, {0xC8, "INY", 1, 1, 6, 6, 6, kX},
      {0xCA, "DEX", 1, 1, 6, 6, 6, kX}, {0xCE, "DEC abs", 3, 3, 18, 18, 24, kM},
      {0xD6, "DEC dp,X", 2, 2, 18, 18, 24, kM}, {0xDE, "DEC abs,X", 3, 3, 21, 21, 27, kM},
      {0xE6, "INC dp", 2, 2, 15, 15, 21, kM}, {0xE8, "INX", 1, 1, 6, 6, 6, kX},
      {0xEE, "INC abs", 3, 3, 18, 18, 24, kM}, {0xF6, "INC dp,X", 2, 2, 18, 18, 24, kM},
      {0xFE, "INC abs,X", 3, 3, 21, 21, 27, kM},
      // ---- control flow, stack, transfers, flags, modes ----
      {0x82, "BRL", 3, 3, 12, 12, 12, kNone}, {0x4C, "JMP abs", kNoLength, kNoLength, 9, 9, 9, kNone},
      {0x5C, "JML long", kNoLength, kNoLength, 12, 12, 12, kNone},
      {0x6C, "JMP (abs)", kNoLength, kNoLength, 15, 15, 15, kNone},
      {0x7C, "JMP (abs,X)", kNoLength, kNoLength, 18, 18, 18, kNone},
      {0xDC, "JML [abs]", kNoLength, kNoLength, 18, 18, 18, kNone},
      {0x20, "JSR abs", kNoLength, kNoLength, 18, 18, 18, kNone},
      {0xFC, "JSR (abs,X)", kNoLength, kNoLength, 24, 24, 24, kNone},
      {0x22, "JSL", kNoLength, kNoLength, 24, 24, 24, kNone},
      {0x60, "RTS", kNoLength, kNoLength, 18, 18, 18, kNone},
      {0x6B, "RTL", kNoLength, kNoLength, 18, 18, 18, kNone},
      {0x40, "RTI", kNoLength, kNoLength, 18, 21, 21, kNone},
      {0x00, "BRK", kNoLength, kNoLength, 21, 24, 24, kNone},
      {0x02, "COP", kNoLength, kNoLength, 21, 24, 24, kNone},
      {0x48, "PHA", 1, 1, 9, 9, 12, kM}, {0xDA, "PHX", 1, 1, 9, 9, 12, kX}, {0x5A, "PHY", 1, 1, 9, 9, 12, kX},
      {0x68, "PLA", 1, 1, 12, 12, 15, kM}, {0xFA, "PLX", 1, 1, 12, 12, 15, kX},
      {0x7A, "PLY", 1, 1, 12, 12, 15, kX}, {0x08, "PHP", 1, 1, 9, 9, 9, kNone},
      {0x28, "PLP", 1, 1, 12, 12, 12, kNone}, {0x0B, "PHD", 1, 1, 12, 12, 12, kNone},
      {0x2B, "PLD", 1, 1, 15, 15, 15, kNone}, {0x4B, "PHK", 1, 1, 9, 9, 9, kNone},
      {0x8B, "PHB", 1, 1, 9, 9, 9, kNone}, {0xAB, "PLB", 1, 1, 12, 12, 12, kNone},
      {0xF4, "PEA", 3, 3, 15, 15, 15, kNone}, {0xD4, "PEI", 2, 2, 18, 18, 18, kNone},
      {0x62, "PER", 3, 3, 18, 18, 18, kNone},
      {0xAA, "TAX", 1, 1, 6, 6, 6, kNone}, {0xA8, "TAY", 1, 1, 6, 6, 6, kNone},
      {0x8A, "TXA", 1, 1, 6, 6, 6, kNone}, {0x98, "TYA", 1, 1, 6, 6, 6, kNone},
      {0x9B, "TXY", 1, 1, 6, 6, 6, kNone}, {0xBB, "TYX", 1, 1, 6, 6, 6, kNone},
      {0xBA, "TSX", 1, 1, 6, 6, 6, kNone}, {0x9A, "TXS", 1, 1, 6, 6, 6, kNone},
      {0x1B, "TCS", 1, 1, 6, 6, 6, kNone}, {0x3B, "TSC", 1, 1, 6, 6, 6, kNone},
      {0x5B, "TCD", 1, 1, 6, 6, 6, kNone}, {0x7B, "TDC", 1, 1, 6, 6, 6, kNone},
      {0xEB, "XBA", 1, 1, 9, 9, 9, kNone},
      {0x18, "CLC", 1, 1, 6, 6, 6, kNone}, {0x38, "SEC", 1, 1, 6, 6, 6, kNone},
      {0xB8, "CLV", 1, 1, 6, 6, 6, kNone}, {0x58, "CLI", 1, 1, 6, 6, 6, kNone},
      {0x78, "SEI", 1, 1, 6, 6, 6, kNone}, {0xD8, "CLD", 1, 1, 6, 6, 6, kNone},
      {0xF8, "SED", 1, 1, 6, 6, 6, kNone},
      {0xC2, "REP", 2, 2, 9, 9, 9, kNone}, {0xE2, "SEP", 2, 2, 9, 9, 9, kNone},
      {0xFB, "XCE", 1, 1, 6, 6, 6, kNone}, {0xEA, "NOP", 1, 1, 6, 6, 6, kNone},
      {0x42, "WDM", 2, 2, 6, 6, 6, kNone}, {0xCB, "WAI", 1, 1, 9, 9, 9, kNone},
      {0xDB, "STP", 0, 0, 9, 9, 9, kNone},
      {0x44, "MVP", 3, 3, 21, 21, 21, kNone}, {0x54, "MVN", 3, 3, 21, 21, 21, kNone},
  };
  // The six accumulator groups share one pattern of modes and costs.
  struct GroupMode {
    // Added to a group's base opcode, e.g. 0x60 + 0x09 = 0x69, the ADC # used in the edge table.
    uint8_t Low;
    // Cost is both the emulation and the 8-bit native cost. The 16-bit cost is always Cost + 3,
    // one more byte read.
    int Length, LengthWide, Cost;
  };
  // Fifteen addressing modes, giving 6 x 15 = 90 generated opcodes. Only the immediate mode ($09)
  // has a wider 16-bit length.
  constexpr GroupMode kGroup[] = {
      {0x01, 2, 2, 18}, {0x03, 2, 2, 12}, {0x05, 2, 2, 9}, {0x07, 2, 2, 18}, {0x09, 2, 3, 6},
      {0x0D, 3, 3, 12}, {0x0F, 4, 4, 15}, {0x11, 2, 2, 15}, {0x12, 2, 2, 15}, {0x13, 2, 2, 21},
      {0x15, 2, 2, 12}, {0x17, 2, 2, 18}, {0x19, 3, 3, 12}, {0x1D, 3, 3, 12}, {0x1F, 4, 4, 15},
  };
  // The six bases give 16 opcodes each, but $x2 is absent from kGroup: $x2 for the $C0 base is REP
  // and for the $E0 base is SEP, both listed above.
  for (uint8_t base : {0x00, 0x20, 0x40, 0x60, 0xC0, 0xE0})
    for (const GroupMode& g : kGroup)
      rows.push_back({static_cast<uint8_t>(base + g.Low), "group", g.Length, g.LengthWide, g.Cost, g.Cost,
                      g.Cost + 3, kM});
  // The zero costs are never compared. The test handles every opcode for which IsBranch is true on
  // its own path, before reading the cost columns.
  for (const BranchRow& b : kBranches) rows.push_back({b.Opcode, "branch", 2, 2, 0, 0, 0, kNone});
  return rows;
}

// Linear scan of the nine branch opcodes; the test calls it once per row and family.
bool IsBranch(uint8_t op) {
  for (const BranchRow& b : kBranches)
    if (b.Opcode == op) return true;
  return false;
}

struct BrovelCPUTable : RecordingCore {
  // Runs the opcode once in the family from a plain state (D = 0, so no
  // direct-page extra; A = 0, so a block move moves one byte); returns
  // cost and PC advance.
  std::pair<uint32_t, int> RunOnce(uint8_t op, const char* family, uint8_t flagValue) {
    // Only the opcode is poked, so every operand byte and every pointer it reaches reads as zero.
    // For example, MVN $54 runs as 54 00 00, and JMP abs lands on $0000.
    ClearMemory();
    Poke(0x008000, op);
    // No PC is given, so execution starts at the $8000 where the opcode was just poked.
    ApplyRegs(Core, std::string(family));
    // Set after ApplyRegs so they override any flags the family string implies. This state decides
    // whether a branch is taken.
    Core.FlagC = Core.FlagZ = Core.FlagV = Core.FlagN = flagValue;
    // Unlike RunRows, any nonzero E selects the emulation executor here.
    Core.CpuDispatch = Core.E ? CPU_ExecuteE : CPU_ExecuteN;
    const uint32_t cost = Step();
    // The cast to uint16_t keeps the advance in 0 to 65535 when PC ends below $8000. STP gives 0
    // because PC stays on its opcode.
    return {cost, static_cast<uint16_t>(Core.PC - 0x8000)};
  }
};

// Index 0 is emulation and indices 1 to 4 are native index 0 to 3, the order WideFor assumes.
constexpr const char* kFamilies[] = {"E", "N0", "N1", "N2", "N3"};

bool WideFor(const OpRow& row, int family) {
  // Emulation is never wide, so Emulation and Length always apply in family 0.
  if (family == 0) return false;
  const int n = family - 1;  // native table index: M x 2 + X
  // Bit 1 of the native index is M. In "N1" (n = 1) the accumulator is 16-bit, so LDA # expects
  // LengthWide = 3.
  if (row.W == kM) return (n & 2) == 0;
  // Bit 0 is X. In "N1" the index registers are 8-bit, so LDX # expects Length = 2 and Native8.
  if (row.W == kX) return (n & 1) == 0;
  return false;
}

TEST_F(BrovelCPUTable, TheDataTableCoversEveryOpcodeOnce) {
  // Zero-initialised counters. A missing opcode shows as 0 and a duplicate as 2, each reported
  // with its number.
  std::array<int, 256> seen{};
  for (const OpRow& row : Rows()) seen[row.Opcode]++;
  for (int op = 0; op < 256; op++) EXPECT_EQ(seen[op], 1) << "opcode " << op;
}

// Runs every row in all five families on the 3-unit instance, then on the 1-unit instance. Core is
// replaced before each pass.
TEST_F(BrovelCPUTable, EveryEntryCostsItsConstantAndAdvancesItsLength) {
  for (int units : {3, 1}) {
    Core = RecordingView().Instance(static_cast<uint8_t>(units));
    for (const OpRow& row : Rows()) {
      for (int f = 0; f < 5; f++) {
        const bool wide = WideFor(row, f);
        if (IsBranch(row.Opcode)) {
          // Each branch runs twice, once with all four flags clear and once with them set, to
          // cover the taken and not-taken cost.
          for (uint8_t flags : {0, 1}) {
            const BranchRow* b = nullptr;
            // b is always found, since IsBranch has just matched the same table.
            for (const BranchRow& x : kBranches)
              if (x.Opcode == row.Opcode) b = &x;
            const bool taken = flags ? b->TakenWhenSet : b->TakenWhenClear;
            const auto [cost, length] = RunOnce(row.Opcode, kFamilies[f], flags);
            // At 3 units a taken branch expects 9 and a not-taken one 6; at 1 unit these become 3
            // and 2.
            EXPECT_EQ(cost, static_cast<uint32_t>((taken ? 9 : 6) * units / 3))
                << "branch " << std::hex << int(row.Opcode) << " " << kFamilies[f] << " flags " << int(flags);
            EXPECT_EQ(length, 2) << "branch " << std::hex << int(row.Opcode);
          }
          continue;
        }
        // Family 0 uses the emulation cost; native families pick Native16 or Native8 from WideFor.
        // W = kNone always reaches Native8.
        const int expected = f == 0 ? row.Emulation : wide ? row.Native16 : row.Native8;
        const auto [cost, length] = RunOnce(row.Opcode, kFamilies[f], 0);
        // Every cost in the table is a multiple of 3, so expected * units / 3 is exact at 1 unit
        // (e.g. 21 becomes 7).
        EXPECT_EQ(cost, static_cast<uint32_t>(expected * units / 3))
            << row.Name << " $" << std::hex << int(row.Opcode) << " in " << kFamilies[f] << " units " << units;
        const int wantLength = wide ? row.LengthWide : row.Length;
        // Rows marked kNoLength load PC, so only their cost is checked.
        if (wantLength != kNoLength) {
          EXPECT_EQ(length, wantLength) << row.Name << " $" << std::hex << int(row.Opcode) << " in " << kFamilies[f];
        }
      }
    }
  }
}

}  // namespace
}  // namespace brovel_test
