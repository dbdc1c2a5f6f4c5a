// Our Commodore 64 keyboard table (c64/keyboard/keyboard.txt through the
// build tool): host keys reach their matrix positions read either way round,
// and the key script's characters press the right keys.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "frame/ports.h"
#include "tests/systems/c64/c64_fixture.h"

namespace {

using c64test::Read;
using c64test::Write;

class C64KeyboardTable : public ::testing::Test {
 protected:
  void SetUp() override {
    Port_ResetHooks();  // no joystick on either port
    ASSERT_TRUE(c64test::LoadMachine(temp));
    const std::vector<uint8_t> bytes = testing_support::ReadFile(MORVANE_C64_KEYBOARD_BIN);
    ASSERT_EQ(bytes.size(), 768u);
    std::memcpy(KeyboardTable, bytes.data(), 768);
    std::memset(RawKeyState, 0, sizeof(RawKeyState));
  }
  void TearDown() override { std::memset(RawKeyState, 0, sizeof(RawKeyState)); }
  // The row lines that read low with only column c driven, and the column
  // lines with only row r driven.
  static uint8_t RowsOf(int c) {
    Write(0xDC02, 0xFF);
    Write(0xDC03, 0x00);
    Write(0xDC00, static_cast<uint8_t>(~(1 << c)));
    return static_cast<uint8_t>(~Read(0xDC01));
  }
  static uint8_t ColumnsOf(int r) {
    Write(0xDC02, 0x00);
    Write(0xDC03, 0xFF);
    Write(0xDC01, static_cast<uint8_t>(~(1 << r)));
    return static_cast<uint8_t>(~Read(0xDC00));
  }
  testing_support::TempFolders temp;
};

TEST_F(C64KeyboardTable, HostKeysReachTheirMatrixPositions) {
  struct Case {
    uint8_t Scan;
    int Column, Row;
  } cases[] = {
      {0x0E, 0, 0},  // Backspace: INST/DEL
      {0x1C, 0, 1},  // Return
      {0xCD, 0, 2},  // cursor right
      {0x3B, 0, 4},  // F1
      {0xD0, 0, 7},  // cursor down
      {0x1E, 1, 2},  // A
      {0x2A, 1, 7},  // left Shift
      {0x2D, 2, 7},  // X
      {0x32, 4, 4},  // M
      {0x0C, 5, 0},  // '-' key: '+'
      {0x36, 6, 4},  // right Shift
      {0x02, 7, 0},  // 1
      {0x39, 7, 4},  // Space
      {0x1D, 7, 5},  // left Ctrl: C=
      {0x01, 7, 7},  // Escape: RUN/STOP
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scan code " << std::hex << int(c.Scan));
    RawKeyState[c.Scan] = 0x80;
    for (int line = 0; line < 8; line++) {
      EXPECT_EQ(RowsOf(line), line == c.Column ? 1 << c.Row : 0) << "column " << line;
      EXPECT_EQ(ColumnsOf(line), line == c.Row ? 1 << c.Column : 0) << "row " << line;
    }
    RawKeyState[c.Scan] = 0;
  }
}

TEST_F(C64KeyboardTable, EveryKeyHasItsOwnHostKey) {
  std::set<uint8_t> keys;
  for (int p = 0; p < 64; p++) {
    const uint8_t scan = KeyboardTable[512 + p];
    EXPECT_NE(scan, 0) << "position " << p;
    keys.insert(scan);
    // The same key read on its row.
    const int column = p / 8, row = 7 - p % 8;
    EXPECT_EQ(KeyboardTable[512 + 64 + 8 * row + 7 - column], scan) << "position " << p;
  }
  EXPECT_EQ(keys.size(), 64u);
}

TEST_F(C64KeyboardTable, ScriptCharactersPressTheirKeys) {
  struct Case {
    char Character;
    uint8_t First, Second;
  } cases[] = {{'a', 0x1E, 0}, {'A', 0x1E, 0}, {'\n', 0x1C, 0}, {' ', 0x39, 0},
               {'"', 0x2A, 0x03}, {'+', 0x0C, 0}, {'?', 0x2A, 0x35}};
  for (const Case& c : cases) {
    EXPECT_EQ(KeyboardTable[2 * static_cast<uint8_t>(c.Character)], c.First) << c.Character;
    EXPECT_EQ(KeyboardTable[2 * static_cast<uint8_t>(c.Character) + 1], c.Second) << c.Character;
  }
}

}  // namespace
