#include "sfc/sfc_apu.h"

TChipRecord SFCAPUChip;
TChipRecord SPCPlayerChip;

namespace {
struct SFCAPUInit {
  SFCAPUInit() {
    Chip_Setup(SFCAPUChip, "SFC-APU", SFC_APU_Start);
    Chip_Setup(SPCPlayerChip, "SPC-PLAYER", SPC_Player_Start);
  }
};
SFCAPUInit sfcAPUInit;
}  // namespace

void SFC_APU_Start() {}

void SPC_Player_Start() { Chip_Attach(SFCAPUChip); }

void SFC_APU_Step() {}
