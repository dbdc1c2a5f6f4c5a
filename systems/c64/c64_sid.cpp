#include "systems/c64/c64_sid.h"

#include "frame/common.h"

// No voices are produced yet: a frame is silence.
void C64_SID_ReadSamples(int16_t* dest, int32_t count) {
  if (count > 0) Common_ZeroBytes(dest, static_cast<size_t>(count) * 2 * sizeof(int16_t));
}
