/*
 * Keeps the Game Boy Advance's internal work RAM and reserved bytes in one record, serves region 3
 * reads from it and routes debugger reads by address bits 24-31.
 */
#include "systems/agb/agb_cpu.h"

#include "frame/bus.h"
#include "frame/state.h"

TAGBCPUState AGBCPU;
constinit TChipRecord AGBCPUChip = Chip_Record("AGB-CPU", AGB_CPU_PowerOn);
constinit TTraceHook AGB_TraceHook = Dbg_NoTrace;

namespace {

TStateBlock stateBlock;

}  // namespace

void AGB_CPU_PowerOn() {
  AGB_TraceHook = Dbg_NoTrace;
  AGBCPU = TAGBCPUState{};
  DebugReadHook = AGB_DebugRead;
  ReadHandlers[3] = AGB_InternalRAMRead;
  WriteHandlers[3] = Bus_NoWrite;
  State_InitBlock(stateBlock, "CPU1", &AGBCPU, sizeof(AGBCPU));
  State_RegisterBlock(stateBlock);
}

// The mask keeps the index inside the 32 KB: $03008001 reads byte $0001.
void AGB_InternalRAMRead(uint32_t address) { DataBus = AGBCPU.InternalRAM[address & (kAGBInternalRAMSize - 1)]; }

void AGB_DebugRead(uint32_t address) { ReadHandlers[(address >> 24) & 0xFF](address); }
