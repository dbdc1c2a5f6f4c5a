// IBM_PIC: the 8259 interrupt controller, module "IBM-PIC", ports $20 and
// $21: the initialization words, the mask and the operation words. It
// raises no interrupt. Block "PIC1", 11 bytes (this record's bytes).
#pragma once

#include <cstdint>

#include "frame/chip.h"

// Bits of Sequence: the initialization words still expected.
enum : uint8_t { IBM_PIC_EXPECT_ICW2 = 1, IBM_PIC_EXPECT_ICW3 = 2, IBM_PIC_EXPECT_ICW4 = 4 };

struct TIBMPIC {
  uint8_t Mask;
  uint8_t Reserved0[2];
  uint8_t ICW1, ICW2, ICW3, ICW4;
  uint8_t Reserved1;
  uint8_t OCW2, OCW3;
  uint8_t Sequence;
};
static_assert(sizeof(TIBMPIC) == 11, "PIC1 is 11 bytes");

extern TIBMPIC IBMPIC;
extern TChipRecord IBMPICChip;

void IBM_PIC_Init();
