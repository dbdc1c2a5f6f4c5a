// Fuzzes Super Brovel's "BPS2" state reader: the input is the state file of
// a loaded cartridge with battery RAM. The input's last byte picks the
// settings the reader follows (bit 0 SRAMTransfer, bit 1 an SA-1
// cartridge). Each accepted state is written back out, which must work.
#include <cstdlib>

#include "brovel/core/state_file.h"
#include "tests/fuzz/brovel_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_brovel::Setup("state");
  fuzz_brovel::LoadSmall("state.sfc", "STATE");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brovel;
  const uint8_t flags = size ? data[size - 1] : 0;
  Settings.SRAMTransfer = flags & 1;
  Cart.CartChipType = (flags & 2) ? 5 : 0;
  Cart.CartBattery = 1;
  const std::string path = fuzz_brovel::Folder + "state.S00";
  fuzz_brovel::WriteAll(path, data, size);
  if (StateFile_Read(path) && !StateFile_Write(fuzz_brovel::Folder + "back.S00")) std::abort();
  Cart.CartBattery = 0;
  return 0;
}
