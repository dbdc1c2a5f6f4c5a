// Fuzzes Super Brovel's game database reader: the input is "Brovel.db". It
// is looked up by the keys of its first entry and by keys it does not hold,
// and a found record is turned into the description texts.
#include "brovel/core/cart_info.h"
#include "brovel/core/gamedb.h"
#include "tests/fuzz/brovel_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_brovel::Setup("gamedb");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brovel;
  fuzz_brovel::WriteAll(Settings.ProgramFolder + kGameDbFileName, data, size);
  uint32_t crc = 0, length = 0;
  if (size >= 12) {
    length = Common_GetLE32(data + 4);
    crc = Common_GetLE32(data + 8);
  }
  Cart_LookupDatabase(crc, length, Cart.CartDbRecord, Cart.CartDbValue);
  if (Cart.CartDbValue != -1) {
    Cart.CartBoardId = GameDb_Board(Cart.CartDbValue);
    Cart_Describe();
  }
  Cart_LookupDatabase(crc ^ 0x5A5A5A5A, length + 1, Cart.CartDbRecord, Cart.CartDbValue);
  return 0;
}
