// DSP2: the DSP-2 command program on the DSP interface (brovel/core/
// dsp_if.h): conversions and scaling of 4-bit-per-pixel bitmaps. Every
// transfer is one byte (the status stays $84). A packed byte holds two
// pixels, the left one in the high nibble. Counts are bytes, and a count
// that comes out 0 means 256, so nothing ever passes the 256-byte buffer.
//
// The loop does not reset the data register: a read while the chip waits
// for a command returns the last byte the program or the host left there.
#pragma once

#include <cstdint>

namespace brovel {

struct TDsp2State {
  uint8_t Buffer[256];   // input bytes, then results (kept across commands)
  uint8_t Transparent;   // Overlay's transparent colour (0-15)
  // The running command.
  uint8_t Code;
  uint32_t Taken;        // input bytes taken so far
  uint32_t Count;        // its byte count (1-256)
  uint8_t InPixels, OutPixels;  // ScaleRow's two counts
  uint8_t Product[4];    // Multiply32's operands, then its product
  const uint8_t* Outputs;
  uint32_t OutCount, OutIndex;
};
extern TDsp2State Dsp2;

// The command loop: status $84, wait for a code byte.
void DSP2_CommandLoop();
// Program start: buffer and transparent colour 0.
void DSP2_PowerOn();

}  // namespace brovel
