#include "sfc/chips/sa1.h"

#include "frame/bus.h"
#include "sfc/sfc_bus.h"

constinit TChipRecord SA1Chip = Chip_Record("SA-1", SA1_Start);
constinit TTraceHook SA1_TraceHook = Dbg_NoTrace;

// The S-CPU side after power-on: ROM blocks 0-3 in 32 KB banks at
// $00-$3F/$80-$BF:8000 and as 64 KB banks at $C0-$FF.
void SA1_Start() {
  Bus_ResetHandlers();
  SFC_MapROM32K();
  for (uint32_t k = 0; k < 64; k++) {
    SFCBankMap[(0xC0 + k) * 2] = SFC_ROMPage(2 * k);
    SFCBankMap[(0xC0 + k) * 2 + 1] = SFC_ROMPage(2 * k + 1);
  }
  SFC_SetBankHalfReads(SFC_ROMRead, 0x00 * 2 + 1, 64);
  SFC_SetBankHalfReads(SFC_ROMRead, 0x80 * 2 + 1, 64);
  SFC_SetBankHalfReads(SFC_ROMRead, 0xC0 * 2, 128);
}

void SA1_UpdateMaps() {
  // S-CPU BW-RAM: banks $40-$4F as 64 KB banks.
  constexpr uint32_t first = kSFCBankHalfBase + 0x40 * 2;
  Bus_SetHandlers(first, first + 31, SFC_SRAMRead64K, SFC_SRAMWrite64K);
}
