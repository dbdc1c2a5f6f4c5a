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

// A context is one byte: probability state x 2 + MPS. kPacked gives for
// each such byte the code size of its state and the context's byte after a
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

// kReversed[k][w]: the k bits of w in the other order (a codeword's count
// comes least significant bit first).
constexpr std::array<std::array<uint8_t, 256>, 9> BuildReversed() {
  std::array<std::array<uint8_t, 256>, 9> t{};
  for (uint32_t k = 0; k <= 8; k++)
    for (uint32_t w = 0; w < (1u << k) && w < 256; w++) {
      uint32_t r = 0;
      for (uint32_t i = 0; i < k; i++) r |= ((w >> i) & 1) << (k - 1 - i);
      t[k][w] = static_cast<uint8_t>(r);
    }
  return t;
}
constexpr std::array<std::array<uint8_t, 256>, 9> kReversed = BuildReversed();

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
    maskA_ = kMaskA[(header_ >> 4) & 3];
    maskB_ = kMaskB[(header_ >> 4) & 3];
  }

  uint8_t Arrangement() const { return header_ >> 6; }

  // The next bit of plane p.
  inline uint32_t PlaneBit(int p) {
    uint32_t h = history_[p];
    uint32_t c = 16 * (p & 1) + (h & maskA_) + ((h >> 5) & maskB_);
    uint32_t bit = Decode(c);
    history_[p] = static_cast<uint16_t>((h << 1) | bit);
    return bit;
  }

 private:
  void Advance() { pos_ = pos_ + 1 < size_ ? pos_ + 1 : 0; }

  // The bits not yet read stand at the top of window_; count_ of them.
  void Refill() {
    while (count_ <= 56) {
      window_ |= static_cast<uint64_t>(data_[pos_]) << (56 - count_);
      Advance();
      count_ += 8;
    }
  }

  // A codeword of size k: flag 0 is a run of 2^k most probable symbols;
  // flag 1 and k bits v (least significant first) are 2^k - 1 - v of them
  // followed by one least probable symbol. The run counter then holds the
  // symbols to go (bit 7 set for a run without an end symbol).
  uint8_t ReadCodeword(uint32_t k) {
    if (count_ < 9) Refill();
    if (!(window_ >> 63)) {
      window_ <<= 1;
      count_ -= 1;
      return static_cast<uint8_t>(128 + (1u << k));
    }
    const uint32_t w = static_cast<uint32_t>((window_ << 1) >> 56) >> (8 - k);
    window_ <<= 1 + k;
    count_ -= 1 + k;
    return static_cast<uint8_t>((1u << k) - kReversed[k][w]);
  }

  inline uint32_t Decode(uint32_t c) {
    const uint8_t ctx = context_[c];
    const TPacked& e = kPacked[ctx];
    uint8_t r = run_[e.CodeSize];
    if ((r & 127) == 0) r = ReadCodeword(e.CodeSize);
    r = static_cast<uint8_t>(r - 1);
    run_[e.CodeSize] = r;
    if (r == 0) {
      context_[c] = e.AfterLPS;
      return (ctx & 1) ^ 1u;
    }
    if (r == 128) context_[c] = e.AfterRun;
    return ctx & 1;
  }

  const uint8_t* data_;
  uint32_t size_, pos_;
  uint8_t header_;
  uint64_t window_ = 0;
  uint32_t count_ = 0;
  uint32_t maskA_, maskB_;
  uint8_t context_[32] = {};
  uint8_t run_[8] = {};
  uint16_t history_[8] = {};
};

// Units of two bytes: one bit of each plane of the pair per pixel. The
// pair of planes is (2q, 2q + 1) with q = (unit / 8) & pairMask.
void DecodeUnits(TDecoder& d, uint8_t* out, uint32_t count, uint32_t pairMask) {
  for (uint32_t at = 0, unit = 0; at < count; at += 2, unit++) {
    const int p = static_cast<int>(2 * ((unit >> 3) & pairMask));
    uint32_t first = 0, second = 0;
    for (int x = 0; x < 8; x++) {
      first = (first << 1) | d.PlaneBit(p);
      second = (second << 1) | d.PlaneBit(p + 1);
    }
    out[at] = static_cast<uint8_t>(first);
    if (at + 1 < count) out[at + 1] = static_cast<uint8_t>(second);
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
  switch (d.Arrangement()) {
    case SDD1_TWO_PLANES: DecodeUnits(d, out, count, 0); break;
    case SDD1_FOUR_PLANES: DecodeUnits(d, out, count, 1); break;
    case SDD1_EIGHT_PLANES: DecodeUnits(d, out, count, 3); break;
    default:
      for (uint32_t at = 0; at < count; at++) {
        uint32_t byte = 0;
        for (int p = 0; p < 8; p++) byte |= d.PlaneBit(p) << p;
        out[at] = static_cast<uint8_t>(byte);
      }
      break;
  }
}
