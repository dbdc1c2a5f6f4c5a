// Symbol table entry points that the loader calls on every load. The full
// table and its file reader belong to the debugger; these keep the calls
// working until then.
#pragma once

#include <cstdint>
#include <string>

void Sym_Clear();
void Sym_LoadFile(const std::string& fileName);
void Sym_Commit();
void Sym_Rollback();
// Key: 0 unconditional, 1 NES, 2 Game Boy, 3 Super Famicom, 4 Commodore 64.
void Sym_Activate(uint8_t key);
