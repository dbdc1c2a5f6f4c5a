/*
 * Fills the inspector's SPC700 record from the sound unit and lists one instruction at its PC.
 * SPC700_DisassembleLine loads the shared disassembler from SpcDisasmRegs, runs it and copies its
 * advanced PC back, so each call steps the listing forward.
 */
#include "brovel/shell/spc700_listing.h"

#include "brovel/core/apu.h"
#include "debugger/disasm/disasm_spc700.h"
#include "sfc/sfc_smp_boot.h"

namespace brovel {

TSPC700Regs SpcDisasmRegs{};

namespace {

uint8_t ListingRead(uint32_t address) { return SPC700_PeekByte(static_cast<uint16_t>(address)); }

}  // namespace

void SPC700_SnapshotRegisters(TSPC700Regs& r) {
  r.X = Apu.X;
  r.A = Apu.A;
  r.Y = Apu.Y;
  r.SP = static_cast<uint16_t>(0x0100 + Apu.SP);
  r.PC = Apu.PC;
  r.PSW = APU_PackPSW();
}

uint8_t SPC700_PeekByte(uint16_t address) {
  // The low six bits index the 64-byte boot program, e.g. $FFC5 reads SMPBootROM[5].
  if (address >= 0xFFC0 && (Apu.Io[1] & 0x80)) return SMPBootROM[address & 0x3F];
  return Apu.Ram[address];
}

void SPC700_DisassembleLine(TShortStr& text) {
  // The shared disassembler's cursor and read routine for one line.
  DisasmSPC700_Regs = TDisasmSPC700Registers{SpcDisasmRegs.A, SpcDisasmRegs.Y, static_cast<uint8_t>(SpcDisasmRegs.X),
                                             static_cast<uint8_t>(SpcDisasmRegs.SP), SpcDisasmRegs.PC,
                                             static_cast<uint8_t>(SpcDisasmRegs.PSW)};
  TDisasmReadScope read(DisasmSPC700_Read, ListingRead);
  // The disassembler's decimal-adjust setting is forced to 1 for this line only and restored
  // afterwards, so its other users keep their own value.
  const uint8_t decimal = DisasmSPC700_DecimalAdjustA;
  DisasmSPC700_DecimalAdjustA = 1;
  DisasmSPC700(text);
  DisasmSPC700_DecimalAdjustA = decimal;
  SpcDisasmRegs.PC = DisasmSPC700_Regs.PC;
}

}  // namespace brovel
