// AGB_CPU: the Game Boy Advance's processor placeholder, module "AGB-CPU".
// There is no core: the unit holds the 32 KB of internal work RAM (region
// 3 of the machine's map) and 76 reserved bytes for a processor's state,
// and sets the debugger's read hook. Its trace slot is its own and only its
// power-on sets it.
//
// State block "CPU1", 32,844 bytes: the internal work RAM, then the
// reserved bytes (cleared at power-on, otherwise untouched).
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/trace.h"

constexpr uint32_t kAGBInternalRAMSize = 0x8000;

struct TAGBCPUState {
  uint8_t InternalRAM[kAGBInternalRAMSize];
  uint8_t Reserved[76];
};
static_assert(sizeof(TAGBCPUState) == 32844, "the Game Boy Advance's \"CPU1\" is 32,844 bytes");

extern TAGBCPUState AGBCPU;
extern TChipRecord AGBCPUChip;
extern TTraceHook AGB_TraceHook;

// Attach: the trace slot emptied, the state cleared, DebugReadHook :=
// AGB_DebugRead, region 3 installed, "CPU1" registered.
void AGB_CPU_PowerOn();
// Region 3: the byte at address and $7FFF of the internal work RAM;
// writes are ignored.
void AGB_InternalRAMRead(uint32_t address);
// The debug read: the region of address bits 24-31. Through Bus_DebugRead
// (24-bit addresses) that is always region 0, the BIOS.
void AGB_DebugRead(uint32_t address);
