/*
 * Shared Konami VRC code. One pin wiring turns CPU addresses into register indexes, and one IRQ
 * counter, reached through VRCIRQ once VRC_AttachBoard has set it, runs from the CPU-cycle hook.
 * Control and acknowledge writes install VRC_IRQArm, which on the next cycle swaps in the scanline
 * or cycle tick. Both ticks clock the counter, which reloads from the latch and raises IRQ bit 0
 * when it wraps.
 */
#include "nes/boards/vrc.h"

#include "nes/nes_mapper.h"

TVRCWiring VRCWiring = {0, 1};
TVRCIRQ* VRCIRQ = nullptr;

namespace {

void SetPrescaler(int32_t value) {
  const uint16_t v = static_cast<uint16_t>(value);
  VRCIRQ->Prescaler[0] = static_cast<uint8_t>(v);
  VRCIRQ->Prescaler[1] = static_cast<uint8_t>(v >> 8);
}

void Clock() {
  if (++VRCIRQ->Counter == 0) {
    VRCIRQ->Counter = VRCIRQ->Latch;
    NESIRQLine |= 1;
  }
}

}  // namespace

void VRC_SetWiring(uint8_t wiring) {
  VRCWiring.A0Bit = wiring & 15;
  VRCWiring.A1Bit = wiring >> 4;
}

// With wiring $10 (A0 on bit 0, A1 on bit 1), $B002 gives 3 * 4 + 2 + 0 = 14.
uint32_t VRC_RegisterIndex(uint32_t address) {
  return ((address >> 12) & 7) * 4 + 2 * ((address >> VRCWiring.A1Bit) & 1) +
         ((address >> VRCWiring.A0Bit) & 1);
}

uint32_t VRC_RegisterIndexA0(uint32_t address) {
  return ((address >> 12) & 7) * 2 + ((address >> VRCWiring.A0Bit) & 1);
}

int16_t VRC_IRQPrescaler() {
  return static_cast<int16_t>(VRCIRQ->Prescaler[0] | (VRCIRQ->Prescaler[1] << 8));
}

void VRC_IRQWriteControl(uint8_t value) {
  VRCIRQ->Control = value;
  if (value & 2) {
    SetPrescaler(341);
    VRCIRQ->Counter = VRCIRQ->Latch;
  }
  NESIRQLine &= 0xFE;
  NESCPUCycleHook = VRC_IRQArm;
}

void VRC_IRQAcknowledge() {
  // Copies A (bit 0) into E (bit 1) and leaves the other bits unchanged.
  VRCIRQ->Control = static_cast<uint8_t>((VRCIRQ->Control & ~2) | ((VRCIRQ->Control & 1) << 1));
  NESIRQLine &= 0xFE;
  NESCPUCycleHook = VRC_IRQArm;
}

void VRC_IRQArm() {
  if (!VRCIRQ || (VRCIRQ->Control & 2) == 0) {
    NESCPUCycleHook = NES_NoHook;
    return;
  }
  NESCPUCycleHook = (VRCIRQ->Control & 4) ? VRC_IRQCycleTick : VRC_IRQScanlineTick;
  NESCPUCycleHook();
}

void VRC_IRQScanlineTick() {
  // Each CPU cycle is three PPU dots. Starting from 341, the prescaler reaches -1 on the 114th
  // tick, wraps to 340 and clocks the counter.
  int32_t p = VRC_IRQPrescaler() - 3;
  if (p <= 0) {
    p += 341;
    Clock();
  }
  SetPrescaler(p);
}

void VRC_IRQCycleTick() { Clock(); }

void VRC_AttachBoard(TVRCIRQ& irq, TBusHandler write, TNESHook mirror, TStateBlock& block,
                     uint8_t wiring) {
  VRCIRQ = &irq;
  Bus_SetHandlers(0x60, 0x7F, NES_SRAMRead8K, NES_SRAMWrite8K);
  Bus_SetHandlers(0x80, 0xFF, nullptr, write);
  NESMirrorHook = mirror;
  State_RegisterBlock(block);
  VRC_SetWiring(wiring);
}
