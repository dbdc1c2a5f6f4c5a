// IBM_DMA: the two 8237 DMA controllers, modules "IBM-DMA" (first,
// ports $00-$0F and the page registers $80-$8F) and "IBM-DMA" (second,
// ports $C0-$DE, even). They hold what a BIOS programs; no transfer takes
// place. Blocks "DMA1" and "DMA2", 62 bytes each.
#pragma once

#include <cstdint>

#include "frame/chip.h"

struct TIBMDMAChannel {
  uint16_t BaseAddress, BaseCount, CurrentAddress, CurrentCount;
};

struct TIBMDMA {
  TIBMDMAChannel Channel[4];
  uint8_t Status;     // never set; cleared by each read
  uint8_t Command;
  uint8_t Mode[4];    // the mode byte written, shifted right by 2
  uint8_t Temporary;  // never set
  uint8_t Mask;       // bit n: channel n masked
  uint8_t Request;
  uint8_t FlipFlop;   // counts address and count accesses; bit 0: high byte next
  uint8_t Page[16];   // ports $80-$8F (first controller only)
};

constexpr uint32_t kIBMDMABlockSize = 62;

extern TIBMDMA IBMDMA[2];
extern TChipRecord IBMDMA1Chip;
extern TChipRecord IBMDMA2Chip;

void IBM_DMA1_Init();
void IBM_DMA2_Init();
// Reset: master clear.
void IBM_DMA1_Reset();
void IBM_DMA2_Reset();
