// DSP3: the DSP-3 command program on the DSP interface (brovel/core/
// dsp_if.h), for a board game: hexagonal-board stepping and indexing, an
// 8x8 bit-matrix transpose, a bitstream decoder and the chip's self-test,
// dump and size answers. The loop takes the code as one byte (status $84);
// every command switches to 16-bit words ($80) before its first word
// input. Codes below $40 without a command write "DSP3 UNKNOWN COMMAND #"
// and the code to the trace log and leave the chip waiting for a code.
//
// The decoder's bit reader waits for input words itself (status $C0): it
// keeps where it stood in its own cells, and the Decode step that called
// it runs again at the next transfer and finds the read half done.
#pragma once

#include <array>
#include <cstdint>

namespace brovel {

// The chip's data: only the six hex directions are read (rows $3B2 + 2d:
// dy, $3B3 + 2d: dx); the other rows hold 0.
extern const std::array<uint16_t, 1024> kDsp3DataRom;

constexpr uint32_t kDsp3SymbolCount = 512;

struct TDsp3State {
  uint16_t Width, Height;  // the board size (low byte each)
  // HexStep's direction offsets; EchoPairs' and Transpose8x8's words.
  int16_t StepX, StepY;
  uint16_t Pair[2];
  uint32_t Groups;         // Transpose8x8's groups left (count 0: 65536)
  uint32_t Step;
  uint16_t Words[4];
  // Decode.
  uint8_t DecodeState;
  uint32_t SymbolCount, OutputCount, Index;
  uint16_t Acc;
  uint8_t Select;
  int16_t Symbols[kDsp3SymbolCount];
  uint16_t GroupStart[8];
  uint8_t GroupBits[8];
  uint8_t GroupCount, SelectBits, Group, EscapeBits;
  // The bit reader: the current word, its unread bits, and the read in
  // progress (bits gathered, value so far, whether it waits for a word).
  uint16_t Word;
  uint8_t Unread;
  uint8_t ReadGot;
  uint16_t ReadValue;
  uint8_t ReadWaiting;
};
extern TDsp3State Dsp3;

// The command loop: DspData := $0080, status $84, wait for a code byte.
void DSP3_CommandLoop();
// Program start: board 0 by 0, every cell 0.
void DSP3_PowerOn();

// n bits (1-12) of the input stream, first bit highest. False when it had
// to wait for an input word (status $C0); called again with the same n at
// the next transfer it goes on where it stopped.
bool DSP3_ReadBits(uint8_t n, uint16_t& value);

}  // namespace brovel
