// Super Brovel's small modal dialogs: the copier transfer options
// (TfrmSetupDevice), the folder preferences (TfrmFolders) with their folder
// browser (TfrmDirectory), the about box (TfrmAbout) and the release notes
// (TfrmReleaseNotes), and the copier transfer dialog shown for the loaded
// image. Each dialog is filled from the settings when it is made and, where
// it edits any, stores them when its OK button is pressed; Cancel (and
// Escape) store nothing.
//
// The main window's items call:
//   "Configure Tools..."    ShowTransferOptions
//   "Folder Preferences..." ShowFolderPreferences
//   "Transfer Gamepak..."   ShowTransferGamepak
//   "&About..."             ShowAbout
//   "Release Notes"         ShowReleaseNotes
#pragma once

#include <QDialog>
#include <string>

#include "shell/ui/transfer_dialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeView;
class QFileSystemModel;

namespace brovel {

void ShowTransferOptions(QWidget* parent);
void ShowFolderPreferences(QWidget* parent);
void ShowAbout(QWidget* parent);
void ShowReleaseNotes(QWidget* parent);
// The shared copier transfer dialog for the loaded image, centred on the
// main window, modal, with Super Brovel's transfer settings; the machine
// is paused while it is shown.
void ShowTransferGamepak(QWidget* mainWindow);
// What that dialog is given: the settings as the shared dialog's device
// code, port, folder and battery-RAM choice, Super Brovel's source of
// blocks and its pause counter; the owner places the dialog.
TTransferChoice BrovelTransferChoice();

// "Transfer Options": the copier, its port and the battery-RAM choice.
class TfrmSetupDevice : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSetupDevice(QWidget* parent = nullptr);

  QLabel *lblDevice, *lblPort;
  QComboBox *cboDevice, *cboPort;
  QCheckBox* chkRAM;
  QPushButton *btnOK, *btnCancel;

 private:
  // The Game Doctor writes disks only: its port is the disk, and the list
  // is greyed; the Super Wildcard lets the list be chosen again.
  void cboDeviceChange(int index);
  void btnOKClick();
};

// "Folder Preferences": the folders of images, battery files, states and
// PNG captures.
class TfrmFolders : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmFolders(QWidget* parent = nullptr);

  // The folder browser's answer for a "..." button; tests replace it.
  // Empty: cancelled.
  using TAskFolderProc = std::string (*)(QWidget* parent, const std::string& start);
  static TAskFolderProc AskFolder;

  QGroupBox* grpDirectories;
  QLabel *lblROMFilePath, *lblSRMFilePath, *lblBPSFilePath, *lblPNGFilePath;
  QLineEdit *txtROMFilePath, *txtSRMFilePath, *txtBPSFilePath, *txtPNGFilePath;
  QPushButton *btnROMFilePath, *btnSRMFilePath, *btnBPSFilePath, *btnPNGFilePath;
  QPushButton *btnOK, *btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void Browse(QLineEdit* edit);
  void btnOKClick();
};

// "Directory Browser": a tree of folders.
class TfrmDirectory : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmDirectory(QWidget* parent = nullptr);
  // Selects the folder when it exists.
  void Select(const std::string& folder);
  // The selected folder's path (empty: none).
  std::string Selected() const;

  QLabel* lblDirectory;
  QTreeView* tvwFolders;
  QPushButton *btnOK, *btnCancel;

 private:
  QFileSystemModel* model_;
};

class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAbout(QWidget* parent = nullptr);
  QLabel *lblProduct, *lblVersion;
  QPushButton* btnOK;
};

class TfrmReleaseNotes : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmReleaseNotes(QWidget* parent = nullptr);
  QPlainTextEdit* txtNotes;
  QPushButton* btnOK;
};

// The texts of the about box and the release notes.
extern const char* const kAboutProduct;
extern const char* const kAboutVersion;
extern const char* const kReleaseNotesText;

}  // namespace brovel
