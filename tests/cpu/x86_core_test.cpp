// The x86 interpreter on a flat 1 MB memory: reset values, the step counts
// of each kind of instruction, the forms the 8086 vectors do not reach
// (SMSW, the FS and GS overrides) and the phases a state could hold.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/cpu_x86.h"

namespace {

uint8_t Mem[0x100000];
uint8_t PortIn(uint16_t port) { return static_cast<uint8_t>(port ^ 0x5A); }
void PortOut(uint16_t, uint8_t) {}
uint8_t Read(uint32_t a) { return Mem[a & 0xFFFFF]; }
void Write(uint32_t a, uint8_t v) { Mem[a & 0xFFFFF] = v; }

// A reset processor with code at FFFF:0000.
TX86State Boot(const std::vector<uint8_t>& code) {
  std::memset(Mem, 0, sizeof(Mem));
  for (size_t i = 0; i < code.size(); i++) Mem[0xFFFF0 + i] = code[i];
  TX86State s;
  CPU_X86_Init(s, Read, Write, PortIn, PortOut, nullptr);
  CPU_X86_Reset(s);
  return s;
}

// Steps until the processor is back at a fetch with no prefix pending (or
// stopped); the number of steps taken.
int StepsOfInstruction(TX86State& s) {
  int n = 0;
  do {
    CPU_X86_Step(s);
    n++;
  } while (s.Phase != X86_PHASE_STOPPED && !(s.Phase == X86_PHASE_FETCH && s.Prefix == 0) && n < 10000);
  return n;
}

TEST(X86Core, ResetValues) {
  TX86State s = Boot({});
  s.R[X86_AX] = 0x12345678;
  CPU_X86_Reset(s);
  TX86Registers r;
  CPU_X86_GetRegisters(s, r);
  EXPECT_EQ(r.CS, 0xFFFF);
  EXPECT_EQ(r.IP, 0);
  EXPECT_EQ(r.ES | r.SS | r.DS | r.FS | r.GS, 0);
  EXPECT_EQ(s.MSW, 0xFFF0);
  // $0F02 with bits 12-15 always set: bit 1, TF, IF, DF, OF.
  EXPECT_EQ(r.Flags, 0xFF02);
  EXPECT_EQ(s.DF, 1);
  EXPECT_EQ(r.R[X86_AX], 0x12345678u) << "general registers keep their values";
  EXPECT_EQ(s.Phase, X86_PHASE_FETCH);
}

struct TStepCase {
  const char* Name;
  std::vector<uint8_t> Code;
  int Steps;  // of the first instruction (with its prefixes)
};

TEST(X86Core, StepsPerInstruction) {
  const TStepCase cases[] = {
      {"nop", {0x90}, 2},
      {"mov ax, imm16", {0xB8, 0x34, 0x12}, 2},
      {"one prefix", {0x26, 0x8B, 0x07}, 4},
      {"two prefixes", {0x26, 0x64, 0x8B, 0x07}, 6},
      {"jmp far", {0xEA, 0x00, 0x01, 0x00, 0xF0}, 5},
      {"rep stosb, cx 0", {0xB9, 0x00, 0x00, 0xF3, 0xAA}, 0},
      {"rep stosb, cx 3", {0xB9, 0x03, 0x00, 0xF3, 0xAA}, 0},
      {"stosb without rep", {0xAA}, 2},
  };
  for (const TStepCase& c : cases) {
    TX86State s = Boot(c.Code);
    if (c.Code[0] == 0xB9) {
      StepsOfInstruction(s);  // mov cx
      s.R[X86_DI] = 0x100;
      const int cx = c.Code[1];
      EXPECT_EQ(StepsOfInstruction(s), 5 + 3 * cx) << c.Name;
      EXPECT_EQ(s.R[X86_CX] & 0xFFFF, 0u) << c.Name;
      EXPECT_EQ(s.R[X86_DI] & 0xFFFF, 0x100u - cx) << c.Name << ": DF is set at reset";
      continue;
    }
    EXPECT_EQ(StepsOfInstruction(s), c.Steps) << c.Name;
    EXPECT_NE(s.Phase, X86_PHASE_STOPPED) << c.Name;
  }
}

TEST(X86Core, FarJumpLoadsCSAndIP) {
  TX86State s = Boot({0xEA, 0x5B, 0xE0, 0x00, 0xF0});
  StepsOfInstruction(s);
  EXPECT_EQ(s.Seg[X86_CS], 0xF000);
  EXPECT_EQ(s.IP, 0xE05B);
}

TEST(X86Core, MachineStatusWord) {
  // SMSW AX, then 0F 01 E8 (no effect), then NOP: all run.
  TX86State s = Boot({0x0F, 0x01, 0xE0, 0x0F, 0x01, 0xE8, 0x90});
  s.R[X86_AX] = 0;
  StepsOfInstruction(s);
  EXPECT_EQ(s.R[X86_AX], 0xFFF0u);
  StepsOfInstruction(s);
  EXPECT_EQ(s.R[X86_AX], 0xFFF0u);
  EXPECT_EQ(s.IP, 6);
  StepsOfInstruction(s);
  EXPECT_EQ(s.Phase, X86_PHASE_FETCH);
  // Any other second byte stops.
  s = Boot({0x0F, 0x0B});
  StepsOfInstruction(s);
  EXPECT_EQ(s.Phase, X86_PHASE_STOPPED);
}

TEST(X86Core, LahfAfterResetGives02) {
  TX86State s = Boot({0x9F});
  StepsOfInstruction(s);
  EXPECT_EQ((s.R[X86_AX] >> 8) & 0xFF, 0x02u);
}

TEST(X86Core, UnimplementedOpcodeStopsPastItsByte) {
  TX86State s = Boot({0x90, 0x50, 0x90});
  StepsOfInstruction(s);
  StepsOfInstruction(s);
  EXPECT_EQ(s.Phase, X86_PHASE_STOPPED);
  EXPECT_EQ(s.IP, 2);
  for (int i = 0; i < 10; i++) CPU_X86_Step(s);
  EXPECT_EQ(s.Phase, X86_PHASE_STOPPED);
  EXPECT_EQ(s.IP, 2);
}

// The FS and GS overrides (which the 8086 lacks) reach the memory forms and
// MOV AL, [moffs]; other instructions ignore an override.
TEST(X86Core, FSAndGSOverrides) {
  TX86State s = Boot({0x64, 0x8B, 0x04,          // mov ax, fs:[si]
                      0x65, 0xA0, 0x10, 0x00,    // mov al, gs:[0010]
                      0x64, 0xAC});              // fs: lodsb reads ds:si
  s.Seg[X86_FS] = 0x1000;
  s.Seg[X86_GS] = 0x2000;
  s.Seg[X86_DS] = 0x3000;
  s.R[X86_SI] = 0x0004;
  Mem[0x10004] = 0x34;
  Mem[0x10005] = 0x12;
  Mem[0x20010] = 0x77;
  Mem[0x30004] = 0x99;
  StepsOfInstruction(s);
  EXPECT_EQ(s.R[X86_AX] & 0xFFFF, 0x1234u);
  StepsOfInstruction(s);
  EXPECT_EQ(s.R[X86_AX] & 0xFF, 0x77u);
  StepsOfInstruction(s);
  EXPECT_EQ(s.R[X86_AX] & 0xFF, 0x99u);
}

TEST(X86Core, PortsAndPushES) {
  TX86State s = Boot({0xE4, 0x21, 0x06});  // in al, 21h; push es
  s.Seg[X86_ES] = 0xBEEF;
  s.Seg[X86_SS] = 0x0100;
  s.R[X86_SP] = 0x0000;
  StepsOfInstruction(s);
  EXPECT_EQ(s.R[X86_AX] & 0xFF, 0x21u ^ 0x5Au);
  StepsOfInstruction(s);
  EXPECT_EQ(s.R[X86_SP] & 0xFFFF, 0xFFFEu);
  EXPECT_EQ(Mem[0x1000 + 0xFFFE], 0xEF);
  EXPECT_EQ(Mem[0x1000 + 0xFFFF], 0xBE);
}

// Only the phases the steps have run; any other value stops.
TEST(X86Core, PhasesWithoutAStepStop) {
  for (int32_t phase = -3; phase < 16; phase++) {
    TX86State s = Boot({0x90});
    s.Phase = phase;
    s.Opcode = 0x90;  // what an execute step runs
    CPU_X86_Step(s);
    if (CPU_X86_PhaseValid(phase) && phase != X86_PHASE_STOPPED)
      EXPECT_NE(s.Phase, X86_PHASE_STOPPED) << phase;
    else
      EXPECT_EQ(s.Phase, X86_PHASE_STOPPED) << phase;
  }
  EXPECT_FALSE(CPU_X86_PhaseValid(3));
  EXPECT_FALSE(CPU_X86_PhaseValid(7));
  EXPECT_FALSE(CPU_X86_PhaseValid(8));
  EXPECT_FALSE(CPU_X86_PhaseValid(12));
  EXPECT_TRUE(CPU_X86_PhaseValid(11));
}

TEST(X86Core, RegisterSnapshotBytes) {
  TX86Registers r{};
  for (int i = 0; i < 8; i++) r.R[i] = 0x11111111u * static_cast<uint32_t>(i + 1);
  r.Flags = 0xF0D5;
  r.IP = 0x1234;
  r.ES = 0xE5E5;
  r.GS = 0x6565;
  uint8_t bytes[52];
  CPU_X86_StoreRegisters(r, bytes);
  EXPECT_EQ(bytes[0], 0x11);
  EXPECT_EQ(bytes[31], 0x88);
  EXPECT_EQ(bytes[32], 0xD5);
  EXPECT_EQ(bytes[33], 0xF0);
  EXPECT_EQ(bytes[36], 0x34);
  EXPECT_EQ(bytes[40], 0xE5);
  EXPECT_EQ(bytes[51], 0x65);
  TX86Registers back;
  CPU_X86_LoadRegisters(back, bytes);
  EXPECT_EQ(std::memcmp(&back, &r, sizeof(r)), 0);
}

}  // namespace
