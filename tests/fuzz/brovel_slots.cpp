// Fuzzes Super Brovel's state-slot reader: the input is a slot file. Its
// information block and its thumbnail are read as the state manager reads
// them; the block read from the file must match the one read from the
// bytes, and every text of it must stay within its field.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "brovel/shell/state_slots.h"
#include "platform/host.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

std::string file;

THostAnswer SilentBox(const std::string&, const std::string&, THostIcon, THostButtons) { return HOST_ANSWER_OK; }
void NoLog(uint8_t, const std::string&) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  file = fuzz_folder::Make("slots") + "slot.S00";
  Host_SetMessageBoxProc(SilentBox);
  Host_SetLogProc(NoLog);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brovel;
  fuzz_folder::WriteAll(file, data, size);
  TStateFileInfo fromFile, fromBytes;
  const bool present = StateSlots_ReadInfo(file, fromFile);
  if (present != StateSlots_InfoFromBytes(data, size, fromBytes)) std::abort();
  if (present != (size >= 4 && std::memcmp(data, "BPS2", 4) == 0)) std::abort();
  if (std::memcmp(&fromFile, &fromBytes, sizeof(fromFile)) != 0) std::abort();
  if (StateSlots_FieldText(fromFile.Description, sizeof(fromFile.Description)).size() > 64 ||
      StateSlots_FieldText(fromFile.Author, sizeof(fromFile.Author)).size() > 32 ||
      StateSlots_FieldText(fromFile.Product, sizeof(fromFile.Product)).size() > 64 ||
      StateSlots_VersionText(fromFile).size() > 7)
    std::abort();
  std::vector<uint8_t> thumbnail(kThumbBytes, 0);
  if (StateSlots_ReadThumbnail(file, thumbnail.data()) && size < kThumbBytes + 16) std::abort();
  return 0;
}
