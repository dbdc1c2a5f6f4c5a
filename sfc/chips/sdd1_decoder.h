// The S-DD1's decompressor as one pure routine: a block of compressed bytes
// in, the decoded bytes out. It uses no global of the emulator, so either
// emulator can run it on its own ROM image.
//
// A block starts with a header in the top four bits of its first byte:
// bits 7-6 the output arrangement (0 two bit planes, 1 eight planes, 2 four
// planes, 3 one byte per pixel), bits 5-4 the pair of context masks. The
// bit stream begins with bit 3 of that byte and goes on most significant bit
// first. Each decoded bit belongs to a bit plane; its context is formed from
// the plane's earlier bits, and the context's probability state picks one of
// eight run-length bit generators (code sizes 0-7), which read the codewords.
#pragma once

#include <cstdint>

// A bounded source of compressed bytes: Size bytes at Data, read from Start
// on; a read past the last byte goes on at the first, so nothing outside
// the Size bytes is ever read.
struct TSDD1Source {
  const uint8_t* Data;
  uint32_t Size;   // at least 1
  uint32_t Start;  // below Size
};

// The output arrangements (header bits 7-6).
enum : uint8_t {
  SDD1_TWO_PLANES = 0,
  SDD1_EIGHT_PLANES = 1,
  SDD1_FOUR_PLANES = 2,
  SDD1_BYTE_PIXELS = 3,
};

// Bytes the chip decodes for a block with this first byte when its DMA
// asks for length bytes: the arrangements of two-byte units decode whole
// units, 2 x (length / 2 + 1) bytes (length 0 gives 2, 65535 gives 65536);
// one byte per pixel decodes length bytes, 65536 for length 0.
uint32_t SDD1_DecodedLength(uint8_t firstByte, uint16_t length);

// Decodes the first count bytes of the block at the source into out, which
// holds count bytes. The caller decides count (the chip: SDD1_DecodedLength).
void SDD1_Decode(const TSDD1Source& source, uint8_t* out, uint32_t count);
