// The copier transfer dialog TfrmTransfer and its small name and volume
// dialog TfrmSendToDisk. The work is done by the Qt-free transfer core
// (shell/transfer.h, shell/volumes.h, shell/copier_port.h); the dialog
// prepares the blocks each time it is shown, starts the threads on Run and
// answers their reports, which reach it as queued calls.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TVolume;

// What the program that shows the dialog chose before: the device code
// (0, 2, 19 or 32), the port (0-3 LPT1-LPT4, 4 files), the folder used when
// the user names none (empty: the home folder) and the battery-RAM option.
// A program with a machine of its own passes the routine that fills the
// block list, the headers and TransferBattery (Transfer_Prepare when null),
// the counter that stops its machine while the dialog is shown (the frame
// loop's PauseCount when null), and whether the dialog keeps its place in
// the settings record's window slot (else its owner places it).
struct TTransferChoice {
  int32_t Device = 0;
  int32_t Port = 0;
  std::string Folder;
  bool BackupRAM = false;
  bool (*Prepare)(std::string& refusal) = nullptr;
  int32_t* Pause = nullptr;
  bool UseWindowSlot = true;
};

class TfrmSendToDisk : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSendToDisk(QWidget* parent = nullptr);
  ~TfrmSendToDisk() override;

  // The volume list for a device: all seven entries for the Super
  // Wildcard, the 1440K floppy alone for the Game Doctor; the first entry
  // selected.
  void SetDevice(uint32_t Device);

  // The beep of a refused key; tests replace it.
  static void (*Beep)();

  QLabel* lblFileName;
  QLineEdit* txtFileName;
  QLabel* lblVolume;
  QComboBox* cboVolume;
  QPushButton* btnOK;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void txtFileNameChange();
  void btnOKClick();
  // False when the key is refused (or taken here).
  bool txtFileNameKeyPress(QKeyEvent* event);
  int okResult_ = QDialog::Rejected;
};

class TfrmTransfer : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmTransfer(const TTransferChoice& choice = TTransferChoice(), QWidget* parent = nullptr);
  ~TfrmTransfer() override;

  void SetDevice(int32_t Device);
  void SetTransferMode(uint8_t Mode);
  // A thread's report (code 1-6, value).
  void WMUser1(int32_t code, int32_t value);

  // What the "Send to Disk" and "Insert Next Volume" dialogs answered; tests
  // replace the routine that asks.
  struct TVolumeAnswer {
    bool OK;
    QString Name;
    int32_t Index;
  };
  using TAskVolumeProc = TVolumeAnswer (*)(QWidget* parent, bool nextVolume, const QString& name,
                                           int32_t device, int32_t index);
  static TAskVolumeProc AskVolume;
  // The volume of a folder; tests give volumes of fixed sizes.
  using TOpenVolumeProc = std::shared_ptr<TVolume> (*)(const std::string& folder);
  static TOpenVolumeProc OpenVolume;

  QPushButton *btnRun, *btnCancel;
  QGroupBox *grpMode, *grpParallel, *grpDevice, *grpOptions;
  QLineEdit* txtFilename;
  QRadioButton *rdoParallel, *rdoFile;
  QLabel* lblVolume;
  QComboBox* cboVolume;
  QRadioButton *rdoPort1, *rdoPort2, *rdoPort3, *rdoPort4;
  QComboBox* cboDevice;
  QPushButton *btnReceive, *btnSend;
  QCheckBox *chkTransferROM, *chkTransferRAM, *chkTransferOK;

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void FormDestroy();
  void FormShow();
  void WidenForDeviceNames();
  // False while a transfer runs: it is asked to stop instead.
  bool FormClose();
  void btnRunClick();
  void cboDeviceChange(int index);
  // TransferPort from the mode and port buttons.
  void PortButtonsChange();
  void StartFiles(const std::string& name);
  void SendStart();
  void Fail(const std::string& text);
  static void PostReport(void* context, int32_t code, int32_t value);

  // Raises or lowers the machine's pause counter by delta.
  void Pause(int32_t delta);

  bool pauseHeld_ = false;
  bool (*prepare_)(std::string& refusal) = nullptr;
  int32_t* pause_ = nullptr;
  bool useWindowSlot_ = true;
};
