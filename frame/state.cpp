/*
 * Keeps the registered save blocks as a list headed by the "BPS3" header block, and moves them to
 * and from ".bps" files. A save runs every before-save hook, builds the whole file in memory as
 * one tag, 32-bit little-endian length and data per block, and writes it through the file layer. A
 * load reads the whole file and checks and pairs every record in CheckStateFile. Only then does it
 * copy the records into their blocks, setting StateRecordSize before each after-load hook.
 */
#include "frame/state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frame/common.h"
#include "frame/folders.h"
#include "frame/log.h"
#include "platform/host.h"
#include "frame/version.h"

TStateFileHeader StateFileHeader;
// Set by State_LoadFile to each record's length just before that block's after-load hook runs.
uint32_t StateRecordSize = 0;
// Head of the block list, so each file starts with this 38-byte record. Its before-save hook
// stamps the header on every save, and CheckStateFile refuses a file whose first record has
// another size.
constinit TStateBlock StateHeader =
    State_Block("BPS3", &StateFileHeader, sizeof(TStateFileHeader), nullptr, State_FillHeader);

namespace {
// Largest state file read: far above every machine's blocks together.
constexpr size_t kStateFileMax = 64u << 20;
}  // namespace

void TStatePack::Bytes(void* bytes, uint32_t n) {
  // A request that would run past the block is dropped whole and the position does not move.
  if (at_ + n > size_) return;
  if (unpacking_)
    std::memcpy(bytes, data_ + at_, n);
  else
    std::memcpy(data_ + at_, bytes, n);
  at_ += n;
}

void TStatePack::Zeros(uint32_t n) {
  if (at_ + n > size_) return;
  // Unpacking leaves the caller's bytes untouched; only the position moves past the reserved span.
  if (!unpacking_) std::memset(data_ + at_, 0, n);
  at_ += n;
}

void State_RunPack(void* data, uint32_t size, bool unpacking, TStatePackRoutine pack) {
  TStatePack p(static_cast<uint8_t*>(data), size, unpacking);
  pack(p);
}

void State_InitBlock(TStateBlock& block, const char* tag, void* data, uint32_t size,
                     TStateHook afterLoad, TStateHook beforeSave) {
  // Next is not set here; State_RegisterBlock sets it when the block joins the list.
  Common_PutField(block.Tag, sizeof(block.Tag), tag, ' ');
  block.Data = data;
  block.Size = size;
  block.AfterLoad = afterLoad;
  block.BeforeSave = beforeSave;
  block.Extra = false;
  block.Check = nullptr;
  block.Variable = false;
  block.Used = 0;
}

void State_InitExtraBlock(TStateBlock& block, const char* tag, void* data, uint32_t size,
                          TStateHook afterLoad, TStateHook beforeSave) {
  State_InitBlock(block, tag, data, size, afterLoad, beforeSave);
  block.Extra = true;
}

void State_RegisterBlock(TStateBlock& block) {
  TStateBlock* b = &StateHeader;
  for (;;) {
    // A block already in the list stays where it is, so registering it twice neither duplicates
    // nor moves it.
    if (b == &block) return;
    if (!b->Next) break;
    b = b->Next;
  }
  // A block from a list cut by State_ClearBlocks may still hold its old link, so it is reset
  // before the block becomes the tail.
  block.Next = nullptr;
  b->Next = &block;
}

// Only the head's link is cut; the dropped blocks keep stale Next values until they are registered
// again.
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
  // The folder is concatenated as is. For example, folder "F/" and image "d/game.sfc" give
  // "F/game.bps"; with no folder set, the result is "d/game.bps".
  if (!BreakpointsFolder.empty()) name = BreakpointsFolder + Common_FileNameOnly(imageName);
  return Common_ChangeExt(name, ".bps");
}

bool State_SaveFile(const std::string& imageName) {
  std::string fileName = State_FileName(imageName);
  // Every before-save hook runs before any byte is copied, so all blocks are captured together,
  // and variable blocks have their Used set by then.
  for (TStateBlock* b = &StateHeader; b; b = b->Next)
    if (b->BeforeSave) b->BeforeSave();
  std::vector<uint8_t> file;
  for (TStateBlock* b = &StateHeader; b; b = b->Next) {
    // A variable block writes at most Size bytes: Used 700 with Size 512 writes 512. A fixed block
    // of Size 0 still writes its 8-byte head.
    const uint32_t size = b->Variable ? std::min(b->Used, b->Size) : b->Size;
    if (b->Variable && size == 0) continue;
    uint8_t head[8];
    std::memcpy(head, b->Tag, 4);
    // The head is the 4-byte tag and then the length, low byte first: the header record starts
    // "BPS3" 26 00 00 00.
    Common_PutLE32(head + 4, size);
    file.insert(file.end(), head, head + 8);
    if (size) {
      const uint8_t* data = static_cast<const uint8_t*>(b->Data);
      file.insert(file.end(), data, data + size);
    }
  }
  // The file is written only once it is complete, so a failed build never leaves part of a file
  // behind.
  if (Host_WriteFileAtomic(fileName, file.data(), file.size())) return true;
  Host_ReportFileFailure(HOST_FILE_WRITE, "Unable to write state file", fileName,
                         "The state could not be saved.\r\r" + fileName + ": " +
                             Host_FileErrorText(Host_LastFileError()));
  return false;
}

namespace {

// One record of a file being checked: where its data starts, its length,
// the block that takes it (nullptr: skipped) and that block's place among
// the registered ones.
struct TStateRecord {
  // Offset in the file of the record's data, just past its 8-byte head.
  size_t Data;
  uint32_t Size;
  TStateBlock* Block;
  // For a record no block takes this equals the block count, so the sort puts skipped records
  // after all taken ones.
  size_t Order;
};

bool PrintableTag(const uint8_t* tag) {
  for (int i = 0; i < 4; i++)
    if (tag[i] < 0x20 || tag[i] > 0x7E) return false;
  return true;
}

std::string TagText(const char* tag) {
  std::string text(1, '"');
  text.append(tag, 4);
  text += '"';
  return text;
}

// Walks the whole file and pairs each record with the block that takes it.
// Empty when the file is whole and holds every block the machine needs,
// else what is wrong with it.
std::string CheckStateFile(const std::vector<uint8_t>& file, std::vector<TStateRecord>& records) {
  const size_t size = file.size();
  // The first record must be the "BPS3" header with exactly this build's header size.
  if (size < 8 || std::memcmp(file.data(), "BPS3", 4) != 0 || Common_GetLE32(file.data() + 4) != StateHeader.Size)
    return "not a state file";
  std::vector<TStateBlock*> unmatched;
  for (TStateBlock* b = &StateHeader; b; b = b->Next) unmatched.push_back(b);
  // Names the previous record in error texts; after the first head it points into the file's
  // bytes.
  const char* last = "BPS3";
  for (size_t at = 0; at < size;) {
    if (size - at < 8) return std::string("cut short after record ") + TagText(last);
    const uint8_t* head = file.data() + at;
    if (!PrintableTag(head)) return std::string("damaged record head after record ") + TagText(last);
    last = reinterpret_cast<const char*>(head);
    const uint32_t length = Common_GetLE32(head + 4);
    // The subtraction cannot wrap because at least 8 bytes remain here; a length past the file's
    // end is refused.
    if (length > size - at - 8) return "cut short in record " + TagText(last);
    // The first block of this tag not yet taken by an earlier record.
    TStateBlock* block = nullptr;
    size_t order = 0;
    // The matched block is nulled in unmatched, so a second record of the same tag goes to the
    // second block of that tag.
    for (; order < unmatched.size(); order++) {
      TStateBlock*& b = unmatched[order];
      if (b && std::memcmp(b->Tag, head, 4) == 0) {
        block = b;
        b = nullptr;
        break;
      }
    }
    // A fixed block takes only its exact size; a variable block takes any length up to its Size,
    // zero included.
    if (block && (block->Variable ? length > block->Size : length != block->Size))
      return "record " + TagText(last) + " holds " + std::to_string(length) + " bytes, this machine's " +
             (block->Variable ? "at most " : "") + std::to_string(block->Size);
    if (block && block->Check)
      if (const char* wrong = block->Check(head + 8, length)) return "record " + TagText(last) + ": " + wrong;
    records.push_back({at + 8, length, block, order});
    at += 8 + static_cast<size_t>(length);
  }
  // Any block still unmatched that is not an extra block means the file lacks a record this
  // machine needs.
  for (const TStateBlock* b : unmatched)
    if (b && !b->Extra) return "no record " + TagText(b->Tag);
  return std::string();
}

}  // namespace

bool State_LoadFile(const std::string& imageName, bool report) {
  std::string fileName = State_FileName(imageName);
  std::vector<uint8_t> file;
  // The read is capped at kStateFileMax bytes.
  switch (Host_ReadFileAll(fileName, file, kStateFileMax)) {
    case HOST_READ_MISSING:
      return false;
    case HOST_READ_FAILED:
      Host_LogFileFailure(HOST_FILE_READ, "Unable to read state file", fileName);
      return false;
    case HOST_READ_OK:
      break;
  }
  std::vector<TStateRecord> records;
  const std::string fault = CheckStateFile(file, records);
  // Nothing has been copied yet, so a refused file leaves every block as it was.
  if (!fault.empty()) {
    Log_FileError(("State file not loaded, " + fault + ": ").c_str(), fileName);
    Host_MessageBox("The state could not be loaded: " + fault + ".\r" + fileName, "morvane",
                    HOST_ICON_ERROR);
    return false;
  }
  // Every check passed: the records go to their blocks in the order the
  // blocks were registered, whatever order the file has, so a block's
  // after-load always runs after those of the blocks registered before it
  // (a unit's record before its extra block) and can rely on them.
  std::stable_sort(records.begin(), records.end(),
                   [](const TStateRecord& a, const TStateRecord& b) { return a.Order < b.Order; });
  for (const TStateRecord& r : records) {
    if (!r.Block) continue;
    // A zero-length record copies nothing but still runs the after-load hook.
    if (r.Size) std::memcpy(r.Block->Data, file.data() + r.Data, r.Size);
    StateRecordSize = r.Size;
    if (r.Block->AfterLoad) r.Block->AfterLoad();
  }
  if (report) Log_ColourLine(11, "State loaded.");
  return true;
}
