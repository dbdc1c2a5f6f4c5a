// The µPD77C25 signal processor and its larger sibling, the µPD96050: one
// interpreter with per-variant memory sizes, pointer widths and jump layout.
// Only one DSP board is attached at a time, so both variants share the one
// state record and the ROM arrays; each variant has its own step routine and
// tables (built from one template) with its masks as constants.
//
// The core runs one instruction per call of its step routine. Every index is
// masked to its table, so any instruction word executes as something.
#pragma once

#include <cstdint>

#include "frame/state.h"

// One accumulator with its six flags (0 or 1 each while the core runs; they
// are packed into a byte only in the save blocks).
struct TUPD77C25Accumulator {
  uint16_t Value;
  uint8_t OV0, OV1, Z, C, S0, S1;
};

struct TUPD77C25State {
  uint32_t IR;        // the instruction being executed
  uint16_t PC;        // fetched at PC mod the program size
  uint16_t Stack[4];  // return addresses, level 0 on top
  uint16_t RP;        // data ROM pointer
  uint16_t RO;        // last word read from the data ROM
  uint16_t DP;        // data RAM pointer: DPL bits 0-3, DPH bits 4-7
  TUPD77C25Accumulator Acc[2];  // A, B
  uint16_t K, L, M, N;          // multiplier inputs and outputs
  uint16_t TR, TRB, SO, DR, SR;
  // The µPD77C25's own data RAM, 256 little-endian words. The µPD96050 keeps
  // its RAM in the battery store instead.
  uint8_t RAM[512];
};

// Status register bits the core gives a meaning.
enum : uint16_t {
  UPD77C25_SR_RQM = 0x8000,  // request for master
  UPD77C25_SR_DRS = 0x1000,  // first byte of a 16-bit transfer done
  UPD77C25_SR_DRC = 0x0400,  // 1: 8-bit transfers
};

constexpr uint32_t kUPD77C25ProgramWords = 2048;
constexpr uint32_t kUPD77C25DataWords = 1024;
constexpr uint32_t kUPD96050ProgramWords = 16384;
constexpr uint32_t kUPD96050DataWords = 4096;
// Bytes of the µPD96050's data RAM at the start of the battery store.
constexpr uint32_t kUPD96050RAMBytes = 8192;

extern TUPD77C25State UPD77C25;
// Instruction words (low 24 bits; the top byte is $FF once a firmware image
// filled them) and data words, sized for the larger variant.
extern uint32_t UPD77C25ProgramROM[kUPD96050ProgramWords];
extern uint16_t UPD77C25DataROM[kUPD96050DataWords];

// The jump tables (512 entries each, by the 9-bit condition field); built by
// the machine's init call.
void UPD77C25_BuildJumpTable();
void UPD96050_BuildJumpTable();

void UPD77C25_Step();
void UPD96050_Step();

// Reset hook values: PC, DR and SR cleared, RP at its top, every flag 0;
// everything else keeps its value.
void UPD77C25_Reset();
void UPD96050_Reset();

// Host side: the high byte of SR, and one byte of DR by the transfer
// protocol that DRC and DRS select. The same for both variants.
uint8_t UPD77C25_ReadStatus();
uint8_t UPD77C25_ReadData();
void UPD77C25_WriteData(uint8_t value);

// Data RAM words of the µPD77C25 by an 8-bit index.
uint16_t UPD77C25_ReadRAM(uint8_t index);
void UPD77C25_WriteRAM(uint16_t value, uint8_t index);

// Flags as the save blocks hold them: bit 0 OV0, 1 OV1, 2 Z, 3 C, 4 S0, 5 S1.
uint8_t UPD77C25_PackFlags(const TUPD77C25Accumulator& acc);
void UPD77C25_UnpackFlags(TUPD77C25Accumulator& acc, uint8_t packed);

// The registers of the save blocks, in their order (48 bytes). The µPD77C25's
// block holds DP x 16, the µPD96050's DP itself; bytes 36-39 stay zero.
void UPD77C25_PackRegisters(TStatePack& p, bool dpTimes16);
