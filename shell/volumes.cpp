/*
 * TFolderVolume maps the volume interface onto a host folder: Create opens a temporary file
 * through the host file layer, Write appends and latches the first failure, and Finish commits or
 * discards the file under its name. TDiskCopyThread::Execute splits BlockCount blocks of BlockList
 * into successive files, sizing each from free space (Super Wildcard) or the SplitEnd table (Game
 * Doctor), and asks for another volume through ReportAndWait when one is too small. VolumeBlocks
 * and TransferFilesWritten are touched only under TransferStateLock. The battery RAM file follows
 * the image when requested.
 */
#include "shell/volumes.h"

#include <cerrno>

#include "frame/sram.h"
#include "platform/host_file.h"
#include "sfc/copier.h"

// ---- a folder as a volume ----

TFolderVolume::TFolderVolume(std::string folder) : folder_(std::move(folder)) {
  // The trailing slash lets PathOf join folder and name directly; an empty folder stays empty, so
  // names stay relative.
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

TFolderVolume::~TFolderVolume() {
  std::string ignored;
  // A file still open at destruction is discarded.
  if (file_) Finish(false, ignored);
}

bool TFolderVolume::Space(uint64_t& size, uint64_t& free) { return Host_FolderSpace(folder_, size, free); }

void TFolderVolume::Remove(const std::string& name) { Host_RemoveFile(PathOf(name)); }

std::string TFolderVolume::PathOf(const std::string& name) const { return folder_ + name; }

bool TFolderVolume::Create(const std::string& name, std::string& failure) {
  path_ = PathOf(name);
  failed_ = false;
  file_ = Host_CreateTempFile(path_);
  if (!file_) failure = path_ + " (" + Host_FileErrorText(Host_LastFileError()) + ")";
  return file_ != nullptr;
}

bool TFolderVolume::Write(const void* data, size_t size) {
  if (!file_ || failed_) return false;
  if (std::fwrite(data, 1, size, file_) != size) {
    // A short write can leave errno at 0; EIO keeps a nonzero error for the failure text.
    Host_NoteFileError(errno ? errno : EIO);
    failed_ = true;
  }
  return !failed_;
}

bool TFolderVolume::Finish(bool complete, std::string& failure) {
  if (!file_) return false;
  const bool wanted = complete && !failed_;
  bool kept = Host_CommitTempFile(file_, path_, wanted);
  file_ = nullptr;
  // A failure text is set only when keeping was wanted or a write failed; discarding an aborted
  // file reports nothing.
  if (!kept && (wanted || failed_)) failure = path_ + " (" + Host_FileErrorText(Host_LastFileError()) + ")";
  return kept;
}

// ---- the writer ----

int32_t TDiskCopyThread::BlocksIn(uint64_t bytes) const {
  uint64_t header = HeaderPending ? kCopierHeaderSize : 0;
  // Example: 1,474,560 free bytes with a header due give (1,474,560 - 512) / 8192 = 179 blocks,
  // 180 without one.
  uint64_t blocks = bytes > header ? (bytes - header) / kTransferBlockSize : 0;
  return blocks > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(blocks);
}

void TDiskCopyThread::Execute() {
  const int32_t device = TransferDevice;
  const bool swc = device == COPIER_SWC;
  uint8_t* header = swc ? SWCHeader : GD3Header;
  FileIndex = 0;
  // A Game Doctor image above kGD3FileBlocks is part-named from its first file.
  int32_t part = !swc && BlockCount > kGD3FileBlocks ? 1 : 0;
  HeaderPending = true;
  int32_t remaining = BlockCount;
  int32_t written = 0;
  std::string name = Transfer_FileName();
  BackupFileName = Transfer_BackupName(name, device);
  auto rename = [&](int32_t n) {
    name = Transfer_PartName(name, n, device);
    Transfer_SetFileName(name);
  };

  while (remaining > 0 && !TransferAbort) {
    uint64_t size = 0, free = 0;
    if (!volume_->Space(size, free)) size = free = 0;
    const int32_t capacity = BlocksIn(size);
    if (swc) {
      // Bit 0x40 of the third header byte is cleared for every file and set again below only when
      // more files follow this one.
      SWCHeader[2] &= ~0x40;
      if (part == 0 && remaining > capacity) part = 1;
    }
    if (part > 0) rename(part);
    // The old file of the same name goes first, so its bytes count as free in the measurement
    // below.
    volume_->Remove(name);
    if (!volume_->Space(size, free)) free = 0;
    const int32_t freeBlocks = BlocksIn(free);
    int32_t blocks;
    {
      std::lock_guard<std::mutex> lock(TransferStateLock);
      if (AutoVolume) VolumeBlocks = freeBlocks;
      // A Game Doctor file holds up to the next SplitEnd entry less the blocks already written;
      // the index stops at the table's last entry.
      if (!swc) VolumeBlocks = SplitEnd[FileIndex < kSplitEntries ? FileIndex : kSplitEntries - 1] - written;
      blocks = VolumeBlocks;
    }
    if (blocks > freeBlocks || freeBlocks == 0) {
      if (part == 1) part = 0;
      // A false answer ends the thread with no further report; otherwise the loop measures the new
      // volume again.
      if (!ReportAndWait(TRANSFER_VOLUME_FULL, 0)) return;
      continue;  // the same file, on the volume now in place
    }
    if (remaining > blocks) {
      if (part == 0) {
        part = 1;
        rename(part);
      }
      if (swc) SWCHeader[2] |= 0x40;
    } else {
      // The last file takes only what remains, and VolumeBlocks is lowered to match.
      blocks = remaining;
      std::lock_guard<std::mutex> lock(TransferStateLock);
      VolumeBlocks = remaining;
    }

    // Every Super Wildcard file's header carries that file's block count.
    if (swc) {
      // The count is stored low byte first in the first two header bytes.
      SWCHeader[0] = static_cast<uint8_t>(blocks);
      SWCHeader[1] = static_cast<uint8_t>(blocks >> 8);
    }
    std::string failure;
    if (!volume_->Create(name, failure)) {
      NoteFailure(failure);
      ReportAndWait(TRANSFER_NOT_CREATED, written);
      return;
    }
    // HeaderPending stays true for the Super Wildcard, so each of its files gets the header; a
    // Game Doctor file only the first.
    bool ok = !HeaderPending || volume_->Write(header, kCopierHeaderSize);
    int32_t done = 0;
    while (ok && done < blocks && !TransferAbort) {
      ok = volume_->Write(BlockList[written], kTransferBlockSize);
      if (!ok) break;
      written++;
      done++;
      Report(TRANSFER_PROGRESS, written);
    }
    if (!swc) HeaderPending = false;  // only the first Game Doctor file has it
    // A file cut short by an abort is removed without a report; one that
    // could not be written in full fails like one that was not created.
    const bool complete = ok && done == blocks;
    if (!volume_->Finish(complete, failure) && (complete || !ok)) {
      NoteFailure(failure.empty() ? volume_->PathOf(name) + " (not written in full)" : failure);
      ReportAndWait(TRANSFER_NOT_CREATED, written);
      return;
    }
    if (complete) {
      std::lock_guard<std::mutex> lock(TransferStateLock);
      TransferFilesWritten.push_back(volume_->PathOf(name));
    }
    remaining -= blocks;
    part++;
    FileIndex++;
  }

  // Skipped on abort: WriteBatteryFile's loop does not run and Execute then reports
  // TRANSFER_ABORTED.
  if (Transfer_HasBattery() && TransferBackupRAM && !WriteBatteryFile(written)) return;
  Report(TransferAbort ? TRANSFER_ABORTED : TRANSFER_DONE, written);
}

// The battery RAM's 32 KB, behind the header (type 5) for the Super
// Wildcard. False when the thread is to end without a further report.
bool TDiskCopyThread::WriteBatteryFile(int32_t written) {
  const bool swc = TransferDevice == COPIER_SWC;
  // 64 sectors of 512 bytes hold the 32 KB, plus one sector when a header is still due.
  const uint64_t sectors = 64 + (HeaderPending ? 1 : 0);
  while (!TransferAbort) {
    volume_->Remove(BackupFileName);
    uint64_t size = 0, free = 0;
    if (!volume_->Space(size, free)) free = 0;
    if (free / 512 < sectors) {
      if (!ReportAndWait(TRANSFER_VOLUME_FULL, 0)) return false;
      continue;
    }
    std::string failure;
    if (!volume_->Create(BackupFileName, failure)) {
      NoteFailure(failure);
      ReportAndWait(TRANSFER_NOT_CREATED, written);
      return false;
    }
    bool ok = true;
    if (swc) {
      SWCHeader[0] = SWCHeader[1] = 0;
      SWCHeader[2] = 0;
      SWCHeader[10] = 5;
      ok = volume_->Write(SWCHeader, kCopierHeaderSize);
    }
    ok = ok && volume_->Write(Transfer_BatteryData(), kBatteryTransferSize);
    if (!volume_->Finish(ok, failure)) {
      NoteFailure(failure.empty() ? volume_->PathOf(BackupFileName) + " (not written in full)" : failure);
      ReportAndWait(TRANSFER_NOT_CREATED, written);
      return false;
    }
    std::lock_guard<std::mutex> lock(TransferStateLock);
    TransferFilesWritten.push_back(volume_->PathOf(BackupFileName));
    return true;
  }
  // Reached only after an abort, so Execute goes on to report TRANSFER_ABORTED.
  return true;
}
