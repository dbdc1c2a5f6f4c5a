// TfrmDisplay: Super Brovel's "Display Options" window, non-modal and on
// top. Moving its brightness track bar rebuilds the brightness levels at
// once (the picture changes while it moves); OK keeps the position as the
// Brightness setting, Cancel builds the levels of the setting again. The
// title bar's close box keeps the previewed levels and leaves the setting.
//
// The main window's "Display Options..." item calls ShowDisplayOptions.
#pragma once

#include <QDialog>
#include <QSlider>

class QLabel;
class QPushButton;

namespace brovel {

// A track bar whose selection range can be hidden. Changing ShowSelRange
// recreates the control's look.
class TExTrackBar : public QSlider {
  Q_OBJECT
  Q_PROPERTY(bool ShowSelRange READ ShowSelRange WRITE SetShowSelRange)
 public:
  explicit TExTrackBar(QWidget* parent = nullptr);
  bool ShowSelRange() const { return showSelRange_; }
  void SetShowSelRange(bool show);

 private:
  bool showSelRange_ = true;
};

class TfrmDisplay : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmDisplay(QWidget* parent = nullptr);

  QLabel* lblBrightness;
  QLabel* lblBrightnessVal;
  TExTrackBar* trkBrightness;
  QPushButton *btnOK, *btnCancel, *btnDefault;

 private:
  void trkBrightnessChange(int position);
  void btnOKClick();
  void btnCancelClick();
  void btnDefaultClick();
};

// The window while one exists (created at the first showing).
extern TfrmDisplay* frmDisplay;

// When the window is not visible: its track bar := the Brightness setting,
// placed 32 to the right of and 80 below the main window's corner, shown
// non-modal. Returns the window.
TfrmDisplay* ShowDisplayOptions(QWidget* mainWindow);

}  // namespace brovel
