// SA-1 coprocessor: the module "SA-1" and its battery-RAM maps.
#pragma once

#include "frame/trace.h"
#include "frame/chip.h"

extern TChipRecord SA1Chip;
// The SA-1's trace slot (frame/trace.h); its core calls none yet.
extern TTraceHook SA1_TraceHook;

void SA1_Start();
// Installs the battery-RAM (BW-RAM) regions once the cartridge has battery RAM.
void SA1_UpdateMaps();
