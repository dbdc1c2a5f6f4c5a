#include "shell/devices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "loader/gamepak.h"
#include "tests/support/test_support.h"
#include "sfc/sfc_ppu.h"
#include "shell/input.h"
#include "shell/keymaps.h"
#include "frame/ports.h"

namespace {

// The NES side of $4016: the whole byte is the latch, the strobes run when
// bit 0 changes, then the expansion port sees the changed bits.
void NesWrite4016(uint8_t value) {
  uint8_t changed = PortLatch ^ value;
  PortLatch = value;
  if (changed & 1) {
    Port1Strobe();
    Port2Strobe();
  }
  ExpansionWrite(changed);
}

std::vector<int> NesReads(TPortRead read, int count) {
  std::vector<int> bits;
  for (int i = 0; i < count; i++) bits.push_back(static_cast<int>(read(0) & 1));
  return bits;
}

// The Super Famicom's automatic reading: latch pulse, then 16 reads of each
// line, the first bit read becoming bit 15.
struct AutoRead {
  uint16_t Port1 = 0, Port2 = 0;
};
AutoRead SfcAutoRead() {
  PortLatch = 1;
  Port1Strobe();
  Port2Strobe();
  Port1Strobe2();
  Port2Strobe2();
  PortLatch = 0;
  AutoRead r;
  for (int i = 0; i < 16; i++) r.Port1 = static_cast<uint16_t>((r.Port1 << 1) | ((Port1Read(0) >> 8) & 1));
  for (int i = 0; i < 16; i++) r.Port2 = static_cast<uint16_t>((r.Port2 << 1) | ((Port2Read(0) >> 8) & 1));
  return r;
}

// Serial bits read one by one (bit 8 of each read), latch already pulsed.
std::vector<int> SfcBits(TPortRead read, int count) {
  std::vector<int> bits;
  for (int i = 0; i < count; i++) bits.push_back(static_cast<int>((read(0) >> 8) & 1));
  return bits;
}

void SfcLatch() {
  PortLatch = 1;
  Port1Strobe();
  Port2Strobe();
  PortLatch = 0;
}

std::vector<int> BitsOf(uint32_t value, int count, bool msbFirst) {
  std::vector<int> bits;
  for (int i = 0; i < count; i++) bits.push_back(static_cast<int>((value >> (msbFirst ? count - 1 - i : i)) & 1));
  return bits;
}

class DevicesTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    Keymaps_SetDefaults();
    Port_ResetHooks();
    std::memset(KeyState, 0, sizeof(KeyState));
    std::memset(RawKeyState, 0, sizeof(RawKeyState));
    std::memset(&MouseState, 0, sizeof(MouseState));
    std::memset(SFCMouseReport, 0, sizeof(SFCMouseReport));
    SFCMouseSpeed = 0;
    FamilyKeyboardRow = 0;
    PortLatch = 0;
    testing_support::SelectMachine(sysNone);
  }
  static void Press(int player, int position) { KeyState[JoyMaps[player - 1].Key(position)] = 0x80; }
};

}  // namespace

TEST_F(DevicesTest, NesPadShiftsOutEightButtonsThenZeros) {
  testing_support::SelectMachine(sysNES);
  Input_AttachDevices(0);
  Press(1, JOY_A);
  Press(1, JOY_SELECT);
  Press(1, JOY_RIGHT);
  Press(2, JOY_B);
  Press(2, JOY_DOWN);
  NesWrite4016(1);
  NesWrite4016(0);
  EXPECT_EQ(NesReads(Port1Read, 9), (std::vector<int>{1, 0, 1, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(NesReads(Port2Read, 10), (std::vector<int>{0, 1, 0, 0, 0, 1, 0, 0, 0, 0}));
  // While the latch stays set every read returns A.
  NesWrite4016(1);
  EXPECT_EQ(NesReads(Port1Read, 4), (std::vector<int>{1, 1, 1, 1}));
  // Only bit 0 carries data; the caller's upper bits survive.
  NesWrite4016(0);
  EXPECT_EQ(Port1Read(0xAB00), 0xAB01u);
}

TEST_F(DevicesTest, SuperFamicomPadReport) {
  testing_support::SelectMachine(sysSFC);
  Input_AttachDevices(0);
  Press(1, JOY_B);
  EXPECT_EQ(SfcAutoRead().Port1, 0x8000);
  std::memset(KeyState, 0, sizeof(KeyState));
  Press(1, JOY_A);
  Press(1, JOY_RIGHT);
  Press(2, JOY_R);
  AutoRead r = SfcAutoRead();
  EXPECT_EQ(r.Port1, 0x0180);
  EXPECT_EQ(r.Port2, 0x0010);
  // From the 17th bit on a pad reads 1.
  EXPECT_EQ(SfcBits(Port1Read, 3), (std::vector<int>{1, 1, 1}));
  // Bits other than bit 8 are kept as passed in.
  EXPECT_EQ(Port1Read(0xFFFF00FF), 0xFFFF01FFu);
  EXPECT_EQ(Port1Read(0x00000100) & 0x100, 0x100u);
}

TEST_F(DevicesTest, EmptyPortReadsZero) {
  Port_ResetHooks();
  AutoRead r = SfcAutoRead();
  EXPECT_EQ(r.Port1, 0);
  EXPECT_EQ(r.Port2, 0);
  EXPECT_EQ(Port1Read(0x1FF), 0xFFu);  // bits 8-15 cleared, 0-7 kept
  EXPECT_EQ(Port2Read(0xFFFF), 0xFFu);
}

TEST_F(DevicesTest, MouseAxisBytes) {
  struct Case {
    uint8_t Speed;
    int32_t Motion;
    uint8_t Previous;
    uint8_t Expected;
  } cases[] = {
      {0, -1, 0x00, 0x81},      {0, 1, 0x80, 0x80},       {0, 1, 0x05, 0x00},   {0, 0, 0x83, 0x80},
      {0, 8, 0x00, 0x02},       {0, -8, 0x00, 0x82},      {1, 2, 0x00, 0x01},   {2, 4, 0x00, 0x03},
      {0, 100000, 0x80, 0x7F},  {0, -100000, 0x00, 0xFF}, {2, 0x7FFFFFFF, 0x00, 0x7F},
      {2, INT32_MIN, 0x00, 0xFF},
  };
  testing_support::SelectMachine(sysSFC);
  JoyMaps[0].Device = DEVICE_MOUSE;
  Input_AttachDevices(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << int(c.Speed) << " motion " << c.Motion);
    SFCMouseSpeed = c.Speed;
    SFCMouseReport[0] = SFCMouseReport[1] = c.Previous;
    MouseState.X = c.Motion;
    MouseState.Y = c.Motion;
    SfcLatch();
    EXPECT_EQ(SFCMouseReport[0], c.Expected);
    EXPECT_EQ(SFCMouseReport[1], c.Expected);
  }
}

TEST_F(DevicesTest, MouseReportIsShiftedOutMostSignificantFirst) {
  testing_support::SelectMachine(sysSFC);
  JoyMaps[1].Device = DEVICE_MOUSE;
  Input_AttachDevices(2);
  SFCMouseSpeed = 1;
  MouseState.X = 12;   // (12 x 2) >> 2 = 6
  MouseState.Y = -40;  // -20 -> 0x94
  MouseState.Buttons[0] = 0x80;  // left
  SfcLatch();
  const uint8_t status = 64 + 16 + 1;
  std::vector<int> expected(8, 0);
  for (int b : BitsOf(status, 8, true)) expected.push_back(b);
  for (int b : BitsOf(0x94, 8, true)) expected.push_back(b);
  for (int b : BitsOf(0x06, 8, true)) expected.push_back(b);
  expected.push_back(1);
  expected.push_back(1);
  EXPECT_EQ(SfcBits(Port2Read, 34), expected);
}

TEST_F(DevicesTest, ReadingTheMouseWhileLatchedCyclesTheSpeed) {
  testing_support::SelectMachine(sysSFC);
  JoyMaps[0].Device = DEVICE_MOUSE;
  Input_AttachDevices(1);
  MouseState.Buttons[1] = 0x80;  // right button: the first status bit
  PortLatch = 1;
  Port1Strobe();
  const uint32_t report = SFCMouseShift;
  std::vector<int> speeds;
  for (int i = 0; i < 4; i++) {
    Port1Read(0);
    speeds.push_back(SFCMouseSpeed);
  }
  EXPECT_EQ(speeds, (std::vector<int>{1, 2, 0, 1}));
  EXPECT_EQ(SFCMouseShift, report);
  PortLatch = 0;
  EXPECT_EQ(SfcBits(Port1Read, 9), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(DevicesTest, SuperScopeButtonsAndMask) {
  testing_support::SelectMachine(sysSFC);
  JoyMaps[1].Device = DEVICE_SCOPE;
  Input_AttachDevices(2);
  EXPECT_EQ(ScopeAttached, 1);
  EXPECT_EQ(ScopeMask, 0x62);

  ScopeFireDown();
  ScopePause();
  ScopeCursorDown();
  SfcLatch();
  EXPECT_EQ(SfcBits(Port2Read, 10), (std::vector<int>{1, 1, 0, 1, 0, 0, 0, 0, 1, 1}));
  // Fire and pause were reported once; the held cursor stays.
  SfcLatch();
  EXPECT_EQ(SfcBits(Port2Read, 8), BitsOf(0x40, 8, true));
  ScopeCursorUp();
  ScopeFireUp();

  // Turbo switch on: fire stays reported while held, and the turbo bit sticks.
  ScopeToggleTurbo();
  EXPECT_EQ(ScopeMask, 0xE2);
  ScopeFireDown();
  SfcLatch();
  EXPECT_EQ(SfcBits(Port2Read, 8), BitsOf(0xA0, 8, true));
  SfcLatch();
  EXPECT_EQ(SfcBits(Port2Read, 8), BitsOf(0xA0, 8, true));
  ScopeFireUp();
  ScopeToggleTurbo();
  SfcLatch();
  EXPECT_EQ(SfcBits(Port2Read, 8), BitsOf(0x20, 8, true));
  ScopeAttach();
  EXPECT_EQ(ScopeButtons, 0);
}

TEST_F(DevicesTest, ScopeAimOffScreenSetsTheOffScreenBit) {
  JoyMaps[1].Device = DEVICE_SCOPE;
  testing_support::SelectMachine(sysSFC);
  Input_AttachDevices(2);
  struct Case {
    int32_t X, Y;
    bool OffScreen;
  } cases[] = {
      {-1, 10, true},  // halves to -1: left of the picture
      {-2, 10, true},  {0, 0, false},   {1, 1, false},      {511, 479, false}, {512, 10, true},
      {10, 480, true}, {10, -3, true},  {-1000, -1000, true},
  };
  SFCWRIOLatch = 0x80;
  for (const Case& c : cases) {
    ScopeButtons = 0x80;
    STAT78 = 0;
    OPHCT = OPVCT = 0x1FF;
    ScopeAim(c.X, c.Y);
    EXPECT_EQ((ScopeButtons & 2) != 0, c.OffScreen) << c.X << "," << c.Y;
    EXPECT_EQ(ScopeButtons & 0xFD, 0x80);
    // On screen the picture unit's counters latch at the halved position.
    EXPECT_EQ((STAT78 & 0x40) != 0, !c.OffScreen) << c.X << "," << c.Y;
    if (!c.OffScreen) {
      EXPECT_EQ(OPHCT, c.X / 2);
      EXPECT_EQ(OPVCT, c.Y / 2);
    }
  }
  // With the I/O port's latch line low nothing latches.
  SFCWRIOLatch = 0;
  STAT78 = 0;
  ScopeAim(100, 100);
  EXPECT_EQ(STAT78 & 0x40, 0);
  SFCWRIOLatch = 0xFF;
}

TEST_F(DevicesTest, TurboFilesReportTheirIdentification) {
  testing_support::SelectMachine(sysSFC);
  JoyMaps[1].Device = DEVICE_TURBOFILE;
  Input_AttachDevices(2);
  SfcLatch();
  std::vector<int> expected = BitsOf(0x000E, 16, true);
  expected.push_back(1);
  EXPECT_EQ(SfcBits(Port2Read, 17), expected);

  JoyMaps[1].Device = DEVICE_SUPERTURBOFILE;
  Input_AttachDevices(2);
  SfcLatch();
  expected = BitsOf(0x000EFE20, 32, true);
  expected.push_back(1);
  EXPECT_EQ(SfcBits(Port2Read, 33), expected);
}

TEST_F(DevicesTest, NttDataPadSendsThirtyTwoBitsLeastSignificantFirst) {
  testing_support::SelectMachine(sysSFC);
  JoyMaps[0].Device = DEVICE_NTTJOYPAD;
  JoyMaps[1].Device = DEVICE_NTTJOYPAD;
  Input_AttachDevices(0);
  Press(1, JOY_Y);
  Press(1, 17);  // digit 0
  Press(1, 32);  // the last key
  SfcLatch();
  uint32_t report = (1u << 1) | 0x2000 | (1u << 16) | (1u << 31);
  std::vector<int> expected = BitsOf(report, 32, false);
  expected.push_back(1);
  EXPECT_EQ(SfcBits(Port1Read, 33), expected);
  // Player 2 shares the data-pad keys of the default maps but not Y; bit 13 is always set.
  expected = BitsOf(0x2000 | (1u << 16) | (1u << 31), 32, false);
  EXPECT_EQ(SfcBits(Port2Read, 32), expected);
}

TEST_F(DevicesTest, FamilyKeyboardRowsColumnsAndTapeLines) {
  testing_support::SelectMachine(sysNES);
  JoyMaps[2].Device = DEVICE_KEYBOARD;
  Input_AttachDevices(0);
  // Key index 8 x row + 4 x column + j; give a few keys scan codes and press them.
  std::memset(KeyboardTable, 0, sizeof(KeyboardTable));
  KeyboardTable[512 + 8 * 0 + 4 * 0 + 0] = 30;  // row 0, column 0, j 0
  KeyboardTable[512 + 8 * 3 + 4 * 1 + 3] = 31;  // row 3, column 1, j 3
  KeyboardTable[512 + 8 * 9 + 0] = 32;          // row 9 does not exist
  RawKeyState[30] = RawKeyState[31] = RawKeyState[32] = 0x80;

  auto keys = [] { return static_cast<int>(Port2ReadExtra(Port2Read(0)) & 0x1E); };
  KeyScriptReady = 0;
  NesWrite4016(0x05);  // reset to row 0, column 0, keyboard enabled
  EXPECT_EQ(FamilyKeyboardRow, 0);
  EXPECT_EQ(KeyScriptReady, 1);
  EXPECT_EQ(keys(), 0x0E);  // j 0 (bit 4) pressed, the others released
  NesWrite4016(0x06);       // column 1 of row 0
  EXPECT_EQ(FamilyKeyboardRow, 0);
  EXPECT_EQ(keys(), 0x1E);
  // Each 1 -> 0 change of bit 1 moves to the next row.
  for (int row = 1; row <= 3; row++) {
    NesWrite4016(0x04);
    EXPECT_EQ(FamilyKeyboardRow, row);
    NesWrite4016(0x06);
  }
  EXPECT_EQ(keys(), 0x1C);  // row 3, column 1: j 3 (bit 1) pressed
  for (int row = 4; row <= 9; row++) {
    NesWrite4016(0x04);
    NesWrite4016(0x06);
  }
  EXPECT_EQ(FamilyKeyboardRow, 9);
  EXPECT_EQ(keys(), 0);  // row 9: nothing read, all four bits 0
  NesWrite4016(0x04);
  EXPECT_EQ(FamilyKeyboardRow, 0);  // wrapped after row 9
  // Keyboard disabled (bit 2 clear): the extra bits stay out.
  NesWrite4016(0x00);
  EXPECT_EQ(keys(), 0);

  // Tape lines: the output level jumps on bit 0 changes, the input shows in bit 1 of $4016.
  NesWrite4016(0x05);
  EXPECT_EQ(TapeOutLevel, 0x78000000);
  EXPECT_EQ(TapeOut_Sample(), 15360);
  NesWrite4016(0x04);
  EXPECT_EQ(TapeOutLevel, static_cast<int32_t>(0x88000000u));
  EXPECT_EQ(TapeOut_Sample(), -15360);
  TapeIn_SetSample(-1);
  EXPECT_EQ(Port1ReadExtra(Port1Read(0)) & 2, 2u);
  TapeIn_SetSample(0);
  EXPECT_EQ(Port1ReadExtra(Port1Read(0)) & 2, 0u);
  TapeIn_SetSample(-32768);
  NesWrite4016(0x00);
  EXPECT_EQ(Port1ReadExtra(Port1Read(0)) & 2, 0u);  // only while bit 2 is set
}
