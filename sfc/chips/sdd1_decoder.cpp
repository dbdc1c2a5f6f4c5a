#include "sfc/chips/sdd1_decoder.h"

#include <array>

namespace {

// One probability state: the code size of its bit generator, the state
// after a complete run of 2^k most probable symbols and after a least
// probable symbol.
struct TEvolution {
  uint8_t CodeSize, AfterRun, AfterLPS;
};

constexpr TEvolution kEvolution[33] = {
    {0, 25, 25}, {0, 2, 1},   {0, 3, 1},   {0, 4, 2},   {0, 5, 3},   {1, 6, 4},   {1, 7, 5},
    {1, 8, 6},   {1, 9, 7},   {2, 10, 8},  {2, 11, 9},  {2, 12, 10}, {2, 13, 11}, {3, 14, 12},
    {3, 15, 13}, {3, 16, 14}, {3, 17, 15}, {4, 18, 16}, {4, 19, 17}, {5, 20, 18}, {5, 21, 19},
    {6, 22, 20}, {6, 23, 21}, {7, 24, 22}, {7, 24, 23}, {0, 26, 1},  {1, 27, 2},  {2, 28, 4},
    {3, 29, 8},  {4, 30, 12}, {5, 31, 16}, {6, 32, 18}, {7, 24, 22},
};

// The context masks (A, B) by header bits 5-4.
constexpr uint8_t kMaskA[4] = {1, 1, 1, 3};
constexpr uint8_t kMaskB[4] = {14, 12, 6, 12};

// A context's index is probability state x 2 + MPS. kPacked gives for each
// index the code size of its state and the context's index after a
// completed run and after a least probable symbol (the MPS turned over in
// states 0 and 1).
struct TPacked {
  uint8_t CodeSize, AfterRun, AfterLPS;
};
constexpr std::array<TPacked, 66> BuildPacked() {
  std::array<TPacked, 66> t{};
  for (uint32_t s = 0; s < 33; s++) {
    for (uint32_t mps = 0; mps < 2; mps++) {
      const TEvolution& e = kEvolution[s];
      const uint32_t lpsMPS = s < 2 ? mps ^ 1 : mps;
      t[2 * s + mps] = {e.CodeSize, static_cast<uint8_t>(2 * e.AfterRun + mps),
                        static_cast<uint8_t>(2 * e.AfterLPS + lpsMPS)};
    }
  }
  return t;
}
constexpr std::array<TPacked, 66> kPacked = BuildPacked();

// A context is kept as one 32-bit word read by every bit: bits 0-2 the
// code size of its state, bit 3 its MPS, bits 8-15 and 16-23 the index
// (probability state x 2 + MPS) of the context after a completed run and
// after a least probable symbol (the MPS turned over in states 0 and 1).
// kContext maps such an index to its word.
constexpr std::array<uint32_t, 66> BuildContexts() {
  std::array<uint32_t, 66> t{};
  for (uint32_t i = 0; i < 66; i++) {
    const TPacked& e = kPacked[i];
    t[i] = e.CodeSize | (i & 1) << 3 | static_cast<uint32_t>(e.AfterRun) << 8 |
           static_cast<uint32_t>(e.AfterLPS) << 16;
  }
  return t;
}
constexpr std::array<uint32_t, 66> kContext = BuildContexts();

// A codeword of size k: flag 0 is a run of 2^k most probable symbols;
// flag 1 and k bits v (least significant first) are 2^k - 1 - v of them
// followed by one least probable symbol. The run counter then holds the
// symbols to go (bit 7 set for a run without an end symbol; counted modulo
// 256, so a full run of size 7 starts at 0).
// kCodeword[k][w] holds, for code size k and the stream's next nine bits w
// (only the first 1 + k count), the run counter in bits 0-7 and the bits the
// codeword takes in bits 8-11.
constexpr std::array<std::array<uint16_t, 512>, 8> BuildCodewords() {
  std::array<std::array<uint16_t, 512>, 8> t{};
  for (uint32_t k = 0; k < 8; k++) {
    for (uint32_t w = 0; w < 512; w++) {
      const uint32_t code = w >> (8 - k);  // flag and k bits
      uint32_t run, bits;
      if (!(code >> k)) {
        run = 128 + (1u << k);
        bits = 1;
      } else {
        uint32_t reversed = 0;
        for (uint32_t i = 0; i < k; i++) reversed |= ((code >> i) & 1) << (k - 1 - i);
        run = (1u << k) - reversed;
        bits = 1 + k;
      }
      t[k][w] = static_cast<uint16_t>((run & 0xFF) | bits << 8);
    }
  }
  return t;
}
constexpr std::array<std::array<uint16_t, 512>, 8> kCodeword = BuildCodewords();

// The whole decoder's state lives in this object, which never leaves the
// decoding routine: the compiler keeps its scalars in registers across the
// byte stores.
class TDecoder {
 public:
  explicit TDecoder(const TSDD1Source& source)
      : data_(source.Data), size_(source.Size ? source.Size : 1), pos_(source.Start % size_) {
    header_ = data_[pos_];
    Advance();
    // The stream starts with bit 3 of the first byte.
    window_ = static_cast<uint64_t>(header_ & 0x0F) << 60;
    count_ = 4;
    Refill();
    for (uint32_t& c : context_) c = kContext[0];
  }

  uint8_t Arrangement() const { return header_ >> 6; }

  uint8_t MaskPair() const { return (header_ >> 4) & 3; }

  // The next bit of a plane whose earlier bits are h, with plane parity
  // odd (the context's upper half), under the block's masks.
  template <uint32_t MaskA, uint32_t MaskB>
  inline uint32_t Bit(uint32_t h, uint32_t odd) {
    return Decode(16 * odd + (h & MaskA) + ((h >> 5) & MaskB));
  }

 private:
  void Advance() { pos_ = pos_ + 1 < size_ ? pos_ + 1 : 0; }

  // The bits not yet read stand at the top of window_; count_ of them.
  // Away from the source's end eight bytes are read at once; bits below
  // the count are the stream's next ones, so reading them again later
  // changes nothing.
  void Refill() {
    if (pos_ + 8 <= size_) {
      uint64_t word = 0;
      for (int i = 0; i < 8; i++) word = word << 8 | data_[pos_ + i];
      window_ |= word >> count_;
      const uint32_t bytes = (63 - count_) >> 3;
      pos_ += bytes;
      count_ += 8 * bytes;
      return;
    }
    while (count_ <= 56) {
      window_ |= static_cast<uint64_t>(data_[pos_]) << (56 - count_);
      Advance();
      count_ += 8;
    }
  }

  // One bit from context c. Many bits only count down their generator's
  // run; the rest (a codeword to read, or the run's last symbol, which
  // moves the context on) take one branch into a path that has no branch
  // on the data: the codeword is always looked up and taken only when the
  // counter is empty, and the context is always written back (with itself
  // when nothing ended). On busy data about half the bits take that path
  // in an order no predictor can follow, so one unpredictable branch a
  // bit there is what it costs.
  inline uint32_t Decode(uint32_t c) {
    const uint32_t e = context_[c];
    const uint32_t k = e & 7;
    const uint32_t r0 = run_[k];
    if ((r0 & 127) >= 2) [[likely]] {
      run_[k] = static_cast<uint8_t>(r0 - 1);
      return (e >> 3) & 1;
    }
    if (count_ < 9) Refill();
    const uint32_t w = kCodeword[k][window_ >> 55];
    const uint32_t need = 0 - static_cast<uint32_t>((r0 & 127) == 0);
    const uint32_t used = (w >> 8) & need;
    window_ <<= used;
    count_ -= used;
    const uint32_t r = ((r0 ^ ((r0 ^ w) & need)) - 1) & 0xFF;
    run_[k] = static_cast<uint8_t>(r);
    const uint32_t lps = r == 0;
    const uint32_t next = kContext[(e >> (8 + 8 * lps)) & 0xFF];
    context_[c] = (r & 127) == 0 ? next : e;
    return ((e >> 3) & 1) ^ lps;
  }

  const uint8_t* data_;
  uint32_t size_, pos_;
  uint8_t header_;
  uint64_t window_ = 0;
  uint32_t count_ = 0;
  uint32_t context_[32];
  uint8_t run_[8] = {};
};

// Units of two bytes: one bit of each plane of the pair per pixel. The
// pair of planes is (2q, 2q + 1) with q = (unit / 8) & PairMask; the
// planes' earlier bits stay in locals.
template <uint32_t PairMask, uint32_t MaskA, uint32_t MaskB>
void DecodeUnits(TDecoder& d, uint8_t* out, uint32_t count) {
  uint32_t history[8] = {};
  for (uint32_t at = 0, group = 0; at < count; group++) {
    // Eight units in a row share their pair of planes.
    const uint32_t q = group & PairMask;
    uint32_t h0 = history[2 * q], h1 = history[2 * q + 1];
    for (uint32_t unit = 0; unit < 8 && at < count; unit++, at += 2) {
#pragma GCC unroll 8
      for (int x = 0; x < 8; x++) {
        h0 = (h0 << 1) | d.Bit<MaskA, MaskB>(h0, 0);
        h1 = (h1 << 1) | d.Bit<MaskA, MaskB>(h1, 1);
      }
      out[at] = static_cast<uint8_t>(h0);
      if (at + 1 < count) out[at + 1] = static_cast<uint8_t>(h1);
    }
    history[2 * q] = h0;
    history[2 * q + 1] = h1;
  }
}

// One byte per pixel: bit p of each byte from plane p.
template <uint32_t MaskA, uint32_t MaskB>
void DecodeBytes(TDecoder& d, uint8_t* out, uint32_t count) {
  uint32_t h[8] = {};
  for (uint32_t at = 0; at < count; at++) {
    uint32_t byte = 0;
#pragma GCC unroll 8
    for (uint32_t p = 0; p < 8; p++) {
      const uint32_t bit = d.Bit<MaskA, MaskB>(h[p], p & 1);
      h[p] = (h[p] << 1) | bit;
      byte |= bit << p;
    }
    out[at] = static_cast<uint8_t>(byte);
  }
}

// The block in its arrangement, each mask pair compiled on its own.
template <uint32_t MaskA, uint32_t MaskB>
void DecodeBlock(TDecoder& d, uint8_t* out, uint32_t count) {
  switch (d.Arrangement()) {
    case SDD1_TWO_PLANES: DecodeUnits<0, MaskA, MaskB>(d, out, count); break;
    case SDD1_FOUR_PLANES: DecodeUnits<1, MaskA, MaskB>(d, out, count); break;
    case SDD1_EIGHT_PLANES: DecodeUnits<3, MaskA, MaskB>(d, out, count); break;
    default: DecodeBytes<MaskA, MaskB>(d, out, count); break;
  }
}

}  // namespace

uint32_t SDD1_DecodedLength(uint8_t firstByte, uint16_t length) {
  if ((firstByte >> 6) == SDD1_BYTE_PIXELS) return length ? length : 0x10000u;
  return 2u * (length / 2u + 1u);
}

void SDD1_Decode(const TSDD1Source& source, uint8_t* out, uint32_t count) {
  if (!source.Data || count == 0) return;
  TDecoder d(source);
  switch (d.MaskPair()) {
    case 0: DecodeBlock<kMaskA[0], kMaskB[0]>(d, out, count); break;
    case 1: DecodeBlock<kMaskA[1], kMaskB[1]>(d, out, count); break;
    case 2: DecodeBlock<kMaskA[2], kMaskB[2]>(d, out, count); break;
    default: DecodeBlock<kMaskA[3], kMaskB[3]>(d, out, count); break;
  }
}
