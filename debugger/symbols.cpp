#include "debugger/symbols.h"

void Sym_Clear() {}
void Sym_LoadFile(const std::string&) {}
void Sym_Commit() {}
void Sym_Rollback() {}
void Sym_Activate(uint8_t) {}
