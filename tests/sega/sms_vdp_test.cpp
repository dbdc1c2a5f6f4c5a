// The Master System's video chip on a machine whose program idles (DI;
// JR $): the test drives the ports itself and runs the scheduler one event
// a dot and a T-state. Port sequences, the status read, interrupt times in
// Z80 T-states, V-counter sequences per mode and standard, the H latch,
// sprites (nine on a line, collision, the Y = $D0 terminator), the H-scroll
// lock, and golden frames of synthetic video memory (checked once by eye).
#include <gtest/gtest.h>

#include <vector>

#include "bench/runner_harness.h"
#include "frame/bus.h"
#include "frame/image.h"
#include "frame/state.h"
#include "frame/video.h"
#include "sega/sms/sms.h"
#include "sega/sms/sms_cpu.h"
#include "sega/sms/sms_vdp.h"
#include "shell/frameloop.h"
#include "shell/png.h"
#include "tests/sega/sms_image.h"

namespace {

using smsimage::In;
using smsimage::Out;
using testing_support::TempFolders;

void SetReg(int r, uint8_t v) {
  Out(0xBF, v);
  Out(0xBF, static_cast<uint8_t>(0x80 | r));
}
void WriteVRAM(uint16_t address, const std::vector<uint8_t>& bytes) {
  Out(0xBF, static_cast<uint8_t>(address));
  Out(0xBF, static_cast<uint8_t>(0x40 | address >> 8));
  for (uint8_t b : bytes) Out(0xBE, b);
}
void WriteCRAM(uint8_t index, const std::vector<uint8_t>& bytes) {
  Out(0xBF, index);
  Out(0xBF, 0xC0);
  for (uint8_t b : bytes) Out(0xBE, b);
}

class SMSVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(smsimage::Load(temp, smsimage::Make({0xF3, 0x18, 0xFE})));  // DI; JR $
    std::fill(VideoRAM, VideoRAM + 0x4000, 0);
    In(0xBF);
  }
  // Runs single events until the interrupt line rises (or a limit); the
  // T-states since the last call.
  uint32_t TStatesToInterrupt(uint32_t limit = 200000) {
    const uint32_t start = SchedTime;
    while (!SMSInterruptLine && (SchedTime - start) / 15 < limit) Sched_RunNext();
    return (SchedTime - start) / 15;
  }
  // Runs to the start of the dot with this index.
  void RunToDot(uint32_t index) {
    for (int i = 0; i < 1000 && (SMSVDP.H & 0x1FF) != index; i++) smsimage::RunTicks(10);
  }
  // Runs to the start of line v (dot 0 of the line whose V counter is v).
  void RunToLine(uint32_t v) {
    for (int i = 0; i < 400 && !(SMSVDP.V == v && (SMSVDP.H & 0x1FF) < 0x100); i++) {
      RunToDot(0x1E9);
      RunToDot(0x000);
    }
  }
  // Mode 4, 192 lines, display on, name table $3800, sprite table $3F00 and
  // sprite tiles from $0000; tile 1 solid colour 1, CRAM 0 dark blue, 16
  // black, 17 white.
  void Mode4WithSpriteTile() {
    SetReg(0, 0x06);
    SetReg(1, 0x40);
    SetReg(2, 0xFF);
    SetReg(5, 0xFF);
    SetReg(6, 0xFB);
    SetReg(7, 0x00);
    std::vector<uint8_t> tile;
    for (int row = 0; row < 8; row++) tile.insert(tile.end(), {0xFF, 0x00, 0x00, 0x00});
    WriteVRAM(0x0020, tile);
    WriteCRAM(0, {0x10});
    WriteCRAM(16, {0x00, 0x3F});
  }
  // Sprites at (x, y) with tile 1; the list ends after them.
  void Sprites(const std::vector<std::pair<uint8_t, uint8_t>>& xy) {
    std::vector<uint8_t> y, xn;
    for (auto [x, yy] : xy) {
      y.push_back(yy);
      xn.push_back(x);
      xn.push_back(1);
    }
    y.push_back(0xD0);
    WriteVRAM(0x3F00, y);
    WriteVRAM(0x3F80, xn);
  }
  uint32_t Pixel(int x, int line) const { return FrameLines[2 * (24 + line)][2 * x]; }

  TempFolders temp;
};

TEST_F(SMSVideo, ControlAndDataPortSequences) {
  // Code 2 writes a register (number from the low 4 bits) and no VRAM.
  std::vector<uint8_t> before(VideoRAM, VideoRAM + 0x4000);
  Out(0xBF, 0x12);
  Out(0xBF, 0x9A);
  EXPECT_EQ(SMSVDP.Reg[10], 0x12);
  EXPECT_EQ(std::vector<uint8_t>(VideoRAM, VideoRAM + 0x4000), before);
  // Code 0 pre-loads the read buffer: the first data read returns
  // VRAM[address], and the address has moved on by 2.
  VideoRAM[0x1234] = 0x11;
  VideoRAM[0x1235] = 0x22;
  VideoRAM[0x1236] = 0x33;
  Out(0xBF, 0x34);
  Out(0xBF, 0x12);
  EXPECT_EQ(In(0xBE), 0x11);
  EXPECT_EQ(SMSVDP.Address & 0x3FFF, 0x1236);
  EXPECT_EQ(In(0xBE), 0x22);
  // Code 1 writes VRAM; the written byte is the read buffer.
  WriteVRAM(0x3F00, {0xAA, 0xBB});
  EXPECT_EQ(VideoRAM[0x3F00], 0xAA);
  EXPECT_EQ(VideoRAM[0x3F01], 0xBB);
  EXPECT_EQ(In(0xBE), 0xBB);
  // Code 3 writes CRAM at the address's low 5 bits.
  WriteCRAM(0x25, {0x3F, 0x15});
  EXPECT_EQ(SMSVDP.CRAM[5], 0x3F);
  EXPECT_EQ(SMSVDP.CRAM[6], 0x15);
  // A status read (and a data access) discards a first byte's pairing.
  Out(0xBF, 0x10);
  In(0xBF);
  Out(0xBF, 0x20);
  Out(0xBF, 0x81);
  EXPECT_EQ(SMSVDP.Reg[1], 0x20);
  Out(0xBF, 0x10);
  Out(0xBE, 0x00);
  Out(0xBF, 0x05);
  Out(0xBF, 0x87);
  EXPECT_EQ(SMSVDP.Reg[7], 0x05);
}

// The status read returns the frame, overflow and collision flags and bits
// 5-1 of the last sprite examined, then clears the flags, the requests and
// the interrupt line.
TEST_F(SMSVideo, StatusReadClearsFlagsRequestsAndTheLine) {
  SetReg(1, 0x20);  // frame interrupt on, display off
  TStatesToInterrupt();
  ASSERT_EQ(SMSInterruptLine, 1);
  SMSVDP.LastSprite = 0x2B;
  SMSVDP.Status |= 0x60;
  EXPECT_EQ(In(0xBF), 0x80 | 0x60 | 0x15);
  EXPECT_EQ(SMSInterruptLine, 0);
  EXPECT_EQ(SMSVDP.Requests, 0);
  EXPECT_EQ(In(0xBF), 0x15);
  // Enabling an interrupt whose request stands raises the line at once.
  SetReg(1, 0x00);
  smsimage::RunTicks(262 * 342 * 10);
  EXPECT_EQ(SMSInterruptLine, 0);
  EXPECT_NE(SMSVDP.Requests & 0x80, 0);
  SetReg(1, 0x20);
  EXPECT_EQ(SMSInterruptLine, 1);
}

// A frame is 262 lines of 228 T-states (313 with PAL); the frame interrupt
// is requested on line $C0 and the line rises just after the counter moved
// on to $C1. The line counter counts lines 0-192 and is reloaded
// from R10 below them: with R10 = n an interrupt every n + 1 lines.
TEST_F(SMSVideo, InterruptTimesInTStates) {
  for (int pal = 0; pal < 2; pal++) {
    SCOPED_TRACE(pal ? "PAL" : "NTSC");
    if (pal) SMS_SetPAL();
    SetReg(1, 0x20);
    TStatesToInterrupt();
    EXPECT_EQ(SMSVDP.V, 0xC1);
    for (int frame = 0; frame < 2; frame++) {
      In(0xBF);
      EXPECT_EQ(TStatesToInterrupt(), pal ? 313u * 228 : 262u * 228);
      EXPECT_EQ(SMSVDP.V, 0xC1);
    }
    SetReg(1, 0x00);
    In(0xBF);
    SetReg(0, 0x10);  // line interrupts
    SetReg(10, 9);
    RunToLine(0x1FE);  // reloaded below the display
    std::vector<uint16_t> lines;
    std::vector<uint32_t> gaps;
    for (int i = 0; i < 25; i++) {
      gaps.push_back(TStatesToInterrupt());
      lines.push_back(SMSVDP.V);
      In(0xBF);
    }
    // Lines 9, 19, ... 189 of each frame.
    std::vector<uint16_t> expected;
    for (int i = 0; i < 25; i++) expected.push_back(static_cast<uint16_t>(9 + 10 * (i % 19)));
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(gaps[1], 10u * 228);
    EXPECT_EQ(gaps[19], (pal ? 313u : 262u) * 228 - 180 * 228);
    SetReg(10, 0);  // every line from 0 to 192
    RunToLine(0x1FE);
    int count = 0;
    In(0xBF);
    const uint32_t start = SchedTime;
    while ((SchedTime - start) / 15 < (pal ? 313u : 262u) * 228) {
      Sched_RunNext();
      if (SMSInterruptLine) {
        count++;
        In(0xBF);
      }
    }
    EXPECT_EQ(count, 193);
    SetReg(0, 0x00);
    In(0xBF);
  }
}

// The line counter at dot $1EC by the display state it finds: states 0-2
// (the line above the display, the display, the first line below it)
// count down and request at the underflow; state 3 reloads R10. State 2 is
// left at dot $1E6, so only a state set between the two (as a load can)
// shows the first line below the display counted.
TEST_F(SMSVideo, LineCounterByDisplayState) {
  struct Row {
    uint8_t State, Counter;
    bool Request;
    uint8_t After;
  } rows[] = {
      {0, 5, false, 4}, {1, 5, false, 4}, {2, 5, false, 4}, {3, 5, false, 9},
      {1, 0, true, 9},  {2, 0, true, 9},  {3, 0, false, 9},
  };
  SetReg(0, 0x10);  // line interrupts
  SetReg(10, 9);
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "state " << int(r.State) << ", counter " << int(r.Counter));
    RunToLine(0x50);
    RunToDot(0x1EB);
    In(0xBF);
    SMSVDP.DisplayState = r.State;
    SMSVDP.LineCounter = r.Counter;
    RunToDot(0x1ED);
    EXPECT_EQ(SMSVDP.LineCounter, r.After);
    EXPECT_EQ(SMSInterruptLine != 0, r.Request);
  }
}

// The V counter as port $7E reads it, once a line, over a frame: the
// display lines, then the jump back by 262 (313) to the lines above.
TEST_F(SMSVideo, VCounterSequencesPerModeAndStandard) {
  struct Row {
    bool PAL;
    uint8_t R0, R1;
    uint16_t Last, Restart;  // last V before the jump, first V after it
  } rows[] = {
      {false, 0x06, 0x00, 0xDA, 0x1D5},  {false, 0x06, 0x10, 0xEA, 0x1E5},
      {false, 0x06, 0x08, 0xF2, 0x1ED},  {true, 0x06, 0x00, 0xF2, 0x1BA},
      {true, 0x06, 0x10, 0x102, 0x1CA}, {true, 0x06, 0x08, 0x10A, 0x1D2},
  };
  bool pal = false;
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << (r.PAL ? "PAL " : "NTSC ") << std::hex << int(r.R1));
    if (r.PAL && !pal) SMS_SetPAL();
    pal = r.PAL;
    SetReg(0, r.R0);
    SetReg(1, r.R1);
    RunToLine(0);
    std::vector<uint8_t> seen, expected;
    for (int line = 0; line < (r.PAL ? 313 : 262); line++) {
      seen.push_back(In(0x7E));
      RunToDot(0x1E9);
      RunToDot(0x000);
    }
    for (uint32_t v = 0; v <= r.Last; v++) expected.push_back(static_cast<uint8_t>(v));
    for (uint32_t v = r.Restart; v <= 0x1FF; v++) expected.push_back(static_cast<uint8_t>(v));
    EXPECT_EQ(seen, expected);
  }
}

// The latched H counter is the dot counter halved: $00-$93 over dots
// 0-$127, $E9-$FF over $1D2-$1FF.
TEST_F(SMSVideo, HLatchFollowsTheDotCounter) {
  const std::pair<uint32_t, uint8_t> points[] = {{0x000, 0x00}, {0x002, 0x01}, {0x100, 0x80},
                                                 {0x127, 0x93}, {0x1D2, 0xE9}, {0x1FF, 0xFF}};
  for (auto [dot, latched] : points) {
    RunToDot(dot);
    Out(0x3F, 0xD5);
    Out(0x3F, 0xF7);
    EXPECT_EQ(In(0x7F), latched) << dot;
  }
}

// Nine sprites on a line: the first eight are drawn, the ninth sets the
// overflow flag at the line's end; overlapping sprite pixels set the
// collision flag.
TEST_F(SMSVideo, NineSpritesOnALineAndCollision) {
  Mode4WithSpriteTile();
  std::vector<std::pair<uint8_t, uint8_t>> nine;
  for (int i = 0; i < 9; i++) nine.push_back({static_cast<uint8_t>(16 * i), 50});
  Sprites(nine);
  RunToLine(0);
  In(0xBF);
  RunToLine(50);
  RunToDot(0x1E8);
  EXPECT_EQ(SMSVDP.Status & 0x40, 0) << "not yet at $1E8";
  RunToDot(0x1E9);
  EXPECT_EQ(SMSVDP.Status & 0x60, 0x40);
  RunToLine(53);
  for (int i = 0; i < 9; i++) EXPECT_EQ(Pixel(16 * i, 51), i < 8 ? 0xFFFFFFu : 0x000055u) << i;
  EXPECT_EQ(Pixel(3, 50), 0x000055u) << "sprites show on the line after their Y";
  // Two sprites over each other.
  Sprites({{100, 80}, {104, 80}});
  RunToLine(0);
  In(0xBF);
  RunToLine(83);
  EXPECT_EQ(SMSVDP.Status & 0x60, 0x20);
  Sprites({{100, 80}, {108, 80}});
  RunToLine(0);
  In(0xBF);
  RunToLine(83);
  EXPECT_EQ(SMSVDP.Status & 0x60, 0x00);
}

// The same flags over whole frames of the batched form (whole lines at
// once), and the number of the last sprite examined (the terminator's,
// halved, in bits 4-0).
TEST_F(SMSVideo, SpriteFlagsOfBatchedFrames) {
  Mode4WithSpriteTile();
  std::vector<std::pair<uint8_t, uint8_t>> nine, nineFrom7;
  for (int i = 0; i < 9; i++) nine.push_back({static_cast<uint8_t>(16 * i), 50});
  // Sprites 0-6 on another line, 7-15 on line 51: the last Y pair counts.
  for (int i = 0; i < 16; i++) nineFrom7.push_back({static_cast<uint8_t>(16 * i), i < 7 ? 150 : 50});
  const struct {
    std::vector<std::pair<uint8_t, uint8_t>> Sprites;
    uint8_t Status;
  } kFrames[] = {{{{100, 80}, {104, 80}}, 0x20}, {{{100, 80}, {108, 80}}, 0x00}, {nine, 0x40}, {nineFrom7, 0x40}};
  for (const auto& f : kFrames) {
    Sprites(f.Sprites);
    In(0xBF);
    Main_RunFrame();
    EXPECT_EQ(In(0xBF) & 0x7F, f.Status | static_cast<int>(f.Sprites.size() >> 1)) << f.Sprites.size() << " sprites";
  }
}

// Y = $D0 ends the sprite list in the 192-line mode and is a plain position
// in the 240-line mode.
TEST_F(SMSVideo, SpriteYD0InMode12AndMode14) {
  Mode4WithSpriteTile();
  std::vector<uint8_t> y = {0xD0, 40};
  WriteVRAM(0x3F00, y);
  WriteVRAM(0x3F80, {20, 1, 60, 1});
  RunToLine(0);
  In(0xBF);
  RunToLine(50);
  EXPECT_EQ(Pixel(60, 41), 0x000055u) << "mode 12: the list ended before sprite 1";
  SetReg(1, 0x48);  // mode 14: 240 lines, sprites have no terminator
  RunToLine(0xE0);
  RunToLine(0);
  RunToLine(50);
  // 240 lines start at row 0 of the frame.
  EXPECT_EQ(FrameLines[2 * 41][2 * 60], 0xFFFFFFu);
  RunToLine(0xD4);
  EXPECT_EQ(FrameLines[2 * 0xD1][2 * 20], 0xFFFFFFu) << "sprite 0 at Y $D0 shows on line $D1";
}

// With R0 bit 6 the lines with V 0-15 ignore the H scroll.
TEST_F(SMSVideo, HScrollLockOfTheTopLines) {
  SetReg(0, 0x46);
  SetReg(8, 0x35);
  RunToLine(10);
  EXPECT_EQ(SMSVDP.HScroll, 0);
  RunToLine(16);
  EXPECT_EQ(SMSVDP.HScroll, 0x35);
  SetReg(0, 0x06);
  RunToLine(10);
  EXPECT_EQ(SMSVDP.HScroll, 0x35);
}

// A program that reads the V counter, latches and reads the H counter and
// reads the status over and over, keeping every value in work RAM: with the
// batched timing it sees each value at the T-state one event a T-state and
// a dot shows it.

// Loads the program and runs frames with the batched timing (pass 0), then
// afresh one event a step (pass 1), calling frame(pass, i) after frame i.
template <typename TFrame>
void RunInBothForms(const std::vector<uint8_t>& program, int frames, TFrame frame, bool pal = false) {
  for (int pass = 0; pass < 2; pass++) {
    TempFolders temp;
    SMSSingleEvents = pass == 1;
    ASSERT_TRUE(smsimage::Load(temp, smsimage::Make(program)));
    if (pal) SMS_SetPAL();
    for (int i = 0; i < frames; i++) {
      Main_RunFrame();
      frame(pass, i);
    }
  }
  SMSSingleEvents = false;
}

TEST(SMSVideoTiming, PortReadsSeeTheSameValuesBatched) {
  const std::vector<uint8_t> program = {
      0xF3,              // DI
      0x3E, 0x06, 0xD3, 0xBF, 0x3E, 0x80, 0xD3, 0xBF,  // R0 := $06 (mode 4)
      0x3E, 0x60, 0xD3, 0xBF, 0x3E, 0x81, 0xD3, 0xBF,  // R1 := $60 (display, frame interrupt)
      0x21, 0x00, 0xC0,  // LD HL,$C000
      0xDB, 0x7E,        // loop: IN A,($7E)
      0x77, 0x23,        // LD (HL),A; INC HL
      0x3E, 0xD5, 0xD3, 0x3F, 0x3E, 0xF7, 0xD3, 0x3F,  // TH low, then high: latch H
      0xDB, 0x7F, 0x77, 0x23,  // IN A,($7F); LD (HL),A; INC HL
      0xDB, 0xBF, 0x77, 0x23,  // IN A,($BF); LD (HL),A; INC HL
      0x7C, 0xFE, 0xDF,  // LD A,H; CP $DF
      0x20, 0xE7,        // JR NZ,loop
      0x21, 0x00, 0xC0,  // LD HL,$C000
      0x18, 0xE2,        // JR loop
  };
  std::vector<uint8_t> ram[2];
  RunInBothForms(program, 3, [&](int pass, int i) {
    if (i == 2) ram[pass].assign(WorkRAM, WorkRAM + 0x2000);
  });
  EXPECT_NE(ram[0][0x1000], 0) << "the program ran";
  EXPECT_EQ(ram[0], ram[1]);
}

// Line interrupts every few lines (the handler sets a new line counter
// value each time) and the frame interrupt, answered from HALT, in each
// line count and standard: the handler's V counter and status reads land
// where one event a step puts them. The batched timing's video event comes
// only where the line can change, and a register write moves it.
TEST(SMSVideoTiming, LineAndFrameInterruptsBatched) {
  std::vector<uint8_t> program = {
      0xF3, 0xED, 0x56,  // DI; IM 1
      0x31, 0xF0, 0xDF,  // LD SP,$DFF0
      0xC3, 0x80, 0x00,  // JP $0080
  };
  program.resize(0x38);
  const std::vector<uint8_t> handler = {
      0xF5, 0xE5,                    // PUSH AF; PUSH HL
      0x2A, 0x00, 0xC0,              // LD HL,($C000)
      0xDB, 0x7E, 0x77, 0x23,        // IN A,($7E); LD (HL),A; INC HL
      0xDB, 0xBF, 0x77, 0x23,        // IN A,($BF); LD (HL),A; INC HL
      0x7C, 0xFE, 0xDF, 0x20, 0x03,  // LD A,H; CP $DF; JR NZ,+3
      0x21, 0x00, 0xC1,              // LD HL,$C100
      0x22, 0x00, 0xC0,              // LD ($C000),HL
      0x3A, 0x02, 0xC0, 0x3C,        // LD A,($C002); INC A
      0xE6, 0x07, 0x32, 0x02, 0xC0,  // AND 7; LD ($C002),A
      0xC6, 0x03, 0xD3, 0xBF,        // ADD A,3: R10 := 3-10
      0x3E, 0x8A, 0xD3, 0xBF,        //
      0xE1, 0xF1, 0xFB, 0xED, 0x4D,  // POP HL; POP AF; EI; RETI
  };
  program.insert(program.end(), handler.begin(), handler.end());
  program.resize(0x80);
  const std::vector<uint8_t> main = {
      0x21, 0x00, 0xC1, 0x22, 0x00, 0xC0,              // ($C000) := $C100
      0x3E, 0x16, 0xD3, 0xBF, 0x3E, 0x80, 0xD3, 0xBF,  // R0 := $16 (mode 4, line interrupts)
      0x3E, 0x60, 0xD3, 0xBF, 0x3E, 0x81, 0xD3, 0xBF,  // R1 := $60 (display, frame interrupt) + lines
      0x3E, 0x05, 0xD3, 0xBF, 0x3E, 0x8A, 0xD3, 0xBF,  // R10 := 5
      0xFB, 0x76, 0x18, 0xFD,                          // EI; HALT; JR back to HALT
  };
  program.insert(program.end(), main.begin(), main.end());
  const struct {
    bool PAL;
    uint8_t Lines;  // R1 bits: $10 224 lines, $08 240
  } kRows[] = {{false, 0x00}, {false, 0x10}, {true, 0x00}, {true, 0x08}};
  for (const auto& r : kRows) {
    SCOPED_TRACE(testing::Message() << (r.PAL ? "PAL " : "NTSC ") << int(r.Lines));
    program[0x80 + 15] = static_cast<uint8_t>(0x60 | r.Lines);
    std::vector<uint8_t> ram[2];
    RunInBothForms(
        program, 4,
        [&](int pass, int i) {
          if (i == 3) ram[pass].assign(WorkRAM, WorkRAM + 0x2000);
        },
        r.PAL);
    EXPECT_GT(Common_GetLE16(ram[0].data()), 0xC180) << "the handler ran, about 25 times a frame";
    EXPECT_EQ(ram[0], ram[1]);
  }
}

// A program that rewrites a row of the tile filling the screen and a CRAM
// colour every few lines while the display runs: the batched frames (whose
// pixel spans keep tile rows' colours) show each write from where it falls,
// as one event a step does.
TEST(SMSVideoTiming, VideoMemoryAndCRAMWrittenWhileDrawingBatched) {
  const std::vector<uint8_t> program = {
      0xF3,                                            // DI
      0x3E, 0x06, 0xD3, 0xBF, 0x3E, 0x80, 0xD3, 0xBF,  // R0 := $06 (mode 4)
      0x3E, 0x40, 0xD3, 0xBF, 0x3E, 0x81, 0xD3, 0xBF,  // R1 := $40 (display)
      0x3E, 0xFF, 0xD3, 0xBF, 0x3E, 0x82, 0xD3, 0xBF,  // R2 := $FF (names at $3800)
      0x3E, 0x00, 0xD3, 0xBF, 0x3E, 0x78, 0xD3, 0xBF,  // write from $3800
      0x01, 0x00, 0x03,                                // LD BC,$300
      0x3E, 0x01, 0xD3, 0xBE, 0xAF, 0xD3, 0xBE,        // fill: the name entry of tile 1
      0x0B, 0x78, 0xB1, 0x20, 0xF4,                    // DEC BC; LD A,B; OR C; JR NZ,fill
      0x1C,                                            // loop: INC E
      0x7B, 0xE6, 0x07, 0x87, 0x87, 0xC6, 0x20,        // A := $20 + 4 (E and 7)
      0xD3, 0xBF, 0x3E, 0x40, 0xD3, 0xBF,              // write tile 1's row E and 7
      0x7B, 0xD3, 0xBE,                                // plane 0 := E
      0x3E, 0x01, 0xD3, 0xBF, 0x3E, 0xC0, 0xD3, 0xBF,  // CRAM colour 1
      0x7B, 0xD3, 0xBE,                                // := E
      0x06, 0x00, 0x10, 0xFE,                          // LD B,0; DJNZ $
      0x18, 0xDE,                                      // JR loop
  };
  // Every frame from power-on: tile 1's other rows and planes are what the
  // power-on leaves in video memory, the same for both runs.
  std::vector<uint32_t> frames[2];
  RunInBothForms(program, 6, [&](int pass, int) { frames[pass].push_back(Runner_FrameCRC()); });
  EXPECT_NE(frames[0][0], frames[0][1]) << "the picture changes";
  EXPECT_EQ(frames[0], frames[1]);
}

// ---- golden frames of synthetic video memory ----
//
// Each frame was checked once by eye (written as PNG with
// MORVANE_SMS_PNG=folder set); the CRCs pin it, drawn batched and one
// event a step from the same start.

uint32_t FrameAfterTwo(const char* name) {
  Main_RunFrame();
  Main_RunFrame();
  if (const char* folder = std::getenv("MORVANE_SMS_PNG"))
    WritePNG(std::string(folder) + "/" + name + ".png", Png_FrameBitmap());
  return Runner_FrameCRC();
}

// The same from one start (a state saved first) in both forms: batched
// (the spans, the row colours) and one event a dot and a T-state.
uint32_t FrameAfterTwoInBothForms(const char* name) {
  EXPECT_TRUE(State_SaveFile(ImageName));
  const uint32_t batched = FrameAfterTwo(name);
  EXPECT_TRUE(State_LoadFile(ImageName));
  SMSSingleEvents = true;
  const uint32_t single = FrameAfterTwo(name);
  SMSSingleEvents = false;
  EXPECT_EQ(batched, single) << name;
  return batched;
}

// The letter F, one bit a pixel: its flips show which way round it is.
constexpr uint8_t kLetterF[8] = {0xFE, 0xC0, 0xC0, 0xFC, 0xC0, 0xC0, 0xC0, 0x00};

void PutName(int row, int column, uint16_t entry) {
  Common_PutLE16(VideoRAM + 0x3800 + 2 * (32 * row + column), entry);
}

// The lines output before the first frame's end (from V $99 after the
// reset) take their colours from the table built at power-on.
TEST_F(SMSVideo, LinesBeforeTheFirstFrameEndHaveTheirColours) {
  SetReg(0, 0x04);        // mode 4: colours from CRAM
  WriteCRAM(16, {0x3F});  // the backdrop: white
  const uint16_t v = SMSVDP.V;
  const int16_t row = SMSVDP.OutputRow;
  ASSERT_EQ(v, 0x99);
  ASSERT_LT(row + 10, 240);
  RunToLine(v + 10);
  EXPECT_EQ(FrameLines[2 * (row + 5)][0], 0xFFFFFFu);
  EXPECT_EQ(FrameLines[2 * (row + 5)][511], 0xFFFFFFu);
}

// Mode 4, scrolled 3 right and 10 up, the left column blank in the backdrop
// (magenta). Row 2: F, F flipped across, up and down, both, then twice in
// the second palette (yellow). Row 6: a blue bar. Row 10: red tiles with
// the priority bit in front of a green sprite; another green sprite over
// the Fs.
TEST_F(SMSVideo, GoldenFrameMode4) {
  for (int row = 0; row < 8; row++) {
    VideoRAM[1 * 32 + row * 4] = kLetterF[row];  // tile 1: F in colour 1
    VideoRAM[2 * 32 + row * 4 + 1] = 0xFF;       // tile 2: colour 2
    VideoRAM[3 * 32 + row * 4] = 0xFF;           // tile 3: colour 3
    VideoRAM[3 * 32 + row * 4 + 1] = 0xFF;
    VideoRAM[0x2000 + 32 + row * 4 + 1] = 0xFF;  // sprite tile 1: colour 2
  }
  const uint16_t fs[6] = {1, 1 | 0x200, 1 | 0x400, 1 | 0x600, 1 | 0x800, 1 | 0xA00};
  for (int i = 0; i < 6; i++) PutName(2, 2 + 2 * i, fs[i]);
  for (int c = 2; c < 30; c++) PutName(6, c, 2);
  for (int c = 10; c < 14; c++) PutName(10, c, 0x1000 | 3);
  WriteCRAM(0, {0x15, 0x3F, 0x30, 0x03});
  WriteCRAM(16, {0x00, 0x0F, 0x0C, 0x33});
  SetReg(0, 0x26);
  SetReg(1, 0x40);
  SetReg(2, 0xFF);
  SetReg(5, 0xFF);
  SetReg(6, 0xFF);  // sprite tiles from $2000
  SetReg(7, 0x03);
  SetReg(8, 0x03);
  SetReg(9, 0x0A);
  Sprites({{84, 66}, {36, 4}});
  EXPECT_EQ(FrameAfterTwoInBothForms("mode4"), 0xDED7150Eu);
}

// Tall sprites (R1 bit 1): sixteen lines, the top half from the even tile
// below the attribute's odd number; the same batched and one event a step.
TEST_F(SMSVideo, TallSpritesInBothForms) {
  Mode4WithSpriteTile();
  SetReg(1, 0x42);
  Sprites({{40, 50}});  // tile 1: the top half tile 0 (empty), the bottom half tile 1
  FrameAfterTwoInBothForms("tall");
  for (int line = 51; line <= 67; line++)
    EXPECT_EQ(Pixel(40, line), line >= 59 && line < 67 ? 0xFFFFFFu : 0x000055u) << "line " << line;
}

// Graphics I: F in white on dark blue (tiles 0-7 share a colour byte),
// a dark red bar (tile 8), a bar whose left half is transparent and shows
// the backdrop (cyan, tile 9).
TEST_F(SMSVideo, GoldenFrameGraphics1) {
  for (int row = 0; row < 8; row++) {
    VideoRAM[1 * 8 + row] = kLetterF[row];
    VideoRAM[8 * 8 + row] = 0xFF;
    VideoRAM[9 * 8 + row] = 0x0F;
  }
  VideoRAM[0x2000] = 0xF4;
  VideoRAM[0x2001] = 0x60;
  for (int c = 1; c < 6; c++) VideoRAM[0x3800 + 32 + c] = 1;
  for (int c = 1; c < 31; c++) VideoRAM[0x3800 + 3 * 32 + c] = 8;
  for (int c = 1; c < 31; c++) VideoRAM[0x3800 + 5 * 32 + c] = 9;
  SetReg(0, 0x00);
  SetReg(1, 0x40);
  SetReg(2, 0x0E);
  SetReg(3, 0x80);
  SetReg(4, 0x00);
  SetReg(7, 0x07);
  EXPECT_EQ(FrameAfterTwoInBothForms("graphics1"), 0x19257CCCu);
}

// Graphics II: tile 1 of each third of the screen: F with a colour per
// pixel row (a rainbow) on dark blue, a solid tile striped the same way,
// then F in white on red; the rest transparent over a black backdrop.
TEST_F(SMSVideo, GoldenFrameGraphics2) {
  for (int row = 0; row < 8; row++) {
    VideoRAM[0x0000 + 8 + row] = kLetterF[row];
    VideoRAM[0x2000 + 8 + row] = static_cast<uint8_t>((row + 2) << 4 | 4);
    VideoRAM[0x0800 + 8 + row] = 0xFF;
    VideoRAM[0x2800 + 8 + row] = static_cast<uint8_t>((row + 2) << 4);
    VideoRAM[0x1000 + 8 + row] = kLetterF[row];
    VideoRAM[0x3000 + 8 + row] = 0xF6;
  }
  for (int third = 0; third < 3; third++)
    for (int c = 2; c < 30; c += 3) VideoRAM[0x3800 + 256 * third + 32 * 3 + c] = 1;
  SetReg(0, 0x02);
  SetReg(1, 0x40);
  SetReg(2, 0x0E);
  SetReg(3, 0xFF);
  SetReg(4, 0x03);
  SetReg(7, 0x01);
  EXPECT_EQ(FrameAfterTwoInBothForms("graphics2"), 0xB6A69CA0u);
}

}  // namespace
