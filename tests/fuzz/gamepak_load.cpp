// Arbitrary bytes through the image loader, laid out as image_input.h says.
#include "tests/fuzz/image_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_image::Setup("gamepak");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_image::TInputFiles files;
  if (!fuzz_image::WriteInput(data, size, files)) return 0;
  GamePak_Load(files.Image);
  fuzz_image::Cleanup(files);
  return 0;
}
