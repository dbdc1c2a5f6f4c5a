#include "sfc/chips/xband.h"

constinit TChipRecord XBANDChip = Chip_Record("XBAND");

