// DSP4: the DSP-4 command program on the DSP interface (brovel/core/
// dsp_if.h). Every transfer is a 16-bit word, the command code too (the
// status stays $80). Three commands compute (a 32-bit multiply, a nibble-
// to-offset expansion, a packing of scaled values); three parameter-stream
// commands take their input and answer $0001 per segment until the host
// sends $8000 at a check position; every other code below $40 does
// nothing. Nothing persists between commands.
#pragma once

#include <cstdint>

namespace brovel {

// 48 * i for i = 0-7, 48 * (i - 16) for i = 8-15.
extern const int16_t kDsp4StepTable[16];
constexpr int16_t kDsp4PackFactor = 0x0550;

// The parameter streams' position.
struct TDsp4State {
  uint16_t Skip;   // words still to be taken and ignored
  uint8_t Stream;  // the running stream command's code
};
extern TDsp4State Dsp4;

// The command loop: DspData := $FFFF, status $80, wait for a code word.
void DSP4_CommandLoop();
// Program start: the stream cells 0.
void DSP4_PowerOn();

}  // namespace brovel
