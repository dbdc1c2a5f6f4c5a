#include "sfc/chips/cx4.h"

TChipRecord CX4Chip;

namespace {
struct Init {
  Init() { Chip_Setup(CX4Chip, "Capcom CX4"); }
};
Init init;
}  // namespace
