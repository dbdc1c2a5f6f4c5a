// Copier transfer: the loaded Super Famicom image cut into 8 KB blocks in
// the order a cartridge copier expects, with the copier's 512-byte header,
// handed to one of two threads: TDiskCopyThread writes the blocks as a chain
// of files over volumes (shell/volumes.h), TWildCopyThread sends them to a
// copier on the parallel port (shell/copier_port.h).
//
// The threads report to whoever started them through a listener (the
// transfer dialog posts each report to its own thread; the headless runner
// and the tests take them where they come). After "volume full" and "file
// not created" a thread waits until it is answered (Transfer_Answer) or
// released (Transfer_Release); an answer given before the thread has begun
// to wait is kept. A thread is always joined: after its last report
// (Transfer_Join), or released and joined when the transfer must end.
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Devices (TransferDevice) and the entries of the dialog's device list.
enum : int32_t {
  COPIER_NONE = 0,
  COPIER_SWC = 2,     // "Super Wildcard DX2 64M": ".SWC" files or the parallel port
  COPIER_GD3 = 19,    // "Game Doctor SF III": "SF..." files
  COPIER_FLASH = 32,  // "Tarnwick Flash Programmer": prepares nothing
};

// TransferPort: 0-3 the parallel ports LPT1-LPT4, 4 files.
constexpr int32_t kTransferToFile = 4;

// Reports of the threads (code, value).
constexpr int32_t TRANSFER_DONE = 1;         // finished
constexpr int32_t TRANSFER_PROGRESS = 2;     // value: blocks written or sent so far
constexpr int32_t TRANSFER_VOLUME_FULL = 3;  // the thread waits for the next volume
constexpr int32_t TRANSFER_ABORTED = 4;      // ended on TransferAbort
// A file could not be written (value: blocks written); the thread waits.
constexpr int32_t TRANSFER_NOT_CREATED = 5;
constexpr int32_t TRANSFER_NO_ANSWER = 6;    // the copier did not answer (value: the block being sent)

// TransferMode.
enum : uint8_t {
  TRANSFER_IDLE = 0,
  TRANSFER_RUNNING = 1,
  TRANSFER_FINISHED = 2,
};

constexpr int32_t kBlockListSize = 1024;  // 8 MB
constexpr uint32_t kTransferBlockSize = 8192;
constexpr int32_t kSplitEntries = 8;
// Blocks per Game Doctor file (1 MB).
constexpr int32_t kGD3FileBlocks = 128;
constexpr uint32_t kBatteryTransferSize = 32768;

// ---- the shared transfer state ----

extern int32_t TransferDevice;
extern int32_t TransferPort;
extern bool TransferBackupRAM;
// The folder used when the user names none, with a trailing '/'.
extern std::string DrivePath;
// Folder (with a trailing '/'), battery-RAM file name.
extern std::string TransferFolder, BackupFileName;
// Host address of each block in transfer order.
extern const uint8_t* BlockList[kBlockListSize];
extern int32_t BlockCount;
// Game Doctor: the block index at which file i ends (cumulative); the last
// entry repeats the total.
extern int32_t SplitEnd[kSplitEntries];
extern int32_t FileIndex;
extern uint8_t TransferMode;
// Set by the dialog at any time, read by the threads before every block
// and every volume.
extern std::atomic<bool> TransferAbort;
// The next file written starts with the 512-byte header.
extern bool HeaderPending;

// Under TransferStateLock, because the dialog and a thread both reach them:
// the current file name (the thread renames the parts), the volume choice
// (the dialog answers "volume full" while the thread waits), the files
// written and the account of the last failure.
extern std::mutex TransferStateLock;
extern std::string TransferFileName;
extern int32_t VolumeBlocks;
extern bool AutoVolume;
extern int32_t LastVolumeIndex;
extern std::vector<std::string> TransferFilesWritten;
extern std::string TransferFailure;

// The battery RAM that goes with a transfer (kBatteryTransferSize bytes at
// Data, sent only when Present). A program with a machine of its own points
// it at its own copy when it prepares the blocks; left empty, the transfer
// takes the Super Famicom machine's battery RAM.
struct TTransferBattery {
  const uint8_t* Data = nullptr;
  bool Present = false;
};
extern TTransferBattery TransferBattery;
// What the threads send: TransferBattery, or the machine's battery RAM.
const uint8_t* Transfer_BatteryData();
bool Transfer_HasBattery();

// DrivePath := folder, or the home folder when folder is empty.
void Transfer_SetDrivePath(const std::string& folder);

// Locked reads and writes of the values above.
std::string Transfer_FileName();
void Transfer_SetFileName(const std::string& name);
std::vector<std::string> Transfer_FilesWritten();
std::string Transfer_Failure();

// ---- volume list ----

struct TVolumeEntry {
  const char* Size;  // "1440K (2HD)"; nullptr for "Auto Detect"
  int32_t Blocks;    // 8 KB blocks per volume; 0: measured
};
constexpr int32_t kVolumeEntries = 7;
extern const TVolumeEntry VolumeTable[kVolumeEntries];
// The entry's text: "Auto Detect", or 3.5" Floppy - <size>.
std::string Transfer_VolumeText(int32_t index);
// The index of the floppy entry "1440K (2HD)".
constexpr int32_t kVolume1440K = 3;
// The user's choice of an entry: AutoVolume := False, LastVolumeIndex :=
// index, VolumeBlocks := 128, then by the table (entry 0 sets AutoVolume).
void Transfer_ChooseVolume(int32_t index);

// ---- names ----

// The name field of the "Send to Disk" dialog taken apart: TransferFolder
// := its folder (DrivePath when it has none), the file name := its last
// part cut to 8 characters, with ".SWC" for the Super Wildcard.
void Transfer_ApplyNameField(const std::string& field);
// The name of part n: the Super Wildcard's extension becomes "." + n; the
// Game Doctor's name is made 8 characters long (cut, or padded with 'X')
// and its eighth character becomes 'A' + n - 1.
std::string Transfer_PartName(const std::string& name, int32_t part, int32_t device);
// The battery-RAM file of a name: its extension becomes ".BBD" (Super
// Wildcard) or ".B01" (Game Doctor).
std::string Transfer_BackupName(const std::string& name, int32_t device);
// Port base of LPT1-LPT4.
uint16_t Transfer_PortBase(int32_t port);

// ---- preparing (shell/transfer_prepare.cpp) ----

// The block list, the split ends and the copier header of the loaded image
// for TransferDevice, collected through the current memory map: what the
// dialog does each time it is shown. BlockCount stays 0 when the device or
// the image's map mode has no list. False, with BlockCount 0 and the
// reason in refusal, for an image the copier cannot hold (more than 1024
// blocks, banks above $FF) or a block the memory map shows no ROM for.
bool Transfer_Prepare(std::string& refusal);
// Seeds the generator of the Game Doctor names.
void Transfer_SeedRandom(uint32_t seed);
// "SF" + the image's size in megabits + three random digits.
std::string Transfer_GameDoctorName();

// ---- threads ----

// Where a thread's reports go. Called on the transfer thread.
struct TTransferListener {
  void (*Report)(void* context, int32_t code, int32_t value);
  void* Context;
};

class TTransferThread {
 public:
  explicit TTransferThread(TTransferListener listener) : listener_(listener) {}
  virtual ~TTransferThread();
  TTransferThread(const TTransferThread&) = delete;
  TTransferThread& operator=(const TTransferThread&) = delete;

  void Start();
  void Join();

 protected:
  virtual void Execute() = 0;
  void Report(int32_t code, int32_t value);
  // Reports code and waits until answered; false when the transfer was
  // released instead (the thread then ends without another report).
  bool ReportAndWait(int32_t code, int32_t value);
  // The failure account shown with "file not created" (path and reason).
  static void NoteFailure(const std::string& text);

 private:
  TTransferListener listener_;
  std::thread thread_;
};

// The running thread (null when none).
extern std::unique_ptr<TTransferThread> TransferThread;

// Starts a thread as the running one (a previous one is joined first).
void Transfer_Launch(std::unique_ptr<TTransferThread> thread);
// Lets the waiting thread go on (after "volume full").
void Transfer_Answer();
// Ends the transfer: TransferAbort := True, a waiting thread (or one about
// to wait) is let go and the thread is joined.
void Transfer_Release();
// Joins the thread after its last report.
void Transfer_Join();

// ---- the headless runner's transfer (shell/transfer_headless.cpp) ----

struct TTransferRequest {
  int32_t Device = COPIER_SWC;      // COPIER_SWC or COPIER_GD3
  int32_t Port = kTransferToFile;   // 0-3: the parallel port, 4: files
  std::string Folder;               // the files' folder
  bool BackupRAM = false;
  std::string Name;                 // the Super Wildcard files' name (empty: the image's)
};

// Transfers the loaded image without a window: files into the folder on an
// Auto Detect volume, or the copier on the port. Prints one line per file
// written (or the blocks sent) to out; false with the reason in error.
bool Transfer_RunHeadless(const TTransferRequest& request, FILE* out, std::string& error);
