/*
 * Shared disassembler helpers: two byte readers over the loaded machine's debug read, and
 * appenders for fixed-width hex, '$'-prefixed hex, shortest hex and length-prefixed symbol names.
 */
#include "debugger/disasm/disasm.h"

#include "debugger/symbols.h"
#include "frame/bus.h"

uint8_t Disasm_DebugRead(uint32_t address) { return Bus_DebugRead(address & 0xFFFFFF); }
uint8_t Disasm_DebugReadFull(uint32_t address) { return Bus_DebugReadFull(address); }

void Disasm_Hex(TShortStr& out, uint32_t value, int digits) {
  static const char kDigits[] = "0123456789abcdef";
  // Emits nibbles from the highest requested down: 0x1A3 with 4 digits gives 01a3, with 2 digits
  // a3.
  for (int i = digits - 1; i >= 0; i--) Common_PStrAppendChar(out, kDigits[(value >> (4 * i)) & 15]);
}

void Disasm_Dollar(TShortStr& out, uint32_t value, int digits) {
  Common_PStrAppendChar(out, '$');
  Disasm_Hex(out, value, digits);
}

void Disasm_HexShort(TShortStr& out, uint32_t value) {
  int digits = 1;
  while (digits < 8 && (value >> (4 * digits)) != 0) digits++;
  Disasm_Hex(out, value, digits);
}

void Disasm_AppendName(TShortStr& out, const uint8_t* name) {
  // name[0] holds the length and the characters follow it.
  Common_PStrAppendBuffer(out, name + 1, name[0]);
}

bool Disasm_NameOrHex(TShortStr& out, uint32_t address, uint32_t value, int digits) {
  if (const uint8_t* name = Sym_Find(address)) {
    Disasm_AppendName(out, name);
    return true;
  }
  Disasm_Dollar(out, value, digits);
  return false;
}
