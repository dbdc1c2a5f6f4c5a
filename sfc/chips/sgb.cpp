#include "sfc/chips/sgb.h"

TChipRecord SGBChip;

namespace {
struct Init {
  Init() { Chip_Setup(SGBChip, "SFC-SGB"); }
};
Init init;
}  // namespace
