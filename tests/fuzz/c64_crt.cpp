// Loads the input as a Commodore 64 ".crt" cartridge and runs two frames:
// the reader, the bank-switching boards and the machine meet any header,
// packet list and program.
#include "shell/frameloop.h"
#include "tests/fuzz/image_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_image::Setup("c64_crt");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kRomArenaSize) size = kRomArenaSize;
  const std::string image = fuzz_image::Folder + "game.crt";
  fuzz_image::WriteAll(image, data, size);
  if (GamePak_Load(image) && CurrentSystem == sysC64)
    for (int i = 0; i < 2; i++) Main_RunFrame();
  Chip_DetachAll();
  unlink(image.c_str());
  return 0;
}
