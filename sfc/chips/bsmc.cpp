#include "sfc/chips/bsmc.h"

#include "frame/common.h"

alignas(64) uint8_t BSMCFlash[kBSMCSize];

void BSMC_Clear() { Common_FillBytes(BSMCFlash, 0xFF, kBSMCSize); }

void BSMC_Load(const uint8_t* data, size_t length) {
  Common_MoveBytes(BSMCFlash, data, length < kBSMCSize ? length : kBSMCSize);
}
