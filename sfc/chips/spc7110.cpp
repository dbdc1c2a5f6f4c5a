#include "sfc/chips/spc7110.h"

#include "sfc/sfc_bus.h"

TChipRecord SPC7110Chip;

namespace {
struct SPC7110Init {
  SPC7110Init() { Chip_Setup(SPC7110Chip, "SPC7110", SPC7110_Start); }
};
SPC7110Init spc7110Init;

// ROM in the upper halves of banks $00-$3F and $80-$BF and all of $C0-$FF.
const uint8_t kSPC7110Map[24] = {0x2F, 0x2F, 0x2F, 0x2F, 0x00, 0x00, 0x00, 0x00,
                                 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F,
                                 0x00, 0x00, 0x00, 0x00, 0x2F, 0x2F, 0x2F, 0x2F};
}  // namespace

void SPC7110_Start() { SFC_ApplyMemoryMap(kSPC7110Map); }
