/*
 * Five colour adapter modules, each with an attach routine that clears its four reserved bytes and
 * registers them as a state block.
 */
#include "systems/ibmpc/ibm_colour.h"

#include "frame/common.h"
#include "frame/state.h"

uint8_t IBMColourBlocks[kIBMColourAdapters][4];

namespace {

constexpr const char* kTags[kIBMColourAdapters] = {"CGA1", "EGA1", "VGA1", "MCGA", "XGA1"};
TStateBlock blocks[kIBMColourAdapters];

// N indexes both the tag list and the byte rows, so Attach<2> registers IBMColourBlocks[2] under
// "VGA1".
template <int N>
void Attach() {
  Common_ZeroBytes(IBMColourBlocks[N], sizeof(IBMColourBlocks[N]));
  State_InitBlock(blocks[N], kTags[N], IBMColourBlocks[N], sizeof(IBMColourBlocks[N]));
  State_RegisterBlock(blocks[N]);
}

}  // namespace

constinit TChipRecord IBMColourChips[kIBMColourAdapters] = {
    Chip_Record("IBM-CGA", Attach<0>), Chip_Record("IBM-EGA", Attach<1>),
    Chip_Record("IBM-VGA", Attach<2>), Chip_Record("IBM-MCGA", Attach<3>),
    Chip_Record("IBM-XGA", Attach<4>),
};
