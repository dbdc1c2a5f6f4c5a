// SPC7110 boards: the module "SPC7110" as the S-CPU sees it. The register
// page $4800-$48FF holds the decompressor's port (an adaptive binary
// arithmetic decoder in three modes: 1-bit, 2-bit and 4-bit planar data),
// a second port that reads the data ROM with pointer, offset and step
// registers, a multiply/divide unit, the battery-RAM window and the 1 MB
// data-ROM blocks shown in banks $D0-$FF. The data ROM begins 1 MB into the
// image; its addresses wrap at 8 MB. $4840-$4842 belong to the RTC-4513 of
// some boards (sfc/chips/rtc4513.h).
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/state.h"

extern TChipRecord SPC7110Chip;

struct TSPC7110Context {
  uint8_t State = 0;  // 0-52
  uint8_t MPS = 0;    // 0 or 1
};

// The chip's state, in the order of its block "SPC7" (179 bytes).
struct TSPC7110State {
  uint32_t Mode = 3;  // decompression mode 0-2; 3 idle (the port reads 0)
  uint8_t TableBase[3] = {};  // $4801-$4803: the stream directory
  uint8_t TableIndex = 0;     // $4804
  uint8_t Reg4805 = 0, Reg4806 = 0, Reg4807 = 0;
  uint16_t Length = 0;         // $4809-$480A, counted down by port reads
  uint16_t LengthWritten = 0;  // the length as last written
  uint8_t Reg480B = 0;
  uint8_t Status = 0;   // $480C
  uint32_t Source = 0;  // 24 bits: the next compressed byte
  uint8_t EntryMode = 0;  // mode byte of the directory entry
  uint8_t PortByte = 0;   // the byte last fetched for $4810
  uint32_t Pointer = 0;   // $4811-$4813; bits 24-31 take the carries
  uint16_t Offset = 0;    // $4814-$4815
  uint16_t Step = 0;      // $4816-$4817
  uint8_t PortMode = 0;   // $4818
  // The decoder.
  uint32_t ShiftReg = 0;
  uint8_t MTF[16] = {};  // move-to-front list of pixel values
  TSPC7110Context Contexts[32] = {};
  uint8_t OutBuf[32] = {};
  uint8_t Input = 0, Value = 0, Range = 0, Shifts = 0, BitsLeft = 8, History = 0;
  uint8_t A = 0, B = 0, C = 0;  // neighbouring pixels
  uint8_t OutIndex = 0;
  // Arithmetic unit.
  uint32_t Dividend = 0;  // $4820-$4823; the multiplicand is bits 0-15
  uint16_t Multiplier = 0, Divisor = 0;
  uint32_t Result = 0;
  uint16_t Remainder = 0;
  uint8_t ArithControl = 0;  // $482E bit 0: signed
  uint8_t SRAMControl = 0;   // $4830: bits 0-2 the 8 KB bank, bit 7 writes
  uint8_t DataBanks[3] = {0, 1, 2};  // $4831-$4833
  uint8_t Reg4834 = 0;
  // Not saved.
  uint8_t StartFlag = 0;    // a status read is pending after a start
  uint8_t PortEnabled = 0;  // set by a $4818 write
};
extern TSPC7110State SPC7;

void SPC7110_Start();
void SPC7110_ResetChip();
// Shows the data-ROM blocks of $4831-$4833 in banks $D0-$FF (and $10-$3F,
// $90-$BF).
void SPC7110_MapBanks();
// $4806: starts the stream of the directory entry; a port read: the next
// decoded byte (without the length count).
void SPC7110_StartStream();
uint8_t SPC7110_ReadByte();
void SPC7110_PackBlock(TStatePack& p);
// True when every restored index of the decoder is in range.
bool SPC7110_DecoderValid();
