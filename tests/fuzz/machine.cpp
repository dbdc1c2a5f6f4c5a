// Loads an image (laid out as image_input.h says) and runs a few frames of
// the machine it selects, so processors, picture and sound units and boards
// meet arbitrary programs and data, not only the loader's parsers.
#include "shell/frameloop.h"
#include "tests/fuzz/image_input.h"

namespace {
// The machines whose frames run headless; each joins as it lands.
constexpr TSystemCode kRunning[] = {sysNES, sysSMS, sysC64};
constexpr int kFrames = 3;

bool Runs(TSystemCode system) {
  for (TSystemCode s : kRunning)
    if (s == system) return true;
  return false;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_image::Setup("machine");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_image::TInputFiles files;
  if (!fuzz_image::WriteInput(data, size, files)) return 0;
  if (GamePak_Load(files.Image) && Runs(CurrentSystem))
    for (int i = 0; i < kFrames; i++) Main_RunFrame();
  fuzz_image::Cleanup(files);
  return 0;
}
