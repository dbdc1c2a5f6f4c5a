// XBAND cartridge: the module "XBAND". Its RAM window (the battery RAM,
// 32 KB or 64 KB by bit 0 of register $7C) and a block of 256 register
// bytes with their power-on values, readable at $FB:C000-$FB:FBFF; only
// register $7C can be written. No modem or network is behind them.
#pragma once

#include <cstdint>

#include "frame/chip.h"

extern TChipRecord XBANDChip;

// The registers are the block "XBND" as they stand.
struct TXBANDState {
  uint8_t Regs[256] = {};
};
extern TXBANDState XBAND;
inline uint8_t (&XBANDRegs)[256] = XBAND.Regs;

void XBAND_Start();
// SRAMMask from register $7C: $7FFF, or $FFFF with bit 0 set.
void XBAND_UpdateMask();
