/*
 * Tracks the interrupt controller's initialization and operation words through ports $20 and $21.
 * A command write with bit 4 set starts an initialization. Sequence then routes the following data
 * writes to ICW2, ICW3 and ICW4 in that order, skipping any word not expected, before the data
 * port falls back to the mask.
 */
#include "systems/ibmpc/ibm_pic.h"

#include "frame/state.h"
#include "systems/ibmpc/ibm_bus.h"

TIBMPIC IBMPIC;
constinit TChipRecord IBMPICChip = Chip_Record("IBM-PIC", IBM_PIC_Init);

namespace {

TStateBlock block;

// Port $20: ICW1 (bit 4) starts the sequence; else OCW3 (bit 3) or OCW2.
void WriteCommand(uint16_t, uint8_t value) {
  if (value & 0x10) {
    IBMPIC.ICW1 = value;
    // A new initialization clears the mask.
    IBMPIC.Mask = 0;
    // $13 (single, ICW4 wanted) expects ICW2 then ICW4; $11 expects ICW3 between them.
    IBMPIC.Sequence = IBM_PIC_EXPECT_ICW2 | IBM_PIC_EXPECT_ICW4;
    if (!(value & 0x02)) IBMPIC.Sequence |= IBM_PIC_EXPECT_ICW3;  // cascaded
    if (!(value & 0x01)) {                                        // no ICW4
      IBMPIC.ICW4 = 0;
      IBMPIC.Sequence &= ~IBM_PIC_EXPECT_ICW4;
    }
  } else if (value & 0x08) {
    IBMPIC.OCW3 = value;
  } else {
    IBMPIC.OCW2 = value;
  }
}

// Port $21: the next expected initialization word, else the mask.
void WriteData(uint16_t, uint8_t value) {
  uint8_t& seq = IBMPIC.Sequence;
  if (seq & IBM_PIC_EXPECT_ICW2) {
    IBMPIC.ICW2 = value;
    seq &= ~IBM_PIC_EXPECT_ICW2;
  } else if (seq & IBM_PIC_EXPECT_ICW3) {
    IBMPIC.ICW3 = value;
    seq &= ~IBM_PIC_EXPECT_ICW3;
  } else if (seq & IBM_PIC_EXPECT_ICW4) {
    IBMPIC.ICW4 = value;
    seq &= ~IBM_PIC_EXPECT_ICW4;
  } else {
    IBMPIC.Mask = value;
  }
}

uint8_t ReadMask(uint16_t) { return IBMPIC.Mask; }

}  // namespace

void IBM_PIC_Init() {
  IBMPIC = TIBMPIC{};
  IBM_SetPortWrite(0x20, WriteCommand);
  // Reads of $20 are only logged and give 0.
  IBM_SetPortRead(0x20, IBM_LogPortRead);
  IBM_SetPortWrite(0x21, WriteData);
  IBM_SetPortRead(0x21, ReadMask);
  State_InitBlock(block, "PIC1", &IBMPIC, sizeof(IBMPIC));
  State_RegisterBlock(block);
}
