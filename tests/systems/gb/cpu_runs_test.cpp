// The processor's event runs stretches of quiet cycles as the micro-steps
// alone and counts the timer, the sound clock and the budget afterwards. A
// program that keeps the timer running (an interrupt, TIMA and DIV read and
// DIV reset, HALT woken by the timer, the rate switched), uses the stack in
// high RAM, writes sound registers, switches the LCD and spins in delay
// loops must leave the machine exactly as when every cycle runs one by one
// (a trace slot is set, which turns the stretches off), and a state saved
// at a frame's end inside such a stretch must run on identically after its
// load. The processor also reads ROM and work RAM without the read call,
// except while OAM DMA holds the bus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/bus.h"
#include "frame/image.h"
#include "frame/state.h"
#include "frame/trace.h"
#include "shell/frameloop.h"
#include "systems/gb/dmg.h"
#include "systems/gb/dmg_cpu.h"
#include "tests/systems/gb/gb_image.h"

namespace {

using gbimage::ExpectSame;
using gbimage::RunFrames;
using gbimage::TMachineView;
using testing_support::TempFolders;

// $0150: sound on, channel 1 triggered with its envelope and length
// counter running (both stepped by the frame sequencer); TMA $C0, TAC $05 (every 4 cycles),
// IE timer; $C000-$C003 cleared, HL = $C000; EI. Loop: INC (HL); DIV ->
// $C001; PUSH BC / POP BC; a delay of 64 DEC B; TIMA -> $C002; every 64th
// pass HALT, then NR13 and DIV written and the timer switched between
// 262,144 and 4,096 Hz, every other time the LCD switched off or on (with
// the slow timer and the LCD off, stretches last hundreds of cycles). The
// timer's interrupt ($0050) counts in $C003.
const std::vector<uint8_t> kProgram = {
    0xF3,                    // DI
    0x3E, 0x80, 0xE0, 0x26,  // NR52 = $80
    0x3E, 0xF1, 0xE0, 0x12,  // NR12 = $F1 (falling envelope)
    0x3E, 0xC7, 0xE0, 0x14,  // NR14 = $C7 (trigger, length on)
    0x3E, 0xC0, 0xE0, 0x06,  // TMA = $C0
    0x3E, 0x05, 0xE0, 0x07,  // TAC = $05
    0x3E, 0x04, 0xE0, 0xFF,  // IE = timer
    0xAF, 0xE0, 0x0F,        // IF = 0
    0x21, 0x00, 0xC0,        // LD HL,$C000
    0x22, 0x22, 0x22, 0x22,  // LD (HL+),A x 4
    0x21, 0x00, 0xC0,        // LD HL,$C000
    0xFB,                    // EI
    // loop:
    0x34,                    // INC (HL)
    0xF0, 0x04,              // LDH A,(DIV)
    0xEA, 0x01, 0xC0,        // LD ($C001),A
    0xC5, 0xC1,              // PUSH BC; POP BC
    0x06, 0x40,              // LD B,$40
    0x05, 0x20, 0xFD,        // DEC B; JR NZ,-3
    0xF0, 0x05,              // LDH A,(TIMA)
    0xEA, 0x02, 0xC0,        // LD ($C002),A
    0x7E, 0xE6, 0x3F,        // LD A,(HL); AND $3F
    0x20, 0x16,              // JR NZ,+22
    0x76, 0x00,              // HALT; NOP
    0xE0, 0x13,              // LDH (NR13),A
    0xE0, 0x04,              // LDH (DIV),A
    0xF0, 0x07, 0xEE, 0x01,  // LDH A,(TAC); XOR $01
    0xE0, 0x07,              // LDH (TAC),A
    0xE6, 0x01, 0x28, 0x06,  // AND $01; JR Z,+6
    0xF0, 0x40, 0xEE, 0x80,  // LDH A,(LCDC); XOR $80
    0xE0, 0x40,              // LDH (LCDC),A
    0x18, 0xD1,              // JR loop
};
const std::vector<uint8_t> kTimerInterrupt = {
    0xF5,              // PUSH AF
    0xFA, 0x03, 0xC0,  // LD A,($C003)
    0x3C,              // INC A
    0xEA, 0x03, 0xC0,  // LD ($C003),A
    0xF1,              // POP AF
    0xD9,              // RETI
};

bool LoadProgram(TempFolders& temp) {
  std::vector<uint8_t> image = gbimage::Make(kProgram);
  std::copy(kTimerInterrupt.begin(), kTimerInterrupt.end(), image.begin() + 0x50);
  return gbimage::Load(temp, image);
}

void EveryFetch() {}

// Runs frames twice from what start sets up: cycle by cycle (a trace slot
// set), then with stretches.
template <typename Start>
void RunBothWays(Start start, int frames, TMachineView (&views)[2]) {
  for (int pass = 0; pass < 2; pass++) {
    gbimage::ClearPictureAndVideoRAM();
    ASSERT_TRUE(start());
    DMG_TraceHook = pass == 0 ? EveryFetch : Dbg_NoTrace;
    views[pass] = RunFrames(frames);
    DMG_TraceHook = Dbg_NoTrace;
  }
}

TEST(DMGCPU, QuietRunsLeaveTheMachineAsCycleByCycle) {
  TempFolders temp;
  TMachineView views[2];
  RunBothWays([&] { return LoadProgram(temp); }, 40, views);
  // The program ran: passes of its loop (mod 256), timer interrupts.
  EXPECT_NE(views[1].WorkRAM[0], 0);
  EXPECT_NE(views[1].WorkRAM[3], 0);
  ExpectSame(views[0], views[1]);
}

// The frame ends when its budget is used up, here nearly always inside a
// stretch, and here inside an instruction, which the stretch took as one
// routine from its fetch. The saved state holds the whole machine: loaded,
// it is the machine that was saved; saved again at once it is the same
// file; and it runs on with stretches exactly as cycle by cycle.
TEST(DMGCPU, StateSavedInsideAQuietRunLoadsAndRunsOnIdentically) {
  TempFolders temp;
  ASSERT_TRUE(LoadProgram(temp));
  RunFrames(13);
  for (int i = 0; i < 50 && CPU_SM83_AtFetch(DMGCPU); i++) Main_RunFrame();
  ASSERT_FALSE(CPU_SM83_AtFetch(DMGCPU)) << "a frame that ends inside an instruction";
  ASSERT_TRUE(State_SaveFile(ImageName));
  const TMachineView saved = RunFrames(0);
  const std::string file = State_FileName(ImageName);
  const std::vector<uint8_t> bytes = testing_support::ReadFile(file);
  ASSERT_TRUE(State_LoadFile(ImageName));
  ExpectSame(saved, RunFrames(0));
  ASSERT_TRUE(State_SaveFile(ImageName));
  // The save time (the last 4 of the header record's 38 bytes) aside.
  std::vector<uint8_t> again = testing_support::ReadFile(file);
  ASSERT_EQ(again.size(), bytes.size());
  const size_t header = std::string(bytes.begin(), bytes.end()).find("BPS3");
  ASSERT_NE(header, std::string::npos);
  std::copy(bytes.begin() + static_cast<long>(header + 8 + 34),
            bytes.begin() + static_cast<long>(header + 8 + 38), again.begin() + static_cast<long>(header + 8 + 34));
  EXPECT_EQ(again, bytes) << "saved again right after its load";
  TMachineView views[2];
  RunBothWays([] { return State_LoadFile(ImageName); }, 20, views);
  ExpectSame(views[0], views[1]);
}

// The processor reads ROM and work RAM pages itself; while OAM DMA holds
// the external bus it must see the DMA's byte there instead. $0150: $C100-
// $C19F filled with $5A, a routine copied to $FF80 and called with A = $C1:
// it starts the DMA, reads $0000 and $C000 during it into $FFA0 and $FFA1,
// waits for the end and returns; then $0000 and $C000 again into $FFA2,
// $FFA3.
TEST(DMGCPU, ROMAndWorkRAMReadsDuringOAMDMASeeTheDMAByte) {
  TempFolders temp;
  const std::vector<uint8_t> code = {
      0xF3,                          // DI
      0x21, 0x00, 0xC1,              // LD HL,$C100
      0x3E, 0x5A, 0x0E, 0xA0,        // LD A,$5A; LD C,$A0
      0x22, 0x0D, 0x20, 0xFC,        // LD (HL+),A; DEC C; JR NZ,-4
      0x21, 0x00, 0xC0, 0x36, 0x11,  // LD HL,$C000; LD (HL),$11
      0x21, 0x80, 0x01,              // LD HL,$0180 (the routine)
      0x11, 0x80, 0xFF, 0x0E, 0x14,  // LD DE,$FF80; LD C,20
      0x2A, 0x12, 0x13, 0x0D,        // LD A,(HL+); LD (DE),A; INC DE; DEC C
      0x20, 0xFA,                    // JR NZ,-6
      0x3E, 0xC1, 0xCD, 0x80, 0xFF,  // LD A,$C1; CALL $FF80
      0xFA, 0x00, 0x00, 0xE0, 0xA2,  // LD A,($0000); LDH ($A2),A
      0xFA, 0x00, 0xC0, 0xE0, 0xA3,  // LD A,($C000); LDH ($A3),A
      0x18, 0xFE,                    // $017E: JR $017E
      // $0180, at $FF80:
      0xE0, 0x46, 0x00, 0x00,        // LDH (DMA),A; NOP; NOP
      0xFA, 0x00, 0x00, 0xE0, 0xA0,  // LD A,($0000); LDH ($A0),A
      0xFA, 0x00, 0xC0, 0xE0, 0xA1,  // LD A,($C000); LDH ($A1),A
      0x3E, 0x30, 0x3D, 0x20, 0xFD,  // LD A,48; DEC A; JR NZ,-3
      0xC9,                          // RET
  };
  std::vector<uint8_t> image = gbimage::Make(code);
  image[0x0000] = 0x33;
  ASSERT_TRUE(gbimage::Load(temp, image));
  ASSERT_TRUE(gbimage::RunToPC(0x017E));
  EXPECT_EQ(DMGIO.HighRAM[0x20], 0x5A) << "ROM during the DMA";
  EXPECT_EQ(DMGIO.HighRAM[0x21], 0x5A) << "work RAM during the DMA";
  EXPECT_EQ(DMGIO.HighRAM[0x22], 0x33) << "ROM after it";
  EXPECT_EQ(DMGIO.HighRAM[0x23], 0x11) << "work RAM after it";
}

}  // namespace
