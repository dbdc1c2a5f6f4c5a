#include "sfc/chips/spc7110.h"

#include "sfc/sfc_bus.h"

constinit TChipRecord SPC7110Chip = Chip_Record("SPC7110", SPC7110_Start);

namespace {

// ROM in the upper halves of banks $00-$3F and $80-$BF and all of $C0-$FF.
const uint8_t kSPC7110Map[24] = {0x2F, 0x2F, 0x2F, 0x2F, 0x00, 0x00, 0x00, 0x00,
                                 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F,
                                 0x00, 0x00, 0x00, 0x00, 0x2F, 0x2F, 0x2F, 0x2F};
}  // namespace

void SPC7110_Start() { SFC_ApplyMemoryMap(kSPC7110Map); }
