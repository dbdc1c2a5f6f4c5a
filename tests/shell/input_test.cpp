/*
 * Checks the host input layer: scan-code tables, how host key, mouse and controller events turn
 * into KeyState, MouseState and JoyState on each Input_Poll, and the key script that replays a
 * text file as typed keys. The fixture opens input, installs a fake joystick source backed by the
 * two file-scope arrays, and resets the script. Tear-down releases held host keys, closes input
 * and clears the shared KeyboardTable so no test sees another's state. Host events only become
 * visible through a poll, so each test feeds events first and then polls.
 */
#include "shell/input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/test_support.h"

namespace {

// Each pair is a scan code and the key code expected at that index of ScanToKeyCode; the rows that
// expect 0 check that unmapped codes, 0 included, read as 0.
TEST(ScanCodes, SetOneCodesToKeyCodes) {
  const std::pair<int, int> cases[] = {
      {1, 27},   {2, 49},   {10, 57},  {11, 48},  {13, 59},  {16, 81},  {30, 65},
      {44, 90},  {57, 32},  {59, 112}, {68, 121}, {87, 122}, {88, 123}, {71, 103},
      {82, 96},  {83, 110}, {157, 163}, {184, 165}, {200, 38}, {203, 37}, {205, 39},
      {208, 40}, {211, 46}, {221, 93},  {156, 0},  {0, 0},    {84, 0},
  };
  for (auto [scan, key] : cases) EXPECT_EQ(ScanToKeyCode[scan], key) << "scan " << scan;
}

TEST(ScanCodes, NativeX11CodesToSetOne) {
  // X11 key codes are evdev codes + 8; the keys of the main block keep their
  // number, the extended ones gain the 0x80 bit.
  const std::pair<uint32_t, int> cases[] = {
      {9, 1},       {38, 30},  {36, 28},  {50, 42},  {62, 54},  {96, 88},
      {111, 0xC8},  {113, 0xCB}, {114, 0xCD}, {116, 0xD0}, {105, 0x9D}, {104, 0x9C},
      {108, 0xB8},  {118, 0xD2}, {119, 0xD3}, {110, 0xC7}, {0, 0},     {7, 0},
      {200, 0},
  };
  // The main-block rows follow the rule directly, e.g. 9 - 8 = 1 and 38 - 8 = 30; native codes 0,
  // 7 and 200 are outside what is mapped and must give 0.
  for (auto [native, scan] : cases) EXPECT_EQ(Input_NativeToScanCode(native), scan) << native;
}

// State the fake source hands back; SetUp clears it and centres every axis before each test.
TJoyState fakePads[4];
bool fakePresent[4];
bool PadPresent(int n) { return fakePresent[n]; }
// Always succeeds and copies the whole stored state for pad n.
bool PadRead(int n, TJoyState& out) {
  out = fakePads[n];
  return true;
}
// Only the presence test and the reader are supplied; the first member is left null.
const TJoystickSource kPads = {nullptr, PadPresent, PadRead};

class HostInput : public ::testing::Test {
 protected:
  void SetUp() override {
    Input_Open(true, true);
    std::memset(fakePads, 0, sizeof(fakePads));
    // 0x8000 is the centred axis: ControllerAxisThresholds shows a zero axis reads as held left,
    // so zeroed pads would press directions.
    for (auto& p : fakePads) p.X = p.Y = 0x8000;
    std::memset(fakePresent, 0, sizeof(fakePresent));
    Input_SetJoystickSource(&kPads);
    KeyScript_Reset();
  }
  void TearDown() override {
    // Host keys are released before closing so a key held in one test cannot show in the next.
    Input_HostReleaseAll();
    Input_Close();
    KeyScript_Reset();
    std::memset(KeyboardTable, 0, sizeof(KeyboardTable));
  }
};

TEST_F(HostInput, OppositeArrowsCancel) {
  Input_HostKey(0xCB, true);  // left
  Input_Poll(true);
  EXPECT_NE(KeyState[37], 0);
  Input_HostKey(0xCD, true);  // and right
  Input_Poll(true);
  // With left and right both held, neither direction reads as down.
  EXPECT_EQ(KeyState[37], 0);
  EXPECT_EQ(KeyState[39], 0);
  Input_HostKey(0xC8, true);  // up alone still reads
  Input_Poll(true);
  EXPECT_NE(KeyState[38], 0);
  EXPECT_EQ(KeyState[0], 0);
}

TEST_F(HostInput, InactiveWindowReadsEverythingReleased) {
  fakePresent[0] = true;
  fakePads[0].Buttons[0] = 0x80;
  Input_HostKey(30, true);
  Input_HostMouseMove(5, 5);
  // Polling with false hides held keys, pad buttons and mouse motion; the held key and button come
  // back on the next active poll.
  Input_Poll(false);
  for (int k = 0; k < 256; k++) ASSERT_EQ(KeyState[k], 0) << k;
  EXPECT_EQ(MouseState.X, 0);
  Input_Poll(true);
  EXPECT_NE(KeyState[65], 0);
  // 224 is controller 1 button 0, the start of the Joy 0 block of key codes.
  EXPECT_NE(KeyState[224], 0);
  EXPECT_EQ(MouseState.X, 0);  // motion made while inactive is dropped
}

TEST_F(HostInput, ControllerAxisThresholds) {
  fakePresent[0] = fakePresent[1] = true;
  const struct {
    int32_t x;
    bool left, right;
  } cases[] = {{0x3FFF, true, false}, {0x4000, false, false}, {0xC000, false, false},
               {0xC001, false, true}, {0, true, false},       {0xFFFF, false, true}};
  // Pad 1's X and pad 2's Y get the same value; 0x3FFF is still left, 0x4000 and 0xC000 are both
  // centre, 0xC001 is right, so both cutoffs are exclusive.
  for (const auto& c : cases) {
    fakePads[0].X = c.x;
    fakePads[1].Y = c.x;
    Input_Poll(true);
    EXPECT_EQ(KeyState[232] != 0, c.left) << std::hex << c.x;
    EXPECT_EQ(KeyState[233] != 0, c.right) << std::hex << c.x;
    EXPECT_EQ(KeyState[250] != 0, c.left) << std::hex << c.x;   // controller 2 up
    EXPECT_EQ(KeyState[251] != 0, c.right) << std::hex << c.x;  // controller 2 down
  }
  // Pad 2 button 7 lands on 240 + 7 = 247; pad 3's button must not reach 224.
  fakePads[1].Buttons[7] = 0x80;
  fakePresent[2] = true;
  fakePads[2].Buttons[0] = 0x80;  // controller 3 is read but not mapped
  Input_Poll(true);
  EXPECT_NE(KeyState[247], 0);
  EXPECT_EQ(KeyState[224], 0);
  EXPECT_EQ(JoyState.Buttons[0], 0x80);  // the state of the controller read last
}

TEST_F(HostInput, MouseMotionIsRelativeToThePreviousPoll) {
  Input_HostMouseMove(3, -2);
  Input_HostMouseMove(4, 0);
  Input_HostMouseButton(0, true);
  Input_Poll(true);
  // Moves are summed between polls: 3 + 4 = 7 on X, -2 + 0 = -2 on Y.
  EXPECT_EQ(MouseState.X, 7);
  EXPECT_EQ(MouseState.Y, -2);
  EXPECT_EQ(MouseState.Buttons[0], 0x80);
  Input_Poll(true);
  // No motion came in since the last poll, so X is 0, while buttons are held levels.
  EXPECT_EQ(MouseState.X, 0);
  EXPECT_EQ(MouseState.Buttons[0], 0x80);  // still held
}

TEST_F(HostInput, PressedKeyIsTheHighestCode) {
  EXPECT_EQ(Input_ReadPressedKey(), 0);
  Input_HostKey(30, true);    // A: 65
  Input_HostKey(0xC8, true);  // Up: 38
  // No poll is needed; of the two down keys the larger key code wins, 65 over 38.
  EXPECT_EQ(Input_ReadPressedKey(), 65);
}

TEST_F(HostInput, ShiftKeyBitIsActiveLow) {
  // Makes scan 30 the key tested for index 5.
  KeyboardTable[512 + 5] = 30;
  Input_Poll(true);
  // Worked: bits 8-15 of 0xAB0000CD are 0x00; shifting left and bringing in 1 gives 0x01, so
  // 0xAB0001CD.
  uint32_t acc = Keyboard_ShiftKeyBit(0xAB0000CD, 5);
  EXPECT_EQ(acc, 0xAB0001CDu);  // key up shifts in 1; bits 0-7 and 16-31 kept
  Input_HostKey(30, true);
  Input_Poll(true);
  // Bits 8-15 are 0x81; shifting left gives 0x102, only the low byte is kept, and 0 comes in, so
  // 0x02 in bits 8-15.
  EXPECT_EQ(Keyboard_ShiftKeyBit(0x00008100, 5), 0x00000200u);  // down shifts in 0
}

// Runs polls with the emulated keyboard scanned before each one and returns
// the characters seen going down, in order.
std::string TypeScript(int polls) {
  std::string typed;
  bool wasDown = false;
  // Ready is set before every poll so the script may advance; polls pass false, so typed keys must
  // show while the window is inactive.
  for (int i = 0; i < polls; i++) {
    KeyScriptReady = 1;
    Input_Poll(false);
    // KeyboardTable holds two scan codes per character at 2 * c; only the first is checked, and
    // counting on the rising edge makes a held key count once.
    bool down = RawKeyState[KeyboardTable[2 * KeyScriptChar]] != 0;
    if (down && !wasDown) typed += static_cast<char>(KeyScriptChar);
    wasDown = down;
  }
  return typed;
}

TEST_F(HostInput, KeyScriptTypesEveryCharacterIncludingTheLast) {
  testing_support::TempFolders folders;
  // Letters get scan codes 16 upward, one per letter.
  for (int c = 'A'; c <= 'Z'; c++) KeyboardTable[2 * c] = static_cast<uint8_t>(c - 'A' + 16);
  testing_support::WriteFile(folders.Path("s.txt"), std::string("ABC"));
  ASSERT_TRUE(KeyScript_Open(folders.Path("s.txt")));
  // 40 polls leave room for hold and gap frames; seeing C checks the last byte is typed.
  EXPECT_EQ(TypeScript(40), "ABC");
  EXPECT_TRUE(KeyScript_Done());
}

TEST_F(HostInput, KeyScriptHoldsAPairForTwoPolls) {
  testing_support::TempFolders folders;
  KeyboardTable[2 * '"'] = 42;  // Shift
  KeyboardTable[2 * '"' + 1] = 3;  // 2
  testing_support::WriteFile(folders.Path("q.txt"), std::string("\""));
  ASSERT_TRUE(KeyScript_Open(folders.Path("q.txt")));
  int bothDown = 0;
  for (int i = 0; i < 10; i++) {
    KeyScriptReady = 1;
    Input_Poll(false);  // typed keys show even while the window is inactive
    // A pressed entry of RawKeyState holds the scan code itself.
    if (RawKeyState[42] == 42 && RawKeyState[3] == 3) {
      bothDown++;
      EXPECT_NE(KeyState[160], 0);
      EXPECT_NE(KeyState[50], 0);
    }
  }
  EXPECT_EQ(bothDown, 2);
}

// Sizes around 512 cover block edges; size 0 must open and finish with no polls.
TEST_F(HostInput, KeyScriptBlockBoundaries) {
  testing_support::TempFolders folders;
  for (int size : {0, 511, 512, 513, 1024}) {
    std::string path = folders.Path('s' + std::to_string(size));
    testing_support::WriteFile(path, std::string(static_cast<size_t>(size), 'x'));
    ASSERT_TRUE(KeyScript_Open(path));
    int taken = 0;
    while (!KeyScript_Done() && taken < 5000) {
      KeyScriptReady = 1;
      // Forcing the frame counter and clearing the hold lets each poll take one byte, so polls
      // equal file bytes; 5000 caps the loop.
      KeyScriptFrames = KeyScriptInterval;
      KeyScriptHold = 0;
      Input_Poll(false);
      taken++;
    }
    EXPECT_EQ(taken, size) << size;
  }
  // A file that doesn't exist fails to open and leaves the script done.
  EXPECT_FALSE(KeyScript_Open(folders.Path("missing.txt")));
  EXPECT_TRUE(KeyScript_Done());
}

}  // namespace
