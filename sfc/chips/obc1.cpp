#include "sfc/chips/obc1.h"

#include "sfc/sfc_bus.h"

constinit TChipRecord OBC1Chip = Chip_Record("OBC1", OBC1_Attach);

namespace {

// ROM in the upper halves of banks $00-$3F and $80-$BF, the rest open bus.
const uint8_t kOBC1Map[24] = {'/', '/', '/', '/', 0, 0, 0, 0, '/', '/', '/', '/',
                              0,   0,   0,   0,   0, 0, 0, 0, 0,   0,   0,   0};
}  // namespace

void OBC1_Attach() {
  SFC_MapROM32K();
  SFC_ApplyMemoryMap(kOBC1Map);
}
