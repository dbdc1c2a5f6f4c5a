// Fuzzes the symbol-file reader: any content is read into the symbol and
// breakpoint tables without reading or writing outside a buffer, and the
// tables stay within their bounds.
#include <cstdint>
#include <cstdlib>

#include "debugger/breakpoints.h"
#include "debugger/symbols.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Sym_Clear();
  Brk_Clear();
  Sym_LoadText(reinterpret_cast<const char*>(data), size, "fuzz.sym");
  Sym_Activate(0);
  Sym_Activate(1);
  if (SymCount < 0 || SymCount > kSymbolCount || SymPoolPos > kSymbolPoolSize) std::abort();
  if (BreakpointCount < 0 || BreakpointCount > kBreakpointCount) std::abort();
  for (int32_t i = 0; i < SymCount; i++) {
    const uint8_t* name = SymbolTable[i].Name;
    if (name < SymbolNamePool || name + 1 + name[0] > SymbolNamePool + kSymbolPoolSize) std::abort();
  }
  volatile const uint8_t* found = Sym_Find(0x8000);
  (void)found;
  return 0;
}
