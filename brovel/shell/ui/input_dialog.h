// TInputBox: Super Brovel's input configuration dialog ("Configure Input
// Device"). It edits working copies of the port records, one tab per
// controller port, and binds the ports again only on OK. A key field is
// clicked, then the next key pressed on the dialog becomes its key. A key
// bound more than once over the records shows red (on every tab that
// holds it), any other blue. The machine is paused while it is shown.
//
// The main window's "&Configure Input..." item calls ShowInputConfiguration.
#pragma once

#include <QDialog>

#include "brovel/shell/input_names.h"

class QLabel;
class QPushButton;
class QTabBar;

namespace brovel {

// Creates the dialog, shows it modally and frees it.
void ShowInputConfiguration(QWidget* parent);

class TInputBox : public QDialog {
  Q_OBJECT
 public:
  explicit TInputBox(QWidget* parent = nullptr);
  ~TInputBox() override;

  QTabBar* tabInput;
  QLabel* imgPad;
  QLabel* lblButton[12];       // "Up" ... "R"
  QLabel* StaticText[12];      // StaticText1-StaticText12: the keys of Up ... R
  QPushButton *btnOK, *btnDefault, *btnCancel;

  // The working copies and the field being captured (0 none, 1-12).
  const TInputRecords& Records() const { return records_; }
  int CaptureField() const { return capture_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
  void FormHide();
  void FormKeyDown(uint8_t key);
  void tabInputChange(int index);
  void StaticTextXClick(int field);
  void btnOKClick();
  void btnDefaultClick();
  void SetDeviceKeys(const TJoypadConfig& record);
  void ResetKeyCapture();
  // Red for a key bound more than once, blue otherwise.
  void Recolour();
  TJoypadConfig& Current() { return records_[current_]; }

  TInputRecords records_{};
  int current_ = 0;
  int capture_ = 0;
  bool pauseHeld_ = false;
};

}  // namespace brovel
