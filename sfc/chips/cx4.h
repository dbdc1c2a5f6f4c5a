// Capcom CX4 coprocessor: the module "Capcom CX4". A 24-bit processor with a
// 16-page instruction cache, 3 KB of data RAM, a table of constants and a
// register page that the S-CPU reaches at $6000-$7FFF of the system banks.
// A program runs to its halt inside the S-CPU's write that starts it; no
// time is charged and no event exists.
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/state.h"

struct TCX4State {
  uint32_t PC;       // 24 bits: offset in the page (bits 0-7), page (bits 8-23)
  uint16_t IR;       // opcode in the high byte, operand in the low byte
  uint16_t P;        // page of far jumps and calls, 15 bits
  uint32_t A;        // 24 bits
  uint8_t SP;        // call-stack index, bits 0-2 used
  uint8_t V, C, Z, N;
  uint8_t MDR;
  uint64_t Product;  // 48-bit two's complement
  uint16_t DPR;      // 12 bits
  uint32_t RAMB;     // 24 bits each
  uint32_t ROMB;
  uint32_t MAR;
  uint32_t R[16];
};

constexpr uint32_t kCX4DataRAMSize = 3072;
constexpr uint32_t kCX4CacheWords = 4096;
// A run that reaches this many instructions without a halt is ended.
constexpr uint32_t kCX4RunLimit = 4194304;

extern TChipRecord CX4Chip;
extern TCX4State CX4;
extern uint32_t CX4CallStack[8];
extern uint16_t CX4ProgramCache[kCX4CacheWords];
extern uint8_t CX4DataRAM[kCX4DataRAMSize];
extern uint8_t CX4RegisterFile[256];
extern uint32_t CX4DataROM[1024];
extern const uint8_t CX4OpenBusPattern[64];

// Computes the constant table (reciprocals, square roots, sines, arc sines,
// tangents, cosines); the machine's init call runs it.
void CX4_BuildDataROM();

void CX4_Start();
void CX4_ResetChip();
// Runs from the current PC to the halt (or the run limit).
void CX4_Run();
// One instruction: the IR's operation on the state (the run loop does the
// fetch and the $40 bus read).
void CX4_Execute(uint16_t ir);

// Page $60-$7F handlers (full 24-bit address).
void CX4_PatternRead(uint32_t address);
void CX4_RAMRead(uint32_t address);
void CX4_RAMWrite(uint32_t address);
void CX4_PageRead7F(uint32_t address);
void CX4_PageWrite7F(uint32_t address);

// The extra block "CX4X": the processor state, call stack, register file and
// program cache, which "_X4$" (the data RAM) does not hold.
void CX4_PackState(TStatePack& p);
