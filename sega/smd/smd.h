// The Mega Drive: the machine record "SMD" and the cartridge ROM map.
#pragma once

#include <cstdint>

#include "frame/trace.h"
#include "frame/chip.h"

extern TChipRecord SMDMachine;
// The 68000's trace slot (frame/trace.h); no core calls it yet.
extern TTraceHook SMD_TraceHook;

// Installs the cartridge ROM read handler on the 68000's pages $00-$3F
// (address bits 23-16).
void SMD_MapMemory();
void SMD_ROMRead(uint32_t address);

// The Mega Drive as the loader and the frame loop see it.
struct TMachineRecord;
extern const TMachineRecord SMDMachineRecord;
