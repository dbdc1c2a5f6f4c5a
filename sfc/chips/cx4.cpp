#include "sfc/chips/cx4.h"

constinit TChipRecord CX4Chip = Chip_Record("Capcom CX4");

