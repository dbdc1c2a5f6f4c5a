// RTS: real-time saves (".rts"), the copier's snapshot of a running game:
// a 512-byte header and a 256 KB image of work RAM, video memory, the
// register images, palette and sprite memory and the processor's
// registers. The writer and reader work in a buffer of their own.
//
// The three register images persist between saves: the picture unit's
// reset clears bytes 0-63 of the B-bus image, the CPU I/O reset bytes 0-31
// of its image, DMA's power-on sets its image to $FF.
#pragma once

#include <cstdint>

namespace brovel {

struct TRTSState {
  uint8_t BBusImage[256];  // byte r: register $21r
  uint8_t IOImage[256];    // byte r: register $42r
  uint8_t DMAImage[256];   // byte r: register $43r
};
extern TRTSState RTS;

}  // namespace brovel
