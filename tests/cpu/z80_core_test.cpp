// The Z80 core on a flat test bus: interrupt and timing cases, the trace
// call, the cases where the core knowingly differs from the chip the
// single-step vectors were recorded on, whole instructions against one
// T-state a call, and the save block.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/cpu_z80.h"

namespace {

uint8_t Mem[0x10000];
std::vector<std::pair<uint16_t, uint8_t>> Outs;
uint8_t Line = 0;
std::vector<uint16_t> TracedPCs;
TTraceHook TraceSlot = Dbg_NoTrace;

uint8_t Read(uint16_t a) { return Mem[a]; }
void Write(uint16_t a, uint8_t v) { Mem[a] = v; }
uint8_t In(uint16_t) { return 0x5A; }
void Out(uint16_t port, uint8_t v) { Outs.emplace_back(port, v); }

class Z80Core : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(Mem, 0, sizeof(Mem));
    Outs.clear();
    TracedPCs.clear();
    Line = 0;
    TraceSlot = Dbg_NoTrace;
    CPU_Z80_Init(s, TZ80Links{Read, Write, In, Out, &Line, &TraceSlot});
    CPU_Z80_Reset(s);
    s.SP = 0xF000;
  }
  void Code(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) Mem[at++] = b;
  }
  // Runs T-states until the instruction (or interrupt response) ends: the
  // next T-state is T1 of an opcode fetch. Returns the T-states run.
  int Instruction() {
    int n = 0;
    do {
      CPU_Z80_Step(s);
      n++;
    } while (s.Step != 0 && s.Step != 20 && n < 1000);
    return n;
  }
  void TStates(int n) {
    for (int i = 0; i < n; i++) CPU_Z80_Step(s);
  }
  void Set16BC(uint16_t v) {
    s.B = static_cast<uint8_t>(v >> 8);
    s.C = static_cast<uint8_t>(v);
  }
  uint16_t Pushed() const { return static_cast<uint16_t>(Mem[s.SP] | Mem[static_cast<uint16_t>(s.SP + 1)] << 8); }

  TZ80State s;
};

// T-state counts of the cases the vectors do not hold: prefixes in a row
// and the undefined ED opcodes.
TEST_F(Z80Core, PrefixChainsAndUndefinedEDOpcodesTakeTheirTStates) {
  struct TCase {
    const char* What;
    std::vector<uint8_t> Code;
    int TStates;
    uint8_t RefreshCount;
  };
  const TCase cases[] = {
      {"NOP", {0x00}, 4, 1},
      {"DD NOP", {0xDD, 0x00}, 8, 2},
      {"DD DD DD 21 nn: the last prefix wins", {0xDD, 0xDD, 0xDD, 0x21, 0x34, 0x12}, 4 + 4 + 4 + 10, 4},
      {"FD DD 21 nn", {0xFD, 0xDD, 0x21, 0x34, 0x12}, 4 + 4 + 10, 3},
      {"ED FF: no operation", {0xED, 0xFF}, 8, 2},
      {"ED 00: no operation", {0xED, 0x00}, 8, 2},
  };
  for (const TCase& c : cases) {
    SetUp();
    for (size_t i = 0; i < c.Code.size(); i++) Mem[i] = c.Code[i];
    TZ80Registers before;
    CPU_Z80_GetRegisters(s, before);
    int n = 0;
    // Prefixes are part of the instruction: run to the end of all of it.
    do {
      CPU_Z80_Step(s);
      n++;
    } while ((s.Step != 0 || s.PC < c.Code.size()) && n < 100);
    EXPECT_EQ(n, c.TStates) << c.What;
    EXPECT_EQ(s.PC, c.Code.size()) << c.What;
    EXPECT_EQ(s.R, c.RefreshCount) << c.What;
    TZ80Registers after;
    CPU_Z80_GetRegisters(s, after);
    if (c.Code.back() == 0x12) {
      EXPECT_EQ(after.IX, 0x1234) << c.What;
      after.IX = before.IX;
    }
    // Nothing else changes (the latches aside).
    after.IR = before.IR;
    after.PC = before.PC;
    after.Opcode = before.Opcode;
    after.Data = before.Data;
    after.WZ = before.WZ;
    EXPECT_EQ(std::memcmp(&after, &before, sizeof(after)), 0) << c.What;
  }
}

TEST_F(Z80Core, RefreshCountsAllEightBits) {
  s.R = 0x7F;
  TStates(128 * 4);
  EXPECT_EQ(s.R, 0xFF);
}

// The instruction after EI is never interrupted: the line held all along
// is answered after the NOP, with RST 38h in every interrupt mode (the
// console's bus reads $FF in the acknowledge cycle).
TEST_F(Z80Core, EIThenAHeldLineIsAnsweredAfterTheNextInstruction) {
  for (uint8_t mode : {0, 1, 2}) {
    SetUp();
    Code(0x0000, {0xFB, 0x00, 0x00});  // EI; NOP; NOP
    s.IM = mode;
    Line = 1;
    EXPECT_EQ(Instruction(), 4);  // EI
    EXPECT_EQ(s.IFF, 3);
    EXPECT_EQ(Instruction(), 4);  // NOP, not interrupted
    EXPECT_EQ(s.PC, 2);
    EXPECT_EQ(Instruction(), 13) << "mode " << int(mode);  // the response
    EXPECT_EQ(s.PC, 0x38);
    EXPECT_EQ(Pushed(), 2);
    EXPECT_EQ(s.IFF, 0);
    EXPECT_EQ(s.R, 3) << "EI, NOP and the acknowledge cycle refresh";
  }
}

// A HALT with IFF1 = 0 ignores the line and waits, 4 T-states a loop with a
// refresh each, until an NMI; the NMI pushes the address after the HALT,
// keeps IFF2 and takes 11 T-states.
TEST_F(Z80Core, HaltWithInterruptsOffWakesOnlyOnTheNMI) {
  Code(0x0100, {0x76});
  s.PC = 0x100;
  s.IFF = 2;
  Line = 1;
  EXPECT_EQ(Instruction(), 1000) << "still halted";
  EXPECT_EQ(s.PC, 0x101);
  const uint8_t r = s.R;
  TStates(40);
  EXPECT_EQ(static_cast<uint8_t>(s.R - r), 10);
  s.NMIRequest = 1;
  int n = 0;
  while (s.PC != 0x66 && n < 100) {
    CPU_Z80_Step(s);
    n++;
  }
  EXPECT_LE(n, 4 + 11);
  EXPECT_EQ(Pushed(), 0x101);
  EXPECT_EQ(s.IFF, 2);
  EXPECT_EQ(s.NMIRequest, 0);
}

// An NMI between two iterations of LDIR returns to the LDIR itself.
TEST_F(Z80Core, NMIDuringARepeatReturnsToTheRepeat) {
  Code(0x0200, {0xED, 0xB0});
  s.PC = 0x200;
  Set16BC(3);
  s.H = 0x40;
  s.D = 0x50;
  EXPECT_EQ(Instruction(), 21);
  EXPECT_EQ(s.PC, 0x200);
  s.NMIRequest = 1;
  EXPECT_EQ(Instruction(), 11);
  EXPECT_EQ(s.PC, 0x66);
  EXPECT_EQ(Pushed(), 0x200);
  EXPECT_EQ(s.B << 8 | s.C, 2);
}

// The trace slot is called once per instruction, at the fetch of its first
// byte (the prefix), with PC on it; the fetches after a prefix and the
// interrupt response do not call it.
TEST_F(Z80Core, OneTraceCallPerInstruction) {
  static TZ80State* core;
  core = &s;
  TraceSlot = [] { TracedPCs.push_back(core->PC); };
  Code(0x0000, {0xDD, 0x21, 0x34, 0x12,   // LD IX,$1234
                0xCB, 0x00,               // RLC B
                0xED, 0x44,               // NEG
                0xFD, 0xCB, 0x01, 0x06,   // RLC (IY+1)
                0xDD, 0xDD, 0x00,         // NOP after two prefixes
                0xFB, 0x00});             // EI; NOP
  Line = 1;
  for (int i = 0; i < 7; i++) Instruction();
  Instruction();  // the interrupt response
  EXPECT_EQ(TracedPCs, (std::vector<uint16_t>{0, 4, 6, 8, 12, 15, 16}));
  EXPECT_EQ(s.PC, 0x38);
}

// Where the core knowingly differs from the vectors' chip.
TEST_F(Z80Core, KnownDifferences) {
  // ED 71 writes $FF to port BC.
  Code(0x0000, {0xED, 0x71});
  Set16BC(0x12BE);
  Instruction();
  ASSERT_EQ(Outs.size(), 1u);
  EXPECT_EQ(Outs[0], (std::pair<uint16_t, uint8_t>{0x12BE, 0xFF}));

  // DD CB d 07 rotates the byte at IX+d and leaves A.
  SetUp();
  Code(0x0000, {0xDD, 0xCB, 0x02, 0x07});
  s.IX = 0x3000;
  s.A = 0x11;
  Mem[0x3002] = 0x81;
  EXPECT_EQ(Instruction(), 23);
  EXPECT_EQ(Mem[0x3002], 0x03);
  EXPECT_EQ(s.A, 0x11);

  // RETI leaves the flip-flops; RETN sets IFF1 from IFF2.
  for (uint8_t op : {0x4D, 0x45}) {
    SetUp();
    Code(0x0000, {0xED, op});
    Code(0xF000, {0x34, 0x12});
    s.IFF = 2;
    EXPECT_EQ(Instruction(), 14);
    EXPECT_EQ(s.PC, 0x1234);
    EXPECT_EQ(s.IFF, op == 0x4D ? 2 : 3) << int(op);
  }

  // SCF: bits 5 and 3 of F from A.
  SetUp();
  Code(0x0000, {0x37});
  s.A = 0x28;
  s.F = 0;
  Z80_UnpackF(s);
  Instruction();
  Z80_PackF(s);
  EXPECT_EQ(s.F, 0x29);
}

// The overflow edges of INC and DEC: P/V only from $7F up and $80 down.
TEST_F(Z80Core, IncDecOverflowEdges) {
  struct Row {
    uint8_t Opcode, Before, After, PV, H;
  } rows[] = {
      {0x3C, 0x7F, 0x80, 1, 1},  // INC A
      {0x3C, 0x7E, 0x7F, 0, 0},
      {0x3C, 0xFF, 0x00, 0, 1},
      {0x3D, 0x80, 0x7F, 1, 1},  // DEC A
      {0x3D, 0x81, 0x80, 0, 0},
      {0x3D, 0x00, 0xFF, 0, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << int(r.Opcode) << " on " << int(r.Before));
    SetUp();
    Code(0x0000, {r.Opcode});
    s.A = r.Before;
    EXPECT_EQ(Instruction(), 4);
    EXPECT_EQ(s.A, r.After);
    EXPECT_EQ(s.FlagPV, r.PV);
    EXPECT_EQ(s.FlagH, r.H);
  }
}

// Flag cases the vector files hold no direct case of.
TEST_F(Z80Core, FlagEdgeCases) {
  // CP $28 with A = 0: bits 5 and 3 from the operand.
  Code(0x0000, {0xFE, 0x28});
  s.A = 0;
  Instruction();
  Z80_PackF(s);
  EXPECT_EQ(s.F & 0x28, 0x28);
  EXPECT_EQ(s.A, 0);
  // LD A,I with IFF2 = 1: P/V reads 1.
  SetUp();
  Code(0x0000, {0xED, 0x57});
  s.I = 0x80;
  s.IFF = 2;
  EXPECT_EQ(Instruction(), 9);
  EXPECT_EQ(s.A, 0x80);
  EXPECT_EQ(s.FlagPV, 1);
  EXPECT_EQ(s.FlagS, 1);
  // EX AF,AF' keeps bits 5 and 3 of both F bytes.
  SetUp();
  Code(0x0000, {0x08, 0x08});
  s.F = 0x28;
  s.F2 = 0xD7;
  Z80_UnpackF(s);
  Instruction();
  Z80_PackF(s);
  EXPECT_EQ(s.F, 0xD7);
  EXPECT_EQ(s.F2, 0x28);
  Instruction();
  Z80_PackF(s);
  EXPECT_EQ(s.F, 0x28);
}

// ---- whole instructions against one T-state a call ----
//
// CPU_Z80_Run over windows that end where another unit's event would come
// (the interrupt line rises only there), with a port access or routines
// that do not fit taken one T-state at a time, as the Master System's event
// runs it, gives at every window's end what CPU_Z80_Step gives: a polling
// loop whose passes are counted, the interrupt that ends it (the line rises
// in the last T-states of a pass), HALT's wait, EI, ports.
namespace batch {

uint8_t Memory[0x10000];
uint8_t IntLine = 0;
std::vector<std::pair<uint16_t, uint8_t>> Outs;
uint8_t Read(uint16_t a) { return Memory[a]; }
void Write(uint16_t a, uint8_t v) { Memory[a] = v; }
// The port read acknowledges the interrupt.
uint8_t In(uint16_t) {
  IntLine = 0;
  return 0x5A;
}
void Out(uint16_t port, uint8_t v) { Outs.emplace_back(port, v); }

const std::vector<uint8_t> kProgram = {
    0x31, 0x00, 0xF0,  // LD SP,$F000
    0xFB,              // EI
    0x3A, 0x00, 0x40,  // loop: LD A,($4000)
    0xB7,              // OR A
    0x28, 0xFA,        // JR Z,loop
    0xD3, 0x10,        // OUT ($10),A
    0xAF,              // XOR A
    0x32, 0x00, 0x40,  // LD ($4000),A
    0x21, 0x13, 0x00,  // LD HL,wait
    0x3A, 0x00, 0x40,  // wait: LD A,($4000)
    0xB7,              // OR A
    0x20, 0x01,        // JR NZ,+1
    0xE9,              // JP (HL): a pass ends in a register-only instruction
    0xD3, 0x11,        // OUT ($11),A
    0xAF,              // XOR A
    0x32, 0x00, 0x40,  // LD ($4000),A
    0x76,              // HALT
    0x18, 0xE1,        // JR loop
};
const std::vector<uint8_t> kHandler = {
    0xF5,              // PUSH AF
    0xED, 0x5F,        // LD A,R (no pass repeats after it)
    0x3E, 0x01,        // LD A,1
    0x32, 0x00, 0x40,  // LD ($4000),A
    0xDB, 0x20,        // IN A,($20)
    0xF1,              // POP AF
    0xFB,              // EI
    0xED, 0x4D,        // RETI
};

struct TCheckpoint {
  TZ80Registers Registers;
  uint32_t Step;
  uint16_t Address;
  uint8_t BusData, Kind, IntSampled;
  bool operator==(const TCheckpoint& o) const {
    return std::memcmp(&Registers, &o.Registers, sizeof(Registers)) == 0 && Step == o.Step &&
           Address == o.Address && BusData == o.BusData && Kind == o.Kind && IntSampled == o.IntSampled;
  }
};

// The line rises where one T-state a call finds the processor at the
// instruction boundary before a loop's backward jump (the jump then runs
// before the line is answered), at most once a thousand T-states, and
// wherever it is after three thousand without; the
// whole-instruction run takes the same times as its windows' ends, and
// ends windows 997 T-states into each thousand as well.
std::vector<TCheckpoint> Run(bool whole, std::vector<uint32_t>& rises, std::vector<std::pair<uint16_t, uint8_t>>& outs) {
  std::memset(Memory, 0, sizeof(batch::Memory));
  std::copy(kProgram.begin(), kProgram.end(), Memory);
  std::copy(kHandler.begin(), kHandler.end(), Memory + 0x38);
  IntLine = 0;
  Outs.clear();
  TZ80State s;
  CPU_Z80_Init(s, TZ80Links{Read, Write, In, Out, &IntLine, nullptr});
  CPU_Z80_Reset(s);
  TZ80LoopWatch watch;
  std::vector<TCheckpoint> points;
  auto checkpoint = [&] {
    TCheckpoint c{};
    CPU_Z80_GetRegisters(s, c.Registers);
    c.Step = s.Step;
    c.Address = s.Address;
    c.BusData = s.BusData;
    c.Kind = s.Kind;
    c.IntSampled = s.IntSampled;
    points.push_back(c);
  };
  constexpr uint32_t kEnd = 300000;
  if (!whole) {
    rises.clear();
    for (uint32_t now = 0; now < kEnd; now++) {
      const bool atJump = s.Step == 0 && (s.PC == 0x0008 || s.PC == 0x0019);
      const uint32_t since = rises.empty() ? now : now - rises.back();
      if ((atJump && since >= 1000) || since >= 3000) {  // HALT waits for the latter
        rises.push_back(now);
        checkpoint();
        IntLine = 1;
      }
      if (now % 1000 == 997) checkpoint();
      CPU_Z80_Step(s);
    }
  } else {
    uint32_t now = 0;
    size_t next = 0;
    while (now < kEnd) {
      uint32_t end = now - now % 1000 + 997;
      if (end <= now) end += 1000;
      const bool rise = next < rises.size() && rises[next] <= end;
      if (rise) end = rises[next++];
      for (uint32_t left = end - now; left;) {
        const uint32_t n = CPU_Z80_Run(s, watch, left);
        if (n > left) {
          ADD_FAILURE() << "CPU_Z80_Run ran " << n << " T-states of the " << left << " it was given";
          return points;
        }
        left -= n;
        if (!left) break;
        CPU_Z80_Step(s);
        watch.Clock++;
        left--;
      }
      now = end;
      if (now >= kEnd) break;
      checkpoint();
      if (rise) IntLine = 1;
    }
  }
  outs = Outs;
  return points;
}

}  // namespace batch

TEST(Z80Batch, WholeInstructionsGiveWhatOneTStateACallGives) {
  std::vector<std::pair<uint16_t, uint8_t>> outsSingle, outsWhole;
  std::vector<uint32_t> rises;
  const std::vector<batch::TCheckpoint> single = batch::Run(false, rises, outsSingle);
  const std::vector<uint8_t> memory(batch::Memory, batch::Memory + 0x10000);
  const std::vector<batch::TCheckpoint> whole = batch::Run(true, rises, outsWhole);
  EXPECT_GE(rises.size(), 100u);
  ASSERT_EQ(single.size(), whole.size());
  for (size_t i = 0; i < single.size(); i++) EXPECT_TRUE(single[i] == whole[i]) << "window " << i;
  EXPECT_EQ(outsSingle, outsWhole);
  EXPECT_GE(outsSingle.size(), 20u) << "the program went round";
  EXPECT_TRUE(memory == std::vector<uint8_t>(batch::Memory, batch::Memory + 0x10000));
}

// Saved in the middle of an instruction and restored into another
// instance, the processor goes on identically.
TEST_F(Z80Core, SaveBlockRestoresMidInstruction) {
  Code(0x0000, {0xDD, 0x21, 0x00, 0x30,   // LD IX,$3000
                0xDD, 0x34, 0x05,         // INC (IX+5)
                0xED, 0xB0,               // LDIR
                0x18, 0xF5});             // JR to the start
  s.B = 0;
  s.C = 4;
  s.H = 0x30;
  s.D = 0x40;
  TStates(15);  // inside INC (IX+5)
  uint8_t block[kZ80BlockSize];
  CPU_Z80_SaveBlock(s, block);
  uint8_t memory[0x10000];
  std::memcpy(memory, Mem, sizeof(Mem));
  TStates(500);
  TZ80Registers first;
  CPU_Z80_GetRegisters(s, first);
  const uint32_t firstStep = s.Step;
  std::vector<uint8_t> firstMemory(Mem, Mem + sizeof(Mem));

  std::memcpy(Mem, memory, sizeof(Mem));
  TZ80State other;
  CPU_Z80_Init(other, TZ80Links{Read, Write, In, Out, &Line, nullptr});
  ASSERT_TRUE(CPU_Z80_LoadBlock(other, block));
  for (int i = 0; i < 500; i++) CPU_Z80_Step(other);
  TZ80Registers second;
  CPU_Z80_GetRegisters(other, second);
  EXPECT_EQ(std::memcmp(&first, &second, sizeof(first)), 0);
  EXPECT_EQ(other.Step, firstStep);
  EXPECT_EQ(std::vector<uint8_t>(Mem, Mem + sizeof(Mem)), firstMemory);
}

// A restored step index beyond the table restarts the processor at the
// opcode fetch; the registers are kept.
TEST_F(Z80Core, SaveBlockWithABadStepIndexStartsAtTheFetch) {
  for (uint32_t step : {kZ80StepCount, kZ80StepCount + 1, 0xFFFFFFFFu, 0x80000000u}) {
    uint8_t block[kZ80BlockSize];
    CPU_Z80_SaveBlock(s, block);
    for (int i = 0; i < 4; i++) block[i] = static_cast<uint8_t>(step >> (8 * i));
    block[8 + 26] = 0x34;  // PC
    block[8 + 27] = 0x12;
    s.Step = 7;
    EXPECT_FALSE(CPU_Z80_LoadBlock(s, block)) << step;
    EXPECT_EQ(s.Step, 0u);
    EXPECT_EQ(s.PC, 0x1234);
    TStates(20);  // runs on from the fetch
  }
  uint8_t block[kZ80BlockSize];
  s.Step = kZ80StepCount - 1;
  CPU_Z80_SaveBlock(s, block);
  EXPECT_TRUE(CPU_Z80_LoadBlock(s, block));
  EXPECT_EQ(s.Step, kZ80StepCount - 1);
}

}  // namespace

// A pass whose registers end as they began but whose memory write feeds
// the next pass is run, not counted: the byte counts every pass.
TEST(Z80Batch, PassesThatWriteMemoryAreRun) {
  std::memset(batch::Memory, 0, sizeof(batch::Memory));
  const uint8_t program[] = {0x21, 0x00, 0x40,  // LD HL,$4000
                             0x7E,              // loop: LD A,(HL)
                             0x3C,              // INC A
                             0x77,              // LD (HL),A
                             0xAF,              // XOR A
                             0x18, 0xFA};       // JR loop
  std::copy(std::begin(program), std::end(program), batch::Memory);
  batch::IntLine = 0;
  TZ80State s;
  CPU_Z80_Init(s, TZ80Links{batch::Read, batch::Write, batch::In, batch::Out, &batch::IntLine, nullptr});
  CPU_Z80_Reset(s);
  TZ80LoopWatch watch;
  // LD HL (10), then 5 passes of 7 + 4 + 7 + 4 + 12 T-states.
  EXPECT_EQ(CPU_Z80_Run(s, watch, 10 + 5 * 34), 10u + 5 * 34);
  EXPECT_EQ(batch::Memory[0x4000], 5);
}

namespace {
namespace batch {

// A port whose reads answer 0 until the given read, then $80.
uint32_t PortReads = 0;
uint32_t PortTurnsAt = 0;
uint8_t CountingIn(uint16_t) { return ++PortReads >= PortTurnsAt ? 0x80 : 0x00; }

struct TLoopRun {
  TZ80Registers Registers;
  uint32_t Step;
  uint32_t PortReads;
};

// The program at 0 run for tstates T-states, one T-state a call or as the
// Master System's event runs it (whole instructions, loop passes counted,
// a port access one T-state a call); the NMI is requested after nmiAt
// T-states (0: never).
TLoopRun RunLoop(const std::vector<uint8_t>& program, bool whole, uint32_t tstates, uint32_t nmiAt = 0) {
  std::memset(Memory, 0, sizeof(Memory));
  std::copy(program.begin(), program.end(), Memory);
  Memory[0x66] = 0x3E;  // NMI: LD A,$99; HALT
  Memory[0x67] = 0x99;
  Memory[0x68] = 0x76;
  IntLine = 0;
  PortReads = 0;
  TZ80State s;
  CPU_Z80_Init(s, TZ80Links{Read, Write, CountingIn, Out, &IntLine, nullptr});
  CPU_Z80_Reset(s);
  TZ80LoopWatch watch;
  uint32_t now = 0;
  auto runTo = [&](uint32_t end) {
    while (now < end) {
      if (whole) {
        const uint32_t n = CPU_Z80_Run(s, watch, end - now);
        if (n > end - now) {
          ADD_FAILURE() << "CPU_Z80_Run ran " << n << " T-states of the " << end - now << " it was given";
          now = end;
          return;
        }
        now += n;
        if (now == end) return;
        watch.Clock++;
      }
      CPU_Z80_Step(s);
      now++;
    }
  };
  if (nmiAt) {
    runTo(nmiAt);
    s.NMIRequest = 1;
  }
  runTo(tstates);
  TLoopRun r{};
  CPU_Z80_GetRegisters(s, r.Registers);
  r.Step = s.Step;
  r.PortReads = PortReads;
  return r;
}

void ExpectSameLoopRun(const std::vector<uint8_t>& program, uint32_t tstates, uint32_t nmiAt = 0) {
  const TLoopRun single = RunLoop(program, false, tstates, nmiAt);
  const TLoopRun whole = RunLoop(program, true, tstates, nmiAt);
  EXPECT_EQ(std::memcmp(&single.Registers, &whole.Registers, sizeof(single.Registers)), 0)
      << "PC " << std::hex << single.Registers.PC << " against " << whole.Registers.PC << ", AF "
      << single.Registers.AF << " against " << whole.Registers.AF;
  EXPECT_EQ(single.Step, whole.Step);
  EXPECT_EQ(single.PortReads, whole.PortReads);
}

}  // namespace batch

// Loops whose passes change nothing the registers show, but whose exit
// depends on what they read, run pass by pass: a port that answers
// otherwise after some reads, and R, which counts every fetch.
TEST(Z80Batch, LoopsOnAPortOrOnRRunPassByPass) {
  SCOPED_TRACE("IN A,($20); OR A; JR Z: the port answers $80 at its 40th read");
  batch::PortTurnsAt = 40;
  batch::ExpectSameLoopRun({0xDB, 0x20,   // loop: IN A,($20)
                            0xB7,         // OR A
                            0x28, 0xFB,   // JR Z,loop
                            0x3C,         // INC A
                            0x76},        // HALT
                           3000);
  EXPECT_EQ(batch::PortReads, 40u);
  SCOPED_TRACE("LD A,R; AND $40; JR Z: bit 6 of R ends it");
  batch::ExpectSameLoopRun({0xED, 0x5F,   // loop: LD A,R
                            0xE6, 0x40,   // AND $40
                            0x28, 0xFA,   // JR Z,loop
                            0x3C,         // INC A
                            0x76},        // HALT
                           3000);
}

// A loop whose passes are counted ends at once when an NMI becomes
// pending (the Master System's pause button): the NMI is taken at the next
// instruction that checks for it, as one T-state a call takes it. The NMI
// comes between two runs at every point of a pass; after EI the next fetch
// does not check, so a run can start a pass with the NMI waiting.
TEST(Z80Batch, CountedLoopEndsAtAPendingNMI) {
  for (uint32_t nmiAt = 200; nmiAt < 232; nmiAt++) {
    SCOPED_TRACE(nmiAt);
    batch::ExpectSameLoopRun({0xFB,         // loop: EI
                              0x18, 0xFD},  // JR loop
                             3000, nmiAt);
  }
}

}  // namespace
