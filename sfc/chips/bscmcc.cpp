#include "sfc/chips/bscmcc.h"

constinit TChipRecord BSCMCCChip = Chip_Record("BSC-MCC");

