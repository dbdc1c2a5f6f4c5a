// SDD1: the S-DD1 chip of S-DD1 cartridges: its registers $4800-$4807 (the
// 1 MB ROM blocks of bank groups $40-$4F/$C0-$CF ... $70-$7F/$F0-$FF and the
// per-channel decompression enable) and its decompressor. When a general
// DMA channel whose bit is set in $4801 starts, the whole transfer is
// decoded at once from the cartridge image into a 64 KB buffer (through the
// shared pure decoder, its source bounded to the image); while that channel
// runs, its A-bus reads of ROM take the next buffer byte whatever the
// address. HDMA reads in between still see ROM. The read pointer stops at
// the buffer's end.
//
// The "SSDD" chunk keeps the registers and a decompression in progress
// (its channel, start, count and position): the block is decoded again when
// the state loads, and the channel goes on where it stood.
#pragma once

#include <cstdint>

namespace brovel {

constexpr uint32_t kSDD1OutputSize = 65536;

struct TSDD1State {
  uint8_t Regs[8];          // $4800-$4807
  uint8_t Output[kSDD1OutputSize];
  uint32_t ReadPointer;     // below kSDD1OutputSize
  uint8_t Active;           // the output replaces the channel's ROM reads
  uint8_t Channel;          // the decompressing channel
  uint16_t StartAddress;    // where its block starts, and its count
  uint8_t StartBank;
  uint16_t StartCount;
  uint8_t Resume;           // a loaded state: the channel's restart keeps the output
};
extern TSDD1State SDD1;

// The loader's chip row (code 6, before the battery windows): every
// CartBankRead entry the S-DD1's ROM read, page $48 its registers.
void SDD1_Wire();
// $4800, $4801 := 0; blocks 0-3 into the four bank groups; output off.
void SDD1_Reset();
uint8_t SDD1_ReadROM(uint8_t bank, uint16_t address);
uint8_t SDD1_ReadReg(uint8_t bank, uint16_t address);
void SDD1_WriteReg(uint8_t bank, uint16_t address, uint8_t value);
// Decodes the block at bank:address for a DMA of count bytes (0: 65,536),
// rewinds the read pointer and turns the output on.
void SDD1_BeginDMA(uint16_t address, uint8_t bank, uint16_t count);
// Bytes decoded for a block whose first byte is given, for count bytes.
uint32_t SDD1_OutputLength(uint8_t firstByte, uint16_t count);

// The "SSDD" chunk: header (tag, length 20) and
//   0 $4800-$4807 (8)   8 active   9 channel   10 start address (2)
//  12 start bank       13 count (2)  15 read pointer (4)  19 0
// An active flag other than 0 or 1 and, for a decompression in progress, a
// channel above 7 or a pointer past the block's decoded length are refused
// (SDD1_CheckState says why).
constexpr uint32_t kSSDDChunkBody = 20;
void SDD1_SaveState(uint8_t* out);
const char* SDD1_CheckState(const uint8_t* body);
void SDD1_LoadState(const uint8_t* body, uint32_t length);

}  // namespace brovel
