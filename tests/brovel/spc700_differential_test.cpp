// Super Brovel's SPC700 handlers beside Morvane's cycle-stepped core
// (cpu/cpu_spc700), which follows the published instruction set
// (BrovelSPC700Differential): every opcode from random registers, flags and
// sound RAM, both on a flat 64 KB memory with the boot program hidden. A
// case whose reference run touches $00F0-$00FF (the I/O registers on
// Super Brovel's side) is left out.
//
// Registers, flags, RAM and cycles must agree but for the listed
// departures: the flags named in a row's mask are not compared, a row's
// condition leaves cases out, BRK, SLEEP and STOP are not run (they stay on
// themselves here; tests/brovel/spc700_test.cpp), and the starred cycle
// counts are pinned on both sides.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cpu/cpu_spc700.h"
#include "tests/brovel/sound_fixture.h"

namespace brovel_test {
namespace {

uint8_t RefRam[65536];
bool TouchedIo = false;
uint8_t RefRead(uint16_t a) {
  if ((a & 0xFFF0) == 0x00F0) TouchedIo = true;
  return RefRam[a];
}
void RefWrite(uint16_t a, uint8_t v) {
  if ((a & 0xFFF0) == 0x00F0) TouchedIo = true;
  RefRam[a] = v;
}

constexpr uint8_t kH = 0x08, kZ = 0x02, kN = 0x80;

// The flags a departure changes, by opcode.
uint8_t IgnoredFlags(uint8_t op) {
  const int row = op >> 4, col = op & 15;
  // ADC and SBC in every addressing form, ADDW, SUBW: H.
  if (row >= 8 && row <= 0xB && col >= 4 && col <= 9) return kH;
  if (op == 0x7A || op == 0x9A || op == 0x9E) return kH;
  if (op == 0xCF || op == 0x0E || op == 0x4E) return kN | kZ;  // MUL, TSET1, TCLR1
  return 0;
}

// Cases a departure leaves out: DIV by 0 or with a quotient past 8 bits,
// DAA with H set, DAS with H and C apart; and a 16-bit direct-page operand
// or pointer at offset $FF, whose high byte comes from the next page here
// (the published instruction wraps within the page).
bool LeftOut(uint8_t op, uint8_t a, uint8_t x, uint8_t y, uint8_t psw, uint8_t operand) {
  const bool c = psw & 1, h = psw & kH;
  const bool word = op == 0x1A || op == 0x3A || op == 0x5A || op == 0x7A || op == 0x9A || op == 0xBA || op == 0xDA;
  if ((word || (op & 0x1F) == 0x17) && operand == 0xFF) return true;
  if ((op & 0x1F) == 0x07 && static_cast<uint8_t>(operand + x) == 0xFF) return true;
  if (op == 0x9E) return x == 0 || ((y << 8) | a) / x > 0xFF;
  if (op == 0xDF) return h;
  if (op == 0xBE) return h != c;
  return op == 0x0F || op == 0xEF || op == 0xFF;
}

// The starred counts: charged here, published.
struct TStarred {
  uint8_t Op, Charged, Published;
};
constexpr TStarred kStarred[] = {
    {0x0B, 5, 4}, {0x2B, 5, 4}, {0x4B, 5, 4}, {0x6B, 5, 4}, {0x8B, 5, 4}, {0xAB, 5, 4},
    {0x0C, 6, 5}, {0x2C, 6, 5}, {0x4C, 6, 5}, {0x6C, 6, 5}, {0x8C, 6, 5}, {0xAC, 6, 5},
    {0x1B, 6, 5}, {0x3B, 6, 5}, {0x5B, 6, 5}, {0x7B, 6, 5}, {0x9B, 6, 5}, {0xBB, 6, 5},
    {0x5F, 4, 3}, {0xA4, 4, 3}, {0xAF, 5, 4}, {0xBA, 4, 5}, {0xCA, 5, 6}, {0xFA, 6, 5},
};
const TStarred* Starred(uint8_t op) {
  for (const TStarred& s : kStarred)
    if (s.Op == op) return &s;
  return nullptr;
}

TEST(BrovelSPC700Differential, EveryOpcodeAgreesWithThePublishedCore) {
  PowerUpSound();
  std::mt19937 rng(0x5EED);
  std::vector<uint8_t> base(65536);
  for (uint8_t& b : base) b = static_cast<uint8_t>(rng());
  int compared = 0;
  for (int op = 0; op < 256; op++) {
    int mismatches = 0;
    for (int n = 0; n < 120 && mismatches == 0; n++) {
      const uint16_t pc = static_cast<uint16_t>(0x0200 + (rng() & 0xFDFF));
      const uint8_t a = static_cast<uint8_t>(rng()), x = static_cast<uint8_t>(rng()), y = static_cast<uint8_t>(rng());
      const uint8_t sp = static_cast<uint8_t>(rng()), psw = static_cast<uint8_t>(rng());
      // Operands: random, the vectors of TCALL and PCALL's page as they come.
      const uint8_t o1 = static_cast<uint8_t>(rng()), o2 = static_cast<uint8_t>(rng());
      if (LeftOut(static_cast<uint8_t>(op), a, x, y, psw, o1)) continue;
      std::memcpy(RefRam, base.data(), 65536);
      RefRam[pc] = static_cast<uint8_t>(op);
      RefRam[static_cast<uint16_t>(pc + 1)] = o1;
      RefRam[static_cast<uint16_t>(pc + 2)] = o2;
      std::memcpy(Apu.Ram, RefRam, 65536);

      TSPC700State s;
      CPU_SPC700_Init(s, RefRead, RefWrite, nullptr);
      const TSPC700Registers in{a, y, x, sp, pc, psw};
      CPU_SPC700_SetRegisters(s, in);
      TouchedIo = false;
      const uint32_t refCycles = CPU_SPC700_StepInstruction(s);
      if (TouchedIo) continue;

      APU_WriteControl(0x00);
      Apu.A = a;
      Apu.X = x;
      Apu.Y = y;
      Apu.SP = sp;
      Apu.PC = pc;
      APU_UnpackPSW(psw);
      const uint16_t clock = FrameLoop.ApuClock;
      APU_StepInstruction();
      const int cycles = static_cast<uint16_t>(FrameLoop.ApuClock - clock) / kApuCycleUnits;

      TSPC700Registers out;
      CPU_SPC700_GetRegisters(s, out);
      const uint8_t mask = static_cast<uint8_t>(~IgnoredFlags(static_cast<uint8_t>(op)));
      std::string diff;
      if (Apu.A != out.A) diff += " A";
      if (Apu.X != out.X) diff += " X";
      if (Apu.Y != out.Y) diff += " Y";
      if (Apu.SP != out.SP) diff += " SP";
      if (Apu.PC != out.PC) diff += " PC";
      if ((APU_PackPSW() & mask) != (out.PSW & mask)) diff += " PSW";
      if (std::memcmp(Apu.Ram, RefRam, 65536) != 0) diff += " RAM";
      if (const TStarred* st = Starred(static_cast<uint8_t>(op))) {
        if (cycles != st->Charged || refCycles != st->Published) diff += " starred cycles";
      } else if (static_cast<uint32_t>(cycles) != refCycles) {
        diff += " cycles " + std::to_string(cycles) + "/" + std::to_string(refCycles);
      }
      if (!diff.empty()) {
        mismatches++;
        ADD_FAILURE() << "opcode " << std::hex << op << ": " << diff << " (A " << int(a) << " X " << int(x) << " Y "
                      << int(y) << " PSW " << int(psw) << " operands " << int(o1) << " " << int(o2) << "; PSW "
                      << int(APU_PackPSW()) << " / " << int(out.PSW) << ")";
      }
      compared++;
    }
  }
  EXPECT_GT(compared, 250 * 60);
}

}  // namespace
}  // namespace brovel_test
