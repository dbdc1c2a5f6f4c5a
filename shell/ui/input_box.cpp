/*
 * Runs the modal key-mapping dialog: twelve rows of button, label and read-only edit, each tagged
 * 1-12, edit key position Tag of the map that Shown points to inside the dialog's private Maps
 * copy. Showing the dialog copies JoyMaps into Maps and adds one to PauseCount; hiding or
 * destroying it releases the host keys and takes that one back. A key typed into an edit is turned
 * by InputBox_KeyCode into a key code and stored, while a click on a row's button stores whatever
 * Input_ReadPressedKey reports. Only OK copies Maps back to JoyMaps and binds the devices again;
 * Cancel drops the copy.
 */
#include "shell/ui/input_box.h"

#include "shell/ui/main_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "shell/frameloop.h"
#include "shell/input.h"
#include "shell/ui/sdl_joystick.h"

namespace {

// Object names of the twelve rows, index i standing for tag i + 1; kCaptions gives the controller
// button each row sets.
const char* const kButtonNames[12] = {"Button1", "Button2", "Button3", "Button4", "Button5", "Button6",
                                      "Button7", "Button8", "Button9", "ButtonA", "ButtonB", "ButtonC"};
const char* const kEditNames[12] = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6",
                                    "Edit7", "Edit8", "Edit9", "EditA", "EditB", "EditC"};
const char* const kCaptions[12] = {"B", "Y", "Select", "Start", "Up", "Down",
                                   "Left", "Right", "A", "X", "L", "R"};

// The dialog lives only while it is open; the player shown last is shown
// again at the next opening.
int LastDevice = 1;

}  // namespace

// Keypad keys are tested first, so keypad 7 with KeypadModifier gives 96 + 7 = 103 rather than
// '7'; keypad keys not listed fall through to the main table below.
int InputBox_KeyCode(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode) {
  if (modifiers & Qt::KeypadModifier) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 96 + (qtKey - Qt::Key_0);
    switch (qtKey) {
      case Qt::Key_Asterisk: return 106;
      case Qt::Key_Plus: return 107;
      case Qt::Key_Minus: return 109;
      case Qt::Key_Period:
      case Qt::Key_Comma: return 110;
      case Qt::Key_Slash: return 111;
      case Qt::Key_Enter: return 13;
      default: break;
    }
  }
  // Letters give upper-case ASCII and digits their characters, so Qt::Key_C gives 'A' + 2 = 'C';
  // F1-F24 count up from 112, so F3 gives 114.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Print: return 44;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Super_L: return 91;
    case Qt::Key_Super_R: return 92;
    case Qt::Key_Menu: return 93;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    // Punctuation keys, also in their shifted forms.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 186;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 188;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return 189;
    case Qt::Key_Period:
    case Qt::Key_Greater: return 190;
    case Qt::Key_Slash:
    case Qt::Key_Question: return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 222;
    // Shifted digits.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    // Key_Asterisk reaches this case only without KeypadModifier; the keypad's asterisk has
    // already returned 106 above.
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    default: break;
  }
  // A key Qt does not name: go by its place on the keyboard.
  uint8_t scan = Input_NativeToScanCode(nativeScanCode);
  // Input_NativeToScanCode gives 0 when the native code has no known place, and the result is then
  // 0, meaning no key; otherwise ScanToKeyCode turns the place into a key code.
  return scan ? ScanToKeyCode[scan] : 0;
}

namespace {

// Reads exactly Len Latin-1 characters from Chars.
QString InputBox_KeyNameText(uint8_t keyCode) {
  TShortStr name = Input_KeyName(keyCode);
  return QString::fromLatin1(name.Chars, name.Len);
}

}  // namespace

TInputBox::TInputBox(QWidget* parent) : QDialog(parent) {
  setObjectName("InputBox");
  setModal(true);

  GroupBox1 = new QGroupBox("Control Options", this);
  GroupBox1->setObjectName("GroupBox1");
  auto* grid = new QGridLayout(GroupBox1);
  // Rows 0-5 hold tags 1-6 in grid columns 0-2 and tags 7-12 in columns 3-5: i = 8 (tag 9, caption
  // A) lands at row 8 % 6 = 2, column (8 / 6) * 3 = 3.
  for (int i = 0; i < 12; i++) {
    Labels[i] = new QLabel("Assign Key:", GroupBox1);
    Labels[i]->setObjectName(QString("Label%1").arg(i + 1));
    Buttons[i] = new QPushButton(kCaptions[i], GroupBox1);
    Buttons[i]->setObjectName(kButtonNames[i]);
    // The Tag property is what btnClick and EditKeyDown read back to learn which key position a
    // widget stands for.
    Buttons[i]->setProperty("Tag", i + 1);
    // Without auto-default no push button becomes the dialog's default, so Return does not click
    // one.
    Buttons[i]->setAutoDefault(false);
    Edits[i] = new QLineEdit(GroupBox1);
    Edits[i]->setObjectName(kEditNames[i]);
    Edits[i]->setProperty("Tag", i + 1);
    // Read-only: the text is only ever the name of the stored key, set by SetDeviceKeys, btnClick
    // or EditKeyDown.
    Edits[i]->setReadOnly(true);
    Edits[i]->installEventFilter(this);
    const int row = i % 6;
    const int column = (i / 6) * 3;
    grid->addWidget(Buttons[i], row, column);
    grid->addWidget(Labels[i], row, column + 1);
    grid->addWidget(Edits[i], row, column + 2);
    connect(Buttons[i], &QPushButton::clicked, this, &TInputBox::btnClick);
  }

  btnDefault = new QPushButton("Default", this);
  btnDefault->setObjectName("btnDefault");
  btnNext = new QPushButton("Next >>", this);
  btnNext->setObjectName("btnNext");
  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  for (QPushButton* b : {btnDefault, btnNext, btnOK, btnCancel}) b->setAutoDefault(false);
  connect(btnDefault, &QPushButton::clicked, this, &TInputBox::btnDefaultClick);
  connect(btnNext, &QPushButton::clicked, this, &TInputBox::btnNextClick);
  connect(btnOK, &QPushButton::clicked, this, &TInputBox::btnOKClick);
  // Cancel only rejects: Maps goes with the dialog and JoyMaps stays as it was.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnDefault);
  buttons->addWidget(btnNext);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1);
  layout->addLayout(buttons);

  // While the dialog is open the main window sees no keys: the dialog's
  // own key events keep the host keys, so a held key can be captured.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  // Cleared here; FormShow fills Maps from JoyMaps each time the dialog is shown.
  for (TStandardJoy& map : Maps) map = TStandardJoy{};
  FormCreate();
}

// A dialog destroyed while open no longer holds the emulation paused.
TInputBox::~TInputBox() { FormHide(); }

void TInputBox::FormCreate() {
  // Opens on the player last reached with Next, kept in LastDevice across openings.
  Device = LastDevice;
  setWindowTitle(QString("Player Controls: Controller %1").arg(Device));
}

void TInputBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, such as restoring a minimised window;
  // only shows from the program reload the maps.
  if (!event->spontaneous()) FormShow();
}

void TInputBox::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (!event->spontaneous()) FormHide();
}

void TInputBox::FormShow() {
  // Each showing starts from the live maps, so changes from a cancelled earlier showing are not
  // kept.
  for (int p = 0; p < kPlayers; p++) Maps[p] = JoyMaps[p];
  ShowDevice();
  // Emulation stops while the dialog is open.
  if (!visibleCounted_) {
    PauseCount++;
    visibleCounted_ = true;
  }
}

void TInputBox::FormHide() {
  Input_HostReleaseAll();  // no key stays held once the dialog is gone
  // Taking back only what FormShow added keeps PauseCount balanced when both hiding and the
  // destructor call this.
  if (visibleCounted_) {
    PauseCount--;
    visibleCounted_ = false;
  }
}

void TInputBox::ShowDevice() {
  // Device is 1-based; Shown points at the matching slot of the private copy, and every later edit
  // writes there.
  Shown = &Maps[Device - 1];
  SetDeviceKeys(*Shown);
}

void TInputBox::SetDeviceKeys(const TStandardJoy& JoypadX) {
  for (int i = 0; i < 12; i++) Edits[i]->setText(InputBox_KeyNameText(JoypadX.Key(i + 1)));
}

void TInputBox::btnClick() {
  auto* button = qobject_cast<QPushButton*>(sender());
  if (!button) return;
  const int tag = button->property("Tag").toInt();
  // Tags outside 1-12 are ignored; Key is indexed with the tag as given.
  if (tag < 1 || tag > 12) return;
  // Whatever is held while clicking: a controller button or direction, or
  // nothing (code 0).
  const uint8_t code = static_cast<uint8_t>(Input_ReadPressedKey());
  // Stored even when nothing is held, so a click with no key down sets the position to 0.
  Shown->Key(tag) = code;
  Edits[tag - 1]->setText(InputBox_KeyNameText(code));
}

bool TInputBox::EditKeyDown(QLineEdit* edit, int keyCode) {
  const int tag = edit->property("Tag").toInt();
  // A key code of 0 (a key InputBox_KeyCode does not know) leaves the map as it is and returns
  // false.
  if (tag < 1 || tag > 12 || keyCode <= 0) return false;
  // Only the low byte is kept, one byte per key position.
  const uint8_t code = static_cast<uint8_t>(keyCode & 0xFF);
  Shown->Key(tag) = code;
  edit->setText(InputBox_KeyNameText(code));
  return true;
}

// Every non-repeated key press and release in a watched child reaches the host key state first, so
// a key held while clicking a row's button is seen by Input_ReadPressedKey.
bool TInputBox::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (!key->isAutoRepeat()) Input_HostKey(Main_ScanCodeOf(key), event->type() == QEvent::KeyPress);
  }
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Accepting ShortcutOverride makes keys bound to shortcuts, such as Alt+letter mnemonics,
      // arrive at the edit as key presses.
      if (event->type() == QEvent::ShortcutOverride) {
        key->accept();  // every key goes to the edit, none to shortcuts
        return true;
      }
      // The press is consumed whether or not EditKeyDown took it, so the edit never receives typed
      // text.
      EditKeyDown(edit, InputBox_KeyCode(key->key(), key->modifiers(), key->nativeScanCode()));
      return true;  // consumed
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TInputBox::btnDefaultClick() {
  // Only players 1 and 2 have defaults, chosen by Device and the number of joysticks found; for
  // any other player the button just redraws the shown map.
  if (Device == 1 || Device == 2) {
    const TStandardJoy defaults = Keymaps_DefaultFor(Device, Joysticks_Count());
    // Only the key codes are copied, so the map's Device choice stays as it was.
    std::copy(std::begin(defaults.KeyCode), std::end(defaults.KeyCode), std::begin(Shown->KeyCode));
  }
  SetDeviceKeys(*Shown);
}

void TInputBox::btnNextClick() {
  // Cycles 1, 2, ... kPlayers and back to 1; with five players, Device 5 goes to 1.
  Device = Device >= kPlayers ? 1 : Device + 1;
  LastDevice = Device;
  setWindowTitle(QString("Player Controls: Controller %1").arg(Device));
  ShowDevice();
}

void TInputBox::btnOKClick() {
  // All players' maps are written back before the devices are bound again with them.
  for (int p = 0; p < kPlayers; p++) JoyMaps[p] = Maps[p];
  Input_AttachDevices(0);
  accept();
}
