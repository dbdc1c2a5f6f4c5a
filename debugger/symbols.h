// Symbols: names for 24-bit addresses, read from plain-text symbol files.
// One global file ("morvane.sym" in the program folder) is read at start-up
// and committed; every image load rolls back to it and reads the image's
// ".sym". Entries carry a condition key (the machine of the "ifdef" block
// they stood in) and become visible only when Sym_Activate names that key.
//
// A symbol file has a "[labels]" and a "[breakpoints]" section; ";" starts
// a comment; ".mask HEX" sets the mask of the following labels; label lines
// are "ADDRESS Name" (ADDRESS is up to 6 hex digits or BANK:OFFSET), and
// "ifdef nes|gb|snes|c64" ... "endif" make them conditional; breakpoint
// lines are one address each.
#pragma once

#include <cstdint>
#include <string>

#include "frame/common.h"

struct TSymbolEntry {
  uint32_t Address;
  uint32_t Mask;   // the mask in force when the entry was read
  uint32_t Flags;  // bits 6-0 the condition key, bit 7 active
  const uint8_t* Name;  // length byte, then the characters (in the name pool)
};

constexpr int32_t kSymbolCount = 1024;
constexpr uint32_t kSymbolPoolSize = 65536;
constexpr uint32_t kSymbolFileMax = 65536;  // bytes of a symbol file that are read
constexpr uint32_t kSymbolActive = 0x80;

extern TSymbolEntry SymbolTable[kSymbolCount];
extern uint8_t SymbolNamePool[kSymbolPoolSize];
extern int32_t SymCount;
extern uint32_t SymPoolPos;  // next free byte of the pool
extern int32_t SymCommittedCount;
extern uint32_t SymCommittedPoolPos;

// Reader state: key and mask given to each new symbol; the ifdef stack.
extern uint32_t SymCondition;
extern uint32_t SymMask;
extern uint8_t IfdefStack[256];
extern uint8_t IfdefStackIndex;

void Sym_Clear();
void Sym_Commit();
// Drops the symbols read after the last commit and deactivates the others.
void Sym_Rollback();
// Appends an entry unless the table or the name pool is full.
void Sym_Add(uint32_t address, uint32_t mask, uint32_t flags, const TShortStr& name);
// The name (length-prefixed) of the last active entry whose Address equals
// address AND Mask; nullptr when none.
const uint8_t* Sym_Find(uint32_t address);
// Key: 0 unconditional, 1 NES, 2 Game Boy, 3 Super Famicom, 4 Commodore 64.
void Sym_Activate(uint32_t key);
void Stack_Push(uint8_t value);
uint8_t Stack_Pop();
// Reads a symbol file into the symbol and breakpoint tables. A missing file
// is skipped without a message; one that is there but cannot be read (a pipe,
// a folder, no permission) is skipped at once with a log line.
void Sym_LoadFile(const std::string& fileName);
// The same on text already in memory (at most kSymbolFileMax bytes are
// used; the text ends at its first NUL). displayName is logged.
void Sym_LoadText(const char* data, size_t size, const std::string& displayName);
