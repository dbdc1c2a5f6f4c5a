// TfrmProperties: the game-pak properties window ("Gamepak Properties").
// Its general page shows the description the loader made of the loaded
// image (brovel/core/cart_info.h: title, type, size, country, license,
// version, checksum and CRC-32, the last two coloured); its "Save Options"
// page holds the battery-file kind, the PNG capture size and the header
// option; its header page shows the image's 512-byte copier header as a
// grid that the space key switches between hexadecimal and characters.
// Until an image is loaded only the "Save Options" page is shown.
//
// The main window creates it once at program start (CreatePropertiesWindow)
// after it has read the settings; from then on every load fills it
// (the window installs itself as the loader's CartShell.ShowDescription).
// The "Properties" item of the Gamepak menu (Ctrl+Enter) calls
// ShowOrHideProperties and is ticked while PropertiesVisible(); full screen
// hides it with HideProperties.
#pragma once

#include <QDialog>
#include <string>

#include "brovel/core/gamepak.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class QTableWidget;

namespace brovel {

class TfrmProperties : public QDialog {
 public:
  explicit TfrmProperties(QWidget* parent);
  ~TfrmProperties() override;

  // The loader's description: the eight texts, the header page, the
  // general page made visible and active.
  void ShowDescription();
  // Fills the header grid from CopierHeader in the current mode.
  void ShowCopierHeader();
  bool HexMode() const { return hexMode_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PageShown(int index);

  QTabWidget* pages_ = nullptr;
  QWidget* tabGeneral_ = nullptr;
  QWidget* tabBackup_ = nullptr;
  QWidget* tabHeader_ = nullptr;
  QLineEdit* txtTitle_ = nullptr;
  QLineEdit* txtType_ = nullptr;
  QLineEdit* txtSize_ = nullptr;
  QLineEdit* txtCountry_ = nullptr;
  QLineEdit* txtLicense_ = nullptr;
  QLineEdit* txtVersion_ = nullptr;
  QLineEdit* txtChecksum_ = nullptr;
  QLineEdit* txtCRC32_ = nullptr;
  QComboBox* cbxHeaderFormat_ = nullptr;
  QComboBox* cbxCaptureSize_ = nullptr;
  QCheckBox* chkHeader_ = nullptr;
  QTableWidget* strHeader_ = nullptr;
  bool hexMode_ = true;
  TCartShell savedShell_{};
};

// The window while one exists.
extern TfrmProperties* frmProperties;

// Creates the window (hidden) as a child of the main window.
TfrmProperties* CreatePropertiesWindow(QWidget* mainWindow);
// Shows the window when hidden, hides it when shown.
void ShowOrHideProperties();
void HideProperties();
bool PropertiesVisible();

}  // namespace brovel
