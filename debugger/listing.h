// Listings through the loaded machine's main-processor disassembler, for
// the headless runner and scripts: N instructions from an address, one line
// each, with the symbols of the image's ".sym".
#pragma once

#include <cstdint>
#include <cstdio>

#include "frame/common.h"

// Disassembles the instruction at address (a full address: bank in bits
// 23-16 for the 65816, CS:IP as segment in bits 31-16 for the x86) into
// line and returns the address of the next instruction. False when the
// loaded machine has no disassembler (no machine, the Nintendo DS).
bool Dbg_DisassembleMain(uint32_t& address, TShortStr& line);
// The same for any processor of the loaded machine's row.
struct TMachineProcessor;
bool Dbg_Disassemble(const TMachineProcessor& p, uint32_t& address, TShortStr& line);
// Writes count lines from address to out, each ended by a line feed; the
// number of lines written.
int32_t Dbg_ListInstructions(uint32_t address, int32_t count, std::FILE* out);
