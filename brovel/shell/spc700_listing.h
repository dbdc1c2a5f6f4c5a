// The inspector's view of the sound CPU: a snapshot of the SPC700's
// registers in a small record whose PC is also the listing's cursor, and
// the listing line of the instruction at that cursor. The bytes come
// straight from the sound unit's memory (brovel/core/apu.h), never through
// its bus routines, so listing changes nothing in the machine: sound RAM,
// and the boot program at $FFC0-$FFFF while bit 7 of the stored $F1 byte
// is set; $F0-$FF read as the RAM bytes there, not as the I/O registers.
#pragma once

#include <cstdint>

#include "frame/common.h"

namespace brovel {

// 10 bytes, little-endian.
struct TSPC700Regs {
  uint16_t X;    // high byte 0
  uint8_t A;
  uint8_t Y;
  uint16_t SP;   // $0100 + the stack pointer
  uint16_t PC;
  uint16_t PSW;  // bit 0 C to bit 7 N; high byte 0
};
static_assert(sizeof(TSPC700Regs) == 10, "TSPC700Regs is 10 bytes");

// The inspector's record; PC is the listing's cursor.
extern TSPC700Regs SpcDisasmRegs;

// X, A, Y, SP and PC from the sound unit, PSW packed from its flags.
void SPC700_SnapshotRegisters(TSPC700Regs& r);
// The byte the listing shows at a 16-bit address.
uint8_t SPC700_PeekByte(uint16_t address);
// The line of the instruction at SpcDisasmRegs.PC ("pppp mnemonic" with
// the operand from the 14th character); the cursor moves past it (16-bit).
void SPC700_DisassembleLine(TShortStr& text);

}  // namespace brovel
