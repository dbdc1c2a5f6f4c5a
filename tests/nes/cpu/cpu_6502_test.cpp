// The 6502 core's own behaviour on small fixtures: bus cycles of the
// addressing modes, decimal mode per instance, interrupt timing, JAM and the
// reset sequence.
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "frame/state.h"
#include "tests/nes/cpu/flat_6502.h"

namespace {

using flat6502::FlatMachine;
using flat6502::TCycle;

class Core6502 : public ::testing::Test {
 protected:
  void SetUp() override { m = std::make_unique<FlatMachine>(false); }

  void Poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) m->Mem[address++] = b;
  }
  void Vectors(uint16_t nmi, uint16_t reset, uint16_t irq) {
    Poke(0xFFFA, {static_cast<uint8_t>(nmi), static_cast<uint8_t>(nmi >> 8),
                  static_cast<uint8_t>(reset), static_cast<uint8_t>(reset >> 8),
                  static_cast<uint8_t>(irq), static_cast<uint8_t>(irq >> 8)});
  }
  // Instructions until PC reaches target (false after a limit).
  bool RunTo(uint16_t target, int limit = 100) {
    for (int i = 0; i < limit; i++) {
      if (m->Cpu.PC == target) return true;
      m->RunInstruction();
    }
    return m->Cpu.PC == target;
  }
  uint16_t PushedPC() const { return m->StackByte(2) | (m->StackByte(3) << 8); }
  uint8_t PushedP() const { return m->StackByte(1); }

  std::unique_ptr<FlatMachine> m;
};

struct TTimingCase {
  const char* Name;
  std::vector<uint8_t> Code;
  uint8_t X, Y;
  int Cycles;
};

// Cycle counts of the addressing modes, page crossings and branches.
TEST_F(Core6502, InstructionTimings) {
  const TTimingCase cases[] = {
      {"LDA abs,X no carry", {0xBD, 0x00, 0x12}, 1, 0, 4},
      {"LDA abs,X carry", {0xBD, 0xFF, 0x12}, 1, 0, 5},
      {"STA abs,X no carry", {0x9D, 0x00, 0x12}, 1, 0, 5},
      {"LDA (zp),Y carry", {0xB1, 0x40}, 0, 0xFF, 6},
      {"STA (zp),Y no carry", {0x91, 0x40}, 0, 0, 6},
      {"INC abs,X", {0xFE, 0x00, 0x12}, 0, 0, 7},
      {"LDA (zp,X)", {0xA1, 0x40}, 0, 0, 6},
      {"BNE not taken", {0xD0, 0x10}, 0, 0, 2},  // Z set by Load
      {"BEQ taken same page", {0xF0, 0x10}, 0, 0, 3},
      {"BEQ taken across page", {0xF0, 0x7F}, 0, 0, 4},
      {"JMP abs", {0x4C, 0x00, 0x30}, 0, 0, 3},
      {"JMP (ind)", {0x6C, 0x00, 0x30}, 0, 0, 5},
      {"JSR", {0x20, 0x00, 0x30}, 0, 0, 6},
      {"PHP", {0x08}, 0, 0, 3},
      {"PLA", {0x68}, 0, 0, 4},
      {"BRK", {0x00}, 0, 0, 7},
      {"NOP abs,X carry", {0xFC, 0xFF, 0x12}, 1, 0, 5},
  };
  for (const auto& c : cases) {
    SetUp();
    for (size_t i = 0; i < c.Code.size(); i++) m->Mem[0x0280 + i] = c.Code[i];
    m->Mem[0x40] = 0x80;  // pointer $1280
    m->Mem[0x41] = 0x12;
    m->Load(0x0280, 0, c.X, c.Y, 0xFD, 0x22);  // Z set
    EXPECT_EQ(m->RunInstruction(), c.Cycles) << c.Name;
  }
}

TEST_F(Core6502, DummyAccessesOfIndexedAndModifyingInstructions) {
  // LDA $12FF,X with X = 1: dummy read at $1200, then $1300.
  Poke(0x0200, {0xBD, 0xFF, 0x12});
  m->Load(0x0200, 0, 1, 0, 0xFD, 0x24);
  m->RunInstruction();
  ASSERT_EQ(m->Log.size(), 5u);
  EXPECT_EQ(m->Log[3].Address, 0x1200);
  EXPECT_EQ(m->Log[4].Address, 0x1300);

  // INC $2007: one read, then the unchanged byte and the result are written.
  m->Log.clear();
  m->Mem[0x2007] = 0x41;
  Poke(0x0200, {0xEE, 0x07, 0x20});
  m->Load(0x0200, 0, 0, 0, 0xFD, 0x24);
  m->RunInstruction();
  std::vector<TCycle> accesses;
  for (const auto& c : m->Log)
    if (c.Address == 0x2007) accesses.push_back(c);
  ASSERT_EQ(accesses.size(), 3u);
  EXPECT_EQ(accesses[0].Kind, BUS_CYCLE_READ);
  EXPECT_EQ(accesses[1].Kind, BUS_CYCLE_WRITE);
  EXPECT_EQ(accesses[1].Value, 0x41);
  EXPECT_EQ(accesses[2].Value, 0x42);
}

TEST_F(Core6502, PointersWrapInsideTheirPage) {
  // JMP ($02FF) takes its high byte from $0200.
  Poke(0x0300, {0x6C, 0xFF, 0x02});
  m->Mem[0x02FF] = 0x34;
  m->Mem[0x0200] = 0x12;
  m->Load(0x0300, 0, 0, 0, 0xFD, 0x24);
  m->RunInstruction();
  EXPECT_EQ(m->Cpu.PC, 0x1234);

  // LDA ($FF),Y reads its pointer from $00FF and $0000.
  Poke(0x0400, {0xB1, 0xFF});
  m->Mem[0x00FF] = 0x00;
  m->Mem[0x0000] = 0x05;
  m->Mem[0x0502] = 0x99;
  m->Load(0x0400, 0, 0, 2, 0xFD, 0x24);
  m->RunInstruction();
  EXPECT_EQ(m->Cpu.A, 0x99);
}

TEST_F(Core6502, DecimalModeDependsOnTheInstance) {
  struct {
    bool Decimal;
    uint8_t Op, A, M, P;
    uint8_t WantA;
  } cases[] = {
      {true, 0x69, 0x09, 0x01, 0x28, 0x10},   // ADC: BCD 09 + 01 = 10
      {false, 0x69, 0x09, 0x01, 0x28, 0x0A},  // 2A03: plain binary
      {true, 0xE9, 0x10, 0x01, 0x29, 0x09},   // SBC: BCD 10 - 01 = 09
      {false, 0xE9, 0x10, 0x01, 0x29, 0x0F},
  };
  for (const auto& c : cases) {
    FlatMachine fm(c.Decimal);
    fm.Mem[0x0200] = c.Op;
    fm.Mem[0x0201] = c.M;
    fm.Load(0x0200, c.A, 0, 0, 0xFD, c.P);
    fm.RunInstruction();
    EXPECT_EQ(fm.Cpu.A, c.WantA) << "decimal instance " << c.Decimal << " op " << int(c.Op);
    EXPECT_TRUE(CPU_6502_PackFlags(fm.Cpu) & 0x08) << "D is kept either way";
  }
}

TEST_F(Core6502, PushedStatusBits) {
  // PHP pushes bits 4 and 5 set; an IRQ pushes bit 4 clear and bit 5 set;
  // BRK pushes bit 4 set.
  Vectors(0x0600, 0x0200, 0x0500);
  Poke(0x0200, {0x08, 0x58, 0xEA, 0xEA});  // PHP, CLI, NOP, NOP
  m->Load(0x0200, 0, 0, 0, 0xFD, 0x04);
  m->RunInstruction();
  EXPECT_EQ(m->StackByte(1) & 0x30, 0x30);
  *m->Cpu.IRQLines = 1;
  ASSERT_TRUE(RunTo(0x0500));
  EXPECT_EQ(PushedP() & 0x30, 0x20);

  *m->Cpu.IRQLines = 0;
  Poke(0x0300, {0x00, 0xEA});
  m->Load(0x0300, 0, 0, 0, 0xFD, 0x20);
  m->RunInstruction();
  EXPECT_EQ(m->Cpu.PC, 0x0500);
  EXPECT_EQ(PushedP() & 0x30, 0x30);
  EXPECT_EQ(PushedPC(), 0x0302) << "BRK skips its padding byte";
}

// IRQ latency after the instructions that change I: the lines are polled
// at each opcode decode, and again by RTI (after P) and PLP (before P).
TEST_F(Core6502, IRQLatencyAroundIFlagChanges) {
  struct {
    const char* Name;
    std::vector<uint8_t> Code;
    uint8_t P;
    uint16_t WantPushedPC;
    bool WantIInPushedP;
  } cases[] = {
      // SEI with the line asserted and I clear: the IRQ follows SEI at once
      // and the pushed P has I set.
      {"SEI", {0x78, 0xEA, 0xEA}, 0x20, 0x0201, true},
      // CLI: one more instruction runs before the IRQ.
      {"CLI", {0x58, 0xEA, 0xEA}, 0x24, 0x0202, false},
      // PLP that clears I: one more instruction runs.
      {"PLP", {0x28, 0xEA, 0xEA}, 0x24, 0x0202, false},
  };
  for (const auto& c : cases) {
    SetUp();
    Vectors(0x0600, 0x0200, 0x0500);
    for (size_t i = 0; i < c.Code.size(); i++) m->Mem[0x0200 + i] = c.Code[i];
    m->Mem[0x01FE] = 0x20;  // the byte PLP pulls: I clear
    m->Load(0x0200, 0, 0, 0, 0xFD, c.P);
    *m->Cpu.IRQLines = 1;
    ASSERT_TRUE(RunTo(0x0500)) << c.Name;
    EXPECT_EQ(PushedPC(), c.WantPushedPC) << c.Name;
    EXPECT_EQ((PushedP() & 0x04) != 0, c.WantIInPushedP) << c.Name;
  }

  // RTI that clears I: the IRQ is taken before the next instruction.
  SetUp();
  Vectors(0x0600, 0x0200, 0x0500);
  Poke(0x0200, {0x40});
  Poke(0x01FB, {0x20, 0x00, 0x04});  // P (I clear), return address $0400
  Poke(0x0400, {0xEA, 0xEA});
  m->Load(0x0200, 0, 0, 0, 0xFA, 0x24);
  *m->Cpu.IRQLines = 1;
  m->RunInstruction();  // RTI
  EXPECT_EQ(m->Cpu.PC, 0x0400);
  m->RunInstruction();  // the IRQ sequence replaces the instruction at $0400
  EXPECT_EQ(m->Cpu.PC, 0x0500);
  EXPECT_EQ(PushedPC(), 0x0400);
}

TEST_F(Core6502, NMIAndIRQTogether) {
  Vectors(0x0600, 0x0200, 0x0500);
  Poke(0x0200, {0xEA, 0xEA, 0xEA});
  Poke(0x0600, {0xEA, 0x40});  // NMI handler: NOP, RTI
  Poke(0x0500, {0xEA, 0xEA});
  m->Load(0x0200, 0, 0, 0, 0xFD, 0x20);
  *m->Cpu.IRQLines = 1;
  *m->Cpu.NMILine = 1;
  m->RunInstruction();  // NOP; both lines seen at its decode
  m->RunInstruction();  // the interrupt: NMI wins
  EXPECT_EQ(m->Cpu.PC, 0x0600);
  EXPECT_EQ(*m->Cpu.NMILine, 0) << "taking the NMI clears the latch";
  m->RunInstruction();  // NOP with I set: the IRQ waits
  EXPECT_EQ(m->Cpu.PC, 0x0601);
  m->RunInstruction();  // RTI restores I clear
  m->RunInstruction();  // and the IRQ comes before the next instruction
  EXPECT_EQ(m->Cpu.PC, 0x0500);
}

TEST_F(Core6502, NMIDuringIRQSequenceWaitsOneHandlerInstruction) {
  Vectors(0x0600, 0x0200, 0x0500);
  Poke(0x0200, {0xEA, 0xEA});
  Poke(0x0500, {0xEA, 0xEA});
  m->Load(0x0200, 0, 0, 0, 0xFD, 0x20);
  *m->Cpu.IRQLines = 1;
  m->RunInstruction();  // NOP, the IRQ is seen
  m->Cycle();           // the discarded fetch of the IRQ sequence
  m->Cycle();
  m->Cycle();
  *m->Cpu.NMILine = 1;  // raised while the IRQ pushes
  m->RunInstruction(64);
  ASSERT_EQ(m->Cpu.PC, 0x0500);
  *m->Cpu.IRQLines = 0;
  m->RunInstruction();  // the handler's first instruction runs
  EXPECT_EQ(m->Cpu.PC, 0x0501);
  m->RunInstruction();
  EXPECT_EQ(m->Cpu.PC, 0x0600);
  EXPECT_EQ(PushedPC(), 0x0501);
}

TEST_F(Core6502, JamHaltsUntilAnInterrupt) {
  Vectors(0x0600, 0x0200, 0x0500);
  Poke(0x0200, {0x02});
  m->Load(0x0200, 0x11, 0x22, 0x33, 0xFD, 0x24);
  m->Cycle();  // fetch of the JAM opcode
  m->Log.clear();
  for (int i = 0; i < 20; i++) m->Cycle();
  for (const auto& c : m->Log) EXPECT_EQ(c.Kind, BUS_CYCLE_IDLE);
  EXPECT_EQ(m->Cpu.PC, 0x0200 + 20) << "PC keeps counting while halted";
  EXPECT_EQ(m->Cpu.A, 0x11);

  *m->Cpu.NMILine = 1;
  for (int i = 0; i < 10 && m->Cpu.PC != 0x0600; i++) m->Cycle();
  EXPECT_EQ(m->Cpu.PC, 0x0600);
}

TEST_F(Core6502, PowerOnAndResetSequence) {
  Vectors(0x0600, 0x1234, 0x0500);
  CPU_6502_PowerOn(m->Cpu);
  m->Cycles = 0;
  while (m->Cycles < 7) m->Cycle();
  // The seventh cycle is the first opcode fetch, from the reset vector.
  EXPECT_EQ(m->Log.back().Kind, BUS_CYCLE_OPCODE);
  EXPECT_EQ(m->Log.back().Address, 0x1234);
  for (const auto& c : m->Log) EXPECT_NE(c.Kind, BUS_CYCLE_WRITE);
  T6502Registers r;
  CPU_6502_GetRegisters(m->Cpu, r);
  EXPECT_EQ(r.S, 0xFD);
  EXPECT_TRUE(r.P & 0x04);

  // A reset keeps A, X, Y and P and drops S by 3.
  m->Load(0x1234, 0x55, 0x66, 0x77, 0xF0, 0x21);
  CPU_6502_Reset(m->Cpu);
  for (int i = 0; i < 7; i++) m->Cycle();
  CPU_6502_GetRegisters(m->Cpu, r);
  EXPECT_EQ(r.A, 0x55);
  EXPECT_EQ(r.X, 0x66);
  EXPECT_EQ(r.S, 0xED);
  EXPECT_EQ(r.P, 0x25);
}

// The core packed between any two bus cycles (registers, the pending flag
// and the micro-step, with the data bus and the cycle kind beside them) and
// unpacked into a fresh instance goes on with the very same cycles: every
// opcode, an NMI sequence and the reset sequence, split after each cycle.
TEST_F(Core6502, PackedBetweenAnyTwoCyclesGoesOnWithTheSameCycles) {
  constexpr int kCycles = 16;
  auto prepare = [](FlatMachine& f, int start) {
    for (uint32_t i = 0; i < 0x10000; i++) f.Mem[i] = static_cast<uint8_t>(i * 7 + 3);
    f.Mem[0x0200] = static_cast<uint8_t>(start);
    f.Load(0x0200, 0x5A, 0xC3, 0x81, 0xFD, 0x62);  // V and Z set: some branches taken
    if (start == 256) {  // an NMI in place of the instruction
      *f.Cpu.NMILine = 1;
      f.Cpu.Pending = 1;
    } else if (start == 257) {
      CPU_6502_Reset(f.Cpu);
    }
  };
  auto pack = [](FlatMachine& f, std::vector<uint8_t>& bytes, bool unpacking) {
    TStatePack p(bytes.data(), static_cast<uint32_t>(bytes.size()), unpacking);
    T6502Registers r{};
    if (!unpacking) CPU_6502_GetRegisters(f.Cpu, r);
    CPU_6502_PackRegisters(p, r);
    p.Field(f.Cpu.Pending);
    p.Field(*f.Cpu.NMILine);
    p.Field(DataBus);
    p.Field(BusCycle);
    CPU_6502_PackCycle(p, f.Cpu);
    if (unpacking) CPU_6502_SetRegisters(f.Cpu, r);
  };
  for (int start = 0; start < 258; start++) {
    auto straight = std::make_unique<FlatMachine>(false);
    prepare(*straight, start);
    for (int i = 0; i < kCycles; i++) straight->Cycle();
    for (int split = 1; split < kCycles; split++) {
      auto first = std::make_unique<FlatMachine>(false);
      prepare(*first, start);
      for (int i = 0; i < split; i++) first->Cycle();
      std::vector<uint8_t> bytes(32);
      pack(*first, bytes, false);
      DataBus = 0xEE;
      BusCycle = 0;
      auto second = std::make_unique<FlatMachine>(false);
      std::memcpy(second->Mem, first->Mem, sizeof(second->Mem));
      pack(*second, bytes, true);
      ASSERT_NE(second->Cpu.Step, nullptr) << "start " << start << ", after cycle " << split;
      for (int i = split; i < kCycles; i++) second->Cycle();
      bool same = true;
      for (int i = split; i < kCycles; i++) {
        const TCycle& a = straight->Log[i];
        const TCycle& b = second->Log[i - split];
        same = same && a.Address == b.Address && a.Value == b.Value && a.Kind == b.Kind;
      }
      T6502Registers a{}, b{};
      CPU_6502_GetRegisters(straight->Cpu, a);
      CPU_6502_GetRegisters(second->Cpu, b);
      same = same && std::memcmp(&a, &b, sizeof(a)) == 0;
      EXPECT_TRUE(same) << "start " << start << ", after cycle " << split;
    }
  }
}

}  // namespace
