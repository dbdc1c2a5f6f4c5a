// Volumes the copier files are written to, and the thread that writes them.
//
// A volume is what the copier's floppy disk was: a place with a size and
// free bytes where files are removed and created, one at a time. Here it
// is a folder (TFolderVolume); the tests give volumes of fixed sizes. Every
// file is written through the file layer, so it appears only once it has
// been written in full; a file not written in full is removed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "shell/transfer.h"

class TVolume {
 public:
  virtual ~TVolume() = default;
  // The volume's size and free bytes; false when it cannot be examined
  // (the writer then counts it as full).
  virtual bool Space(uint64_t& size, uint64_t& free) = 0;
  // Removes the file name when it is there.
  virtual void Remove(const std::string& name) = 0;
  // Starts the file name; false (with the reason in failure) when it cannot
  // be created.
  virtual bool Create(const std::string& name, std::string& failure) = 0;
  virtual bool Write(const void* data, size_t size) = 0;
  // Ends the file begun last: with complete, it takes its name and true
  // comes back when it is there in full; otherwise, or when that fails, the
  // file is removed (the reason in failure).
  virtual bool Finish(bool complete, std::string& failure) = 0;
  // The name a file has on the volume (for reports).
  virtual std::string PathOf(const std::string& name) const = 0;
};

// A folder of the host's file system; size and free bytes are those of the
// file system it lies on.
class TFolderVolume : public TVolume {
 public:
  explicit TFolderVolume(std::string folder);
  ~TFolderVolume() override;
  bool Space(uint64_t& size, uint64_t& free) override;
  void Remove(const std::string& name) override;
  bool Create(const std::string& name, std::string& failure) override;
  bool Write(const void* data, size_t size) override;
  bool Finish(bool complete, std::string& failure) override;
  std::string PathOf(const std::string& name) const override;

 private:
  std::string folder_;
  std::string path_;
  FILE* file_ = nullptr;
  bool failed_ = false;
};

// Writes the blocks of the list as a chain of files over volumes, asking
// for the next volume when one is full: ".SWC" files (".1", ".2" ... when
// the image needs more than one volume) with a header on each, or Game
// Doctor files of 1 MB each with the header on the first; then, when asked
// for, the battery RAM (".BBD" with its header, ".B01").
class TDiskCopyThread : public TTransferThread {
 public:
  TDiskCopyThread(TTransferListener listener, std::shared_ptr<TVolume> volume)
      : TTransferThread(listener), volume_(std::move(volume)) {}

 protected:
  void Execute() override;

 private:
  // 8 KB blocks that fit in bytes after the header's 512 when one is due.
  int32_t BlocksIn(uint64_t bytes) const;
  bool WriteBatteryFile(int32_t written);
  std::shared_ptr<TVolume> volume_;
};
