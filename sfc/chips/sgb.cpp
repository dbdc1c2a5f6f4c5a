#include "sfc/chips/sgb.h"

constinit TChipRecord SGBChip = Chip_Record("SFC-SGB");

