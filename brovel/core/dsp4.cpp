#include "brovel/core/dsp4.h"

#include "brovel/core/dsp_if.h"

namespace brovel {

constinit const int16_t kDsp4StepTable[16] = {0,    48,   96,   144,  192,  240,  288,  336,
                                              -384, -336, -288, -240, -192, -144, -96,  -48};
TDsp4State Dsp4;

namespace {

int16_t In(int k) { return static_cast<int16_t>(DSP.In[k]); }

void Multiply32() {
  const uint32_t p = static_cast<uint32_t>(In(0) * In(1));
  DSP.Out[0] = static_cast<uint16_t>(p);
  DSP.Out[1] = static_cast<uint16_t>(p >> 16);
}

void NibbleOffsets() {
  const uint16_t b = DSP.In[1];
  for (int k = 0; k < 4; k++) DSP.Out[k] = static_cast<uint16_t>(kDsp4StepTable[(b >> (12 - 4 * k)) & 0xF]);
}

// The high word of w * the pack factor.
uint32_t Scaled(int k) { return static_cast<uint32_t>((In(k) * kDsp4PackFactor) >> 16); }
void PackScaled() {
  const uint32_t high = ((Scaled(0) << 4) | (Scaled(1) & 0xF)) & 0xFF;
  const uint32_t low = ((Scaled(2) << 4) | (Scaled(3) & 0xF)) & 0xFF;
  DSP.Out[0] = static_cast<uint16_t>(high << 8 | low);
}

constexpr TDspFixedCommand kMultiply32{2, 2, Multiply32};
constexpr TDspFixedCommand kNibbleOffsets{3, 4, NibbleOffsets};
constexpr TDspFixedCommand kPackScaled{4, 1, PackScaled};

// ---- parameter streams ----
// A and B: Skip words ignored, then rounds of: a check word ($8000 ends),
// 7 words ignored, $0001 stored, 4 more transfers. C: 7 words ignored,
// then pairs of an ignored word and a check word.

void StreamCheck();
void StreamSkip() {
  if (--Dsp4.Skip == 0) DspWaitWord(StreamCheck);
}
void StreamSegment();
void StreamSegmentAnswer() {
  if (--Dsp4.Skip) return;
  DSP.DspData = 0x0001;
  Dsp4.Skip = 4;
  DspWaitWord(StreamSegment);
}
// The four transfers after $0001; then the next check word.
void StreamSegment() {
  if (--Dsp4.Skip == 0) DspWaitWord(StreamCheck);
}
void StreamCheck() {
  if (DSP.DspData == 0x8000) {
    DSP_FinishNow();
    return;
  }
  if (Dsp4.Stream == 0x09) {
    Dsp4.Skip = 1;
    DspWaitWord(StreamSkip);
    return;
  }
  Dsp4.Skip = 7;
  DspWaitWord(StreamSegmentAnswer);
}
void BeginStream(uint8_t code, uint16_t skip) {
  Dsp4.Stream = code;
  Dsp4.Skip = skip;
  DspWaitWord(StreamSkip);
}

// Step 3 of the loop: the code word in DspData.
void TakeCode() {
  const uint16_t code = DSP.DspData;
  if (code >= 0x40) return;
  switch (code) {
    case 0x00: DSP_BeginFixed(kMultiply32, code); break;
    case 0x01: BeginStream(0x01, 18); break;
    case 0x07: BeginStream(0x07, 11); break;
    case 0x09: BeginStream(0x09, 8); break;
    case 0x0A: DSP_BeginFixed(kNibbleOffsets, code); break;
    case 0x11: DSP_BeginFixed(kPackScaled, code); break;
    default: DSP_FinishNow(); break;
  }
}

}  // namespace

void DSP4_CommandLoop() {
  DSP.DspData = 0xFFFF;
  DSP.DspStatus = kDspWords;
  DspWaitWord(TakeCode);
}

void DSP4_PowerOn() { Dsp4 = TDsp4State{}; }

}  // namespace brovel
