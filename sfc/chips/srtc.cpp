#include "sfc/chips/srtc.h"

constinit TChipRecord SRTCChip = Chip_Record("S-RTC");

