/*
 * The RAM is one array, registered whole as the block "PSRM", so a state file copies it directly.
 * Each access marks its access class and wraps its offset.
 */
#include "sfc/chips/psram.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/state.h"
#include "sfc/sfc_bus.h"

constinit TPSRAMState PSRAM{};

namespace {
constinit TStateBlock psramBlock = State_Block("PSRM", &PSRAM, kPSRAMSize);
}  // namespace

void PSRAM_Attach() {
  Common_ZeroBytes(PSRAM.Bytes, kPSRAMSize);
  State_RegisterBlock(psramBlock);
}

uint8_t PSRAM_Read(uint32_t offset) {
  AccessClass = SFC_CLASS_PSRAM;
  // kPSRAMSize is a power of two, so the mask wraps the offset: offset $80005 reads byte 5.
  return PSRAM.Bytes[offset & (kPSRAMSize - 1)];
}

void PSRAM_Write(uint32_t offset, uint8_t value) {
  AccessClass = SFC_CLASS_PSRAM;
  PSRAM.Bytes[offset & (kPSRAMSize - 1)] = value;
}
