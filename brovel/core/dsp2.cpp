#include "brovel/core/dsp2.h"

#include "brovel/core/dsp_if.h"
#include "frame/common.h"

namespace brovel {

TDsp2State Dsp2;

namespace {

uint8_t Byte() { return static_cast<uint8_t>(DSP.DspData); }
// A count byte: 0 means 256.
uint32_t CountOf(uint32_t value) { return (value & 0xFF) ? (value & 0xFF) : 256; }
// (n + 1) >> 1 bytes of n pixels, the sum taken in 8 bits.
uint32_t BytesOf(uint8_t pixels) { return CountOf(static_cast<uint8_t>(pixels + 1) >> 1); }
uint8_t SwapNibbles(uint8_t b) { return static_cast<uint8_t>((b << 4) | (b >> 4)); }

// ---- output ----

void OutputNext() {
  TDsp2State& d = Dsp2;
  DSP.DspData = d.Outputs[d.OutIndex++];
  if (d.OutIndex >= d.OutCount) DSP_FinishAfterOutput();
}
// Delivers count bytes, one per transfer; the first is stored now.
void Deliver(const uint8_t* bytes, uint32_t count) {
  Dsp2.Outputs = bytes;
  Dsp2.OutCount = count;
  Dsp2.OutIndex = 0;
  DspWaitWord(OutputNext);
  OutputNext();
}

// ---- commands (each step runs at a transfer that brought a byte) ----

void ToPlanar() {
  TDsp2State& d = Dsp2;
  d.Buffer[d.Taken++] = Byte();
  if (d.Taken < 32) return;
  uint8_t tile[32] = {};
  for (int row = 0; row < 8; row++)
    for (int px = 0; px < 8; px++) {
      const uint8_t b = d.Buffer[4 * row + px / 2];
      const uint8_t pixel = (px & 1) ? (b & 0xF) : (b >> 4);
      const uint8_t mask = static_cast<uint8_t>(0x80 >> px);
      if (pixel & 1) tile[2 * row] |= mask;
      if (pixel & 2) tile[2 * row + 1] |= mask;
      if (pixel & 4) tile[16 + 2 * row] |= mask;
      if (pixel & 8) tile[17 + 2 * row] |= mask;
    }
  Common_MoveBytes(d.Buffer, tile, 32);
  Deliver(d.Buffer, 32);
}

void SetTransparent() {
  Dsp2.Transparent = Byte() & 0xF;
  DSP_FinishNow();
}

void Overlay() {
  TDsp2State& d = Dsp2;
  const uint8_t b = Byte();
  if (d.Taken++ == 0) {
    d.Count = CountOf(b);
    return;
  }
  const uint32_t i = d.Taken - 2;  // index of the byte just taken
  if (i < d.Count) {
    d.Buffer[i] = b;  // the lower picture
    return;
  }
  const uint32_t k = i - d.Count;
  uint8_t merged = d.Buffer[k];
  if ((b >> 4) != d.Transparent) merged = static_cast<uint8_t>((merged & 0x0F) | (b & 0xF0));
  if ((b & 0xF) != d.Transparent) merged = static_cast<uint8_t>((merged & 0xF0) | (b & 0x0F));
  d.Buffer[k] = merged;
  if (k + 1 == d.Count) Deliver(d.Buffer, d.Count);
}

void ReversePixels() {
  TDsp2State& d = Dsp2;
  const uint8_t b = Byte();
  if (d.Taken++ == 0) {
    d.Count = CountOf(b);
    return;
  }
  d.Buffer[d.Taken - 2] = b;
  if (d.Taken - 1 < d.Count) return;
  uint8_t reversed[256];
  for (uint32_t i = 0; i < d.Count; i++) reversed[i] = SwapNibbles(d.Buffer[d.Count - 1 - i]);
  Common_MoveBytes(d.Buffer, reversed, d.Count);
  Deliver(d.Buffer, d.Count);
}

void Multiply32() {
  TDsp2State& d = Dsp2;
  d.Product[d.Taken++] = Byte();
  if (d.Taken < 4) return;
  const int32_t a = static_cast<int16_t>(d.Product[0] | d.Product[1] << 8);
  const int32_t b = static_cast<int16_t>(d.Product[2] | d.Product[3] << 8);
  Common_PutLE32(d.Product, static_cast<uint32_t>(a * b));
  Deliver(d.Product, 4);
}

// Output pixel j is input pixel j * in / out. An output count of 0 asks for
// 256 bytes with nothing to scale by: they come out 0.
void ScaleRow() {
  TDsp2State& d = Dsp2;
  const uint8_t b = Byte();
  switch (d.Taken++) {
    case 0: d.InPixels = b; return;
    case 1:
      d.OutPixels = b;
      d.Count = BytesOf(d.InPixels);
      return;
    default: break;
  }
  d.Buffer[d.Taken - 3] = b;
  if (d.Taken - 2 < d.Count) return;
  uint8_t row[256] = {};
  const uint32_t outBytes = BytesOf(d.OutPixels);
  if (d.OutPixels != 0)
    for (uint32_t j = 0; j < 2 * outBytes; j++) {
      const uint32_t q = j * d.InPixels / d.OutPixels;
      const uint8_t src = d.Buffer[(q >> 1) & 0xFF];
      const uint8_t pixel = (q & 1) ? (src & 0xF) : (src >> 4);
      row[j >> 1] |= static_cast<uint8_t>((j & 1) ? pixel : pixel << 4);
    }
  Common_MoveBytes(d.Buffer, row, outBytes);
  Deliver(d.Buffer, outBytes);
}

// Step 3 of the loop: the code is the low byte of the data register.
void TakeCode() {
  const uint8_t code = Byte();
  if (code >= 0x0F) return;
  TDspStep handler = nullptr;
  switch (code) {
    case 0x01: handler = ToPlanar; break;
    case 0x03: handler = SetTransparent; break;
    case 0x05: handler = Overlay; break;
    case 0x06: handler = ReversePixels; break;
    case 0x09: handler = Multiply32; break;
    case 0x0D: handler = ScaleRow; break;
    default: break;
  }
  if (!handler) {
    DSP_FinishNow();
    return;
  }
  Dsp2.Code = code;
  Dsp2.Taken = 0;
  DspWaitWord(handler);
}

}  // namespace

void DSP2_CommandLoop() {
  DSP.DspStatus = kDspWaitCommand;
  DspWaitWord(TakeCode);
}

void DSP2_PowerOn() { Dsp2 = TDsp2State{}; }

}  // namespace brovel
