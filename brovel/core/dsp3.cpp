/*
 * Runs the DSP-3 command program on the DSP interface: board-index and hex-step answers for a grid
 * whose size one command sets, an echo loop, an 8x8 bit transpose and a bit-stream decode.
 * TakeCode reads the code from DspData and either starts a fixed-shape command through
 * DSP_BeginFixed or installs a per-transfer step through DspWaitWord. SetBoardSize leaves Width
 * and Height, and HexDirection leaves StepX and StepY, in Dsp3 for BoardIndex and HexPosition to
 * read. Decode is a state machine re-entered at each transfer, and DSP3_ReadBits keeps its partial
 * bits in Dsp3, so a read that stops for a new input word resumes there.
 */
#include "brovel/core/dsp3.h"

#include "brovel/core/dsp_if.h"
#include "brovel/core/tracelog.h"
#include "frame/common.h"

namespace brovel {

namespace {
// (dy, dx) of directions 0-5.
constexpr int16_t kDirections[6][2] = {{-1, 0}, {-1, 1}, {0, 1}, {1, 0}, {0, -1}, {-1, -1}};
// Only the six direction pairs are non-zero: direction d puts dy at $3B2 + 2d and dx at $3B3 + 2d,
// with -1 stored as $FFFF.
constexpr std::array<uint16_t, 1024> MakeDataRom() {
  std::array<uint16_t, 1024> rom{};
  for (int d = 0; d < 6; d++) {
    rom[0x3B2 + 2 * d] = static_cast<uint16_t>(kDirections[d][0]);
    rom[0x3B3 + 2 * d] = static_cast<uint16_t>(kDirections[d][1]);
  }
  return rom;
}
}  // namespace

constinit const std::array<uint16_t, 1024> kDsp3DataRom = MakeDataRom();
TDsp3State Dsp3;

namespace {

// Keeps the low 16 bits as a signed word, e.g. 40000 becomes -25536.
int16_t W(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

// The board index: the low 16 bits of y * width + x, bit 15 copied from
// bit 14.
uint16_t BoardIndex(int32_t x, int32_t y) {
  // Example: width 32, x 5, y 3 gives $0065; an i of $4000 comes out $C000, and an i of $8000
  // comes out 0.
  const uint16_t i = static_cast<uint16_t>(static_cast<uint32_t>(y * Dsp3.Width + x));
  return static_cast<uint16_t>((i & 0x7FFF) | ((i & 0x4000) << 1));
}

// ---- fixed-shape commands ----

void BoardIndexCommand() { DSP.Out[0] = BoardIndex(DSP.In[0] & 0xFF, DSP.In[0] >> 8); }
void SetBoardSize() {
  Dsp3.Width = DSP.In[0] & 0xFF;
  Dsp3.Height = DSP.In[0] >> 8;
}
void SelfTest() { DSP.Out[0] = 0; }
void SizeQuery() { DSP.Out[0] = 0x0300; }
void DataDump() {
  DSP.Outputs = kDsp3DataRom.data();
  DSP.OutCount = 1024;
}

// Wraps once each way into 0 .. size - 1.
int16_t WrapOnce(int16_t v, int16_t size) {
  // Only one size is added or subtracted: with size 10, -3 becomes 7, but 25 becomes 15.
  if (v < 0) v = W(v + size);
  if (v >= size) v = W(v - size);
  return v;
}
void HexPosition() {
  // The low byte of the input word is x and the high byte is y, each an offset added to the step.
  const uint16_t px = DSP.In[0] & 0xFF, py = DSP.In[0] >> 8;
  int16_t dy = Dsp3.StepY;
  // On an odd px the low bit of StepX is added to dy, so direction 1 (dy -1, dx 1) moves by dy 0
  // there.
  if (px & 1) dy = W(dy + (Dsp3.StepX & 1));
  const int16_t x = WrapOnce(W(Dsp3.StepX + px), static_cast<int16_t>(Dsp3.Width));
  const int16_t y = WrapOnce(W(dy + py), static_cast<int16_t>(Dsp3.Height));
  const uint16_t uy = static_cast<uint16_t>(y);
  // y's low byte goes to the high byte and x to the low byte, e.g. x 4, y 2 gives $0204.
  DSP.Out[0] = static_cast<uint16_t>(((uy << 8) | (uy >> 8)) | static_cast<uint16_t>(x));
  DSP.Out[1] = BoardIndex(x, y);
}

// The second figure equals the count of DSP.Out words each handler writes; DataDump writes none
// and points Outputs at the ROM instead.
constexpr TDspFixedCommand kBoardIndex{1, 1, BoardIndexCommand};
constexpr TDspFixedCommand kSetBoardSize{1, 0, SetBoardSize};
constexpr TDspFixedCommand kSelfTest{1, 1, SelfTest};
constexpr TDspFixedCommand kDataDump{1, 0, DataDump};
constexpr TDspFixedCommand kSizeQuery{1, 1, SizeQuery};
constexpr TDspFixedCommand kHexPosition{1, 2, HexPosition};

// HexStep: the direction arrives as one byte, then the position word.
void HexDirection() {
  // The sum is always even, so after the 10-bit mask k + 1 stays inside the table; bytes above 5
  // land outside the direction rows and read zero steps.
  const uint32_t k = (2u * DSP.DspData + 0x3B2) & 0x3FF;
  Dsp3.StepY = static_cast<int16_t>(kDsp3DataRom[k]);
  Dsp3.StepX = static_cast<int16_t>(kDsp3DataRom[k + 1]);
  // The direction came as a byte; from here on the transfers are words, and the position word runs
  // HexPosition under code $07.
  DSP.DspStatus = kDspWords;
  DSP_BeginFixed(kHexPosition, 0x07);
}

// EchoPairs: three ignored words; then per group x, y, the answers $0001,
// x, y, and two more transfers, the second ending the command when it
// leaves $FFFF in the data register.
void EchoPairs() {
  TDsp3State& d = Dsp3;
  // Steps count transfers since the code: with the three ignored words, step 3 takes x, 4 takes y,
  // 5 and 6 answer x and y, and step 9 checks for $FFFF before step 10 starts the next group.
  const uint32_t step = d.Step++;
  if (step < 3) return;
  switch ((step - 3) % 7) {
    case 0: d.Pair[0] = DSP.DspData; break;
    case 1:
      d.Pair[1] = DSP.DspData;
      DSP.DspData = 0x0001;
      break;
    case 2: DSP.DspData = d.Pair[0]; break;
    case 3: DSP.DspData = d.Pair[1]; break;
    case 6:
      if (DSP.DspData == 0xFFFF) DSP_FinishNow();
      break;
    default: break;
  }
}

// Transpose8x8: the count, then per group 4 words in and 4 words out.
void Transpose() {
  TDsp3State& d = Dsp3;
  // A group is 8 transfers: steps 0-3 store the four input words, and the transpose runs at step
  // 3, which also delivers Words[0]; steps 4-6 deliver Words[1]-Words[3] and step 7 does nothing.
  const uint32_t step = d.Step++ & 7;
  if (step < 4) {
    d.Words[step] = DSP.DspData;
    if (step < 3) return;
    uint8_t in[8], out[8] = {};
    // Byte j is the low byte of Words[j / 2] for even j and the high byte for odd j; bit k of byte
    // j becomes bit 7 - j of out[k], so an in[0] of $01 alone gives an out[0] of $80.
    for (int j = 0; j < 8; j++) in[j] = static_cast<uint8_t>(d.Words[j / 2] >> (8 * (j & 1)));
    for (int k = 0; k < 8; k++)
      for (int j = 0; j < 8; j++) out[k] = static_cast<uint8_t>(out[k] | (((in[j] >> k) & 1) << (7 - j)));
    for (int w = 0; w < 4; w++) d.Words[w] = static_cast<uint16_t>(out[2 * w] | out[2 * w + 1] << 8);
  }
  if (step < 7) {
    DSP.DspData = d.Words[step - 3];
    if (step == 6 && --d.Groups == 0) DSP_FinishAfterOutput();
  }
}
void TransposeCount() {
  // A count of 0 means 65536 groups.
  Dsp3.Groups = DSP.DspData ? DSP.DspData : 65536u;
  Dsp3.Step = 0;
  DspWaitWord(Transpose);
}

// ---- Decode ----

enum : uint8_t {
  kDecodeSymbolCount,
  kDecodeOutputCount,
  kDecodeSymbolKind,
  kDecodeSymbolValue,
  kDecodeLayout,
  kDecodeGroupBits,
  kDecodeSelect,
  kDecodeOffset,
  kDecodeEscapeWidth,
  kDecodeEscapeValue,
};

// Runs at every transfer until the decode is over; each state either
// moves on, or returns to wait (for an input word inside the bit reader,
// or for an output to be read).
void Decode() {
  TDsp3State& d = Dsp3;
  uint16_t v = 0;
  for (;;) {
    switch (d.DecodeState) {
      case kDecodeSymbolCount:
        d.SymbolCount = DSP.DspData ? DSP.DspData : 65536u;
        d.DecodeState = kDecodeOutputCount;
        return;
      case kDecodeOutputCount:
        d.OutputCount = DSP.DspData ? DSP.DspData : 65536u;
        d.Acc = 0;
        d.Unread = 0;
        d.Index = 0;
        d.DecodeState = kDecodeSymbolKind;
        break;
      case kDecodeSymbolKind:
        if (d.Index >= d.SymbolCount) {
          d.DecodeState = kDecodeLayout;
          break;
        }
        if (!DSP3_ReadBits(2, v)) return;
        d.Select = static_cast<uint8_t>(v);
        d.DecodeState = kDecodeSymbolValue;
        break;
      case kDecodeSymbolValue: {
        // Kind 0 sets the running value from 9 bits; kinds 1-3 add 1, 2 + a 1-bit field and 4 + a
        // 4-bit field, e.g. 10 with kind 3 and field 5 gives 19.
        static constexpr uint8_t kBits[4] = {9, 0, 1, 4};
        if (kBits[d.Select] && !DSP3_ReadBits(kBits[d.Select], v)) return;
        switch (d.Select) {
          case 0: d.Acc = v; break;
          case 1: d.Acc = static_cast<uint16_t>(d.Acc + 1); break;
          case 2: d.Acc = static_cast<uint16_t>(d.Acc + v + 2); break;
          default: d.Acc = static_cast<uint16_t>(d.Acc + v + 4); break;
        }
        // Only the first 512 symbols are kept; the rest are read past.
        if (d.Index < kDsp3SymbolCount) d.Symbols[d.Index] = static_cast<int16_t>(d.Acc);
        d.Index++;
        d.DecodeState = kDecodeSymbolKind;
        break;
      }
      case kDecodeLayout:
        if (!DSP3_ReadBits(1, v)) return;
        // One bit chooses eight groups picked by 3-bit selectors, or four groups picked by 2-bit
        // selectors.
        d.GroupCount = v ? 8 : 4;
        d.SelectBits = v ? 3 : 2;
        d.Group = 0;
        d.Acc = 0;  // the running group base
        d.DecodeState = kDecodeGroupBits;
        break;
      case kDecodeGroupBits:
        if (d.Group >= d.GroupCount) {
          d.Index = 0;
          d.DecodeState = kDecodeSelect;
          break;
        }
        if (!DSP3_ReadBits(3, v)) return;
        // Group widths run 1-8 bits and the starts accumulate: widths 2 and 3 give starts 0 and 4,
        // and the next start is 12.
        d.GroupBits[d.Group] = static_cast<uint8_t>(v + 1);
        d.GroupStart[d.Group] = d.Acc;
        d.Acc = static_cast<uint16_t>(d.Acc + (1u << (v + 1)));
        d.Group++;
        break;
      case kDecodeSelect:
        if (d.Index >= d.OutputCount) {
          DSP_FinishNow();
          return;
        }
        if (!DSP3_ReadBits(d.SelectBits, v)) return;
        d.Group = static_cast<uint8_t>(v);
        d.DecodeState = kDecodeOffset;
        break;
      case kDecodeOffset: {
        if (!DSP3_ReadBits(d.GroupBits[d.Group], v)) return;
        const uint32_t k = d.GroupStart[d.Group] + v;
        // An index past the table reads 0.
        const uint16_t e = k < kDsp3SymbolCount ? static_cast<uint16_t>(d.Symbols[k]) : uint16_t{0};
        DSP.DspStatus = kDspWords;
        d.Index++;
        // Symbols below $100 are output as they are; others are output as e + $7F02, wrapping at
        // 16 bits ($100 gives $8002), and are followed by an 8- or 12-bit escape value.
        if (e < 0x100) {
          DSP.DspData = e;
          d.DecodeState = kDecodeSelect;
        } else {
          DSP.DspData = static_cast<uint16_t>(e + 0x7F02);
          d.DecodeState = kDecodeEscapeWidth;
        }
        return;
      }
      case kDecodeEscapeWidth:
        if (!DSP3_ReadBits(1, v)) return;
        d.EscapeBits = v ? 12 : 8;
        d.DecodeState = kDecodeEscapeValue;
        break;
      case kDecodeEscapeValue:
        if (!DSP3_ReadBits(d.EscapeBits, v)) return;
        DSP.DspStatus = kDspWords;
        DSP.DspData = v;
        d.DecodeState = kDecodeSelect;
        return;
      default: return;
    }
  }
}

void Dsp3UnknownCommand(uint16_t code) {
  TShortStr line("DSP3 UNKNOWN COMMAND #");
  Common_PStrAppendHexByteL(line, code);
  TraceLog_WriteLine(line);
}

// Step 3 of the loop: the code in DspData.
void TakeCode() {
  // Codes $40 and above leave the chip waiting for a command.
  const uint16_t code = DSP.DspData;
  if (code >= 0x40) return;
  DSP.Code = code;
  Dsp3.Step = 0;
  switch (code) {
    case 0x02: DSP.DspStatus = kDspWords; DspWaitWord(EchoPairs); break;
    case 0x03: DSP.DspStatus = kDspWords; DSP_BeginFixed(kBoardIndex, code); break;
    case 0x06: DSP.DspStatus = kDspWords; DSP_BeginFixed(kSetBoardSize, code); break;
    // No word status here: the direction arrives as one byte.
    case 0x07: DspWaitWord(HexDirection); break;
    case 0x0F: DSP.DspStatus = kDspWords; DSP_BeginFixed(kSelfTest, code); break;
    case 0x18: DSP.DspStatus = kDspWords; DspWaitWord(TransposeCount); break;
    case 0x1F:
    case 0x3F: DSP.DspStatus = kDspWords; DSP_BeginFixed(kDataDump, code); break;
    case 0x2F: DSP.DspStatus = kDspWords; DSP_BeginFixed(kSizeQuery, code); break;
    case 0x38:
      DSP.DspStatus = kDspWords;
      // Clears the bit reader so no bits from an earlier decode carry over into the first read.
      Dsp3.DecodeState = kDecodeSymbolCount;
      Dsp3.ReadGot = 0;
      Dsp3.ReadValue = 0;
      Dsp3.ReadWaiting = 0;
      DspWaitWord(Decode);
      break;
    default: Dsp3UnknownCommand(code); break;  // the next transfer is a code again
  }
}

}  // namespace

bool DSP3_ReadBits(uint8_t n, uint16_t& value) {
  TDsp3State& d = Dsp3;
  // After a pause, DspData holds the new input word, which is loaded with all 16 bits unread.
  if (d.ReadWaiting) {
    d.Word = DSP.DspData;
    d.Unread = 16;
    d.ReadWaiting = 0;
  }
  // Bits come most significant first and may span words: a 3-bit read with 1 bit left takes that
  // bit, waits, then takes 2 from the top of the next word.
  while (d.ReadGot < n) {
    if (d.Unread == 0) {
      // False tells the caller to return without changing state, so the same read is retried at
      // the next transfer.
      DSP.DspStatus = kDspWaitBits;
      d.ReadWaiting = 1;
      return false;
    }
    d.ReadValue = static_cast<uint16_t>((d.ReadValue << 1) | (d.Word >> 15));
    d.Word = static_cast<uint16_t>(d.Word << 1);
    d.Unread--;
    d.ReadGot++;
  }
  value = d.ReadValue;
  d.ReadValue = 0;
  d.ReadGot = 0;
  return true;
}

void DSP3_CommandLoop() {
  DSP.DspData = 0x0080;
  DSP.DspStatus = kDspWaitCommand;
  DspWaitWord(TakeCode);
}

// All state goes to zero, including the board size and step.
void DSP3_PowerOn() { Dsp3 = TDsp3State{}; }

}  // namespace brovel
