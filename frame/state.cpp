#include "frame/state.h"

#include <cstdio>
#include <cstring>

#include "frame/common.h"
#include "frame/folders.h"
#include "frame/log.h"
#include "platform/host.h"

TStateBlock StateHeader;
TStateFileHeader StateFileHeader;

namespace {
struct StateInit {
  StateInit() {
    State_InitBlock(StateHeader, "BPS3", &StateFileHeader, sizeof(TStateFileHeader), nullptr,
                    State_FillHeader);
    StateHeader.Next = nullptr;
  }
};
StateInit stateInit;

void PutLE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t GetLE32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void LogStateError(const char* what, const std::string& name) {
  TShortStr line(what);
  Common_PStrAppend(line, name);
  Log_ColourLine(12, line);
}
}  // namespace

void State_InitBlock(TStateBlock& block, const char* tag, void* data, uint32_t size,
                     TStateHook afterLoad, TStateHook beforeSave) {
  std::memset(block.Tag, ' ', 4);
  size_t n = std::strlen(tag);
  std::memcpy(block.Tag, tag, n > 4 ? 4 : n);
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
  std::memcpy(StateFileHeader.Product, "morvane 1.09", 12);
  PutLE32(StateFileHeader.DateTime, Host_DosDateTimeNow());
}

std::string State_FileName(const std::string& imageName) {
  std::string name = imageName;
  if (!BreakpointsFolder.empty()) name = BreakpointsFolder + Common_FileNameOnly(imageName);
  return Common_ChangeExt(name, ".bps");
}

bool State_SaveFile(const std::string& imageName) {
  std::string fileName = State_FileName(imageName);
  std::string temp = fileName + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    LogStateError("Unable to create state file: ", fileName);
    return false;
  }
  for (TStateBlock* b = &StateHeader; b; b = b->Next)
    if (b->BeforeSave) b->BeforeSave();
  bool ok = true;
  for (TStateBlock* b = &StateHeader; b && ok; b = b->Next) {
    uint8_t head[8];
    std::memcpy(head, b->Tag, 4);
    PutLE32(head + 4, b->Size);
    ok = std::fwrite(head, 1, 8, f) == 8;
    if (ok && b->Size) ok = std::fwrite(b->Data, 1, b->Size, f) == b->Size;
  }
  ok = (std::fclose(f) == 0) && ok;
  if (!ok || std::rename(temp.c_str(), fileName.c_str()) != 0) {
    std::remove(temp.c_str());
    LogStateError("Unable to write state file: ", fileName);
    return false;
  }
  return true;
}

bool State_LoadFile(const std::string& imageName) {
  std::string fileName = State_FileName(imageName);
  FILE* f = std::fopen(fileName.c_str(), "rb");
  if (!f) return false;
  uint8_t head[8];
  if (std::fread(head, 1, 8, f) != 8 || std::memcmp(head, "BPS3", 4) != 0) {
    std::fclose(f);
    LogStateError("Not a state file: ", fileName);
    return false;
  }
  // Each record is read from its own start; matching blocks take at most the
  // record's bytes between them, so a short or long record never spills into
  // its neighbour.
  long position = 0;
  for (;;) {
    uint32_t recordSize = GetLE32(head + 4);
    long dataStart = position + 8;
    uint32_t used = 0;
    for (TStateBlock* b = &StateHeader; b; b = b->Next) {
      if (std::memcmp(b->Tag, head, 4) != 0) continue;
      uint32_t want = b->Size;
      if (want > recordSize - used) want = recordSize - used;
      size_t got = want ? std::fread(static_cast<uint8_t*>(b->Data), 1, want, f) : 0;
      used += static_cast<uint32_t>(got);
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
