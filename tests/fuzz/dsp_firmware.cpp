// Fuzzes the DSP firmware readers: the first byte of the input picks the
// µPD77C25 unpacker, the SETA unpacker or the plain dump reader (with the
// µPD77C25's or the µPD96050's sizes), the rest is the file. Every read is
// bounded by the file and every write by the ROMs, which the sanitizers
// check.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sfc/chips/seta.h"
#include "sfc/chips/upd77c25.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // A copy of exactly the file's size, so a read past it is caught.
  const std::vector<uint8_t> file(data + 1, data + size);
  const char* reason = nullptr;
  switch (data[0] % 4) {
    case 0: UPD77C25_UnpackFirmware(file.data(), file.size(), reason); break;
    case 1: SETA_UnpackFirmware(file.data(), file.size(), reason); break;
    case 2: UPD77C25_ReadDump(file.data(), file.size(), kUPD77C25ProgramWords, kUPD77C25DataWords); break;
    default: UPD77C25_ReadDump(file.data(), file.size(), kUPD96050ProgramWords, kUPD96050DataWords); break;
  }
  if (data[0] % 4 < 2 && !reason) std::abort();  // a reason is always named
  return 0;
}
