#include "sfc/chips/obc1.h"

#include "sfc/sfc_bus.h"

TChipRecord OBC1Chip;

namespace {
struct OBC1Init {
  OBC1Init() { Chip_Setup(OBC1Chip, "OBC1", OBC1_Attach); }
};
OBC1Init obc1Init;

// ROM in the upper halves of banks $00-$3F and $80-$BF, the rest open bus.
const uint8_t kOBC1Map[24] = {'/', '/', '/', '/', 0, 0, 0, 0, '/', '/', '/', '/',
                              0,   0,   0,   0,   0, 0, 0, 0, 0,   0,   0,   0};
}  // namespace

void OBC1_Attach() {
  SFC_MapROM32K();
  SFC_ApplyMemoryMap(kOBC1Map);
}
