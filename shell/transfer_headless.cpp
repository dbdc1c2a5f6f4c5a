// The transfer without a window, for the headless runner: the same
// preparing and threads as the dialog, with the answers a user without a
// second volume would give.
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "frame/image.h"
#include "platform/host_file.h"
#include "platform/parport.h"
#include "shell/copier_port.h"
#include "shell/transfer.h"
#include "shell/volumes.h"

namespace {

// EndLock guards EndCode, EndValue and VolumeWasFull. HeadlessReport writes them on the transfer
// thread, and Transfer_RunHeadless reads them after waiting on EndCame. An EndCode of zero means
// that no end has come yet, so an end reported with code zero would never wake the wait.
std::mutex EndLock;
std::condition_variable EndCame;
int32_t EndCode = 0;
int32_t EndValue = 0;
bool VolumeWasFull = false;

// Called on the transfer thread. A full volume cannot be changed here, so
// the transfer ends (as Cancel at the prompt would end it).
void HeadlessReport(void*, int32_t code, int32_t value) {
  // Progress reports carry nothing the runner prints, so they neither record an end nor wake the
  // waiter.
  if (code == TRANSFER_PROGRESS) return;
  // VolumeWasFull is set before the abort is answered, so the end code that follows is reported as
  // a full volume rather than as a plain abort.
  if (code == TRANSFER_VOLUME_FULL) {
    {
      std::lock_guard<std::mutex> lock(EndLock);
      VolumeWasFull = true;
    }
    TransferAbort = true;
    Transfer_Answer();
    return;
  }
  // Any other code is taken as the end of the transfer. It is stored under the lock, and the
  // waiting runner is woken.
  std::lock_guard<std::mutex> lock(EndLock);
  EndCode = code;
  EndValue = value;
  EndCame.notify_all();
}

// The image's file name as the name field would take it: upper case,
// without the characters the field refuses, at most 8 characters.
std::string NameOfImage() {
  // Example: "/games/Super Mario.World.sfc" gives the stem "Super Mario.World.sfc", which is cut
  // at its first dot to "Super Mario". The space is then dropped and the rest upper-cased,
  // stopping at 8 characters: "SUPERMAR".
  size_t slash = ImageName.find_last_of('/');
  std::string stem = ImageName.substr(slash == std::string::npos ? 0 : slash + 1);
  size_t dot = stem.find('.');
  if (dot != std::string::npos) stem.resize(dot);
  std::string name;
  for (char c : stem) {
    // A NUL character also matches here, because strchr finds the string's terminator, so it is
    // dropped as well.
    if (std::strchr(" \"*.<>?|/", c)) continue;
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name.size() == 8) break;
  }
  // A stem with nothing left after filtering, such as one that is all spaces or begins with a dot,
  // falls back to "GAME".
  return name.empty() ? "GAME" : name;
}

}  // namespace

bool Transfer_RunHeadless(const TTransferRequest& request, FILE* out, std::string& error) {
  Transfer_Release();
  TransferDevice = request.Device;
  TransferPort = request.Port;
  TransferBackupRAM = request.BackupRAM;
  Transfer_SetDrivePath(request.Folder);
  // Seeding from the clock makes the Game Doctor names, which draw three digits from this
  // generator, differ from run to run.
  Transfer_SeedRandom(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  std::string refusal;
  if (!Transfer_Prepare(refusal)) {
    error = refusal;
    return false;
  }
  // Transfer_Prepare succeeds with no blocks when the machine has no copier transfer, when the
  // image is empty, or when the map mode matches no block list.
  if (BlockCount == 0) {
    error = "nothing to transfer: the copier takes no blocks of this image (not a Super Famicom image, "
            "or its map mode and size have no block list for this device)";
    return false;
  }
  {
    // Cleared before launch so that an end left from an earlier run cannot satisfy the wait below.
    std::lock_guard<std::mutex> lock(EndLock);
    EndCode = EndValue = 0;
    VolumeWasFull = false;
  }
  TransferMode = TRANSFER_RUNNING;
  TransferAbort = false;
  const TTransferListener listener = {HeadlessReport, nullptr};
  // Only a Super Wildcard with a port index below kTransferToFile sends over the parallel port.
  // Every other request writes files into the folder.
  const bool port = request.Device == COPIER_SWC && request.Port < kTransferToFile;
  if (port) {
    PortBase = Transfer_PortBase(request.Port);
    if (!Port_Open(request.Port, error)) {
      TransferMode = TRANSFER_IDLE;
      return false;
    }
    Transfer_Launch(std::make_unique<TWildCopyThread>(listener));
  } else {
    Transfer_ChooseVolume(0);  // Auto Detect
    // The Game Doctor name is "SF", then the image size in 128 KB units, then three random digits.
    // For example, a 1 MB image gives "SF8" followed by something like "042".
    Transfer_ApplyNameField(request.Device == COPIER_GD3 ? Transfer_GameDoctorName()
                                                         : request.Name.empty() ? NameOfImage() : request.Name);
    if (!Host_CreateFolder(TransferFolder)) {
      TransferMode = TRANSFER_IDLE;
      error = "the folder " + TransferFolder + " cannot be made";
      return false;
    }
    Transfer_Launch(std::make_unique<TDiskCopyThread>(listener, std::make_shared<TFolderVolume>(TransferFolder)));
  }
  int32_t code, value;
  bool full;
  {
    std::unique_lock<std::mutex> lock(EndLock);
    // Blocks until HeadlessReport records a nonzero end code.
    EndCame.wait(lock, [] { return EndCode != 0; });
    code = EndCode;
    value = EndValue;
    full = VolumeWasFull;
  }
  if (code == TRANSFER_NOT_CREATED)
    Transfer_Release();
  else
    Transfer_Join();
  Port_Close();
  // Only a completed transfer leaves the mode FINISHED. Every other end returns it to IDLE.
  TransferMode = code == TRANSFER_DONE ? TRANSFER_FINISHED : TRANSFER_IDLE;
  for (const std::string& file : Transfer_FilesWritten()) std::fprintf(out, "transfer: %s\n", file.c_str());
  switch (code) {
    case TRANSFER_DONE:
      if (port)
        std::fprintf(out, "transfer: %d blocks sent to %s\n", value, Port_DeviceName(request.Port).c_str());
      return true;
    case TRANSFER_NO_ANSWER:
      error = "The copier does not answer (block " + std::to_string(value) + ").";
      return false;
    case TRANSFER_NOT_CREATED:
      error = "File could not be created on volume: " + Transfer_Failure();
      return false;
    default:
      // Covers aborts. VolumeWasFull tells a full volume apart from any other abort.
      error = full ? "the volume is full: " + TransferFolder : "the transfer was aborted";
      return false;
  }
}
