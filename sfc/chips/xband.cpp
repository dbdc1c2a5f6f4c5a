#include "sfc/chips/xband.h"

TChipRecord XBANDChip;

namespace {
struct Init {
  Init() { Chip_Setup(XBANDChip, "XBAND"); }
};
Init init;
}  // namespace
