/*
 * Tests the player controls dialog. The dialog edits its own copies of the key maps in box.Maps,
 * one per player. It writes them to JoyMaps and binds the machine's port devices only when OK is
 * pressed. While shown it holds one pause count. The tests also check that Next cycles through
 * players 1 to 5, that Default restores the keys only for players 1 and 2, and how Qt keys are
 * converted to stored key codes. The fixture resets the keymaps, port hooks, machine and held host
 * keys around each test, and closes input at the end.
 */
#include "shell/ui/input_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>

#include "loader/gamepak.h"
#include "tests/support/test_support.h"
#include "shell/devices.h"
#include "shell/frameloop.h"
#include "shell/input.h"
#include "shell/keymaps.h"
#include "frame/ports.h"

namespace {

class InputBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  // Input_Close runs after Reset because one test opens input with Input_Open.
  void TearDown() override {
    Reset();
    Input_Close();
  }
  static void Reset() {
    Keymaps_SetDefaults();
    Port_ResetHooks();
    testing_support::SelectMachine(sysNone);
    Input_HostReleaseAll();
  }
  // The dialog shows the player last shown; start each test on player 1.
  static void ShowPlayer(TInputBox& box, int player) {
    while (box.Device != player) QTest::mouseClick(box.btnNext, Qt::LeftButton);
  }
  // A missing edit yields a marker naming it, so a failed lookup shows in the comparison rather
  // than dereferencing null.
  static QString EditText(TInputBox& box, const char* name) {
    auto* edit = box.findChild<QLineEdit*>(name);
    return edit ? edit->text() : QString("<missing %1>").arg(name);
  }
};

}  // namespace

TEST_F(InputBoxTest, ShowsThePlayersKeysAndPausesWhileOpen) {
  TInputBox box;
  ShowPlayer(box, 1);
  // The count is compared against the value taken before showing, not against zero. The check
  // holds even if the count was above zero when the test began.
  const uint32_t pauseBefore = PauseCount;
  box.show();
  EXPECT_EQ(PauseCount, pauseBefore + 1);
  EXPECT_EQ(box.windowTitle(), "Player Controls: Controller 1");
  for (const char* name : {"btnOK", "btnCancel", "btnDefault", "btnNext"})
    EXPECT_NE(box.findChild<QPushButton*>(name), nullptr) << name;
  EXPECT_EQ(box.findChild<QPushButton*>("btnNext")->text(), "Next >>");
  const char* captions[12] = {"B", "Y", "Select", "Start", "Up", "Down", "Left", "Right", "A", "X", "L", "R"};
  const char* buttons[12] = {"Button1", "Button2", "Button3", "Button4", "Button5", "Button6",
                             "Button7", "Button8", "Button9", "ButtonA", "ButtonB", "ButtonC"};
  for (int i = 0; i < 12; i++) {
    auto* b = box.findChild<QPushButton*>(buttons[i]);
    ASSERT_NE(b, nullptr) << buttons[i];
    EXPECT_EQ(b->text(), captions[i]);
  }
  // After Keymaps_SetDefaults, player 1's edits show joystick entries for the first joystick.
  EXPECT_EQ(EditText(box, "Edit1"), "(Joy 0) 1");     // B
  EXPECT_EQ(EditText(box, "Edit5"), "(Joy 0) up");    // Up
  EXPECT_EQ(EditText(box, "Edit9"), "(Joy 0) 0");     // A
  EXPECT_EQ(EditText(box, "EditC"), "(Joy 0) 5");     // R
  box.hide();
  EXPECT_EQ(PauseCount, pauseBefore);
  {
    TInputBox open;
    open.show();
    EXPECT_EQ(PauseCount, pauseBefore + 1);
  }
  // The destructor of a box destroyed while still shown must release its pause. Otherwise the
  // count would stay one higher.
  EXPECT_EQ(PauseCount, pauseBefore) << "destroyed while open";
}

TEST_F(InputBoxTest, KeysTypedIntoAnEditAreStoredOnlyOnOk) {
  testing_support::SelectMachine(sysNES);
  {
    TInputBox box;
    ShowPlayer(box, 1);
    box.show();
    auto* edit1 = box.findChild<QLineEdit*>("Edit1");
    auto* editA = box.findChild<QLineEdit*>("EditA");
    QTest::keyClick(edit1, Qt::Key_A);
    QTest::keyClick(editA, Qt::Key_Left);
    EXPECT_EQ(edit1->text(), "A");
    EXPECT_EQ(editA->text(), "Left");
    // Typing into an edit changes only box.Maps. JoyMaps keeps its code 225 until OK, and Cancel
    // leaves it there.
    EXPECT_EQ(box.Maps[0].Key(JOY_B), 'A');
    EXPECT_EQ(JoyMaps[0].Key(JOY_B), 225) << "not before OK";
    QTest::mouseClick(box.findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(JoyMaps[0].Key(JOY_B), 225);
    // Port1Read stays Port_NoRead, which shows that Cancel bound no device to the port even with
    // sysNES selected.
    EXPECT_EQ(Port1Read, Port_NoRead) << "Cancel binds nothing";
  }
  {
    TInputBox box;
    box.show();
    // Escape and Enter are keys to assign here, not dialog keys.
    QTest::keyClick(box.findChild<QLineEdit*>("Edit2"), Qt::Key_Escape);
    QTest::keyClick(box.findChild<QLineEdit*>("Edit3"), Qt::Key_Return);
    QTest::keyClick(box.findChild<QLineEdit*>("Edit4"), Qt::Key_F5);
    // The box is still visible, so neither Escape nor Return closed or accepted it. Both were
    // taken as keys for their edits.
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(EditText(box, "Edit2"), "Esc");
    EXPECT_EQ(EditText(box, "Edit3"), "Enter");
    EXPECT_EQ(EditText(box, "Edit4"), "F5");
    QTest::mouseClick(box.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
  }
  // The three keys typed before OK reach JoyMaps as codes 27, 13 and 116, the entries for Edit2,
  // Edit3 and Edit4.
  EXPECT_EQ(JoyMaps[0].Key(JOY_Y), 27);
  EXPECT_EQ(JoyMaps[0].Key(JOY_SELECT), 13);
  EXPECT_EQ(JoyMaps[0].Key(JOY_START), 116);
  // On OK, the NES pad readers are bound to both ports.
  EXPECT_EQ(Port1Read, NESPad_Read1) << "OK binds the devices";
  EXPECT_EQ(Port2Read, NESPad_Read2);
}

TEST_F(InputBoxTest, ButtonsTakeTheKeyHeldWhileClicking) {
  Input_Open(true, false);
  TInputBox box;
  ShowPlayer(box, 2);
  box.show();
  // The A key is held through the dialog's own key events.
  auto* button2 = box.findChild<QPushButton*>("Button2");
  button2->setFocus();
  QTest::keyPress(button2, Qt::Key_A);
  // A click while a key is held assigns that key to the button's entry. Button2 belongs to JOY_Y,
  // so player 2's map takes 'A' and Edit2 shows it.
  QTest::mouseClick(button2, Qt::LeftButton);
  EXPECT_EQ(EditText(box, "Edit2"), "A");
  EXPECT_EQ(box.Maps[1].Key(JOY_Y), 'A');
  QTest::keyRelease(button2, Qt::Key_A);
  // With nothing held, the click stores code 0, and the edit shows a single NUL character.
  QTest::mouseClick(box.findChild<QPushButton*>("ButtonB"), Qt::LeftButton);
  EXPECT_EQ(box.Maps[1].Key(JOY_L), 0);
  EXPECT_EQ(EditText(box, "EditB"), QString(QChar(0)));
}

TEST_F(InputBoxTest, NextCyclesThePlayersAndDefaultRestoresPlayersOneAndTwo) {
  TInputBox box;
  ShowPlayer(box, 1);
  box.show();
  std::vector<int> seen;
  // Starting on player 1, six clicks visit players 2, 3, 4 and 5, then wrap to 1 and 2. The title
  // follows Device after each click.
  for (int i = 0; i < 6; i++) {
    QTest::mouseClick(box.btnNext, Qt::LeftButton);
    seen.push_back(box.Device);
    EXPECT_EQ(box.windowTitle(), QString("Player Controls: Controller %1").arg(box.Device));
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 3, 4, 5, 1, 2}));

  // Player 2: change two keys and the device, then Default: keys back, device kept.
  box.Maps[1].Device = DEVICE_MOUSE;
  QTest::keyClick(box.findChild<QLineEdit*>("Edit1"), Qt::Key_Z);
  QTest::keyClick(box.findChild<QLineEdit*>("Edit9"), Qt::Key_X);
  QTest::mouseClick(box.btnDefault, Qt::LeftButton);
  // Default rewrites the 32 bytes of player 2's KeyCode from Keymaps_Default(2) but leaves its
  // device as mouse.
  EXPECT_EQ(box.Maps[1].Device, DEVICE_MOUSE);
  EXPECT_EQ(std::memcmp(box.Maps[1].KeyCode, Keymaps_Default(2).KeyCode, 32), 0);
  EXPECT_EQ(EditText(box, "Edit1"), "(Joy 1) 1");

  // Player 1 without a joystick (none is opened here): the keyboard's keys.
  ShowPlayer(box, 1);
  QTest::keyClick(box.findChild<QLineEdit*>("Edit2"), Qt::Key_Space);
  QTest::mouseClick(box.btnDefault, Qt::LeftButton);
  // No joystick is open, so player 1's default is the keyboard map, and Edit2 shows "A" again in
  // place of the space.
  EXPECT_EQ(std::memcmp(box.Maps[0].KeyCode, Keymaps_KeyboardDefault().KeyCode, 32), 0);
  EXPECT_EQ(EditText(box, "Edit2"), "A");

  // Player 3: Default leaves the keys alone.
  ShowPlayer(box, 2);
  QTest::mouseClick(box.btnNext, Qt::LeftButton);
  ASSERT_EQ(box.Device, 3);
  QTest::keyClick(box.findChild<QLineEdit*>("Edit1"), Qt::Key_Space);
  QTest::mouseClick(box.btnDefault, Qt::LeftButton);
  // For player 3, Default leaves the typed space as code 32, shown as "Sp".
  EXPECT_EQ(box.Maps[2].Key(JOY_B), 32);
  EXPECT_EQ(EditText(box, "Edit1"), "Sp");
}

TEST_F(InputBoxTest, ReopeningShowsThePlayerLastShownWithFreshMaps) {
  {
    TInputBox box;
    ShowPlayer(box, 3);
    box.show();
    QTest::keyClick(box.findChild<QLineEdit*>("Edit1"), Qt::Key_Q);
    // reject drops the Q that was typed. The next box reads JoyMaps afresh and shows the 'W' set
    // directly, but remembers player 3 as the one last shown.
    box.reject();  // closed without saving
  }
  JoyMaps[2].Key(JOY_B) = 'W';
  TInputBox again;
  EXPECT_EQ(again.Device, 3);
  EXPECT_EQ(again.windowTitle(), "Player Controls: Controller 3");
  again.show();
  EXPECT_EQ(EditText(again, "Edit1"), "W");
  // Cycling back leaves the remembered player at 1 for the dialogs opened after this test.
  ShowPlayer(again, 1);
}

TEST_F(InputBoxTest, QtKeysMapToKeyCodes) {
  struct Case {
    int Key;
    Qt::KeyboardModifiers Modifiers;
    int Code;
  } cases[] = {
      {Qt::Key_A, Qt::NoModifier, 65},          {Qt::Key_Z, Qt::ShiftModifier, 90},
      {Qt::Key_5, Qt::NoModifier, 53},          {Qt::Key_Percent, Qt::ShiftModifier, 53},
      {Qt::Key_5, Qt::KeypadModifier, 101},     {Qt::Key_Enter, Qt::KeypadModifier, 13},
      {Qt::Key_Asterisk, Qt::KeypadModifier, 106}, {Qt::Key_F12, Qt::NoModifier, 123},
      {Qt::Key_Down, Qt::NoModifier, 40},       {Qt::Key_Shift, Qt::ShiftModifier, 16},
      {Qt::Key_Semicolon, Qt::NoModifier, 186}, {Qt::Key_Colon, Qt::ShiftModifier, 186},
      {Qt::Key_Equal, Qt::NoModifier, 187},     {Qt::Key_BracketLeft, Qt::NoModifier, 219},
      {Qt::Key_Apostrophe, Qt::NoModifier, 222}, {Qt::Key_unknown, Qt::NoModifier, 0},
  };
  // Shifted and unshifted forms give the same code: Percent gives 53 like 5, and Colon gives 186
  // like Semicolon. With the keypad modifier, 5 and asterisk get their own codes, keypad Enter
  // gives 13, and an unknown key gives 0.
  for (const Case& c : cases) EXPECT_EQ(InputBox_KeyCode(c.Key, c.Modifiers, 0), c.Code) << std::hex << c.Key;
}
