/*
 * Builds the brightness options window and keeps one instance of it reachable through the global
 * frmDisplay. ShowDisplayOptions creates the window on first use, loads the Brightness setting
 * into the track bar and shows it non-modally. Each move of the bar sets the display brightness at
 * once through Display_SetBrightness. OK copies the bar position into ShellSettings.Brightness,
 * while Cancel applies the stored setting again, so the setting itself changes only on OK.
 */
#include "brovel/shell/ui/display_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "brovel/core/display.h"
#include "brovel/shell/settings.h"
#include "shell/ui/make_control.h"

namespace brovel {

// Reset to null by the destroyed connection made in ShowDisplayOptions, so it never outlives the
// window it points at.
TfrmDisplay* frmDisplay = nullptr;

TExTrackBar::TExTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void TExTrackBar::SetShowSelRange(bool show) {
  // An unchanged value returns early and skips a needless repaint.
  if (show == showSelRange_) return;
  showSelRange_ = show;
  // The selection range is a look of the control: draw it again.
  update();
}

TfrmDisplay::TfrmDisplay(QWidget* parent) : QDialog(parent) {
  setObjectName("frmDisplay");
  setWindowTitle("Display Options");
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  setFixedSize(290, 120);
  lblBrightness = MakeControl<QLabel>(this, "lblBrightness", "Brightness:", 8, 8, 80, 16);
  lblBrightnessVal = MakeControl<QLabel>(this, "lblBrightnessVal", QString(), 240, 8, 40, 16);
  lblBrightnessVal->setAlignment(Qt::AlignRight);
  trkBrightness = new TExTrackBar(this);
  trkBrightness->setObjectName("trkBrightness");
  trkBrightness->setGeometry(8, 28, 274, 40);
  trkBrightness->setRange(0, 100);
  trkBrightness->setPageStep(20);
  trkBrightness->setTickInterval(10);
  trkBrightness->setTickPosition(QSlider::TicksAbove);
  // The field starts true, so this hides the selection range on the brightness bar.
  trkBrightness->SetShowSelRange(false);
  btnOK = MakeControl<QPushButton>(this, "btnOK", "OK", 22, 84, 80, 26);
  btnCancel = MakeControl<QPushButton>(this, "btnCancel", "Cancel", 108, 84, 80, 26);
  btnDefault = MakeControl<QPushButton>(this, "btnDefault", "Default", 194, 84, 80, 26);
  // Set by hand because valueChanged is not connected yet and the bar's start value of 0 emits
  // nothing, which would leave the label empty.
  lblBrightnessVal->setText(QString::number(trkBrightness->value()));
  // Connected after the setup, so building the window never calls Display_SetBrightness.
  connect(trkBrightness, &QSlider::valueChanged, this, &TfrmDisplay::trkBrightnessChange);
  connect(btnOK, &QPushButton::clicked, this, &TfrmDisplay::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmDisplay::btnCancelClick);
  connect(btnDefault, &QPushButton::clicked, this, &TfrmDisplay::btnDefaultClick);
}

void TfrmDisplay::trkBrightnessChange(int position) {
  lblBrightnessVal->setText(QString::number(position));
  Display_SetBrightness(position);
}

// setValue emits valueChanged only when 50 differs from the current position; trkBrightnessChange
// then previews it and updates the label, while the setting waits for OK.
void TfrmDisplay::btnDefaultClick() { trkBrightness->setValue(50); }

void TfrmDisplay::btnOKClick() {
  // The brightness is already on screen from the previews; only the setting is stored here.
  ShellSettings.Brightness = trkBrightness->value();
  hide();
}

void TfrmDisplay::btnCancelClick() {
  // Undoes any previewed position by applying the stored setting again.
  Display_SetBrightness(ShellSettings.Brightness);
  hide();
}

TfrmDisplay* ShowDisplayOptions(QWidget* mainWindow) {
  if (!frmDisplay) {
    frmDisplay = new TfrmDisplay(mainWindow);
    // Clears the global when Qt deletes the window, for example together with its parent, so the
    // next call builds a new one.
    QObject::connect(frmDisplay, &QObject::destroyed, [] { frmDisplay = nullptr; });
  }
  // A window already open keeps its previewed position instead of being reset to the setting.
  if (frmDisplay->isVisible()) return frmDisplay;
  // Setting the position previews it, as a move of the bar would.
  frmDisplay->trkBrightness->setValue(ShellSettings.Brightness);
  // Set directly because setValue emits no signal when the bar already holds that value.
  frmDisplay->lblBrightnessVal->setText(QString::number(ShellSettings.Brightness));
  // Example: a main window whose frame corner is at (100, 50) places the dialog at (132, 130).
  if (mainWindow) frmDisplay->move(mainWindow->frameGeometry().topLeft() + QPoint(32, 80));
  frmDisplay->show();
  return frmDisplay;
}

}  // namespace brovel
