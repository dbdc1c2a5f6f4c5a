/*
 * Builds the program's small modal dialogs with controls at fixed pixel positions. Each dialog is
 * filled from ShellSettings or Settings when it is constructed, and the two that edit anything
 * write back only in their OK handler, so Cancel or closing the window leaves the settings
 * untouched. Each Show function makes its dialog on the stack and runs it with exec, so the dialog
 * is destroyed when the call returns. The folder preferences ask for folders through the
 * replaceable AskFolder pointer, which by default opens the directory browser. The transfer entry
 * point packs the transfer settings into a TTransferChoice for the shared transfer dialog.
 */
#include "brovel/shell/ui/options_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeView>

#include "brovel/core/frameloop.h"
#include "brovel/core/settings.h"
#include "brovel/shell/settings.h"
#include "brovel/shell/transfer_source.h"
#include "platform/host_file.h"
#include "shell/ui/make_control.h"
#include "shell/ui/transfer_dialog.h"

namespace brovel {

const char* const kAboutProduct = "Super Brovel";
const char* const kAboutVersion = "Version 1.02";
const char* const kReleaseNotesText =
    "Super Brovel 1.02\n\n"
    "Only a few changes since the first release:\n"
    "- States and screen captures have folders of their own (Options, Folder Preferences).\n"
    "- The documentation has been brought up to date.";

namespace {

// Changes only the text role of a copy of this edit's own palette, so other widgets keep their
// colours. The folder rows use blue after a hand edit or a browse, and red for a folder that is
// missing when the dialog is shown.
void SetTextColour(QLineEdit* edit, const QColor& colour) {
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Text, colour);
  edit->setPalette(palette);
}

// The default AskFolder. It preselects start only when that folder exists and returns empty when
// the dialog is cancelled or nothing is selected; Browse treats empty as no change.
std::string AskWithBrowser(QWidget* parent, const std::string& start) {
  TfrmDirectory browser(parent);
  browser.Select(start);
  if (browser.exec() != QDialog::Accepted) return std::string();
  return browser.Selected();
}

}  // namespace

// ---------------------------------------------------------------------------
// Transfer options
// ---------------------------------------------------------------------------

TfrmSetupDevice::TfrmSetupDevice(QWidget* parent) : QDialog(parent) {
  setObjectName("frmSetupDevice");
  setWindowTitle("Transfer Options");
  setFixedSize(300, 170);
  lblDevice = MakeControl<QLabel>(this, "lblDevice", "Device:", 12, 10, 276, 16);
  cboDevice = MakeListControl(this, "cboDevice", 12, 28, 276, 22);
  cboDevice->addItems({"Super Wildcard", "Game Doctor SF III"});
  lblPort = MakeControl<QLabel>(this, "lblPort", "Use the following port:", 12, 58, 276, 16);
  cboPort = MakeListControl(this, "cboPort", 12, 76, 276, 22);
  cboPort->setToolTip("Select the Transfer Device Port");
  cboPort->addItems({"LPT1: (Send to Parallel Port)", "LPT2: (Send to Parallel Port)", "LPT3: (Send to Parallel Port)",
                     "LPT4: (Send to Parallel Port)", "DISK: (Send to Disk)"});
  chkRAM = MakeControl<QCheckBox>(this, "chkRAM", "Send BackupRAM ", 12, 106, 276, 20);
  btnOK = MakeControl<QPushButton>(this, "btnOK", "OK", 122, 136, 80, 26);
  btnCancel = MakeControl<QPushButton>(this, "btnCancel", "Cancel", 208, 136, 80, 26);
  btnOK->setDefault(true);

  // The stored numbers are used directly as list indices, so the item order above must match the
  // device and port codes such as kTransferGameDoctor and kTransferPortDisk.
  cboDevice->setCurrentIndex(ShellSettings.TransferDevice);
  cboPort->setCurrentIndex(ShellSettings.TransferPort);
  chkRAM->setChecked(ShellSettings.SendBackupRAM);
  // Called by hand because the slot is connected only afterwards, so the setCurrentIndex calls
  // above never reach it. This way a stored disk-only device opens with the port list already
  // locked to disk.
  cboDeviceChange(cboDevice->currentIndex());
  // qOverload selects the int form of currentIndexChanged.
  connect(cboDevice, qOverload<int>(&QComboBox::currentIndexChanged), this, &TfrmSetupDevice::cboDeviceChange);
  connect(btnOK, &QPushButton::clicked, this, &TfrmSetupDevice::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Switching away from the disk-only device enables the list again but leaves the disk entry
// selected until the user picks another port.
void TfrmSetupDevice::cboDeviceChange(int index) {
  if (index == kTransferGameDoctor) {
    cboPort->setCurrentIndex(kTransferPortDisk);
    cboPort->setEnabled(false);
  } else {
    cboPort->setEnabled(true);
  }
}

// currentIndex is -1 only when a list has no current item; in that case the stored value is kept
// unchanged.
void TfrmSetupDevice::btnOKClick() {
  // The lists hold only the values the settings allow.
  if (cboDevice->currentIndex() >= 0) ShellSettings.TransferDevice = static_cast<uint8_t>(cboDevice->currentIndex());
  if (cboPort->currentIndex() >= 0) ShellSettings.TransferPort = static_cast<uint8_t>(cboPort->currentIndex());
  ShellSettings.SendBackupRAM = chkRAM->isChecked();
  accept();
}

void ShowTransferOptions(QWidget* parent) {
  TfrmSetupDevice dialog(parent);
  dialog.exec();
}

// ---------------------------------------------------------------------------
// Folder preferences
// ---------------------------------------------------------------------------

TfrmFolders::TAskFolderProc TfrmFolders::AskFolder = AskWithBrowser;

TfrmFolders::TfrmFolders(QWidget* parent) : QDialog(parent) {
  setObjectName("frmFolders");
  setWindowTitle("Folder Preferences");
  setFixedSize(420, 190);
  grpDirectories = MakeControl<QGroupBox>(this, "grpDirectories", "Directories", 8, 8, 404, 140);
  // Each row points at the member fields it fills and at the setting whose current value seeds the
  // edit, so one loop builds all four identical rows.
  struct TRow {
    QLabel** Label;
    QLineEdit** Edit;
    QPushButton** Button;
    const char *LabelName, *EditName, *ButtonName, *Caption, *Hint;
    const std::string* Folder;
  };
  // The array order sets the rows from top to bottom. btnOKClick writes the settings back by field
  // name, not through Folder, so any change to these rows needs a matching change there.
  const TRow rows[4] = {
      {&lblROMFilePath, &txtROMFilePath, &btnROMFilePath, "lblROMFilePath", "txtROMFilePath", "btnROMFilePath",
       "Gamepak:", "Specify the directory where Gamepak files will located", &ShellSettings.SearchPath},
      {&lblSRMFilePath, &txtSRMFilePath, &btnSRMFilePath, "lblSRMFilePath", "txtSRMFilePath", "btnSRMFilePath",
       "BackupRAM:", "Specify the directory where BackupRAM files will stored", &Settings.BackupPath},
      {&lblBPSFilePath, &txtBPSFilePath, &btnBPSFilePath, "lblBPSFilePath", "txtBPSFilePath", "btnBPSFilePath",
       "States:", "Specify the directory where State files will stored", &ShellSettings.BreakPointPath},
      {&lblPNGFilePath, &txtPNGFilePath, &btnPNGFilePath, "lblPNGFilePath", "txtPNGFilePath", "btnPNGFilePath",
       "Capture:", "Specify the directory where Screen Capture files will stored", &ShellSettings.CapturePath},
  };
  for (int i = 0; i < 4; i++) {
    const TRow& row = rows[i];
    // The rows are 28 pixels apart inside the group box, giving y = 24, 52, 80 and 108. Each label
    // sits 3 pixels lower to line up with its edit's text.
    const int y = 24 + i * 28;
    *row.Label = MakeControl<QLabel>(grpDirectories, row.LabelName, row.Caption, 10, y + 3, 80, 16);
    QLineEdit* edit = MakeEditControl(grpDirectories, row.EditName, 92, y, 270, 22);
    edit->setText(QString::fromStdString(*row.Folder));
    edit->setToolTip(row.Hint);
    (*row.Label)->setBuddy(edit);
    *row.Edit = edit;
    *row.Button = MakeControl<QPushButton>(grpDirectories, row.ButtonName, "...", 368, y, 26, 22);
    // textEdited fires only for typing, not for setText, so blue marks hand edits; Browse sets
    // blue itself after its setText.
    connect(edit, &QLineEdit::textEdited, this, [edit] { SetTextColour(edit, Qt::blue); });
    // The lambda captures this row's edit, so each "..." button browses for its own folder.
    connect(*row.Button, &QPushButton::clicked, this, [this, edit] { Browse(edit); });
  }
  btnOK = MakeControl<QPushButton>(this, "btnOK", "OK", 246, 156, 80, 26);
  btnCancel = MakeControl<QPushButton>(this, "btnCancel", "Cancel", 332, 156, 80, 26);
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &TfrmFolders::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Spontaneous shows come from the window system, for example a restore. FormShow runs only for
// shows the program requests, such as the one exec makes.
void TfrmFolders::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

// Folders that do not exist show red; they are still accepted.
void TfrmFolders::FormShow() {
  // Red is only ever added here; an edit whose folder exists keeps its current colour.
  for (QLineEdit* edit : {txtROMFilePath, txtSRMFilePath, txtBPSFilePath, txtPNGFilePath})
    if (!Host_FolderExists(edit->text().toStdString())) SetTextColour(edit, Qt::red);
  // Puts the focus on OK, so Enter accepts the dialog without touching the edits.
  btnOK->setFocus();
}

void TfrmFolders::Browse(QLineEdit* edit) {
  const std::string start = edit->text().toStdString();
  // Text that is not an existing folder starts the browser with nothing selected, because Select
  // ignores an empty path.
  const std::string chosen = AskFolder(this, Host_FolderExists(start) ? start : std::string());
  // Cancelled or nothing chosen: the edit keeps its text and colour.
  if (chosen.empty()) return;
  edit->setText(QString::fromStdString(chosen));
  SetTextColour(edit, Qt::blue);
}

// Texts are stored exactly as they stand, whether or not the folders exist; the red colour is only
// a hint.
void TfrmFolders::btnOKClick() {
  ShellSettings.SearchPath = txtROMFilePath->text().toStdString();
  Settings.BackupPath = txtSRMFilePath->text().toStdString();
  ShellSettings.BreakPointPath = txtBPSFilePath->text().toStdString();
  ShellSettings.CapturePath = txtPNGFilePath->text().toStdString();
  accept();
}

void ShowFolderPreferences(QWidget* parent) {
  TfrmFolders dialog(parent);
  dialog.exec();
}

// ---------------------------------------------------------------------------
// Folder browser
// ---------------------------------------------------------------------------

TfrmDirectory::TfrmDirectory(QWidget* parent) : QDialog(parent) {
  setObjectName("frmDirectory");
  setWindowTitle("Directory Browser");
  // Keeps the browser above other windows while it is open.
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  setFixedSize(300, 360);
  lblDirectory = MakeControl<QLabel>(this, "lblDirectory", "Choose a Directory:", 8, 8, 284, 16);
  model_ = new QFileSystemModel(this);
  // Lists only directories and drives, without "." and "..", so every entry that can be picked is
  // a folder.
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  // Populates the model from the file-system root, so index(path) in Select can map any absolute
  // folder.
  model_->setRootPath(QDir::rootPath());
  tvwFolders = new QTreeView(this);
  tvwFolders->setObjectName("tvwFolders");
  tvwFolders->setGeometry(8, 28, 284, 284);
  tvwFolders->setModel(model_);
  // Keeps only column 0, the names; together with the hidden header this leaves a plain folder
  // tree.
  for (int column = 1; column < model_->columnCount(); column++) tvwFolders->hideColumn(column);
  tvwFolders->header()->hide();
  btnOK = MakeControl<QPushButton>(this, "btnOK", "OK", 126, 322, 80, 26);
  btnCancel = MakeControl<QPushButton>(this, "btnCancel", "Cancel", 212, 322, 80, 26);
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDirectory::Select(const std::string& folder) {
  // For a missing or empty folder the tree has no current index, so Selected returns empty until
  // the user clicks an entry.
  if (folder.empty() || !Host_FolderExists(folder)) return;
  const QModelIndex index = model_->index(QString::fromStdString(folder));
  // The model may fail to map a path; in that case nothing is selected.
  if (!index.isValid()) return;
  tvwFolders->setCurrentIndex(index);
  tvwFolders->scrollTo(index);
}

std::string TfrmDirectory::Selected() const {
  const QModelIndex index = tvwFolders->currentIndex();
  return index.isValid() ? model_->filePath(index).toStdString() : std::string();
}

// ---------------------------------------------------------------------------
// About and release notes
// ---------------------------------------------------------------------------

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName("frmAbout");
  setWindowTitle("About");
  setFixedSize(260, 130);
  lblProduct = MakeControl<QLabel>(this, "lblProduct", kAboutProduct, 12, 16, 236, 20);
  // Bolds a copy of the label's font, so only the product line is bold.
  QFont font = lblProduct->font();
  font.setBold(true);
  lblProduct->setFont(font);
  lblVersion = MakeControl<QLabel>(this, "lblVersion", kAboutVersion, 12, 44, 236, 16);
  btnOK = MakeControl<QPushButton>(this, "btnOK", "OK", 90, 92, 80, 26);
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

void ShowAbout(QWidget* parent) {
  TfrmAbout dialog(parent);
  dialog.exec();
}

TfrmReleaseNotes::TfrmReleaseNotes(QWidget* parent) : QDialog(parent) {
  setObjectName("frmReleaseNotes");
  setWindowTitle("Release Notes");
  setFixedSize(420, 260);
  txtNotes = new QPlainTextEdit(kReleaseNotesText, this);
  txtNotes->setObjectName("txtNotes");
  txtNotes->setGeometry(8, 8, 404, 208);
  txtNotes->setReadOnly(true);
  btnOK = MakeControl<QPushButton>(this, "btnOK", "OK", 332, 226, 80, 26);
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

void ShowReleaseNotes(QWidget* parent) {
  TfrmReleaseNotes dialog(parent);
  dialog.exec();
}

// ---------------------------------------------------------------------------
// Copier transfer
// ---------------------------------------------------------------------------

TTransferChoice BrovelTransferChoice() {
  // The device index is converted to the shared dialog's device code, while the port index is
  // passed through unchanged.
  TTransferChoice choice;
  choice.Device = BrovelTransfer_DeviceCode(ShellSettings.TransferDevice);
  choice.Port = ShellSettings.TransferPort;
  choice.Folder = ShellSettings.TransferPath;
  choice.BackupRAM = ShellSettings.SendBackupRAM;
  choice.Prepare = BrovelTransfer_Prepare;
  // Passes the address of the frame loop's pause counter, which the shared dialog uses to pause
  // the machine while it is shown.
  choice.Pause = &FrameLoop.PauseCount;
  // Disabled because ShowTransferGamepak places the dialog itself.
  choice.UseWindowSlot = false;
  return choice;
}

void ShowTransferGamepak(QWidget* mainWindow) {
  TfrmTransfer dialog(BrovelTransferChoice(), mainWindow);
  // Lines up the two centres. For example, a main window centred at (640, 400) and a 300 x 200
  // dialog, whose rect centre is (149, 99), give a top-left corner of (491, 301). Without a main
  // window, Qt's default placement is used.
  if (mainWindow) dialog.move(mainWindow->frameGeometry().center() - dialog.rect().center());
  dialog.exec();
}

}  // namespace brovel
