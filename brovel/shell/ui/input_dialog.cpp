/*
 * Runs the modal key-binding dialog for the two controller ports. On each showing it copies
 * Joypad.Joypad1, Joypad.Joypad2 and the three spare records into records_, and raises
 * FrameLoop.PauseCount once, with pauseHeld_ recording that it holds the pause. The tabs choose
 * which working record Current() edits. A mouse press on a key field, caught by the event filter,
 * starts a capture that the next key press completes, and Recolour marks keys that Input_KeyUsage
 * counts more than once over all five records. Only OK writes the records back and rebuilds the
 * key tables; Cancel leaves the live bindings as they were.
 */
#include "brovel/shell/ui/input_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <string>

#include "brovel/core/frameloop.h"
#include "shell/ui/input_box.h"
#include "shell/ui/make_control.h"

namespace brovel {

namespace {

// In the order of the twelve key fields and of TJoypadConfig::Keys, so caption i labels Keys[i].
const char* const kButtonCaptions[12] = {"Up", "Down", "Left", "Right", "Select", "Start",
                                         "A",  "B",    "X",    "Y",     "L",      "R"};

// The records no tab reaches: kept from one dialog to the next as they
// were, since nothing edits them.
TJoypadConfig SpareRecords[3] = {};

}  // namespace

void ShowInputConfiguration(QWidget* parent) {
  // Lives on the stack: exec blocks until the dialog closes, and the destructor then gives back
  // any pause still held.
  TInputBox dialog(parent);
  dialog.exec();
}

TInputBox::TInputBox(QWidget* parent) : QDialog(parent) {
  setObjectName("InputBox");
  setWindowTitle("Configure Input Device");
  setFixedSize(420, 300);
  tabInput = new QTabBar(this);
  tabInput->setObjectName("tabInput");
  tabInput->addTab(" Device #1 ");
  tabInput->addTab(" Device #2 ");
  tabInput->setGeometry(8, 8, 404, 24);
  tabInput->setFocusPolicy(Qt::NoFocus);
  imgPad = new QLabel(this);
  imgPad->setObjectName("imgPad");
  imgPad->setFrameShape(QFrame::StyledPanel);
  imgPad->setGeometry(8, 40, 160, 208);
  // Rows lie 17 pixels apart from y=40; the twelfth field (i=11) sits at y=227.
  for (int i = 0; i < 12; i++) {
    const int y = 40 + i * 17;
    const std::string number = std::to_string(i + 1);
    lblButton[i] = MakeControl<QLabel>(this, ("lblButton" + number).c_str(), kButtonCaptions[i], 180, y, 60, 16);
    StaticText[i] = MakeControl<QLabel>(this, ("StaticText" + number).c_str(), QString(), 244, y, 168, 16);
    StaticText[i]->setAutoFillBackground(true);
    StaticText[i]->setProperty("Tag", i + 1);
    // The dialog filters each field's events so that a mouse press on it starts a capture.
    StaticText[i]->installEventFilter(this);
  }
  lblButton[0]->setToolTip("Click to define the keystroke ");
  btnOK = MakeControl<QPushButton>(this, "btnOK", "OK", 152, 264, 80, 26);
  btnDefault = MakeControl<QPushButton>(this, "btnDefault", "Default", 242, 264, 80, 26);
  btnCancel = MakeControl<QPushButton>(this, "btnCancel", "Cancel", 332, 264, 80, 26);
  // Keys go to the dialog, not to a button.
  for (QPushButton* b : {btnOK, btnDefault, btnCancel}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
  }
  // The buttons and tab bar take no focus, so the dialog itself must accept focus to receive the
  // key presses.
  setFocusPolicy(Qt::StrongFocus);
  connect(tabInput, &QTabBar::currentChanged, this, &TInputBox::tabInputChange);
  connect(btnOK, &QPushButton::clicked, this, &TInputBox::btnOKClick);
  connect(btnDefault, &QPushButton::clicked, this, &TInputBox::btnDefaultClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TInputBox::~TInputBox() {
  // Gives back the pause if the dialog is destroyed while still holding it.
  if (pauseHeld_) FrameLoop.PauseCount--;
}

void TInputBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TInputBox::hideEvent(QHideEvent* event) {
  FormHide();
  QDialog::hideEvent(event);
}

void TInputBox::FormShow() {
  // Fresh copies on each showing, so edits dropped by an earlier Cancel do not come back.
  records_ = {Joypad.Joypad1, Joypad.Joypad2, SpareRecords[0], SpareRecords[1], SpareRecords[2]};
  // currentIndex is -1 only for a tab bar without tabs; record 0 is used then.
  current_ = tabInput->currentIndex() < 0 ? 0 : tabInput->currentIndex();
  SetDeviceKeys(Current());
  capture_ = 0;
  // pauseHeld_ keeps the count raised at most once per dialog, however many show events arrive.
  if (!pauseHeld_) {
    FrameLoop.PauseCount++;
    pauseHeld_ = true;
  }
  setFocus();
}

void TInputBox::FormHide() {
  if (pauseHeld_) {
    FrameLoop.PauseCount--;
    pauseHeld_ = false;
  }
}

void TInputBox::SetDeviceKeys(const TJoypadConfig& record) {
  for (int i = 0; i < 12; i++) StaticText[i]->setText(QString::fromStdString(Input_KeyName(record.Keys[i])));
  Recolour();
}

void TInputBox::Recolour() {
  // Counts come from all five records, so a key shared with the other port turns red on both tabs.
  const std::array<uint8_t, 256> usage = Input_KeyUsage(records_);
  const TJoypadConfig& record = Current();
  for (int i = 0; i < 12; i++) {
    QPalette palette = StaticText[i]->palette();
    // The dialog's own background is restored, undoing the gray capture look.
    palette.setColor(QPalette::Window, this->palette().color(QPalette::Window));
    // Example: if Up and A hold the same key code, that code's count is 2 and both fields turn
    // red.
    palette.setColor(QPalette::WindowText, usage[record.Keys[i]] > 1 ? Qt::red : Qt::blue);
    StaticText[i]->setPalette(palette);
  }
}

void TInputBox::tabInputChange(int index) {
  // Only tabs 0 and 1 exist, so records 2 to 4 are never edited here.
  if (index < 0 || index > 1) return;
  current_ = index;
  SetDeviceKeys(Current());
}

void TInputBox::StaticTextXClick(int field) {
  // A second click while a field waits gives the first one back first.
  if (capture_ != 0) Recolour();
  QLabel* text = StaticText[field - 1];
  QPalette palette = text->palette();
  palette.setColor(QPalette::Window, Qt::gray);
  palette.setColor(QPalette::WindowText, Qt::white);
  text->setPalette(palette);
  // Tab switching is blocked during a capture so the key lands in the record whose field was
  // clicked.
  tabInput->setEnabled(false);
  capture_ = field;
  // Focus returns to the dialog so keyPressEvent receives the next key.
  setFocus();
}

bool TInputBox::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    for (int i = 0; i < 12; i++)
      if (watched == StaticText[i]) {
        StaticTextXClick(i + 1);
        // Returning true consumes the press, so the label gets nothing more.
        return true;
      }
  }
  return QDialog::eventFilter(watched, event);
}

void TInputBox::keyPressEvent(QKeyEvent* event) {
  // The cast keeps the low 8 bits of the mapped code, the one-byte range of TJoypadConfig::Keys.
  const int code = InputBox_KeyCode(event->key(), event->modifiers(), event->nativeScanCode());
  FormKeyDown(static_cast<uint8_t>(code));
  event->accept();
}

void TInputBox::FormKeyDown(uint8_t key) {
  // A key pressed with no capture running only passes through ResetKeyCapture.
  if (capture_ != 0) {
    StaticText[capture_ - 1]->setText(QString::fromStdString(Input_KeyName(key)));
    // Current() is still the clicked field's record, since the tab bar stayed disabled.
    Current().Keys[capture_ - 1] = key;
  }
  ResetKeyCapture();
}

void TInputBox::ResetKeyCapture() {
  tabInput->setEnabled(true);
  // Recolour runs only after a capture, so the red and blue marks reflect the new key.
  if (capture_ != 0) Recolour();
  capture_ = 0;
}

void TInputBox::btnDefaultClick() {
  // Restores only the current port's keys, and only in the working copy; nothing goes live until
  // OK.
  const TJoypadConfig& defaults = current_ == 0 ? kDefaultJoypad1 : kDefaultJoypad2;
  std::copy(std::begin(defaults.Keys), std::end(defaults.Keys), std::begin(Current().Keys));
  SetDeviceKeys(Current());
}

void TInputBox::btnOKClick() {
  Joypad.Joypad1 = records_[0];
  Joypad.Joypad2 = records_[1];
  // The spare records return unedited to the file-scope store that the next showing copies again.
  for (int i = 0; i < 3; i++) SpareRecords[i] = records_[2 + i];
  // Rebuilt after both ports are written, so the key tables are built from the new bindings.
  Input_BuildKeyTables();
  accept();
}

}  // namespace brovel
