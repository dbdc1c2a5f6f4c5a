// TInputBox, the key-mapping dialog: edits the five players' key maps on a
// private copy, one player at a time, and binds the devices again on OK.
#pragma once

#include <QDialog>

#include "shell/keymaps.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TInputBox : public QDialog {
  Q_OBJECT

 public:
  explicit TInputBox(QWidget* parent = nullptr);
  ~TInputBox() override;

  // Shows the names of key positions 1-12 of the map in Edit1-EditC.
  void SetDeviceKeys(const TStandardJoy& JoypadX);
  // The player being edited, 1-5.
  int Device = 1;
  // The private copy of the maps and the one shown.
  TStandardJoy Maps[kPlayers];
  TStandardJoy* Shown = &Maps[0];

  QPushButton *btnOK, *btnCancel, *btnDefault, *btnNext;
  QGroupBox* GroupBox1;
  QPushButton* Buttons[12];  // Button1 ... ButtonC, tags 1-12
  QLineEdit* Edits[12];      // Edit1 ... EditC, tags 1-12
  QLabel* Labels[12];

 public slots:
  void btnClick();
  void btnDefaultClick();
  void btnNextClick();
  void btnOKClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  void FormHide();
  // Stores a key code at the edit's tag; true when the key was taken.
  bool EditKeyDown(QLineEdit* edit, int keyCode);
  void ShowDevice();
  bool visibleCounted_ = false;
};

// The key code (Windows virtual-key numbering, as key maps store it) of a Qt
// key event's key; 0 when it has none.
int InputBox_KeyCode(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode);
