#include "frame/state.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "frame/common.h"
#include "frame/folders.h"
#include "frame/log.h"
#include "platform/host.h"
#include "frame/version.h"

TStateFileHeader StateFileHeader;
uint32_t StateRecordSize = 0;
constinit TStateBlock StateHeader =
    State_Block("BPS3", &StateFileHeader, sizeof(TStateFileHeader), nullptr, State_FillHeader);

namespace {
// Largest state file read: far above every machine's blocks together.
constexpr size_t kStateFileMax = 64u << 20;
}  // namespace

void TStatePack::Bytes(void* bytes, uint32_t n) {
  if (at_ + n > size_) return;
  if (unpacking_)
    std::memcpy(bytes, data_ + at_, n);
  else
    std::memcpy(data_ + at_, bytes, n);
  at_ += n;
}

void TStatePack::Zeros(uint32_t n) {
  if (at_ + n > size_) return;
  if (!unpacking_) std::memset(data_ + at_, 0, n);
  at_ += n;
}

void State_RunPack(void* data, uint32_t size, bool unpacking, TStatePackRoutine pack) {
  TStatePack p(static_cast<uint8_t*>(data), size, unpacking);
  pack(p);
}

void State_InitBlock(TStateBlock& block, const char* tag, void* data, uint32_t size,
                     TStateHook afterLoad, TStateHook beforeSave) {
  Common_PutField(block.Tag, sizeof(block.Tag), tag, ' ');
  block.Data = data;
  block.Size = size;
  block.AfterLoad = afterLoad;
  block.BeforeSave = beforeSave;
}

void State_RegisterBlock(TStateBlock& block) {
  TStateBlock* b = &StateHeader;
  for (;;) {
    if (b == &block) return;
    if (!b->Next) break;
    b = b->Next;
  }
  block.Next = nullptr;
  b->Next = &block;
}

void State_ClearBlocks() { StateHeader.Next = nullptr; }

TStateBlock* State_BlockList() { return &StateHeader; }

void State_FillHeader() {
  StateFileHeader.Version = 9;
  StateFileHeader.One = 1;
  std::memset(StateFileHeader.Product, 0, sizeof(StateFileHeader.Product));
  static_assert(sizeof(MORVANE_PRODUCT) - 1 <= sizeof(StateFileHeader.Product));
  std::memcpy(StateFileHeader.Product, MORVANE_PRODUCT, sizeof(MORVANE_PRODUCT) - 1);
  Common_PutLE32(StateFileHeader.DateTime, Host_DosDateTimeNow());
}

std::string State_FileName(const std::string& imageName) {
  std::string name = imageName;
  if (!BreakpointsFolder.empty()) name = BreakpointsFolder + Common_FileNameOnly(imageName);
  return Common_ChangeExt(name, ".bps");
}

bool State_SaveFile(const std::string& imageName) {
  std::string fileName = State_FileName(imageName);
  for (TStateBlock* b = &StateHeader; b; b = b->Next)
    if (b->BeforeSave) b->BeforeSave();
  std::vector<uint8_t> file;
  for (TStateBlock* b = &StateHeader; b; b = b->Next) {
    uint8_t head[8];
    std::memcpy(head, b->Tag, 4);
    Common_PutLE32(head + 4, b->Size);
    file.insert(file.end(), head, head + 8);
    if (b->Size) {
      const uint8_t* data = static_cast<const uint8_t*>(b->Data);
      file.insert(file.end(), data, data + b->Size);
    }
  }
  if (Host_WriteFileAtomic(fileName, file.data(), file.size())) return true;
  Host_ReportFileFailure(HOST_FILE_WRITE, "Unable to write state file", fileName,
                         "The state could not be saved.");
  return false;
}

bool State_LoadFile(const std::string& imageName, bool report) {
  std::string fileName = State_FileName(imageName);
  std::vector<uint8_t> file;
  switch (Host_ReadFileAll(fileName, file, kStateFileMax)) {
    case HOST_READ_MISSING:
      return false;
    case HOST_READ_FAILED:
      Host_LogFileFailure(HOST_FILE_READ, "Unable to read state file", fileName);
      return false;
    case HOST_READ_OK:
      break;
  }
  const uint64_t size = file.size();
  if (size < 8 || std::memcmp(file.data(), "BPS3", 4) != 0) {
    Log_FileError("Not a state file: ", fileName);
    return false;
  }
  // Each record is read from its own start; matching blocks take at most the
  // record's bytes between them, so a short or long record never spills into
  // its neighbour, and nothing is taken from past the file's end.
  uint64_t position = 0;
  while (position + 8 <= size) {
    const uint8_t* head = file.data() + position;
    const uint32_t recordSize = Common_GetLE32(head + 4);
    const uint64_t dataStart = position + 8;
    uint32_t used = 0;
    for (TStateBlock* b = &StateHeader; b; b = b->Next) {
      if (std::memcmp(b->Tag, head, 4) != 0) continue;
      uint32_t want = b->Size;
      if (want > recordSize - used) want = recordSize - used;
      const uint64_t from = dataStart + used;
      const uint64_t left = from < size ? size - from : 0;
      const uint32_t got = static_cast<uint32_t>(want < left ? want : left);
      if (got) std::memcpy(b->Data, file.data() + from, got);
      used += got;
      // What the record holds, cut where the file ends.
      const uint64_t inFile = dataStart < size ? size - dataStart : 0;
      StateRecordSize = static_cast<uint32_t>(recordSize < inFile ? recordSize : inFile);
      if (b->AfterLoad) b->AfterLoad();
    }
    position = dataStart + recordSize;
  }
  if (report) Log_ColourLine(11, "State loaded.");
  return true;
}
