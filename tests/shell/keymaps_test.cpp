/*
 * Checks the key maps that tie emulated controller positions to host key codes, the routines that
 * read those maps into serial pad reports, and Input_AttachDevices, which installs port read and
 * strobe hooks for each machine and device kind. Maps are TStandardJoy records, a device kind plus
 * 32 one-based key positions, which are stored and loaded as 33-byte records. The fixture restores
 * default maps, resets port hooks, clears KeyState, the scope flag and the port latch, and
 * deselects the machine before and after every test, because all of these are globals shared with
 * other tests.
 */
#include "shell/keymaps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "loader/gamepak.h"
#include "tests/support/test_support.h"
#include "shell/devices.h"
#include "shell/input.h"
#include "frame/ports.h"

namespace {

class KeymapsTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // Runs the same reset on both sides so a failing test cannot leave hooks or pressed keys behind
  // for the next one.
  static void Reset() {
    Keymaps_SetDefaults();
    Port_ResetHooks();
    ScopeAttached = 0;
    std::memset(KeyState, 0, sizeof(KeyState));
    testing_support::SelectMachine(sysNone);
    PortLatch = 0;
  }
};

}  // namespace

TEST_F(KeymapsTest, DefaultMapsPutThePadsOnTheFirstTwoControllers) {
  // Player 1's key codes for positions 1-12; player 2 uses the same list plus 16, e.g. 225 becomes
  // 241, inside the Joy 1 block that starts at 240.
  const uint8_t pad1[12] = {225, 227, 230, 231, 234, 235, 232, 233, 224, 226, 228, 229};
  // Positions 17-32 are shared by both players; the 0 at position 31 marks it unassigned.
  const uint8_t extra[16] = {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 219, 221, 190, 8, 0, 59};
  for (int player = 1; player <= 2; player++) {
    const TStandardJoy& map = JoyMaps[player - 1];
    EXPECT_EQ(map.Device, DEVICE_JOYPAD);
    for (int k = 1; k <= 12; k++) EXPECT_EQ(map.Key(k), pad1[k - 1] + (player == 2 ? 16 : 0)) << player << "/" << k;
    for (int k = 13; k <= 16; k++) EXPECT_EQ(map.Key(k), 0);
    for (int k = 17; k <= 32; k++) EXPECT_EQ(map.Key(k), extra[k - 17]);
  }
  // Players 3-5 are all zeros, device included.
  for (int player = 3; player <= 5; player++) {
    TStandardJoy zero{};
    EXPECT_EQ(std::memcmp(&JoyMaps[player - 1], &zero, sizeof(zero)), 0) << player;
  }
}

// Without a joystick player 1 plays on the keyboard: every pad button has a
// key of its own, and none is a key the window takes for itself.
TEST_F(KeymapsTest, KeyboardMapGivesEveryPadButtonAKeyOfItsOwn) {
  const TStandardJoy map = Keymaps_KeyboardDefault();
  EXPECT_EQ(map.Device, DEVICE_JOYPAD);
  const struct {
    int Position;
    uint8_t Key;
  } keys[] = {{JOY_B, 'Z'},     {JOY_Y, 'A'},    {JOY_SELECT, 161}, {JOY_START, 13}, {JOY_UP, 38}, {JOY_DOWN, 40},
              {JOY_LEFT, 37},   {JOY_RIGHT, 39}, {JOY_A, 'X'},      {JOY_X, 'S'},    {JOY_L, 'Q'}, {JOY_R, 'W'}};
  for (const auto& k : keys) EXPECT_EQ(map.Key(k.Position), k.Key) << "position " << k.Position;
  // Escape, Page Up (the Commodore 64's RESTORE), the disk sides 1-4, F2/F3
  // with Shift, F10-F12.
  const uint8_t window[] = {27, 33, '1', '2', '3', '4', 113, 114, 121, 122, 123};
  // Positions 1-12 are checked pairwise: none is 0, none repeats another, and none is a window
  // key.
  for (int a = 1; a <= 12; a++) {
    EXPECT_NE(map.Key(a), 0) << "position " << a;
    for (int b = a + 1; b <= 12; b++) EXPECT_NE(map.Key(a), map.Key(b)) << "positions " << a << " and " << b;
    for (uint8_t key : window) EXPECT_NE(map.Key(a), key) << "position " << a;
  }
}

// The built-in map on this machine: the controllers' codes once a joystick
// is connected, player 1's keyboard map while none is.
TEST_F(KeymapsTest, DefaultForTakesTheKeyboardOnlyForPlayerOneWithoutAJoystick) {
  const struct {
    int Player, Joysticks;
    TStandardJoy Map;
  } rows[] = {
      {1, 0, Keymaps_KeyboardDefault()},
      {1, 1, Keymaps_Default(1)},
      {2, 0, Keymaps_Default(2)},
      {3, 0, Keymaps_Default(3)},
  };
  // Only player 1 with no joystick gets the keyboard map; players 2 and 3 get the controller map
  // even with no joystick.
  for (const auto& row : rows) {
    const TStandardJoy map = Keymaps_DefaultFor(row.Player, row.Joysticks);
    EXPECT_EQ(std::memcmp(&map, &row.Map, sizeof(map)), 0) << row.Player << " with " << row.Joysticks;
  }
}

TEST_F(KeymapsTest, ReadPadPutsPositionOneInBitZero) {
  KeyState[225] = 0x80;  // player 1 B
  KeyState[229] = 0x80;  // player 1 R
  // Position n is reported in bit n - 1: B at position 1 in bit 0, R at position 12 in bit 11; the
  // second argument is how many positions are read.
  EXPECT_EQ(Joypad_ReadPad1(0, 16), (1u << 0) | (1u << 11));
  EXPECT_EQ(Joypad_ReadPad2(0, 16), 0u);
  // The accumulator's earlier bits move up by count.
  EXPECT_EQ(Joypad_ReadPad1(1, 12), (1u << 12) | 1u | (1u << 11));
  KeyState[51] = 1;  // the 3 key: position 20 of the data pad
  // Key 51 is extra[3], position 20, so reading 32 positions sets bit 19.
  EXPECT_EQ(Joypad_ReadPad1(0, 32), 1u | (1u << 11) | (1u << 19));
  KeyState[241] = 1;  // player 2 B
  // 241 is 225 + 16, player 2's B.
  EXPECT_EQ(Joypad_ReadPad2(0, 16), 1u);
}

TEST_F(KeymapsTest, SingleButtonRoutinesTestTheirOwnKey) {
  using Routine = uint32_t (*)(uint32_t);
  struct Case {
    Routine Fn;
    int Player, Position;
  } cases[] = {
      {Joypad_Pad1B, 1, JOY_B},         {Joypad_Pad1Select, 1, JOY_SELECT}, {Joypad_Pad1Start, 1, JOY_START},
      {Joypad_Pad1Up, 1, JOY_UP},       {Joypad_Pad1Down, 1, JOY_DOWN},     {Joypad_Pad1Left, 1, JOY_LEFT},
      {Joypad_Pad1Right, 1, JOY_RIGHT}, {Joypad_Pad1A, 1, JOY_A},           {Joypad_Pad1X, 1, JOY_X},
      {Joypad_Pad2B, 2, JOY_B},         {Joypad_Pad2Select, 2, JOY_SELECT}, {Joypad_Pad2Start, 2, JOY_START},
      {Joypad_Pad2Up, 2, JOY_UP},       {Joypad_Pad2Down, 2, JOY_DOWN},     {Joypad_Pad2Left, 2, JOY_LEFT},
      {Joypad_Pad2Right, 2, JOY_RIGHT}, {Joypad_Pad2A, 2, JOY_A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "player " << c.Player << " position " << c.Position);
    std::memset(KeyState, 0, sizeof(KeyState));
    // Each routine shifts the accumulator left one and adds its key: 3 becomes 6 released and 7
    // pressed.
    EXPECT_EQ(c.Fn(3), 6u);
    KeyState[JoyMaps[c.Player - 1].Key(c.Position)] = 0x80;
    EXPECT_EQ(c.Fn(3), 7u);
    // Only that key: every other routine still reads it as released.
    for (const Case& other : cases) {
      // A routine whose key is the same code would also see it pressed, so it is skipped.
      if (other.Fn != c.Fn && JoyMaps[other.Player - 1].Key(other.Position) != JoyMaps[c.Player - 1].Key(c.Position)) {
        EXPECT_EQ(other.Fn(0), 0u);
      }
    }
  }
}

TEST_F(KeymapsTest, AnUnassignedPositionIsNeverPressed) {
  JoyMaps[0].Key(JOY_A) = 0;
  KeyState[0] = 1;  // even if something wrote the unused entry
  // Key 0 means no key, so the position reads as released even when KeyState[0] is set; bit 8 of
  // the report is where JOY_A appears.
  EXPECT_EQ(Joypad_Pad1A(0), 0u);
  EXPECT_EQ(Joypad_ReadPad1(0, 16) & (1u << 8), 0u);
}

TEST_F(KeymapsTest, AttachDevicesBindsEachKindForEachMachine) {
  struct Case {
    TSystemCode System;
    int Player;
    TSerial_Device Device;
    TPortRead Read;
    TPortStrobe Strobe;
    uint8_t Joystick;
  } cases[] = {
      {sysNES, 1, DEVICE_JOYPAD, NESPad_Read1, NESPad_Strobe1, 0},
      {sysSFC, 1, DEVICE_JOYPAD, SFCPad_Read1, SFCPad_Strobe1, 0},
      {sysC64, 1, DEVICE_JOYPAD, NESPad_Read1, NESPad_Strobe1, 1},  // the NES pad's report
      {sysDMG, 1, DEVICE_JOYPAD, NESPad_Read1, NESPad_Strobe1, 0},  // the NES pad's report
      {sysSMS, 1, DEVICE_JOYPAD, NESPad_Read1, NESPad_Strobe1, 0},  // NES pad reports
      {sysNES, 1, DEVICE_MOUSE, SFCMouse_Read, SFCMouse_Strobe, 0},
      {sysDMG, 1, DEVICE_NTTJOYPAD, NTTPad_Read1, NTTPad_Strobe1, 0},
      {sysSFC, 1, DEVICE_SCOPE, Port_NoRead, Port_NoStrobe, 0},
      {sysSFC, 1, DEVICE_NONE, Port_NoRead, Port_NoStrobe, 0},
      {sysNES, 2, DEVICE_JOYPAD, NESPad_Read2, NESPad_Strobe2, 0},
      {sysSMS, 2, DEVICE_JOYPAD, NESPad_Read2, NESPad_Strobe2, 0},
      {sysSFC, 2, DEVICE_JOYPAD, SFCPad_Read2, SFCPad_Strobe2, 0},
      {sysC64, 2, DEVICE_JOYPAD, NESPad_Read2, NESPad_Strobe2, 1},
      {sysSFC, 2, DEVICE_MOUSE, SFCMouse_Read, SFCMouse_Strobe, 0},
      {sysSFC, 2, DEVICE_SCOPE, Scope_Read, Scope_Strobe, 0},
      {sysSFC, 2, DEVICE_TURBOFILE, TurboFile_Read, TurboFile_Strobe, 0},
      {sysSFC, 2, DEVICE_SUPERTURBOFILE, SuperTurboFile_Read, SuperTurboFile_Strobe, 0},
      {sysSFC, 2, DEVICE_NTTJOYPAD, NTTPad_Read2, NTTPad_Strobe2, 0},
      {sysNES, 2, DEVICE_ZAPPER, Port_NoRead, Port_NoStrobe, 0},
      {sysNES, 2, DEVICE_JRAMODEM, Port_NoRead, Port_NoStrobe, 0},
      {sysNES, 2, DEVICE_KEYBOARD, Port_NoRead, Port_NoStrobe, 0},
  };
  // Each case is attached twice, once for all ports with 0 and once for this player's port alone,
  // and both must give the same hooks.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "system " << int(c.System) << " player " << c.Player << " device "
                                    << int(c.Device));
    for (int port : {0, c.Player}) {
      Port_ResetHooks();
      // Presetting a real reader makes rows that expect Port_NoRead prove the hook was replaced,
      // not just left from the reset.
      Port1Read = Port2Read = NESPad_Read1;  // something to be replaced
      Port1Read2 = Port2Read2 = NESPad_Read1;
      ScopeAttached = 0;
      testing_support::SelectMachine(c.System);
      JoyMaps[c.Player - 1].Device = c.Device;
      Input_AttachDevices(port);
      TPortRead read = c.Player == 1 ? Port1Read : Port2Read;
      TPortStrobe strobe = c.Player == 1 ? Port1Strobe : Port2Strobe;
      EXPECT_EQ(read, c.Read);
      EXPECT_EQ(strobe, c.Strobe);
      // The second read hook of the attached port is Port_NoRead in every row.
      EXPECT_EQ(c.Player == 1 ? Port1Read2 : Port2Read2, Port_NoRead);
      EXPECT_EQ(c.Player == 1 ? Port1Joystick : Port2Joystick, c.Joystick);
      // Only a scope on player 2 sets ScopeAttached; a scope on player 1 gets no reader.
      EXPECT_EQ(ScopeAttached, c.Player == 2 && c.Device == DEVICE_SCOPE ? 1 : 0);
    }
    // Puts this player's device back so later rows start from a joypad.
    JoyMaps[c.Player - 1].Device = DEVICE_JOYPAD;
  }
}

TEST_F(KeymapsTest, AttachingOnePortLeavesTheOthersAlone) {
  testing_support::SelectMachine(sysSFC);
  JoyMaps[1].Device = DEVICE_SCOPE;
  JoyMaps[2].Device = DEVICE_KEYBOARD;
  // Port 0 attaches every player: the scope on port 2 and player 3's keyboard on the expansion
  // write hook.
  Input_AttachDevices(0);
  ASSERT_EQ(Port2Read, Scope_Read);
  ASSERT_EQ(ScopeAttached, 1);
  ASSERT_EQ(ExpansionWrite, FamilyKeyboard_Write);

  JoyMaps[0].Device = DEVICE_MOUSE;
  // Attaching port 1 alone replaces player 1's hooks and keeps the scope and keyboard.
  Input_AttachDevices(1);
  EXPECT_EQ(Port1Read, SFCMouse_Read);
  EXPECT_EQ(Port2Read, Scope_Read);
  EXPECT_EQ(ScopeAttached, 1);
  EXPECT_EQ(ExpansionWrite, FamilyKeyboard_Write);

  JoyMaps[2].Device = DEVICE_NONE;
  // Player 3 drives the expansion write and both extra reads; with no device all three are reset.
  Input_AttachDevices(3);
  EXPECT_EQ(ExpansionWrite, Port_NoWrite);
  EXPECT_EQ(Port1ReadExtra, Port_NoExtra);
  EXPECT_EQ(Port2ReadExtra, Port_NoExtra);
  EXPECT_EQ(Port2Read, Scope_Read);

  JoyMaps[2].Device = DEVICE_KEYBOARD;
  // The keyboard sets the write hook and one extra read for each port.
  Input_AttachDevices(3);
  EXPECT_EQ(ExpansionWrite, FamilyKeyboard_Write);
  EXPECT_EQ(Port1ReadExtra, FamilyKeyboard_Read4016);
  EXPECT_EQ(Port2ReadExtra, FamilyKeyboard_Read4017);

  // Players 4 and 5 have no port: nothing changes.
  for (int port : {4, 5, -1}) {
    // 4, 5 and -1 name no port, so attaching them changes nothing.
    Input_AttachDevices(port);
    EXPECT_EQ(Port1Read, SFCMouse_Read);
    EXPECT_EQ(Port2Read, Scope_Read);
    EXPECT_EQ(ExpansionWrite, FamilyKeyboard_Write);
  }
}

TEST_F(KeymapsTest, StoredRecordsAreTakenOnlyAtExactlyThirtyThreeBytes) {
  std::vector<uint8_t> record(40, 0);
  record[0] = DEVICE_NTTJOYPAD;
  for (int i = 1; i < 40; i++) record[i] = static_cast<uint8_t>(i);
  const TStandardJoy before = JoyMaps[0];
  // Every size but 33 is refused and leaves the map as it was.
  for (size_t size : {size_t(0), size_t(1), size_t(32), size_t(34), size_t(40)}) {
    EXPECT_FALSE(Keymaps_LoadRecord(1, record.data(), size)) << size;
    EXPECT_EQ(std::memcmp(&JoyMaps[0], &before, sizeof(before)), 0) << size;
  }
  // Players outside 1-5 and a null buffer are refused too.
  EXPECT_FALSE(Keymaps_LoadRecord(0, record.data(), 33));
  EXPECT_FALSE(Keymaps_LoadRecord(6, record.data(), 33));
  EXPECT_FALSE(Keymaps_LoadRecord(1, nullptr, 33));

  // Byte 0 is the device and byte k the key of position k, so storing the record back gives the
  // same 33 bytes.
  ASSERT_TRUE(Keymaps_LoadRecord(4, record.data(), 33));
  EXPECT_EQ(JoyMaps[3].Device, DEVICE_NTTJOYPAD);
  EXPECT_EQ(JoyMaps[3].Key(1), 1);
  EXPECT_EQ(JoyMaps[3].Key(32), 32);
  uint8_t out[33];
  Keymaps_StoreRecord(4, out);
  EXPECT_EQ(std::memcmp(out, record.data(), 33), 0);
}

TEST_F(KeymapsTest, KeyNames) {
  struct Case {
    uint8_t Code;
    std::string Name;
  } cases[] = {
      {8, "Backspace"},      {13, "Enter"},        {27, "Esc"},           {32, "Sp"},
      {37, "Left"},          {46, "Del"},          {65, "A"},             {'7', "7"},
      {96, "(Num) 0"},       {105, "(Num) 9"},     {107, "(Num) +"},      {108, "l"},
      {112, "F1"},           {123, "F12"},         {135, "F24"},          {144, "Num Lock"},
      {160, "Left Shift"},   {165, "Right Alt"},   {187, "+"},            {220, "\\"},
      {222, "'"},            {224, "(Joy 0) 0"},   {231, "(Joy 0) 7"},    {232, "(Joy 0) left"},
      {235, "(Joy 0) down"}, {240, "(Joy 1) 0"},   {249, "(Joy 1) right"}, {251, "(Joy 1) down"},
      {0, std::string(1, '\0')}, {252, std::string(1, char(252))},
  };
  // A code with no name comes back as a one-character string of the code itself, as the rows for 0
  // and 252 show.
  for (const Case& c : cases) EXPECT_EQ(Input_KeyName(c.Code).Str(), c.Name) << int(c.Code);
}
