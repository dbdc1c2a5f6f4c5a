// The 68000 core: decode facts, ALU cases, reset, interrupts, STOP,
// exception vectors, and the "SMD-CPU" state block.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/cpu_68000.h"
#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/common.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "sega/smd/smd.h"
#include "sega/smd/smd_cpu.h"

namespace {

uint16_t Label(const char* l) { return static_cast<uint16_t>(M68K_FindLabel(l)); }

// ---- decode facts ----

struct TDecodeRow {
  uint16_t Opcode;
  const char* A1;
  const char* A2;  // nullptr: 1023
  const char* A3;
  uint16_t Flags;
  uint8_t Column;
};

// The results each condition of the sequencer can give (bit r).
constexpr uint8_t kResults[32] = {
    0x9, 0xA, 0x3, 0x9, 0xE, 0xA, 0xA, 0xE, 0xF, 0xA, 0x9, 0x9, 0xA, 0x9, 0xD, 0,
    0,   0x9, 0xC, 0,   0,   0xC, 0,   0,   0,   0xC, 0,   0,   0xC, 0,   0,   0};

TEST(M68000Core, DecodeFacts) {
  M68K_BuildTables();
  const TDecodeRow rows[] = {
      {0x4E71, "b", nullptr, nullptr, 0x1000, 0},             // NOP
      {0x3200, "rrgw1", "rrgw1", "mrgw1", 0x0002, 2},         // MOVE.W D0,D1
      {0x6100, "bsrw1", nullptr, nullptr, 0x1012, 0xFF},      // BSR.W
      {0x6000, "bbcw1", nullptr, nullptr, 0x0012, 0xFF},      // BRA.W
      {0x48E7, "push1", nullptr, nullptr, 0x0600, 8},         // MOVEM.L to -(A7)
      {0x4CDF, "popm1", nullptr, nullptr, 0x0400, 0xFF},      // MOVEM.L (A7)+
      {0x4E73, "rtr1", nullptr, nullptr, 0x1000, 0xFF},       // RTE
      {0x4E77, "rtr1", nullptr, nullptr, 0x1001, 0xFF},       // RTR: CCR only
      {0x0C40, "o#w1", "rcaw1", "cpdw1", 0x2002, 6},          // CMPI.W #,D0
  };
  for (const TDecodeRow& r : rows) {
    SCOPED_TRACE(r.Opcode);
    EXPECT_EQ(M68KTables.A1[r.Opcode], Label(r.A1));
    EXPECT_EQ(M68KTables.A2[r.Opcode], r.A2 ? Label(r.A2) : kM68KNoMicroWord);
    EXPECT_EQ(M68KTables.A3[r.Opcode], r.A3 ? Label(r.A3) : kM68KNoMicroWord);
    EXPECT_EQ(M68KTables.DecodeFlags[r.Opcode], r.Flags);
    if (r.Column != 0xFF) {
      EXPECT_EQ(M68KTables.AluColumn[r.Opcode], r.Column);
    }
  }
  const uint16_t trap1 = Label("trap1");
  for (uint16_t op : {0x4AFC, 0xA000, 0xF000, 0x4E40, 0x4E4F}) EXPECT_EQ(M68KTables.A1[op], trap1) << op;
  int illegal = 0, traps = 0;
  for (uint32_t op = 0; op < 65536; op++) {
    illegal += M68KTables.Illegal[op];
    traps += M68KTables.A1[op] == trap1;
    ASSERT_LT(M68KTables.A1[op], 1024) << op;
  }
  EXPECT_EQ(illegal, 12121);
  EXPECT_EQ(traps, 19737);

  int empty = 0, words = 0;
  for (int a = 0; a < 1024; a++) {
    if (M68KTables.Labels[a][0] == 0) {
      empty++;
      continue;
    }
    words++;
    // Every successor of a conditional word, for every result its
    // condition can give, is a word.
    if (M68KTables.MicroRomFlags[a]) {
      const uint16_t base = (M68KTables.MicroRom[a] >> 6) & 0xFF;
      const int c = (M68KTables.MicroRom[a] >> 1) & 31;
      for (int r = 0; r < 4; r++) {
        if (!(kResults[c] & (1 << r))) continue;
        const int next = ((base >> 6) << 8) | (r << 6) | (base & 0x3F);
        EXPECT_NE(M68KTables.Labels[next][0], 0) << "word " << a << " result " << r;
      }
    }
  }
  EXPECT_EQ(empty, 1024 - kM68KMicroWordCount);
  EXPECT_EQ(words, kM68KMicroWordCount);
  EXPECT_EQ(M68K_FindLabel(""), 1023);
  // "push6" at 0x008: condition 14, results 0/2/3 to push3/push5/push4.
  EXPECT_EQ(M68KTables.MicroRomFlags[8], 1);
  EXPECT_EQ((M68KTables.MicroRom[8] >> 1) & 31, 14);
}

// ---- a flat machine for the core ----

std::vector<uint8_t> Ram(1u << 24);
struct TWrite {
  uint32_t Address;
  uint16_t Value;
  uint8_t Lanes;
};
std::vector<TWrite> Writes;
int Dispatches = 0;
TTraceHook Slot;
void CountDispatch() { Dispatches++; }

uint8_t Read(uint32_t a) { return Ram[a & 0xFFFFFF]; }
void Write(uint32_t a, uint16_t v, uint8_t lanes) {
  Writes.push_back({a, v, lanes});
  if (lanes != 1) Ram[a & 0xFFFFFF] = static_cast<uint8_t>(v >> 8);
  if (lanes != 2) Ram[(a + 1) & 0xFFFFFF] = static_cast<uint8_t>(v);
}
void Put16(uint32_t a, uint16_t v) {
  Ram[a] = static_cast<uint8_t>(v >> 8);
  Ram[a + 1] = static_cast<uint8_t>(v);
}
void Put32(uint32_t a, uint32_t v) {
  Put16(a, static_cast<uint16_t>(v >> 16));
  Put16(a + 2, static_cast<uint16_t>(v));
}
void Program(uint32_t a, std::initializer_list<uint16_t> words) {
  for (uint16_t w : words) {
    Put16(a, w);
    a += 2;
  }
}

struct Core {
  TM68000State s;
  Core() {
    M68K_BuildTables();
    std::fill(Ram.begin(), Ram.end(), 0);
    Writes.clear();
    Slot = CountDispatch;
    Put32(0, 0x00FFFE00);
    Put32(4, 0x00000200);
    Put32(0x78, 0x00000400);  // level 6
    CPU_68000_Init(s, Read, Write, &Slot);
    CPU_68000_Reset(s);
  }
  uint32_t Pc() const { return s.PC - 2; }  // the instruction at a dispatch
  // Steps until the next instruction starts; false after limit steps.
  bool NextInstruction(int limit = 2000) {
    const int d = Dispatches;
    for (int i = 0; i < limit; i++) {
      CPU_68000_Step(s);
      if (Dispatches != d) return true;
    }
    return false;
  }
  bool RunTo(uint32_t pc, int limit = 50) {
    for (int i = 0; i < limit; i++) {
      if (!NextInstruction()) return false;
      if (Pc() == pc) return true;
    }
    return false;
  }
};

TEST(M68000Core, ResetLoadsStackPointerAndPCFromZeroAndFour) {
  Core c;
  Program(0x200, {0x4E71});
  ASSERT_TRUE(c.NextInstruction());
  EXPECT_EQ(c.s.R[M68K_SSP], 0x00FFFE00u);
  EXPECT_EQ(c.Pc(), 0x200u);
  EXPECT_EQ(c.s.SR, 0x2700);
  EXPECT_EQ(c.s.IRE, 0x4E71);
  EXPECT_EQ(c.s.A7, M68K_SSP);
}

// A level-6 request against the mask: refused at 7 and 6 (IPL kept), taken
// at 5 through vector 30 with the mask raised to 6.
TEST(M68000Core, LevelSixRequestAgainstTheMask) {
  struct Row {
    uint16_t SR;
    bool Taken;
  };
  for (const Row r : {Row{0x2700, false}, Row{0x2600, false}, Row{0x2500, true}}) {
    SCOPED_TRACE(r.SR);
    Core c;
    Program(0x200, {0x46FC, r.SR, 0x4E71, 0x4E71, 0x60FE});  // MOVE #sr,SR; NOP; NOP; BRA *
    Program(0x400, {0x4E71, 0x60FE});
    ASSERT_TRUE(c.RunTo(0x204));
    CPU_68000_RequestInterrupt(c.s, 6);
    EXPECT_EQ(c.s.IPL, 6);
    EXPECT_EQ(c.s.PendingException, r.Taken ? 6 : 0);
    const bool reached = c.RunTo(0x400, 10);
    EXPECT_EQ(reached, r.Taken);
    if (r.Taken) {
      EXPECT_EQ(c.s.SR & 0x2700, 0x2600);
      EXPECT_EQ(c.s.IPL, 0);
      // The return address pushed: the instruction after the NOP at $204,
      // which ran before the boundary took the request.
      EXPECT_EQ((Ram[0xFFFE00 - 4] << 24) | (Ram[0xFFFE00 - 3] << 16) | (Ram[0xFFFE00 - 2] << 8) |
                    Ram[0xFFFE00 - 1],
                0x206);
    }
  }
}

// A request refused under mask 7 is held and taken once MOVE #$2500,SR
// lowers the mask.
TEST(M68000Core, HeldRequestTakenWhenTheMaskIsLowered) {
  Core c;
  Program(0x200, {0x4E71, 0x46FC, 0x2500, 0x4E71, 0x60FE});
  Program(0x400, {0x60FE});
  ASSERT_TRUE(c.RunTo(0x200, 1));
  CPU_68000_RequestInterrupt(c.s, 6);
  EXPECT_EQ(c.s.PendingException, 0);
  ASSERT_TRUE(c.RunTo(0x202));
  ASSERT_TRUE(c.RunTo(0x400, 3));
}

// STOP #$2500 loads SR, waits, takes the request and, after RTE, goes on
// after STOP: the immediate word ($2500, MOVE.L D0,-(A2)) never runs.
TEST(M68000Core, StopWaitsThenResumesAfterItsImmediate) {
  Core c;
  Program(0x200, {0x4E72, 0x2500, 0x7201, 0x60FE});  // STOP #$2500; MOVEQ #1,D1; BRA *
  Program(0x400, {0x4E73});                          // RTE
  ASSERT_TRUE(c.RunTo(0x200, 1));
  for (int i = 0; i < 50; i++) ASSERT_TRUE(c.NextInstruction());
  EXPECT_EQ(c.Pc(), 0x200u);
  EXPECT_EQ(c.s.SR, 0x2500);
  CPU_68000_RequestInterrupt(c.s, 6);
  ASSERT_TRUE(c.RunTo(0x400, 3));
  ASSERT_TRUE(c.RunTo(0x204, 3));
  ASSERT_TRUE(c.NextInstruction());
  EXPECT_EQ(c.s.R[1], 1u);
  for (const TWrite& w : Writes) EXPECT_GE(w.Address, 0xFFFE00u - 6) << "stray write";
}

// Exception vectors of the decoder's exception entry, by opcode.
TEST(M68000Core, ExceptionVectors) {
  struct Row {
    uint16_t Opcode;
    uint32_t Vector;
  };
  const Row rows[] = {
      {0x4AFC, 4},   // ILLEGAL
      {0x80C8, 4},   // divide bits, but illegal (An source)
      {0x4E43, 35},  // TRAP #3
      {0xA123, 10},  // line 1010
      {0xF123, 11},  // line 1111
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Opcode);
    Core c;
    Put32(r.Vector * 4, 0x000300);
    Program(0x200, {r.Opcode, 0x4E71});
    Program(0x300, {0x4E71});
    ASSERT_TRUE(c.RunTo(0x200, 1));
    ASSERT_TRUE(c.NextInstruction());
    EXPECT_EQ(c.Pc(), 0x300u);
    EXPECT_EQ(c.s.SR & 0x2000, 0x2000);
  }
}

// A reset right after TRAP #3 (IRE still holds the TRAP) starts from the
// long words at 0 and 4.
TEST(M68000Core, ResetAfterTrapUsesVectorZero) {
  Core c;
  Put32(35 * 4, 0x000300);
  Program(0x200, {0x4E43});
  Program(0x300, {0x4E71, 0x4E71});
  ASSERT_TRUE(c.RunTo(0x200, 1));
  for (int i = 0; i < 12; i++) CPU_68000_Step(c.s);  // inside the exception entry
  ASSERT_EQ(c.s.IRE, 0x4E43);
  CPU_68000_Reset(c.s);
  ASSERT_TRUE(c.NextInstruction());
  EXPECT_EQ(c.Pc(), 0x200u);
  EXPECT_EQ(c.s.R[M68K_SSP], 0x00FFFE00u);
}

// ---- one instruction, where the shared vectors hold no case that shows it ----

// A register, the status register, the address of the next instruction, or
// memory (a byte, word or long at an address).
enum : uint32_t { kRegD = 0x1000000, kRegA = kRegD + 8, kRegSR = kRegD + 16, kNextPC, kRegSSP };
struct TSet {
  uint32_t Where;
  uint32_t Value;
  uint8_t Size = 4;              // memory: 1, 2 or 4 bytes
  uint32_t Mask = 0xFFFFFFFFu;  // the bits compared
};
constexpr uint32_t D(int n) { return kRegD + n; }
constexpr uint32_t A(int n) { return kRegA + n; }

struct TInstructionCase {
  const char* What;
  std::vector<uint16_t> Code;  // at $200; exceptions go to $300
  std::vector<TSet> Before, After;
};

uint32_t Get(const Core& c, const TSet& v) {
  if (v.Where == kRegSR) return c.s.SR;
  if (v.Where == kNextPC) return c.Pc();
  if (v.Where == kRegSSP) return c.s.R[M68K_SSP];
  if (v.Where >= kRegD) return c.s.R[v.Where - kRegD];
  uint32_t x = 0;
  for (int i = 0; i < v.Size; i++) x = (x << 8) | Ram[v.Where + i];
  return x;
}

void Set(Core& c, const TSet& v) {
  if (v.Where == kRegSR) {
    c.s.SR = static_cast<uint16_t>(v.Value);
    CPU_68000_UnpackStatus(c.s, static_cast<uint8_t>(v.Value & 0x1F));
    M68K_MapA7(c.s);
  } else if (v.Where == kRegSSP) {
    c.s.R[M68K_SSP] = v.Value;
  } else if (v.Where >= kRegD) {
    c.s.R[v.Where - kRegD] = v.Value;
  } else {
    for (int i = 0; i < v.Size; i++) Ram[v.Where + i] = static_cast<uint8_t>(v.Value >> (8 * (v.Size - 1 - i)));
  }
}

std::string Hex(uint32_t v) {
  char text[12];
  std::snprintf(text, sizeof(text), "$%X", v);
  return text;
}
std::string Name(uint32_t where) {
  if (where == kRegSR) return "SR";
  if (where == kNextPC) return "next PC";
  if (where == kRegSSP) return "SSP";
  if (where < kRegD) return Hex(where);
  char text[4];
  std::snprintf(text, sizeof(text), "%c%u", where >= kRegA ? 'A' : 'D', (where - kRegD) & 7);
  return text;
}

// Runs the case's first instruction (from the dispatch at $200 to the next
// one) and compares what it names.
void RunInstructionCases(const std::vector<TInstructionCase>& cases) {
  for (const TInstructionCase& k : cases) {
    SCOPED_TRACE(k.What);
    Core c;
    for (uint32_t v = 2; v < 64; v++) Put32(v * 4, 0x300);
    uint32_t a = 0x200;
    for (uint16_t w : k.Code) {
      Put16(a, w);
      a += 2;
    }
    ASSERT_TRUE(c.RunTo(0x200, 1));
    for (const TSet& v : k.Before) Set(c, v);
    ASSERT_TRUE(c.NextInstruction());
    for (const TSet& v : k.After) EXPECT_EQ(Hex(Get(c, v) & v.Mask), Hex(v.Value)) << Name(v.Where);
  }
}

TEST(M68000Core, InstructionResults) {
  RunInstructionCases({
      // CMPI.L #$00010000,(A0) with 0 in memory: the high words decide.
      {"CMPI.L to memory compares the long",
       {0x0C90, 0x0001, 0x0000},
       {{A(0), 0x1000}, {0x1000, 0}, {kRegSR, 0x2700}},
       {{kRegSR, 0x2709}, {kNextPC, 0x206}}},
      // ROXL and ROXR by a count of 0 (D1 = 0, or 64): C := X, X and the
      // register unchanged, N and Z from it.
      {"ROXR.L by 0 with X set", {0xE2B0}, {{D(0), 0x80000000}, {D(1), 0}, {kRegSR, 0x2710}},
       {{D(0), 0x80000000}, {kRegSR, 0x2719}}},
      {"ROXL.W by 0 with X set", {0xE370}, {{D(0), 0x12340000}, {D(1), 0}, {kRegSR, 0x2710}},
       {{D(0), 0x12340000}, {kRegSR, 0x2715}}},
      {"ROXR.B by 0 with X clear", {0xE230}, {{D(0), 0x7F}, {D(1), 0}, {kRegSR, 0x2701}},
       {{D(0), 0x7F}, {kRegSR, 0x2700}}},
      {"ROXL.L by 64 with X set", {0xE3B0}, {{D(0), 1}, {D(1), 64}, {kRegSR, 0x2710}},
       {{D(0), 1}, {kRegSR, 0x2711}}},
      // Decimal results of 0 leave Z as it was, whatever the binary step
      // before the correction gave; NBCD of 0 with X clear does not borrow.
      {"NBCD of 0", {0x4800}, {{D(0), 0x12345600}, {kRegSR, 0x2704}}, {{D(0), 0x12345600}, {kRegSR, 0x2704}}},
      {"SBCD D1,D0 of $1A from $20", {0x8101}, {{D(0), 0x20}, {D(1), 0x1A}, {kRegSR, 0x2704}},
       {{D(0), 0x00}, {kRegSR, 0x2704}}},
      // DIVS #imm divides by the immediate word: -995783304 / 32060 is
      // -31059, remainder -31764; no overflow, C cleared.
      {"DIVS #$7D3C,D1", {0x83FC, 0x7D3C}, {{D(1), 0xC4A58D78}, {kRegSR, 0x2701}},
       {{D(1), 0x83EC86AD}, {kRegSR, 0x2708}, {kNextPC, 0x204}}},
      // Exception entries with T set: supervisor state, T cleared, the
      // stacked SR as it was (flags aside); CHK pushes the address after
      // it, ILLEGAL its own.
      {"CHK D1,D0 below zero with T set", {0x4181}, {{D(0), 0xFFFF}, {D(1), 5}, {kRegSR, 0x8000}, {kRegSSP, 0x1000}},
       {{kNextPC, 0x300}, {kRegSR, 0x2008}, {0xFFA, 0x8000, 2, 0xFF00}, {0xFFC, 0x202}}},
      {"CHK D1,D0 above the bound with T set", {0x4181}, {{D(0), 6}, {D(1), 5}, {kRegSR, 0x8000}, {kRegSSP, 0x1000}},
       {{kNextPC, 0x300}, {kRegSR, 0x2000}, {0xFFA, 0x8000, 2, 0xFF00}, {0xFFC, 0x202}}},
      {"CHK D1,D0 within the bound", {0x4181, 0x4E71}, {{D(0), 5}, {D(1), 5}, {kRegSR, 0x8000}},
       {{kNextPC, 0x202}, {kRegSR, 0x8000, 4, 0xFFF8}}},
      {"DIVU D1,D0 by zero with T set", {0x80C1}, {{D(0), 5}, {D(1), 0}, {kRegSR, 0x8700}, {kRegSSP, 0x1000}},
       {{kNextPC, 0x300}, {kRegSR, 0x2700, 4, 0xFF00}, {0xFFA, 0x8700, 2, 0xFF00}, {0xFFC, 0x202}}},
      {"ILLEGAL", {0x4AFC}, {{kRegSR, 0x2700}, {kRegSSP, 0x1000}}, {{kNextPC, 0x300}, {0xFFC, 0x200}}},
      // BTST Dn,#imm tests the immediate's low byte, the bit number taken
      // modulo 8: D6 = $...1928 names bit 0 of $87, which is set.
      {"BTST D6,#$8C87", {0x0D3C, 0x8C87}, {{D(6), 0x38AB1928}, {kRegSR, 0x2704}},
       {{kRegSR, 0x2700}, {kNextPC, 0x204}}},
      {"BTST D6,#$8C86", {0x0D3C, 0x8C86}, {{D(6), 0x38AB1928}, {kRegSR, 0x2700}},
       {{kRegSR, 0x2704}, {kNextPC, 0x204}}},
      // MULS whose partial sum overflows 16 bits (-$8000 subtracted from
      // 0): the sign shifted into the product is the sum's true sign, not
      // its top bit.
      {"MULS D1,D0 of $8000 by $8000", {0xC1C1}, {{D(0), 0x8000}, {D(1), 0x8000}, {kRegSR, 0x270F}},
       {{D(0), 0x40000000}, {kRegSR, 0x2700}}},
  });
}

// RESET holds the reset line for 124 steps; with its own decode and the
// next instruction's prefetch it takes 130 (a NOP takes 2).
TEST(M68000Core, ResetInstructionHoldsTheLineFor124Steps) {
  Core c;
  Program(0x200, {0x4E70, 0x4E71, 0x4E71});
  ASSERT_TRUE(c.RunTo(0x200, 1));
  int steps = 0;
  const int d = Dispatches;
  while (Dispatches == d && steps < 1000) {
    CPU_68000_Step(c.s);
    steps++;
  }
  EXPECT_EQ(steps, 130);
  EXPECT_EQ(c.Pc(), 0x202u);
}

// ---- ALU ----

TEST(M68000Core, AluCases) {
  M68K_BuildTables();
  TM68000State s{};
  auto use = [&s](uint16_t opcode) {
    s.IRE = opcode;
    M68K_DecodeFromIRE(s);
  };
  // ADDX.B D0,D1 (column 3, ALU4 addx/zX): a zero result keeps SR's Z, a
  // non-zero one clears it.
  use(0xD300);
  s.SR = 0x0004;
  s.X = 0;
  M68K_Alu(s, 4, 0x00, 0x00);
  EXPECT_EQ(s.SR & 4, 4);
  M68K_Alu(s, 4, 0x01, 0x00);
  EXPECT_EQ(s.SR & 4, 0);
  // ASL.W #1,D0 of $4000: V and N set, C clear; ASR leaves V clear.
  use(0xE340);
  s.ALU = 0x4000;
  M68K_Alu(s, 10, s.ALU, 0xFFFF);
  EXPECT_EQ(s.ALU, 0x8000);
  EXPECT_EQ(s.SR & 0xB, 0xA);
  use(0xE240);
  s.ALU = 0x8001;
  M68K_Alu(s, 10, s.ALU, 0xFFFF);
  EXPECT_EQ(s.ALU, 0xC000);
  EXPECT_EQ(s.SR & 0x2, 0);
  EXPECT_EQ(s.SR & 0x1, 1);
  // ALU function 9: column 1 (DIVU) shifts a 0 in; other columns do nothing.
  use(0x80C0);
  s.ALU = 0x0001;
  s.ALUE = 0x8000;
  M68K_Alu(s, 9, 0, 0xFFFF);
  EXPECT_EQ(s.ALUE, 0x0000);
  EXPECT_EQ(s.ALU, 0x0003);
  use(0x3200);
  M68K_Alu(s, 9, 0, 0xFFFF);
  EXPECT_EQ(s.ALU, 0x0003);
  // ABCD of $09 and $01, X clear: $0A, correction $06, then $10.
  use(0xC300);
  s.X = 0;
  s.SR = 0;
  M68K_Alu(s, 4, 0x09, 0x01);
  EXPECT_EQ(s.ALU & 0xFF, 0x0A);
  const uint16_t correction = M68K_DecimalAdjust(s);
  EXPECT_EQ(correction, 0x06);
  M68K_Alu(s, 7, s.ALU, correction);
  EXPECT_EQ(s.ALU & 0xFF, 0x10);
}

TEST(M68000Core, MovemScanOrder) {
  TM68000State s{};
  for (const bool reverse : {false, true}) {
    s.DecodeFlags = reverse ? 0x200 : 0;
    s.DBIN = 0x0101;
    M68K_MovemScan(s);
    const int first = s.MovemIndex & 15;
    M68K_MovemScan(s);
    EXPECT_EQ(first, reverse ? 15 : 0);
    EXPECT_EQ(s.MovemIndex & 15, reverse ? 7 : 8);
    EXPECT_EQ(s.DBIN, 0);
  }
}

// ---- the "SMD-CPU" module and its state block ----

void FlatRead(uint32_t a) { DataBus = Ram[a & 0xFFFFFF]; }
void FlatWrite(uint32_t a) {
  if (BusCycle != 1) Ram[a & 0xFFFFFF] = static_cast<uint8_t>(SMDWriteValue >> 8);
  if (BusCycle != 2) Ram[(a + 1) & 0xFFFFFF] = static_cast<uint8_t>(SMDWriteValue);
}

struct Module {
  Module() {
    M68K_BuildTables();
    std::fill(Ram.begin(), Ram.end(), 0);
    Put32(0, 0x00FFFE00);
    Put32(4, 0x00000200);
    // MOVE.W D0,(A0)+ ; ADDQ.W #1,D0 ; MOVE.L D0,-(A7) ; MULU D0,D1 ; BRA back
    Program(0x200, {0x207C, 0x00FF, 0x0000, 0x30C0, 0x5240, 0x2F00, 0xC2C0, 0x60F6});
    Chip_DetachAll();
    Sched_Clear();
    State_ClearBlocks();
    Bus_ResetHandlers();
    Bus_SetHandlers(0, 255, FlatRead, FlatWrite);
    Chip_Attach(SMDCPUChip);
  }
  ~Module() { Chip_DetachAll(); }
  void Run(int events) {
    for (int i = 0; i < events; i++) Sched_RunNext();
  }
};

struct TSnapshot {
  T68000Registers R;
  uint8_t Status;
  uint32_t Step;
  std::vector<uint8_t> Stack, Data;
  bool operator==(const TSnapshot& o) const {
    return std::memcmp(&R, &o.R, sizeof(R)) == 0 && Status == o.Status && Step == o.Step && Stack == o.Stack &&
           Data == o.Data;
  }
};
TSnapshot Take() {
  TSnapshot t;
  std::memset(&t.R, 0, sizeof(t.R));
  SMD_CPU_GetRegisters(t.R);
  t.Status = CPU_68000_PackStatus(SMDCPU);
  t.Step = SMDCPU.MicroStep;
  t.Stack.assign(Ram.begin() + 0xFFF000, Ram.begin() + 0x1000000);
  t.Data.assign(Ram.begin() + 0xFF0000, Ram.begin() + 0xFF1000);
  return t;
}

// Saved at every step of a stretch (inside instructions, inside bus-cycle
// sequences, with writes in flight), loaded, and run on: the same state as
// the uninterrupted run.
TEST(M68000Core, StateBlockRestoresTheWholeProcessor) {
  Module m;
  m.Run(300);
  bool sawBusSlot = false, sawWriteSlot = false;
  for (int k = 0; k < 120; k++) {
    m.Run(1);
    sawBusSlot |= SMDCPU.MicroStep >= 1024;
    sawWriteSlot |= SMDCPU.MicroStep >= 1039 && SMDCPU.MicroStep < 1048;
    SMD_CPU_BeforeSave();
    uint8_t block[kSMDCPUStateSize];
    std::memcpy(block, SMDCPUStateData, sizeof(block));
    const std::vector<uint8_t> ram = Ram;
    const TM68000State before = SMDCPU;
    m.Run(97);
    const TSnapshot expected = Take();
    Ram = ram;
    // Scramble what a load must restore.
    SMDCPU.DecodeFlags = 0xFFFF;
    SMDCPU.A7 = M68K_USP;
    SMDCPU.BusCycle = 0;
    std::memcpy(SMDCPUStateData, block, sizeof(block));
    SMD_CPU_AfterLoad();
    EXPECT_EQ(SMDCPU.DecodeFlags, before.DecodeFlags);
    m.Run(97);
    ASSERT_TRUE(Take() == expected) << "saved after " << k;
  }
  EXPECT_TRUE(sawBusSlot);
  EXPECT_TRUE(sawWriteSlot);
}

// A "CPU1" record with a value out of range is refused by the block's check
// (the file then loads nothing); one without the filled bit (an older
// record) passes it and resets the processor.
TEST(M68000Core, CraftedStateBlocksAreRefusedOrResetTheProcessor) {
  struct Row {
    const char* Reason;
    void (*Edit)(uint8_t* d);
  };
  const Row rows[] = {
      {"step index out of range", [](uint8_t* d) { Common_PutLE32(d, 1051); }},
      {"interrupt state out of range", [](uint8_t* d) { d[4 + 117] = 5; }},
      {"interrupt state out of range", [](uint8_t* d) { d[4 + 116] = 8; }},
      {"write lanes out of range", [](uint8_t* d) { d[125] |= 0x0C; }},
      {"next micro address out of range", [](uint8_t* d) { d[122] = 0; d[123] = 4; }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Reason);
    Module m;
    m.Run(400);
    SMD_CPU_BeforeSave();
    r.Edit(SMDCPUStateData);
    EXPECT_STREQ(SMD_CPU_CheckState(SMDCPUStateData, kSMDCPUStateSize), r.Reason);
  }
  {
    Module m;
    m.Run(400);
    SMD_CPU_BeforeSave();
    SMDCPUStateData[125] = 0;
    EXPECT_EQ(SMD_CPU_CheckState(SMDCPUStateData, kSMDCPUStateSize), nullptr);
    SMD_CPU_AfterLoad();
    EXPECT_EQ(SMDCPU.MicroStep, 0u);
    EXPECT_TRUE(SMDCPU.ResetVector);
    EXPECT_EQ(SMDCPU.SR, 0x2700);
  }
  // An untouched block passes and loads.
  Module m;
  m.Run(400);
  SMD_CPU_BeforeSave();
  const uint32_t step = SMDCPU.MicroStep;
  EXPECT_EQ(SMD_CPU_CheckState(SMDCPUStateData, kSMDCPUStateSize), nullptr);
  SMD_CPU_AfterLoad();
  EXPECT_EQ(SMDCPU.MicroStep, step);
  EXPECT_FALSE(SMDCPU.ResetVector);
}

}  // namespace
