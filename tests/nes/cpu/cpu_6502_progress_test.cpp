// The instruction in progress as a save block holds it: every step the core
// can stand at between two cycles has its number, a core given the bytes
// goes on cycle for cycle as the one they were taken from, and bytes the
// core cannot take are named.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "frame/state.h"
#include "tests/nes/cpu/flat_6502.h"

namespace {

using flat6502::FlatMachine;
using flat6502::TCycle;

std::vector<uint8_t> PackProgress(FlatMachine& m) {
  std::vector<uint8_t> bytes(kCPU6502ProgressSize);
  TStatePack p(bytes.data(), kCPU6502ProgressSize, false);
  CPU_6502_PackProgress(p, m.Cpu);
  return bytes;
}

void UnpackProgress(FlatMachine& m, std::vector<uint8_t> bytes) {
  TStatePack p(bytes.data(), kCPU6502ProgressSize, true);
  CPU_6502_PackProgress(p, m.Cpu);
}

// Every opcode with its operands crossing a page or not and its branch
// taken or not, then the next instruction: the bytes taken after each cycle
// are ones the core can go on from. An NMI waits in half the runs, so the
// interrupt sequence runs too.
TEST(Core6502Progress, EveryStepHasItsNumber) {
  struct TSetup {
    uint8_t X, Y, P;
    bool NMI;
  };
  const TSetup setups[] = {{0, 0, 0x00, false}, {0xFF, 0xFF, 0xFF, true}};
  for (int opcode = 0; opcode < 256; opcode++) {
    for (const TSetup& setup : setups) {
      auto m = std::make_unique<FlatMachine>(true);
      m->Logging = false;
      m->Mem[0x0200] = static_cast<uint8_t>(opcode);
      m->Mem[0x0201] = 0x80;  // zero page $80, branch back across the page, absolute $1280
      m->Mem[0x0202] = 0x12;
      m->Mem[0x80] = 0xF0;  // pointer $12F0
      m->Mem[0x81] = 0x12;
      m->Load(0x0200, 0x55, setup.X, setup.Y, 0xFD, setup.P);
      m->Cpu.OwnNMILine = setup.NMI;
      for (int cycle = 0; cycle < 24; cycle++) {
        m->Cycle();
        const std::vector<uint8_t> bytes = PackProgress(*m);
        const char* wrong = CPU_6502_CheckProgress(bytes.data(), kCPU6502ProgressSize);
        ASSERT_EQ(wrong, nullptr) << "opcode " << opcode << " X " << int(setup.X) << " cycle " << cycle;
      }
    }
  }
  // The reset sequence.
  auto m = std::make_unique<FlatMachine>(false);
  CPU_6502_Reset(m->Cpu);
  for (int cycle = 0; cycle < 8; cycle++) {
    m->Cycle();
    const std::vector<uint8_t> bytes = PackProgress(*m);
    ASSERT_EQ(CPU_6502_CheckProgress(bytes.data(), kCPU6502ProgressSize), nullptr) << "reset cycle " << cycle;
  }
}

// A program of calls, stack, read-modify-write, indexed and branch
// instructions, with an IRQ coming in: taken apart after any cycle, the
// registers and the progress bytes put into another core over the same
// memory give the same cycles and registers from there on.
TEST(Core6502Progress, ACoreGivenTheBytesGoesOnAlike) {
  const std::vector<uint8_t> program = {
      0x58,              // CLI
      0x20, 0x10, 0x03,  // loop: JSR sub
      0xFE, 0xF0, 0x12,  // INC $12F0,X (crosses)
      0xB1, 0x80,        // LDA ($80),Y
      0x48, 0x28,        // PHA; PLP
      0xE8,              // INX
      0xD0, 0xF3,        // BNE loop
      0x6C, 0x82, 0x00,  // JMP ($0082)
  };
  const std::vector<uint8_t> sub = {0xC8, 0x91, 0x80, 0x60};  // INY; STA ($80),Y; RTS
  constexpr int kAfter = 60;
  for (int at = 0; at < 80; at++) {
    auto a = std::make_unique<FlatMachine>(true);
    for (size_t i = 0; i < program.size(); i++) a->Mem[0x0300 + i] = program[i];
    for (size_t i = 0; i < sub.size(); i++) a->Mem[0x0310 + i] = sub[i];
    a->Mem[0x80] = 0xF0;
    a->Mem[0x81] = 0x12;
    a->Mem[0x82] = 0x00;
    a->Mem[0x83] = 0x03;
    a->Mem[0xFFFE] = 0x00;  // IRQ: RTI at $0400
    a->Mem[0xFFFF] = 0x04;
    a->Mem[0x0400] = 0x40;
    a->Load(0x0300, 0x12, 0xFA, 0x00, 0xFD, 0x24);
    a->Logging = false;
    for (int i = 0; i < at; i++) {
      if (i == 25) a->Cpu.OwnIRQLines = 1;
      if (i == 45) a->Cpu.OwnIRQLines = 0;
      a->Cycle();
    }
    T6502Registers registers;
    CPU_6502_GetRegisters(a->Cpu, registers);
    const std::vector<uint8_t> bytes = PackProgress(*a);
    auto b = std::make_unique<FlatMachine>(true);
    std::copy(std::begin(a->Mem), std::end(a->Mem), b->Mem);
    b->Cpu.OwnIRQLines = a->Cpu.OwnIRQLines;
    a->Logging = true;
    for (int i = 0; i < kAfter; i++) a->Cycle();
    DataBus = static_cast<uint8_t>(~DataBus);  // the bus moved on meanwhile
    BusCycle = BUS_CYCLE_WRITE;
    CPU_6502_SetRegisters(b->Cpu, registers);
    UnpackProgress(*b, bytes);
    for (int i = 0; i < kAfter; i++) b->Cycle();
    ASSERT_EQ(a->Log.size(), b->Log.size());
    for (size_t i = 0; i < a->Log.size(); i++) {
      const TCycle& x = a->Log[i];
      const TCycle& y = b->Log[i];
      ASSERT_TRUE(x.Address == y.Address && x.Value == y.Value && x.Kind == y.Kind)
          << "taken apart after cycle " << at << ", cycle " << i << " after";
    }
    T6502Registers ra, rb;
    CPU_6502_GetRegisters(a->Cpu, ra);
    CPU_6502_GetRegisters(b->Cpu, rb);
    EXPECT_TRUE(ra.A == rb.A && ra.X == rb.X && ra.Y == rb.Y && ra.S == rb.S && ra.PC == rb.PC && ra.P == rb.P)
        << "taken apart after cycle " << at;
  }
}

TEST(Core6502Progress, BytesTheCoreCannotTakeAreNamed) {
  FlatMachine m(false);
  m.Load(0x0200, 0, 0, 0, 0xFD, 0x24);
  m.Cycle();
  const std::vector<uint8_t> good = PackProgress(m);
  ASSERT_EQ(CPU_6502_CheckProgress(good.data(), kCPU6502ProgressSize), nullptr);
  struct TCase {
    uint32_t Offset;
    uint8_t Value;
    const char* Reason;
  };
  const TCase cases[] = {
      {1, 0xFF, "processor step out of range"},
      {kCPU6502CycleSize, 2, "interrupt flag out of range"},
      {kCPU6502CycleSize + 2, 0x00, "bus cycle kind out of range"},
      {kCPU6502CycleSize + 2, 0x42, "bus cycle kind out of range"},
  };
  for (const TCase& c : cases) {
    std::vector<uint8_t> bad = good;
    bad[c.Offset] = c.Value;
    const char* wrong = CPU_6502_CheckProgress(bad.data(), kCPU6502ProgressSize);
    ASSERT_NE(wrong, nullptr) << c.Reason;
    EXPECT_STREQ(wrong, c.Reason);
  }
}

}  // namespace
