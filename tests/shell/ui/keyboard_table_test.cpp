// The Family BASIC keyboard table the build writes beside the program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/common.h"
#include "frame/ports.h"
#include "shell/devices.h"
#include "shell/input.h"
#include "shell/keymaps.h"
#include "tests/support/test_support.h"

namespace {

class ShippedKeyboardTable : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> bytes = testing_support::ReadFile(MORVANE_KEYBOARD_BIN);
    ASSERT_EQ(bytes.size(), 768u);
    std::memcpy(KeyboardTable, bytes.data(), 768);
    std::memset(RawKeyState, 0, sizeof(RawKeyState));
    testing_support::SelectMachine(sysNES);
    Keymaps_SetDefaults();
    JoyMaps[2].Device = DEVICE_KEYBOARD;
    Input_AttachDevices(0);
  }
  void TearDown() override {
    std::memset(RawKeyState, 0, sizeof(RawKeyState));
    Port_ResetHooks();
  }
  // The four keys of a row and column as the program reads them (bit 4 is
  // j = 0 ... bit 1 is j = 3; 0 = pressed).
  static int Keys(int row, int column) {
    NesWrite4016(0x05);  // row 0, column 0
    for (int r = 0; r < row; r++) {
      NesWrite4016(0x06);
      NesWrite4016(0x04);
    }
    if (column) NesWrite4016(0x06);
    return static_cast<int>(Port2ReadExtra(Port2Read(0)) & 0x1E);
  }
  static void NesWrite4016(uint8_t value) {
    uint32_t changed = PortLatch ^ value;
    PortLatch = value;
    if (ExpansionWrite) ExpansionWrite(changed);
  }
};

// Host keys (as the key events give them) reach the right matrix positions.
TEST_F(ShippedKeyboardTable, HostKeysReachTheirMatrixPositions) {
  struct Case {
    uint8_t scan;
    int row, column, bit;
  };
  const Case cases[] = {
      {30, 6, 0, 1},    // A
      {28, 0, 0, 3},    // Return
      {57, 8, 1, 3},    // Space
      {0xC8, 8, 0, 3},  // Up
      {42, 7, 1, 4},    // left Shift
      {11, 2, 1, 1},    // 0
      {66, 0, 0, 4},    // F8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Keys(c.row, c.column), 0x1E) << "scan " << int(c.scan) << " before pressing";
    RawKeyState[c.scan] = c.scan;
    EXPECT_EQ(Keys(c.row, c.column), 0x1E & ~(1 << c.bit)) << "scan " << int(c.scan);
    RawKeyState[c.scan] = 0;
  }
}

// Every matrix position has a host key, and no two positions share one.
TEST_F(ShippedKeyboardTable, EveryKeyHasItsOwnHostKey) {
  bool used[256] = {};
  for (int index = 0; index < 72; index++) {
    uint8_t scan = KeyboardTable[512 + index];
    EXPECT_NE(scan, 0) << "position " << index;
    EXPECT_FALSE(used[scan]) << "position " << index;
    used[scan] = true;
  }
}

// The key script types characters through the same matrix.
TEST_F(ShippedKeyboardTable, ScriptCharactersPressTheirKeys) {
  struct Case {
    char c;
    uint8_t first, second;
  };
  const Case cases[] = {{'A', 30, 0}, {'a', 30, 0}, {'1', 2, 0}, {'\n', 28, 0},
                        {' ', 57, 0}, {'"', 42, 3}, {'?', 42, 53}};
  for (const Case& c : cases) {
    unsigned char code = static_cast<unsigned char>(c.c);
    EXPECT_EQ(KeyboardTable[2 * code], c.first) << c.c;
    EXPECT_EQ(KeyboardTable[2 * code + 1], c.second) << c.c;
  }
}

}  // namespace
