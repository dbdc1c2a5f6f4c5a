// S-DD1 decompression chip: the module "SFC-SDD1". It shows the ROM in
// banks $C0-$FF as four switchable 1 MB blocks, and when a DMA channel
// enabled in $4801 starts, it decodes the block at the channel's source
// (sfc/chips/sdd1_decoder.h) into its buffer, from which that channel's
// general DMA then reads instead of the ROM.
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/state.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_dma.h"

extern TChipRecord SDD1Chip;

constexpr uint32_t kSDD1BufferSize = 0x10000;

struct TSDD1State {
  uint8_t Registers[4] = {};       // $4800-$4803 as written; $4801 bit n: channel n decodes
  uint8_t Banks[4] = {0, 1, 2, 3};  // $4804-$4807: the 1 MB block of $C0, $D0, $E0, $F0
  uint8_t Active = 0;              // the decoded block is being read
  uint8_t Channel = 0;             // the DMA channel that started it
  uint16_t ReadPointer = 0;        // next buffer byte (the buffer is 64 KB)
  // Where the block came from, so a state saved during the transfer can
  // decode it again after a load.
  uint16_t Source = 0;
  uint8_t SourceBank = 0;
  uint16_t Length = 0;
  uint8_t Buffer[kSDD1BufferSize] = {};
};
extern TSDD1State SDD1;
inline uint8_t (&SFCSDD1Registers)[4] = SDD1.Registers;
inline uint8_t (&SFCSDD1Banks)[4] = SDD1.Banks;
inline uint8_t& SFCSDD1Active = SDD1.Active;
inline uint8_t (&SFCSDD1Buffer)[kSDD1BufferSize] = SDD1.Buffer;
inline uint16_t& SFCSDD1ReadPointer = SDD1.ReadPointer;

void SFC_SDD1_Attach();
void SFC_SDD1_ResetChip();
void SFC_SDD1_ClearRegisters();
// Shows block SFCSDD1Banks[group] in banks $C0 + 16 x group to $CF + 16 x group.
void SFC_SDD1_MapGroup(int group);
// Battery RAM through the 32 KB windows on both halves of banks $70-$73.
void SDD1_MapSRAM();
// The DMA's channel start when the channel's bit of $4801 is set: decodes
// the block at bank:address for a transfer of length bytes (0: 65536).
void SFC_SDD1_StartDecompression(uint16_t address, uint8_t bank, uint16_t length, uint8_t channel);
// The read handler of every S-DD1 ROM bank half.
void SFC_SDD1_ReadROM(uint32_t address);

// Only the general DMA of the channel that started the block reads the
// decoded bytes; anything else (the S-CPU, HDMA) reads the ROM. The chip's
// own flag comes first: it is set only while a block is being read, so a
// read by the S-CPU is settled by one test.
inline bool SFC_SDD1_ReadsDecodedBytes() {
  return SDD1.Active && SFCDMAActive && DMAState == 1 && DMAChannel == SDD1.Channel;
}
// The next decoded byte; a memory view's read leaves the pointer.
inline uint8_t SFC_SDD1_TakeDecodedByte() {
  const uint8_t v = SDD1.Buffer[SDD1.ReadPointer];
  if (!SFCPeeking) SDD1.ReadPointer++;  // 16 bits: stays inside the buffer
  return v;
}
// The byte a read of an S-DD1 ROM bank half gives (the full 24-bit address):
// the next decoded byte or the ROM's. The handler above sets AccessClass
// to ROM besides.
inline uint8_t SFC_SDD1_ROMByte(uint32_t address) {
  return SFC_SDD1_ReadsDecodedBytes() ? SFC_SDD1_TakeDecodedByte() : SFC_ROMByte(address);
}
// Whether a read through the handler `read` gives the ROM's byte, whoever
// reads: plain ROM, or an S-DD1 ROM half while no decoded block is being
// read.
inline bool SFC_SDD1_GivesROMByte(TBusHandler read) {
  return read == SFC_ROMRead || (read == SFC_SDD1_ReadROM && !SDD1.Active);
}

// The block "SDD1" (8 bytes: 4 reserved, $4804-$4807) and the extra block
// "SDDX" (13 bytes: $4800-$4803, the active flag, the read pointer, the
// channel, the source address and bank, the length).
void SFC_SDD1_PackBlock(TStatePack& p);
void SFC_SDD1_PackExtraBlock(TStatePack& p);
