// The SM83 core's behaviour that the single-step vectors do not show:
// cycle counts of documented examples, the EI delay, the HALT bug, interrupt
// entry and its vector, STOP, the snapshot's byte layout, and runs of cycles
// against single cycles. Flat memory, with a pending byte and an
// acknowledge routine the test controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "cpu/cpu_sm83.h"

namespace {

uint8_t Mem[0x10000];
uint8_t Pending = 0;
uint8_t NextVector = 8;
int Acks = 0;

uint8_t Read(uint16_t a) { return Mem[a]; }
void Write(uint16_t a, uint8_t v) { Mem[a] = v; }
uint8_t Ack() {
  Acks++;
  Pending = 0;
  return NextVector;
}

TSM83State Make(std::initializer_list<uint8_t> code, uint16_t at = 0x1000) {
  std::memset(Mem, 0, sizeof(Mem));
  uint16_t a = at;
  for (uint8_t b : code) Mem[a++] = b;
  Pending = 0;
  NextVector = 8;
  Acks = 0;
  TSM83State s;
  CPU_SM83_Init(s, Read, Write, &Pending, Ack, nullptr);
  s.PC = at;
  s.SP = 0xD000;
  s.IntDisable = 1;
  return s;
}

// Cycles of the instruction at PC (until the next fetch).
int Cycles(TSM83State& s) {
  int n = 0;
  do {
    CPU_SM83_Step(s);
    n++;
  } while (!CPU_SM83_AtFetch(s) && n < 100);
  return n;
}

TEST(SM83Core, CycleCountsOfThePartsExamples) {
  struct {
    std::initializer_list<uint8_t> Code;
    uint8_t F;
    int Cycles;
  } cases[] = {
      {{0x0A}, 0x00, 2},              // LD A,(BC)
      {{0xCD, 0x00, 0x20}, 0x00, 6},  // CALL nn
      {{0xC4, 0x00, 0x20}, 0x80, 3},  // CALL NZ,nn with Z set
      {{0xC8}, 0x00, 2},              // RET Z with Z clear
      {{0xFF}, 0x00, 4},              // RST $38
      {{0x08, 0x00, 0xC0}, 0x00, 5},  // LD (nn),SP
      {{0xE8, 0x01}, 0x00, 4},        // ADD SP,e
      {{0xCB, 0x7E}, 0x00, 3},        // BIT 7,(HL)
      {{0xCB, 0xC6}, 0x00, 4},        // SET 0,(HL)
      {{0xDD}, 0x00, 1},              // undefined: a one-cycle no-operation
  };
  for (const auto& c : cases) {
    TSM83State s = Make(c.Code);
    CPU_SM83_UnpackF(s, c.F);
    s.H = 0xC0;
    EXPECT_EQ(Cycles(s), c.Cycles) << int(*c.Code.begin());
  }
}

TEST(SM83Core, InterruptEntryTakesFiveCyclesAndVectorsByTheAcknowledgedNumber) {
  TSM83State s = Make({0x00, 0x00});
  s.IntDisable = 0;
  Pending = 1;
  NextVector = 2;  // timer
  EXPECT_EQ(Cycles(s), 5);
  EXPECT_EQ(s.PC, 0x0050);
  EXPECT_EQ(s.SP, 0xCFFE);
  EXPECT_EQ(Mem[0xCFFF], 0x10);
  EXPECT_EQ(Mem[0xCFFE], 0x00);
  EXPECT_EQ(s.IntDisable, 1);
  // Nothing pending any more at the last push (IE overwritten): $0040.
  s = Make({0x00});
  s.IntDisable = 0;
  Pending = 1;
  NextVector = 8;
  Cycles(s);
  EXPECT_EQ(s.PC, 0x0040);
}

TEST(SM83Core, EIDelaysTheInterruptByOneInstruction) {
  TSM83State s = Make({0xFB, 0x04, 0x04});  // EI; INC B; INC B
  Pending = 1;
  NextVector = 0;
  Cycles(s);  // EI
  EXPECT_EQ(s.IntDisable, 0);
  Cycles(s);  // INC B runs although an interrupt is pending
  EXPECT_EQ(s.B, 1);
  EXPECT_EQ(Acks, 0);
  Cycles(s);  // the interrupt entry
  EXPECT_EQ(Acks, 1);
  EXPECT_EQ(s.PC, 0x0040);
  EXPECT_EQ(s.B, 1);
}

TEST(SM83Core, HaltWithInterruptsOffAndOnePendingRunsTheNextByteTwice) {
  TSM83State s = Make({0x76, 0x04, 0x00});  // HALT; INC B; NOP
  Pending = 1;
  Cycles(s);  // HALT: the bug executes INC B without moving PC
  EXPECT_EQ(s.B, 1);
  EXPECT_EQ(s.PC, 0x1001);
  Cycles(s);  // INC B again
  EXPECT_EQ(s.B, 2);
  EXPECT_EQ(s.PC, 0x1002);
}

// The trace slot sees every opcode fetch, the HALT bug's repeated one
// included, with PC still on the opcode.
std::vector<uint16_t> Fetches;
TSM83State* Traced = nullptr;
void RecordFetch() { Fetches.push_back(Traced->PC); }

TEST(SM83Core, TraceSlotIsCalledAtEveryOpcodeFetch) {
  struct {
    std::initializer_list<uint8_t> Code;
    uint8_t Pending;
    int Instructions;
    std::vector<uint16_t> Want;
  } cases[] = {
      {{0x00, 0x04, 0xCB, 0x7C, 0x00}, 0, 4, {0x1000, 0x1001, 0x1002, 0x1004}},  // NOP; INC B; BIT 7,H; NOP
      {{0x76, 0x04, 0x00}, 1, 3, {0x1000, 0x1001, 0x1001, 0x1002}},  // HALT; INC B twice (the bug); NOP
  };
  for (const auto& c : cases) {
    TSM83State s = Make(c.Code);
    TTraceHook slot = RecordFetch;
    s.TraceHook = &slot;
    Traced = &s;
    Fetches.clear();
    Pending = c.Pending;
    for (int i = 0; i < c.Instructions; i++) Cycles(s);
    EXPECT_EQ(Fetches, c.Want) << int(*c.Code.begin());
  }
}

TEST(SM83Core, HaltWaitsUntilSomethingIsPendingAndStopStaysStopped) {
  TSM83State s = Make({0x76, 0x04});
  CPU_SM83_Step(s);
  for (int i = 0; i < 50; i++) CPU_SM83_Step(s);
  EXPECT_EQ(s.Step, SM83_STEP_HALTED);
  EXPECT_EQ(s.PC, 0x1001);
  Pending = 1;  // interrupts off: HALT ends and INC B runs
  CPU_SM83_Step(s);
  EXPECT_EQ(s.B, 1);

  s = Make({0x10, 0x00, 0x04});
  for (int i = 0; i < 50; i++) CPU_SM83_Step(s);
  EXPECT_EQ(s.Step, SM83_STEP_STOP);
  EXPECT_EQ(s.PC, 0x1001);
  EXPECT_EQ(s.B, 0);
  CPU_SM83_ResetCore(s);
  EXPECT_EQ(s.PC, 0x0000);
  EXPECT_EQ(s.Step, 0);
}

TEST(SM83Core, FlagsOfThePartsExamples) {
  // POP AF of $12FF: F keeps only its top nibble.
  TSM83State s = Make({0xF1});
  Mem[0xD000] = 0xFF;
  Mem[0xD001] = 0x12;
  Cycles(s);
  TSM83Registers r;
  CPU_SM83_GetRegisters(s, r);
  EXPECT_EQ(r.AF, 0x12F0);
  // ADD SP,-1: from $0000 H and C clear, from $00FF both set.
  s = Make({0xE8, 0xFF});
  s.SP = 0x0000;
  Cycles(s);
  EXPECT_EQ(s.SP, 0xFFFF);
  EXPECT_EQ(s.FlagH, 0);
  EXPECT_EQ(s.FlagC, 0);
  s = Make({0xE8, 0xFF});
  s.SP = 0x00FF;
  Cycles(s);
  EXPECT_EQ(s.SP, 0x00FE);
  EXPECT_EQ(s.FlagH, 1);
  EXPECT_EQ(s.FlagC, 1);
  // DAA after $15 + $27, and after A = $9A.
  s = Make({0x27});
  s.A = 0x3C;
  Cycles(s);
  EXPECT_EQ(s.A, 0x42);
  EXPECT_EQ(s.FlagC, 0);
  s = Make({0x27});
  s.A = 0x9A;
  Cycles(s);
  EXPECT_EQ(s.A, 0x00);
  EXPECT_EQ(s.FlagZ, 1);
  EXPECT_EQ(s.FlagC, 1);
  // SUB and DEC: H is the borrow out of bit 3.
  s = Make({0xD6, 0x01, 0x05});  // SUB 1; DEC B
  s.A = 0x10;
  s.B = 0x20;
  Cycles(s);
  EXPECT_EQ(s.A, 0x0F);
  EXPECT_EQ(s.FlagH, 1);
  Cycles(s);
  EXPECT_EQ(s.B, 0x1F);
  EXPECT_EQ(s.FlagH, 1);
}

TEST(SM83Core, SnapshotBytesAreInThePartsOrder) {
  TSM83Registers r{0x01B0, 0x0013, 0x00D8, 0x014D, 0xFFFE, 0x0100, 0x12, 0x34, 0x56, 1};
  uint8_t bytes[16];
  CPU_SM83_StoreRegisters(r, bytes);
  const uint8_t want[16] = {0xB0, 0x01, 0x13, 0x00, 0xD8, 0x00, 0x4D, 0x01,
                            0xFE, 0xFF, 0x00, 0x01, 0x12, 0x34, 0x56, 0x01};
  EXPECT_EQ(std::memcmp(bytes, want, 16), 0);
  TSM83Registers back{};
  CPU_SM83_LoadRegisters(back, bytes);
  EXPECT_EQ(std::memcmp(&back, &r, sizeof(r)), 0);
}

// ---- runs of cycles ----
//
// CPU_SM83_Run takes instructions whole from their fetch. Over random code
// (every opcode with random operands and data, interrupts requested and
// taken now and then, HALT woken by them) it must leave what the same
// cycles one CPU_SM83_Step at a time leave: the registers, the step, memory
// and every access with its cycle, for runs of every length (a run ends
// inside an instruction or at a halt), and with the trace slot set, its
// calls at the same fetches.
struct TAccess {
  uint32_t Cycle;
  uint16_t Address;
  uint8_t Value;
  bool Write;
  bool operator==(const TAccess&) const = default;
};
std::vector<TAccess> Accesses;
const TSM83State* Running = nullptr;
bool Batched = false;
uint32_t Cycle = 0;   // single cycles: the current one
uint32_t RunEnd = 0;  // runs: the cycle after the run's last
uint32_t Now() { return Batched ? RunEnd - static_cast<uint32_t>(Running->Left) : Cycle; }
uint8_t LoggedRead(uint16_t a) {
  Accesses.push_back({Now(), a, Mem[a], false});
  return Mem[a];
}
void LoggedWrite(uint16_t a, uint8_t v) {
  Mem[a] = v;
  Accesses.push_back({Now(), a, v, true});
}
uint8_t AckInTurn() {
  Pending = 0;
  return static_cast<uint8_t>(Acks++ % 5);
}
// In the trace slot: the opcode fetch's PC and cycle, as an access of its own.
void LogFetch() { Accesses.push_back({Now(), Running->PC, 0, true}); }

struct TRandomRun {
  std::vector<TAccess> Accesses;
  std::vector<uint8_t> Memory;
  std::vector<uint8_t> Registers;
  int32_t Step = 0;
};

// total cycles of random code from the seed, one at a time (runLength 0)
// or in runs of at most runLength cycles, with the trace slot logging the
// fetches or empty; an interrupt is requested every 61 cycles. STOP bytes
// are made NOPs (it would stop for good).
TRandomRun RunRandomCode(uint32_t seed, uint32_t runLength, uint32_t total, bool traced) {
  uint32_t x = seed;
  auto next = [&x] {
    x = x * 1103515245u + 12345u;
    return static_cast<uint8_t>(x >> 16);
  };
  for (uint32_t a = 0; a < 0x10000; a++) Mem[a] = next();
  std::replace(Mem, Mem + 0x10000, uint8_t{0x10}, uint8_t{0x00});
  Pending = 0;
  Acks = 0;
  TSM83State s;
  static TTraceHook slot;
  slot = traced ? LogFetch : Dbg_NoTrace;
  CPU_SM83_Init(s, LoggedRead, LoggedWrite, &Pending, AckInTurn, &slot);
  TSM83Registers r{};
  r.AF = static_cast<uint16_t>(next() << 8 | next());
  r.BC = static_cast<uint16_t>(next() << 8 | next());
  r.DE = static_cast<uint16_t>(next() << 8 | next());
  r.HL = static_cast<uint16_t>(next() << 8 | next());
  r.SP = 0xD000;
  r.PC = 0x0100;
  CPU_SM83_SetRegisters(s, r);
  Running = &s;
  Batched = runLength != 0;
  Accesses.clear();
  constexpr uint32_t kRequestEvery = 61;
  for (uint32_t done = 0; done < total;) {
    if (done % kRequestEvery == 0) Pending = 1;
    if (!Batched || s.Step == SM83_STEP_HALTED) {
      Cycle = done++;
      RunEnd = done;  // a halted cycle between runs: one of its own
      s.Left = 1;
      CPU_SM83_Step(s);
      continue;
    }
    const uint32_t n = std::min({runLength, total - done, kRequestEvery - done % kRequestEvery});
    RunEnd = done + n;
    s.Left = static_cast<int32_t>(n);
    CPU_SM83_Run(s);
    done += s.Left == 0 ? n : n - static_cast<uint32_t>(s.Left) + 1;
  }
  TRandomRun out;
  out.Accesses = Accesses;
  out.Memory.assign(Mem, Mem + 0x10000);
  CPU_SM83_GetRegisters(s, r);
  out.Registers.resize(16);
  CPU_SM83_StoreRegisters(r, out.Registers.data());
  out.Step = s.Step;
  return out;
}

TEST(SM83Core, RunsOfCyclesGiveWhatSingleCyclesGive) {
  for (bool traced : {false, true}) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      const TRandomRun single = RunRandomCode(seed, 0, 30000, traced);
      for (uint32_t length : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 13u, 64u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", runs of " << length
                                        << (traced ? ", traced" : ""));
        const TRandomRun runs = RunRandomCode(seed, length, 30000, traced);
        EXPECT_TRUE(runs.Accesses == single.Accesses);
        EXPECT_TRUE(runs.Memory == single.Memory);
        EXPECT_EQ(runs.Registers, single.Registers);
        EXPECT_EQ(runs.Step, single.Step);
      }
    }
  }
}

}  // namespace
