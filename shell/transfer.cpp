/*
 * Holds the shared state of a copier transfer and the handling of its worker thread: name and
 * volume helpers for the dialog, locked accessors for the values the dialog and the thread both
 * reach, and the ticket hand-over by which a thread waits after a report. Transfer_Launch joins
 * any previous thread, then resets the tickets, the release flag, the list of files and the
 * failure text under TransferStateLock before starting Execute on a new std::thread.
 * Transfer_Answer and Transfer_Release wake waiters through AnswerCame, and Transfer_Join joins
 * the thread and drops it.
 */
#include "shell/transfer.h"

#include <cctype>
#include <condition_variable>
#include <cstdlib>

#include "frame/sram.h"

int32_t TransferDevice = COPIER_NONE;
int32_t TransferPort = 0;
bool TransferBackupRAM = false;
std::string DrivePath;
std::string TransferFolder, BackupFileName;
const uint8_t* BlockList[kBlockListSize];
int32_t BlockCount = 0;
int32_t SplitEnd[kSplitEntries];
int32_t FileIndex = 0;
uint8_t TransferMode = TRANSFER_IDLE;
std::atomic<bool> TransferAbort{false};
bool HeaderPending = false;
TTransferBattery TransferBattery;

// When the program has set no battery, SRAMBuffer is sent instead, and it counts as present when
// SRAMSize is above 0.
const uint8_t* Transfer_BatteryData() { return TransferBattery.Data ? TransferBattery.Data : SRAMBuffer; }
bool Transfer_HasBattery() { return TransferBattery.Data ? TransferBattery.Present : SRAMSize > 0; }

std::mutex TransferStateLock;
std::string TransferFileName;
int32_t VolumeBlocks = 128;
bool AutoVolume = false;
int32_t LastVolumeIndex = 0;
std::vector<std::string> TransferFilesWritten;
std::string TransferFailure;

std::unique_ptr<TTransferThread> TransferThread;

namespace {

// The hand-over after "volume full" and "file not created": each report
// that waits takes a ticket before it is posted, and waits until the
// answers reach it, so an answer that comes first is not lost. Released
// ends every wait, present and future, of the running thread.
std::condition_variable AnswerCame;
uint32_t QuestionsPosted = 0;
uint32_t QuestionsAnswered = 0;
bool Released = false;

// Folder part of a name with its trailing '/' (empty when it has none).
std::string FolderPart(const std::string& name) {
  size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::string WithExtension(const std::string& name, const std::string& extension) {
  size_t start = name.find_last_of('/');
  start = start == std::string::npos ? 0 : start + 1;
  size_t dot = name.find_last_of('.');
  // Only a dot inside the last path part starts an extension. "a.b/GAME" becomes "a.b/GAME.BBD",
  // and "MARIO.SWC" with ".1" becomes "MARIO.1".
  std::string stem = dot == std::string::npos || dot < start ? name : name.substr(0, dot);
  return stem + extension;
}

}  // namespace

std::string Transfer_FileName() {
  std::lock_guard<std::mutex> lock(TransferStateLock);
  return TransferFileName;
}

void Transfer_SetFileName(const std::string& name) {
  std::lock_guard<std::mutex> lock(TransferStateLock);
  TransferFileName = name;
}

std::vector<std::string> Transfer_FilesWritten() {
  std::lock_guard<std::mutex> lock(TransferStateLock);
  return TransferFilesWritten;
}

std::string Transfer_Failure() {
  std::lock_guard<std::mutex> lock(TransferStateLock);
  return TransferFailure;
}

void Transfer_SetDrivePath(const std::string& folder) {
  std::string path = folder;
  if (path.empty()) {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to the root folder. The trailing '/' is added in every
    // case, so "/home/u" becomes "/home/u/".
    path = home && *home ? home : "/";
  }
  if (path.back() != '/') path += '/';
  DrivePath = path;
}

// ---- volume list ----

const TVolumeEntry VolumeTable[kVolumeEntries] = {
    {nullptr, 0},          // Auto Detect
    {"720K (2DD)", 88},    // not 90: what the copier's floppies hold
    {"800K (2DD)", 96},
    {"1440K (2HD)", 176},
    {"1600K (2HD)", 192},
    {"2880K (2ED)", 352},
    {"3200K (2ED)", 384},
};

std::string Transfer_VolumeText(int32_t index) {
  if (index <= 0 || index >= kVolumeEntries) return "Auto Detect";
  return std::string("3.5\" Floppy - ") + VolumeTable[index].Size;
}

void Transfer_ChooseVolume(int32_t index) {
  std::lock_guard<std::mutex> lock(TransferStateLock);
  AutoVolume = false;
  LastVolumeIndex = index;
  VolumeBlocks = 128;
  if (index == 0) AutoVolume = true;
  if (index > 0 && index < kVolumeEntries) VolumeBlocks = VolumeTable[index].Blocks;
}

// ---- names ----

void Transfer_ApplyNameField(const std::string& field) {
  std::string folder = FolderPart(field);
  std::string name = field.substr(folder.size());
  // For example, "roms/STARFIGHTER" gives TransferFolder "roms/" and the file name "STARFIGH", or
  // "STARFIGH.SWC" for the Super Wildcard.
  if (name.size() > 8) name.resize(8);
  if (TransferDevice == COPIER_SWC) name += ".SWC";
  if (DrivePath.empty()) Transfer_SetDrivePath(std::string());
  TransferFolder = folder.empty() ? DrivePath : folder;
  Transfer_SetFileName(name);
}

std::string Transfer_PartName(const std::string& name, int32_t part, int32_t device) {
  if (device == COPIER_SWC) return WithExtension(name, '.' + std::to_string(part));
  std::string eight = name;
  eight.resize(8, 'X');
  // 64 + part turns part 1 into 'A' and part 3 into 'C'. "SF16ABC" is padded to "SF16ABCX" and
  // becomes "SF16ABCA" for part 1.
  eight[7] = static_cast<char>(64 + part);
  return eight;
}

std::string Transfer_BackupName(const std::string& name, int32_t device) {
  return WithExtension(name, device == COPIER_SWC ? ".BBD" : ".B01");
}

uint16_t Transfer_PortBase(int32_t port) {
  static const uint16_t kBases[4] = {0x378, 0x278, 0x3BC, 0x2BC};
  // Any port outside 0-3 falls back to the LPT1 base 0x378.
  return port >= 0 && port < 4 ? kBases[port] : 0x378;
}

// ---- threads ----

TTransferThread::~TTransferThread() { Join(); }

// The lambda runs Execute on this object, so the object must outlive the thread; the destructor
// joins it for that reason.
void TTransferThread::Start() { thread_ = std::thread([this] { Execute(); }); }

void TTransferThread::Join() {
  if (thread_.joinable()) thread_.join();
}

void TTransferThread::Report(int32_t code, int32_t value) {
  if (listener_.Report) listener_.Report(listener_.Context, code, value);
}

bool TTransferThread::ReportAndWait(int32_t code, int32_t value) {
  uint32_t ticket;
  {
    std::lock_guard<std::mutex> lock(TransferStateLock);
    // Once released, no further question is posted or reported.
    if (Released) return false;
    // The ticket is taken before the report, so an answer that comes before the wait below begins
    // still counts. For example, posted is 1, Transfer_Answer sets answered to 1, and the test 1
    // >= 1 passes at once.
    ticket = ++QuestionsPosted;
  }
  Report(code, value);
  std::unique_lock<std::mutex> lock(TransferStateLock);
  AnswerCame.wait(lock, [ticket] { return Released || QuestionsAnswered >= ticket; });
  return !Released;
}

void TTransferThread::NoteFailure(const std::string& text) {
  std::lock_guard<std::mutex> lock(TransferStateLock);
  TransferFailure = text;
}

void Transfer_Launch(std::unique_ptr<TTransferThread> thread) {
  // The previous thread is joined before the counters are reset, so it never sees the fresh,
  // unreleased state.
  Transfer_Join();
  {
    std::lock_guard<std::mutex> lock(TransferStateLock);
    QuestionsPosted = QuestionsAnswered = 0;
    Released = false;
    TransferFilesWritten.clear();
    TransferFailure.clear();
  }
  TransferThread = std::move(thread);
  TransferThread->Start();
}

void Transfer_Answer() {
  {
    std::lock_guard<std::mutex> lock(TransferStateLock);
    // Answers every question posted so far, not only the latest.
    QuestionsAnswered = QuestionsPosted;
  }
  AnswerCame.notify_all();
}

void Transfer_Release() {
  // TransferAbort stops a thread that is not waiting at its next check. Released wakes a thread
  // that is waiting, and it must be set before the join, or a waiting thread would never end and
  // the join would block.
  TransferAbort = true;
  {
    std::lock_guard<std::mutex> lock(TransferStateLock);
    Released = true;
  }
  AnswerCame.notify_all();
  Transfer_Join();
}

void Transfer_Join() {
  // Does nothing when no thread is held. reset destroys the thread object only after it has been
  // joined.
  if (!TransferThread) return;
  TransferThread->Join();
  TransferThread.reset();
}
