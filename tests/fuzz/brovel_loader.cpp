// Arbitrary bytes through Super Brovel's cartridge loader.
//
// Input: byte 0 picks the file name (and so the extension and the split or
// Game Doctor naming), byte 1 the settings (bit 0 a next part written, bits
// 1-2 BackupFormat, bit 3 AutoCreateHeader, bit 4 a Super Game Boy loaded
// first), bytes 2-3 the length of the next part (little endian), which is
// the end of the input; the image file is everything in between. After the
// load the battery files are written, a trimmed copy is taken when the
// check offers one, and every file is removed again.
#include "brovel/core/battery.h"
#include "tests/fuzz/brovel_input.h"

namespace {

struct TName {
  const char* File;
  const char* NextPart;
};
const TName kNames[] = {
    {"game.sfc", nullptr},         {"game.smc", nullptr},         {"game.1", "game.2"},
    {"SF24GAMA.078", "SF24GAMB.078"}, {"game.nes", nullptr},      {"game.gb", nullptr},
    {"game.swc", nullptr},         {"game", nullptr},             {"GAME.078", nullptr},
    {"game.fig", nullptr},
};
constexpr size_t kNameCount = sizeof(kNames) / sizeof(kNames[0]);

std::string TrimmedName(const std::string&, const std::string&) { return fuzz_brovel::Folder + "trimmed.sfc"; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_brovel::Setup("loader");
  brovel::CartShell.AskTrimmedName = TrimmedName;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brovel;
  if (size < 4) return 0;
  const TName& name = kNames[data[0] % kNameCount];
  const uint8_t flags = data[1];
  size_t secondLength = static_cast<size_t>(data[2] | (data[3] << 8));
  data += 4;
  size -= 4;
  if (secondLength > size) secondLength = size;
  const size_t length = size - secondLength;

  Settings.BackupFormat = (flags >> 1) & 3;
  Settings.AutoCreateHeader = (flags >> 3) & 1;
  Settings.BackupPath.clear();
  if (flags & 0x10) fuzz_brovel::LoadSmall("sgb.sfc", "Super GAMEBOY");
  fuzz_brovel::WriteAll(fuzz_brovel::Folder + name.File, data, length);
  if ((flags & 1) && name.NextPart)
    fuzz_brovel::WriteAll(fuzz_brovel::Folder + name.NextPart, data + length, secondLength);

  Cart_Load(fuzz_brovel::Folder + name.File);
  if (Cart.CartBattery) Cart_SaveBackupRAM();
  if (Cart.BsxBaseUnit) Cart_SaveBsxSram();
  Cart.CartBattery = 0;
  Cart.BsxBaseUnit = 0;
  fuzz_brovel::RemoveFiles();
  return 0;
}
