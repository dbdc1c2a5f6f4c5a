#include "frame/state.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "frame/common.h"
#include "frame/folders.h"
#include "frame/log.h"
#include "platform/host.h"
#include "frame/version.h"

TStateBlock StateHeader;
TStateFileHeader StateFileHeader;
uint32_t StateRecordSize = 0;

namespace {
struct StateInit {
  StateInit() {
    State_InitBlock(StateHeader, "BPS3", &StateFileHeader, sizeof(TStateFileHeader), nullptr,
                    State_FillHeader);
    StateHeader.Next = nullptr;
  }
};
StateInit stateInit;
}  // namespace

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
  Log_FileError("Unable to write state file: ", fileName);
  return false;
}

bool State_LoadFile(const std::string& imageName) {
  std::string fileName = State_FileName(imageName);
  FILE* f = Host_OpenRegularFile(fileName);
  if (!f) return false;
  uint8_t head[8];
  if (std::fread(head, 1, 8, f) != 8 || std::memcmp(head, "BPS3", 4) != 0) {
    std::fclose(f);
    Log_FileError("Not a state file: ", fileName);
    return false;
  }
  // Each record is read from its own start; matching blocks take at most the
  // record's bytes between them, so a short or long record never spills into
  // its neighbour.
  long position = 0;
  for (;;) {
    uint32_t recordSize = Common_GetLE32(head + 4);
    long dataStart = position + 8;
    uint32_t used = 0;
    for (TStateBlock* b = &StateHeader; b; b = b->Next) {
      if (std::memcmp(b->Tag, head, 4) != 0) continue;
      uint32_t want = b->Size;
      if (want > recordSize - used) want = recordSize - used;
      size_t got = want ? std::fread(static_cast<uint8_t*>(b->Data), 1, want, f) : 0;
      used += static_cast<uint32_t>(got);
      StateRecordSize = recordSize;
      if (b->AfterLoad) b->AfterLoad();
    }
    position = dataStart + static_cast<long>(recordSize);
    if (std::fseek(f, position, SEEK_SET) != 0) break;
    if (std::fread(head, 1, 8, f) != 8) break;
  }
  std::fclose(f);
  Log_ColourLine(11, "State loaded.");
  return true;
}
