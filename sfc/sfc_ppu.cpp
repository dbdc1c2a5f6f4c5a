#include "sfc/sfc_ppu.h"

uint8_t STAT78 = 0;
uint16_t OPHCT = 0;
uint16_t OPVCT = 0;
uint8_t SFCWRIOLatch = 0xFF;

void SFC_PPU_LatchCounters(uint16_t h, uint16_t v) {
  if (!(SFCWRIOLatch & 0x80)) return;
  STAT78 |= 0x40;
  OPHCT = h & 0x1FF;
  OPVCT = v & 0x1FF;
}
