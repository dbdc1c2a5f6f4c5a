// A 64 KB (or 16 MB for banked processors) memory that the disassembler
// tests read through, and a symbol-table reset.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "debugger/symbols.h"

namespace disasm_test {

inline std::vector<uint8_t>& Memory() {
  static std::vector<uint8_t> m(1u << 24);
  return m;
}
inline uint8_t ReadMemory(uint32_t address) { return Memory()[address & 0xFFFFFF]; }
inline void Poke(uint32_t address, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) Memory()[address++ & 0xFFFFFF] = b;
}
inline void ClearMemory() { std::memset(Memory().data(), 0, Memory().size()); }

// One active symbol per call.
inline void AddSymbol(uint32_t address, const char* name, uint32_t mask = 0xFFFFFF) {
  Sym_Add(address, mask, 0, TShortStr(name));
  Sym_Activate(0);
}

inline std::string Text(const TShortStr& s) { return s.Str(); }

}  // namespace disasm_test
