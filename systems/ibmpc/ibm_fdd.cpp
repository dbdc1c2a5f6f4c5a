/*
 * Attach clears four bytes and registers them as state block "8272"; no port or event is set up.
 */
#include "systems/ibmpc/ibm_fdd.h"

#include "frame/common.h"
#include "frame/state.h"

uint8_t IBMFDDBlock[4];

namespace {

TStateBlock block;

void Attach() {
  Common_ZeroBytes(IBMFDDBlock, sizeof(IBMFDDBlock));
  State_InitBlock(block, "8272", IBMFDDBlock, sizeof(IBMFDDBlock));
  State_RegisterBlock(block);
}

}  // namespace

constinit TChipRecord IBMFDDChip = Chip_Record("IBM-FDD", Attach);
