/*
 * Two dialogs for sending prepared blocks to a copier. TfrmTransfer picks the device, a parallel
 * port or a file, and backup RAM, and writes these choices into the transfer state. Run starts a
 * copy thread (parallel for COPIER_SWC on a port, disk files otherwise), and the thread's reports
 * come back through PostReport as queued calls to WMUser1. WMUser1 moves the mode from idle
 * through running to finished. TfrmSendToDisk asks for a file name and a volume size, both before
 * a file transfer and each time a volume fills. AskVolume, OpenVolume and Beep are replaceable
 * function pointers.
 */
#include "shell/ui/transfer_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <chrono>
#include <cstring>

#include "debugger/windows/fit_text.h"
#include "frame/log.h"
#include "platform/host.h"
#include "platform/parport.h"
#include "sfc/copier.h"
#include "shell/copier_port.h"
#include "shell/frameloop.h"
#include "shell/settings.h"
#include "shell/transfer.h"
#include "shell/ui/make_control.h"
#include "shell/volumes.h"

namespace {

void DefaultBeep() { QApplication::beep(); }

// The characters a file name on the copier's disks cannot hold.
constexpr char kRefusedKeys[] = " \"*.<>?|";

// Default AskVolume: runs a modal TfrmSendToDisk and returns whether it was accepted, the name as
// the dialog left it and the chosen list index. For a next volume the name is read-only, the list
// starts at the index passed when that index is in range, and focus begins at the button so that
// Enter confirms at once.
TfrmTransfer::TVolumeAnswer AskWithDialog(QWidget* parent, bool nextVolume, const QString& name, int32_t device,
                                          int32_t index) {
  TfrmSendToDisk dialog(parent);
  if (nextVolume) dialog.setWindowTitle("Insert Next Volume");
  dialog.txtFileName->setText(name);
  dialog.SetDevice(static_cast<uint32_t>(device));
  if (nextVolume) {
    dialog.txtFileName->setReadOnly(true);
    if (index >= 0 && index < dialog.cboVolume->count()) dialog.cboVolume->setCurrentIndex(index);
    QWidget::setTabOrder(dialog.btnOK, dialog.txtFileName);
    QWidget::setTabOrder(dialog.txtFileName, dialog.cboVolume);
    dialog.btnOK->setFocus();
  }
  bool ok = dialog.exec() == QDialog::Accepted;
  // Name and index are returned even on Cancel; the OK flag tells whether they count.
  return {ok, dialog.txtFileName->text(), dialog.cboVolume->currentIndex()};
}

// Default OpenVolume: the files go into a folder of the host's file system.
std::shared_ptr<TVolume> FolderVolume(const std::string& folder) { return std::make_shared<TFolderVolume>(folder); }

}  // namespace

// ---------------------------------------------------------------------------
// TfrmSendToDisk
// ---------------------------------------------------------------------------

void (*TfrmSendToDisk::Beep)() = DefaultBeep;

TfrmSendToDisk::TfrmSendToDisk(QWidget* parent) : QDialog(parent) {
  setObjectName("frmSendToDisk");
  setWindowTitle("Send to Disk");
  setFixedSize(214, 151);
  lblFileName = MakeControl<QLabel>(this, "lblFileName", "File Name", 8, 8, 198, 16);
  txtFileName = MakeEditControl(this, "txtFileName", 8, 24, 198);
  lblFileName->setBuddy(txtFileName);
  lblVolume = MakeControl<QLabel>(this, "lblVolume", "Volume Split Size", 8, 56, 198, 16);
  cboVolume = MakeListControl(this, "cboVolume", 8, 72, 198);
  // The name starts empty, so the button starts as Cancel; txtFileNameChange relabels it.
  btnOK = MakeControl<QPushButton>(this, "btnOK", "Cancel", 67, 112, 80, 25);
  btnOK->setDefault(true);
  // Key presses reach eventFilter before the field, so refused characters never get in.
  txtFileName->installEventFilter(this);
  connect(txtFileName, &QLineEdit::textChanged, this, &TfrmSendToDisk::txtFileNameChange);
  connect(btnOK, &QPushButton::clicked, this, &TfrmSendToDisk::btnOKClick);
}

TfrmSendToDisk::~TfrmSendToDisk() = default;

// COPIER_SWC gets every volume size, COPIER_GD3 only the 1440K entry, and any other device an
// empty list, whose current index then reads -1.
void TfrmSendToDisk::SetDevice(uint32_t Device) {
  if (Device == COPIER_SWC)
    for (int32_t i = 0; i < kVolumeEntries; i++) cboVolume->addItem(QString::fromStdString(Transfer_VolumeText(i)));
  if (Device == COPIER_GD3) cboVolume->addItem(QString::fromStdString(Transfer_VolumeText(kVolume1440K)));
  cboVolume->setCurrentIndex(0);
}

// An empty name makes the button a Cancel button.
void TfrmSendToDisk::txtFileNameChange() {
  const bool empty = txtFileName->text().isEmpty();
  btnOK->setText(empty ? "Cancel" : "OK");
  // btnOKClick hands okResult_ to done(), so an empty name makes the dialog return Rejected.
  okResult_ = empty ? QDialog::Rejected : QDialog::Accepted;
}

// The copier's disks hold file names in upper case: the name is taken so,
// while the folders in front keep the case they were typed in, since Linux
// folders tell the cases apart (a folder typed in upper case would not be
// found, and the volume would count as full).
void TfrmSendToDisk::btnOKClick() {
  if (okResult_ == QDialog::Accepted) {
    const QString text = txtFileName->text();
    // lastIndexOf gives -1 when there is no slash, so the whole text is upper-cased; for
    // "disks/name1" name is 6 and the result is "disks/NAME1".
    const qsizetype name = text.lastIndexOf('/') + 1;
    txtFileName->setText(text.left(name) + text.mid(name).toUpper());
  }
  done(okResult_);
}

// Returns true to let the key through. Enter clicks the button and is swallowed; a single ASCII
// character found in kRefusedKeys beeps and is swallowed.
bool TfrmSendToDisk::txtFileNameKeyPress(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    btnOK->click();
    return false;
  }
  const QString text = event->text();
  // Keys with no text, or with several characters, give 0 and pass.
  const char16_t c = text.size() == 1 ? text.at(0).unicode() : 0;
  if (c != 0 && c < 128 && std::strchr(kRefusedKeys, static_cast<char>(c))) {
    Beep();
    return false;
  }
  return true;
}

bool TfrmSendToDisk::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtFileName && event->type() == QEvent::KeyPress)
    return !txtFileNameKeyPress(static_cast<QKeyEvent*>(event));
  return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// TfrmTransfer
// ---------------------------------------------------------------------------

TfrmTransfer::TAskVolumeProc TfrmTransfer::AskVolume = AskWithDialog;
TfrmTransfer::TOpenVolumeProc TfrmTransfer::OpenVolume = FolderVolume;

TfrmTransfer::TfrmTransfer(const TTransferChoice& choice, QWidget* parent) : QDialog(parent) {
  setObjectName("frmTransfer");
  setWindowTitle("Transfer");
  setFixedSize(474, 340);

  // Controls start in the states they take for the first device; the choice passed in is applied
  // after all of them exist.
  btnRun = MakeControl<QPushButton>(this, "btnRun", "Run", 296, 304, 80, 28);
  btnCancel = MakeControl<QPushButton>(this, "btnCancel", "Cancel", 386, 304, 80, 28);

  grpMode = MakeControl<QGroupBox>(this, "grpMode", "Mode", 8, 8, 240, 152);
  txtFilename = MakeEditControl(grpMode, "txtFilename", 12, 22, 216);
  txtFilename->setEnabled(false);
  rdoParallel = MakeControl<QRadioButton>(grpMode, "rdoParallel", "Transfer via Parallel Port", 12, 50, 216, 20);
  rdoParallel->setChecked(true);
  rdoFile = MakeControl<QRadioButton>(grpMode, "rdoFile", "Transfer to File", 12, 72, 216, 20);
  lblVolume = MakeControl<QLabel>(grpMode, "lblVolume", "Volume Size:", 12, 100, 216, 16);
  lblVolume->setEnabled(false);
  cboVolume = MakeListControl(grpMode, "cboVolume", 12, 118, 216);
  cboVolume->addItem(QString::fromStdString(Transfer_VolumeText(kVolume1440K)));
  cboVolume->setEnabled(false);

  grpParallel = MakeControl<QGroupBox>(this, "grpParallel", "Parallel Port", 256, 8, 210, 80);
  rdoPort1 = MakeControl<QRadioButton>(grpParallel, "rdoPort1", "LPT1", 12, 22, 90, 20);
  rdoPort1->setChecked(true);
  rdoPort2 = MakeControl<QRadioButton>(grpParallel, "rdoPort2", "LPT2", 108, 22, 90, 20);
  rdoPort3 = MakeControl<QRadioButton>(grpParallel, "rdoPort3", "LPT3", 12, 48, 90, 20);
  rdoPort4 = MakeControl<QRadioButton>(grpParallel, "rdoPort4", "LPT4", 108, 48, 90, 20);

  grpDevice = MakeControl<QGroupBox>(this, "grpDevice", "Device", 256, 96, 210, 88);
  cboDevice = MakeListControl(grpDevice, "cboDevice", 12, 22, 186);
  cboDevice->addItems({"Game Doctor SF III", "Tarnwick Flash Programmer", "Super Wildcard DX2 64M"});
  // Receiving from a copier and sending to it by hand are not built.
  btnReceive = MakeControl<QPushButton>(grpDevice, "btnReceive", "Receive", 12, 52, 88, 25);
  btnSend = MakeControl<QPushButton>(grpDevice, "btnSend", "Send", 110, 52, 88, 25);
  btnReceive->setEnabled(false);
  btnSend->setEnabled(false);

  grpOptions = MakeControl<QGroupBox>(this, "grpOptions", "Options", 8, 168, 240, 76);
  chkTransferROM = MakeControl<QCheckBox>(grpOptions, "chkTransferROM", "Transfer ROM", 12, 22, 216, 20);
  chkTransferROM->setChecked(true);  // the ROM always goes
  chkTransferROM->setEnabled(false);
  chkTransferRAM = MakeControl<QCheckBox>(grpOptions, "chkTransferRAM", "Transfer RAM", 12, 46, 216, 20);
  chkTransferOK = MakeControl<QCheckBox>(this, "chkTransferOK", "Close window on transfer complete", 8, 256, 280, 20);
  chkTransferOK->setEnabled(false);
  // Runs once every control exists, since it resizes the right-hand groups and moves both buttons.
  WidenForDeviceNames();

  // The program that shows the dialog passes its own settings.
  prepare_ = choice.Prepare;
  pause_ = choice.Pause;
  useWindowSlot_ = choice.UseWindowSlot;
  TransferDevice = choice.Device;
  TransferPort = choice.Port;
  TransferBackupRAM = choice.BackupRAM;
  Transfer_SetDrivePath(choice.Folder);
  txtFilename->setText(QString::fromStdString(DrivePath));
  // The list order is GD3, flash, SWC, the same as kDevices in cboDeviceChange; any other device
  // leaves nothing selected.
  cboDevice->setCurrentIndex(choice.Device == COPIER_GD3 ? 0 : choice.Device == COPIER_FLASH ? 1
                             : choice.Device == COPIER_SWC ? 2 : -1);
  // A port outside 0..3 means a transfer to file.
  if (choice.Port >= 0 && choice.Port < 4) {
    QRadioButton* ports[4] = {rdoPort1, rdoPort2, rdoPort3, rdoPort4};
    ports[choice.Port]->setChecked(true);
  } else {
    rdoFile->setChecked(true);
  }
  chkTransferRAM->setChecked(choice.BackupRAM);

  // Signals are connected only after the initial states are set, so setting them above fired no
  // handler and TransferPort keeps choice.Port.
  connect(btnRun, &QPushButton::clicked, this, &TfrmTransfer::btnRunClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmTransfer::reject);
  connect(cboDevice, qOverload<int>(&QComboBox::activated), this, &TfrmTransfer::cboDeviceChange);
  for (QRadioButton* b : {rdoParallel, rdoFile, rdoPort1, rdoPort2, rdoPort3, rdoPort4})
    connect(b, &QRadioButton::toggled, this, &TfrmTransfer::PortButtonsChange);
  connect(chkTransferRAM, &QCheckBox::toggled, this, [](bool on) { TransferBackupRAM = on; });
  // Moves the dialog to its stored place when the window slot is in use.
  FormCreate();
}

TfrmTransfer::~TfrmTransfer() {
  // A transfer still running ends before the window goes.
  Transfer_Release();
  Port_Close();
  // The pause is given back only if the dialog still holds it, so a close that already went
  // through FormClose is not undone twice; the position is saved last.
  if (pauseHeld_) Pause(-1);
  FormDestroy();
}

// With a counter from the program the pause goes there, else into PauseCount. For the unsigned
// PauseCount, -1 becomes 0xFFFFFFFF and the sum wraps: 1 plus it gives 0.
void TfrmTransfer::Pause(int32_t delta) {
  if (pause_)
    *pause_ += delta;
  else
    PauseCount += static_cast<uint32_t>(delta);
}

void TfrmTransfer::FormCreate() {
  if (!useWindowSlot_) return;
  // Only the position is kept; the size is fixed.
  const TWindowSlot& slot = SettingsRecord.Slot[SLOT_TRANSFER];
  move(slot.Left, slot.Top);
}

void TfrmTransfer::FormDestroy() {
  if (!useWindowSlot_) return;
  TWindowSlot& slot = SettingsRecord.Slot[SLOT_TRANSFER];
  slot.Left = x();
  slot.Top = y();
}

// COPIER_SWC and 1 enable the port and mode choices; COPIER_GD3, 22 and 23 force a file transfer
// with name and volume size enabled; COPIER_FLASH disables all of them. Any other value leaves the
// controls as they are, and each case changes only the controls it names.
void TfrmTransfer::SetDevice(int32_t Device) {
  QWidget* ports[4] = {rdoPort1, rdoPort2, rdoPort3, rdoPort4};
  switch (Device) {
    case 1:
    case COPIER_SWC:
      for (QWidget* w : ports) w->setEnabled(true);
      rdoParallel->setEnabled(true);
      rdoFile->setEnabled(true);
      break;
    case COPIER_GD3:
    case 22:
    case 23:
      for (QWidget* w : ports) w->setEnabled(false);
      rdoParallel->setEnabled(false);
      rdoFile->setEnabled(true);
      // This fires PortButtonsChange when rdoFile was not already checked, setting TransferPort to
      // kTransferToFile.
      rdoFile->setChecked(true);
      for (QWidget* w : {static_cast<QWidget*>(cboVolume), static_cast<QWidget*>(lblVolume),
                         static_cast<QWidget*>(txtFilename)})
        w->setEnabled(true);
      break;
    case COPIER_FLASH:
      for (QWidget* w : ports) w->setEnabled(false);
      for (QWidget* w : {static_cast<QWidget*>(rdoParallel), static_cast<QWidget*>(rdoFile),
                         static_cast<QWidget*>(cboVolume), static_cast<QWidget*>(lblVolume),
                         static_cast<QWidget*>(txtFilename)})
        w->setEnabled(false);
      break;
    default:
      break;
  }
}

void TfrmTransfer::SetTransferMode(uint8_t Mode) { TransferMode = Mode; }

// Runs on each toggle, so twice per switch, one off and one on; the end state is the same. The
// mode buttons and the LPT buttons are exclusive per parent group, so with rdoParallel checked one
// LPT button is still checked and gives a port of 0..3.
void TfrmTransfer::PortButtonsChange() {
  if (rdoFile->isChecked()) {
    TransferPort = kTransferToFile;
    return;
  }
  QRadioButton* ports[4] = {rdoPort1, rdoPort2, rdoPort3, rdoPort4};
  for (int32_t i = 0; i < 4; i++)
    if (ports[i]->isChecked()) TransferPort = i;
}

// The device list as wide as its longest name needs, where the font makes
// it wider than its place: the dialog grows to the right by as much, the
// right-hand groups and the buttons with it.
void TfrmTransfer::WidenForDeviceNames() {
  // Example: a hint of 230 against a width of 186 gives 44; the list, both right-hand groups and
  // the dialog widen by 44, and the buttons shift 44 to the right.
  const int extra = cboDevice->sizeHint().width() - cboDevice->width();
  if (extra <= 0) return;
  for (QWidget* w : std::initializer_list<QWidget*>{cboDevice, grpDevice, grpParallel})
    w->resize(w->width() + extra, w->height());
  for (QWidget* w : std::initializer_list<QWidget*>{btnRun, btnCancel}) w->move(w->x() + extra, w->y());
  setFixedSize(width() + extra, height());
}

void TfrmTransfer::cboDeviceChange(int index) {
  static const int32_t kDevices[3] = {COPIER_GD3, COPIER_FLASH, COPIER_SWC};
  // Index -1 (nothing selected) and anything past the three entries are ignored.
  if (index < 0 || index > 2) return;
  TransferDevice = kDevices[index];
  SetDevice(TransferDevice);
}

void TfrmTransfer::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows come from the window system, such as a restore; only the dialog's own show
  // prepares a transfer.
  if (event->spontaneous()) return;
  // At its stored place when the screens show its title bar there, else
  // on the nearest screen: modal, out of reach it would hold the program up.
  if (useWindowSlot_) Fit_KeepOnAScreen(this);
  FormShow();
}

// Each showing prepares the blocks afresh; the emulation stops while the
// dialog is open.
void TfrmTransfer::FormShow() {
  // pauseHeld_ makes the pause count once, however often the dialog is shown.
  if (!pauseHeld_) {
    Pause(1);
    pauseHeld_ = true;
  }
  // Seeded from the clock's tick count, cut to 32 bits.
  Transfer_SeedRandom(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  SetDevice(TransferDevice);
  SetTransferMode(TRANSFER_IDLE);
  setWindowTitle("Transfer");
  BlockCount = 0;
  btnRun->setEnabled(true);
  std::string refusal;
  // A refusal is logged and shown, but the dialog stays open; Run stays usable only if the
  // preparation left blocks.
  if (!(prepare_ ? prepare_(refusal) : Transfer_Prepare(refusal))) Fail(refusal);
  if (BlockCount == 0) btnRun->setEnabled(false);
}

// Returns whether the dialog may close. A running transfer is asked to abort instead, and the
// close follows the thread's report.
bool TfrmTransfer::FormClose() {
  if (TransferMode == TRANSFER_RUNNING) {
    TransferAbort = true;  // the thread reports code 4, which closes the dialog
    return false;
  }
  if (pauseHeld_) {
    Pause(-1);
    pauseHeld_ = false;
  }
  return true;
}

void TfrmTransfer::closeEvent(QCloseEvent* event) {
  if (FormClose())
    event->accept();
  else
    event->ignore();
}

// Escape and Cancel pass the same check as the title bar's close.
void TfrmTransfer::reject() {
  if (FormClose()) QDialog::reject();
}

void TfrmTransfer::Fail(const std::string& text) {
  Log_ColourLine(12, TShortStr(std::string_view(text)));
  Host_MessageBox(text, "Transfer", HOST_ICON_ERROR);
}

// The report becomes a queued call in the dialog's thread, so WMUser1 runs from the event loop
// whichever thread calls this; context is the dialog given in the listener.
void TfrmTransfer::PostReport(void* context, int32_t code, int32_t value) {
  auto* dialog = static_cast<TfrmTransfer*>(context);
  QMetaObject::invokeMethod(dialog, [dialog, code, value] { dialog->WMUser1(code, value); }, Qt::QueuedConnection);
}

// One button serves both steps: it starts a transfer and, once the transfer is finished, sends the
// start command and closes the dialog.
void TfrmTransfer::btnRunClick() {
  btnRun->setEnabled(false);
  Transfer_SetFileName(std::string());
  // Ports 0..3 get their base address; a file transfer leaves PortBase as it was.
  if (TransferPort < kTransferToFile) PortBase = Transfer_PortBase(TransferPort);
  if (TransferMode == TRANSFER_FINISHED) {
    SendStart();
    close();
    return;
  }
  // A press while running does nothing more, and the button stays disabled.
  if (TransferMode != TRANSFER_IDLE) return;
  SetTransferMode(TRANSFER_RUNNING);
  TransferAbort = false;
  // Only COPIER_SWC on a port goes over the cable. COPIER_SWC to file and COPIER_GD3 write disk
  // files, and COPIER_FLASH falls through to idle with the button enabled again.
  if (TransferDevice == COPIER_SWC && TransferPort < kTransferToFile) {
    std::string error;
    if (!Port_Open(TransferPort, error)) {
      Fail(error);
      SetTransferMode(TRANSFER_IDLE);
      btnRun->setEnabled(true);
      return;
    }
    // The port stays open for the thread and is closed when it reports done, aborted or no answer.
    Transfer_Launch(std::make_unique<TWildCopyThread>(TTransferListener{PostReport, this}));
    return;
  }
  if (TransferDevice == COPIER_GD3) {
    StartFiles(Transfer_GameDoctorName());
    return;
  }
  if (TransferDevice == COPIER_SWC) {
    StartFiles(std::string());
    return;
  }
  SetTransferMode(TRANSFER_IDLE);
  btnRun->setEnabled(true);
}

// Asks for the file name and the volume size, then starts the writer.
void TfrmTransfer::StartFiles(const std::string& name) {
  // Asked as a first volume, starting at index 0; the dialog fills its list from TransferDevice.
  TVolumeAnswer answer = AskVolume(this, false, QString::fromStdString(name), TransferDevice, 0);
  if (!answer.OK) {
    SetTransferMode(TRANSFER_IDLE);
    btnRun->setEnabled(true);
    return;
  }
  Transfer_ChooseVolume(answer.Index);
  Transfer_ApplyNameField(answer.Name.toStdString());
  // The thread is given the listener that points back at this dialog, together with a volume made
  // from TransferFolder.
  Transfer_Launch(std::make_unique<TDiskCopyThread>(TTransferListener{PostReport, this}, OpenVolume(TransferFolder)));
}

// Command 6 with the mode byte after a finished parallel transfer.
void TfrmTransfer::SendStart() {
  // Does nothing for file transfers or other devices.
  if (TransferDevice != COPIER_SWC || TransferPort >= kTransferToFile) return;
  std::string error;
  if (!Port_Open(TransferPort, error)) {
    Fail(error);
    return;
  }
  bool answered = Copier_SendStart();
  Port_Close();
  // The message names the block count from the dialog's BlockCount.
  if (!answered) Fail("The copier does not answer (block " + std::to_string(BlockCount) + ").");
}

void TfrmTransfer::WMUser1(int32_t code, int32_t value) {
  switch (code) {
    case TRANSFER_DONE:
      Transfer_Join();
      Port_Close();
      SetTransferMode(TRANSFER_FINISHED);
      btnRun->setEnabled(true);  // a further press closes the dialog
      break;
    case TRANSFER_PROGRESS:
      if (BlockCount > 0)
        setWindowTitle(QString("Transfer (%1% Complete)").arg(static_cast<int64_t>(value) * 100 / BlockCount));
      break;
    case TRANSFER_VOLUME_FULL: {
      // The thread waits for Transfer_Answer. The flag stays set, ending the transfer, unless a
      // volume is chosen.
      TransferAbort = true;
      std::string name = Transfer_FileName();
      // The prompt shows the folder only when it differs from DrivePath.
      if (TransferFolder != DrivePath) name = TransferFolder + name;
      int32_t index;
      {
        // LastVolumeIndex is read under TransferStateLock, the lock that guards the shared
        // transfer state.
        std::lock_guard<std::mutex> lock(TransferStateLock);
        index = LastVolumeIndex;
      }
      TVolumeAnswer answer = AskVolume(this, true, QString::fromStdString(name), TransferDevice, index);
      if (answer.OK) {
        Transfer_ChooseVolume(answer.Index);
        TransferAbort = false;
      }
      Transfer_Answer();
      break;
    }
    case TRANSFER_ABORTED:
      Transfer_Join();
      Port_Close();
      SetTransferMode(TRANSFER_IDLE);
      close();
      break;
    case TRANSFER_NOT_CREATED: {
      // The thread waits; it is let go with the abort flag set and ends.
      Transfer_Release();
      SetTransferMode(TRANSFER_IDLE);
      std::string failure = Transfer_Failure();
      if (!failure.empty()) Log_ColourLine(12, TShortStr(std::string_view("File could not be created on volume: " + failure)));
      Host_MessageBox("File could not be created on volume  ", "Transfer", HOST_ICON_ERROR);
      // Run stays disabled until the next showing prepares the blocks again.
      btnRun->setEnabled(false);
      break;
    }
    case TRANSFER_NO_ANSWER:
      Transfer_Join();
      Port_Close();
      SetTransferMode(TRANSFER_IDLE);
      // Here value is the block at which the copier stopped answering.
      Fail("The copier does not answer (block " + std::to_string(value) + ").");
      btnRun->setEnabled(true);
      break;
    default:
      break;
  }
}
