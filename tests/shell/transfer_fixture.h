// The common set-up of the copier transfer tests that run without the
// emulator (also in the ThreadSanitizer program, tests/tsan/): a temporary
// folder, an image of blocks that carry their numbers, the block list over
// it, volumes of fixed sizes and a scripted listener.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "frame/sram.h"
#include "sfc/copier.h"
#include "shell/transfer.h"
#include "shell/volumes.h"

namespace transfer_test {

using Bytes = std::vector<uint8_t>;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "transfer-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    path_ = mkdtemp(name.data()) ? name.data() : "";
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  std::string Path(const std::string& name = std::string()) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// The number an 8 KB block carries in its first two bytes.
inline uint32_t BlockTag(const uint8_t* block) { return block[0] | (block[1] << 8); }

// Blocks numbered 0 .. count-1, the rest of each filled with its low byte.
inline Bytes TaggedBlocks(int32_t count) {
  Bytes image(static_cast<size_t>(count) * kTransferBlockSize);
  for (int32_t i = 0; i < count; i++) {
    uint8_t* b = image.data() + static_cast<size_t>(i) * kTransferBlockSize;
    std::memset(b, i & 0xFF, kTransferBlockSize);
    b[0] = static_cast<uint8_t>(i);
    b[1] = static_cast<uint8_t>(i >> 8);
  }
  return image;
}

// The block list over an image in order, and the header a LoROM image
// without battery RAM prepares.
inline void ListBlocks(const Bytes& image, int32_t device) {
  BlockCount = static_cast<int32_t>(image.size() / kTransferBlockSize);
  for (int32_t i = 0; i < BlockCount; i++) BlockList[i] = image.data() + static_cast<size_t>(i) * kTransferBlockSize;
  TransferDevice = device;
  std::memset(SWCHeader, 0, kCopierHeaderSize);
  SWCHeader[0] = static_cast<uint8_t>(BlockCount);
  SWCHeader[1] = static_cast<uint8_t>(BlockCount >> 8);
  SWCHeader[2] = 0x2C;
  SWCHeader[8] = 0xAA;
  SWCHeader[9] = 0xBB;
  SWCHeader[10] = 4;
  std::memset(GD3Header, 0, kCopierHeaderSize);
  std::memcpy(GD3Header, "GAME DOCTOR SF 3", 16);
  std::memset(SplitEnd, 0, sizeof(SplitEnd));
  for (int32_t i = 0; i < kSplitEntries; i++) {
    SplitEnd[i] = (i + 1) * kGD3FileBlocks < BlockCount ? (i + 1) * kGD3FileBlocks : BlockCount;
  }
}

// A floppy in a folder: a fixed size and free bytes that shrink by what is
// written (whole 512-byte sectors); Insert() puts an empty one in its place
// (the files already written stay in the folder). It can refuse to create
// a file, or fail a write after so many bytes.
class TFixedVolume : public TFolderVolume {
 public:
  TFixedVolume(const std::string& folder, uint64_t size, uint64_t free)
      : TFolderVolume(folder), size_(size), empty_(free), free_(free) {}
  bool Space(uint64_t& size, uint64_t& free) override {
    std::lock_guard<std::mutex> lock(lock_);
    size = size_;
    free = free_;
    return true;
  }
  void Insert() {
    std::lock_guard<std::mutex> lock(lock_);
    free_ = empty_;
    inserted_++;
  }
  void Remove(const std::string& name) override {
    TFolderVolume::Remove(name);
    removed_.push_back(name);
  }
  bool Create(const std::string& name, std::string& failure) override {
    if (name == refuse_) {
      failure = name + " (refused)";
      return false;
    }
    fileBytes_ = 0;
    return TFolderVolume::Create(name, failure);
  }
  bool Write(const void* data, size_t size) override {
    if (failAfter_ >= 0 && fileBytes_ + size > static_cast<uint64_t>(failAfter_)) return false;
    fileBytes_ += size;
    return TFolderVolume::Write(data, size);
  }
  bool Finish(bool complete, std::string& failure) override {
    bool kept = TFolderVolume::Finish(complete, failure);
    if (kept) {
      std::lock_guard<std::mutex> lock(lock_);
      uint64_t used = (fileBytes_ + 511) / 512 * 512;
      free_ = used > free_ ? 0 : free_ - used;
    }
    return kept;
  }
  std::string refuse_;      // a name that cannot be created
  int64_t failAfter_ = -1;  // bytes a file takes before a write fails
  int inserted_ = 0;
  std::vector<std::string> removed_;

 private:
  std::mutex lock_;
  uint64_t size_, empty_, free_;
  uint64_t fileBytes_ = 0;
};

// A 3.5" 1440K floppy: 1,474,560 bytes, of which 1,457,664 are free when
// it is empty.
constexpr uint64_t k1440KSize = 1474560;
constexpr uint64_t k1440KFree = 1457664;

// Answers the reports on the transfer thread as a user would, from a
// script: each "volume full" takes the next answer (a volume index, or
// kCancel); every report is recorded.
class TScriptedListener {
 public:
  static constexpr int32_t kCancel = -1;
  explicit TScriptedListener(std::shared_ptr<TFixedVolume> volume = nullptr) : volume_(std::move(volume)) {}

  TTransferListener Listener() { return {Report, this}; }
  void Answer(int32_t index) { answers_.push_back(index); }

  // Waits for the last report (1, 4, 5 or 6); 0 when none came in time.
  int32_t WaitForEnd() {
    std::unique_lock<std::mutex> lock(lock_);
    ended_.wait_for(lock, std::chrono::seconds(30), [this] { return last_ != 0; });
    return last_;
  }
  std::vector<std::pair<int32_t, int32_t>> Reports() {
    std::lock_guard<std::mutex> lock(lock_);
    return reports_;
  }
  // The reports other than progress.
  std::vector<int32_t> Codes() {
    std::vector<int32_t> codes;
    for (auto& r : Reports())
      if (r.first != TRANSFER_PROGRESS) codes.push_back(r.first);
    return codes;
  }

 private:
  static void Report(void* context, int32_t code, int32_t value) {
    auto* self = static_cast<TScriptedListener*>(context);
    {
      std::lock_guard<std::mutex> lock(self->lock_);
      self->reports_.push_back({code, value});
    }
    if (code == TRANSFER_VOLUME_FULL) {
      // The dialog's reaction: abort while asking, go on with the new
      // volume on OK.
      TransferAbort = true;
      int32_t index = kCancel;
      if (!self->answers_.empty()) {
        index = self->answers_.front();
        self->answers_.pop_front();
      }
      if (index != kCancel) {
        if (self->volume_) self->volume_->Insert();
        Transfer_ChooseVolume(index);
        TransferAbort = false;
      }
      Transfer_Answer();
      return;
    }
    if (code == TRANSFER_PROGRESS) return;
    std::lock_guard<std::mutex> lock(self->lock_);
    self->last_ = code;
    self->ended_.notify_all();
  }

  std::shared_ptr<TFixedVolume> volume_;
  std::deque<int32_t> answers_;
  std::mutex lock_;
  std::condition_variable ended_;
  std::vector<std::pair<int32_t, int32_t>> reports_;
  int32_t last_ = 0;
};

// Starts the writer on a volume with a name and a volume choice, as Run in
// the dialog would.
inline void StartDisk(TScriptedListener& listener, std::shared_ptr<TVolume> volume, const std::string& name,
                      int32_t volumeIndex) {
  TransferMode = TRANSFER_RUNNING;
  TransferAbort = false;
  Transfer_ChooseVolume(volumeIndex);
  Transfer_SetFileName(name);
  Transfer_Launch(std::make_unique<TDiskCopyThread>(listener.Listener(), std::move(volume)));
}

}  // namespace transfer_test
