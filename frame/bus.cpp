/*
 * Holds the emulated bus state and its read and write handler tables. Bus_ResetHandlers points
 * every entry at the defaults; Bus_SetHandlers then overrides a range. Debug reads go through a
 * separate hook.
 */
#include "frame/bus.h"

#include "frame/common.h"

TBusHandler ReadHandlers[kHandlerCount];
TBusHandler WriteHandlers[kHandlerCount];
uint32_t AddressBus = 0;
uint8_t DataBus = 0;
uint8_t BusCycle = BUS_CYCLE_IDLE;
uint8_t AccessClass = 0;
TBusHandler DebugReadHook = Bus_OpenBusRead;
TBusHandler DebugWriteHook = Bus_NoWrite;

alignas(64) uint8_t WorkRAM[kWorkRAMSize];
alignas(64) uint8_t VideoRAM[kVideoRAMSize];
alignas(64) uint8_t PageWindow[kPageWindowSize];
uint32_t ColorTable[512];

void Bus_DefaultRead(uint32_t) { AccessClass = 0; }
void Bus_DefaultWrite(uint32_t) {}
void Bus_OpenBusRead(uint32_t) { AccessClass = 0; }
void Bus_NoWrite(uint32_t) {}

void Bus_ResetHandlers() {
  Common_FillPointers<TBusHandler>(WriteHandlers, Bus_DefaultWrite, kHandlerCount);
  Common_FillPointers<TBusHandler>(ReadHandlers, Bus_DefaultRead, kHandlerCount);
}

void Bus_SetHandlers(uint32_t first, uint32_t last, TBusHandler read, TBusHandler write) {
  // last is clamped to the table; a null handler leaves that direction unchanged.
  if (last >= static_cast<uint32_t>(kHandlerCount)) last = kHandlerCount - 1;
  for (uint32_t i = first; i <= last; i++) {
    if (read) ReadHandlers[i] = read;
    if (write) WriteHandlers[i] = write;
  }
}

uint8_t Bus_DebugRead(uint32_t address24) { return Bus_DebugReadFull(address24 & 0xFFFFFF); }

uint8_t Bus_DebugReadFull(uint32_t address) {
  uint8_t savedBus = DataBus;
  uint32_t savedAddress = AddressBus;
  uint8_t savedCycle = BusCycle;
  // DataBus is cleared so a hook that drives nothing reads 0; address, data and cycle are restored
  // afterwards, leaving the bus state as it was.
  DataBus = 0;
  DebugReadHook(address);
  uint8_t result = DataBus;
  DataBus = savedBus;
  AddressBus = savedAddress;
  BusCycle = savedCycle;
  return result;
}
