#include "sfc/chips/bscmcc.h"

TChipRecord BSCMCCChip;

namespace {
struct Init {
  Init() { Chip_Setup(BSCMCCChip, "BSC-MCC"); }
};
Init init;
}  // namespace
