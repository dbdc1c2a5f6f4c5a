/*
 * Plugs the SA-1 step, the Super FX line-end work and the SA-1 stop into the line runner's and
 * loader's hooks. It also recomputes the S-CPU's cartridge-chip request bit from the active chip.
 */
#include "brovel/core/coproc.h"

#include "brovel/core/cpu.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/pcb.h"
#include "brovel/core/sa1.h"
#include "brovel/core/superfx.h"

namespace brovel {

namespace {

void Sa1Step() { CPU_Step(SA1CPU); }
void Sa1Stop() { FrameLoop.Sa1Running = 0; }
void ChipLineEnd() {
  if (Cart.CartChipType == kChipSuperFx) SFX_LineEnd();
}

}  // namespace

// Other cartridges' chips keep the bit as they set it.
void Coproc_UpdateChipIrq() {
  bool pending = false;
  if (Cart.CartChipType == kChipSa1)
    pending = SA1_ChipIrqPending();
  else if (Cart.CartChipType == kChipSuperFx)
    pending = GSU_ChipIrqPending();
  else
    return;
  // Raising also points the S-CPU's dispatch at its mode check; clearing only drops bit 1.
  if (pending)
    CPU_RaiseChipIRQ();
  else
    SCPU.IrqSources &= static_cast<uint8_t>(~2);
}

void Coproc_Init() {
  LineUnits.Sa1Step = Sa1Step;
  LineUnits.ChipLineEnd = ChipLineEnd;
  CartUnits.Sa1Stop = Sa1Stop;
}

}  // namespace brovel
