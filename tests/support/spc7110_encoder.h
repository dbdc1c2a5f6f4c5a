// An encoder for the SPC7110's compressed streams (modes 0-2), written
// from the chip's probability table and context rules for the tests; it
// shares no code with the decoder.
//
// The decoder keeps an 8-bit code window: value (the code minus the low end
// of the interval) against range (the interval's top, inclusive). An MPS
// keeps the lower range - p + 1 values, an LPS the upper p. The encoder
// keeps the low end itself in the same window, adds the MPS part on an LPS
// (carrying into the bits already written) and shifts a bit out on every
// doubling of the range, exactly when the decoder shifts one in. After the
// last symbol the window's 8 bits go out, so the code is the low end itself.
#pragma once

#include <cstdint>
#include <vector>

namespace spc7110_encoder {

namespace detail {

struct TProbability {
  int Prob, NextLPS, NextMPS, Flip;
};
inline constexpr TProbability kProbability[53] = {
    {90, 1, 1, 1},   {37, 6, 2, 0},   {17, 8, 3, 0},   {8, 10, 4, 0},   {3, 12, 5, 0},
    {1, 15, 5, 0},   {90, 7, 7, 1},   {63, 19, 8, 0},  {44, 21, 9, 0},  {32, 22, 10, 0},
    {23, 23, 11, 0}, {17, 25, 12, 0}, {12, 26, 13, 0}, {9, 28, 14, 0},  {7, 29, 15, 0},
    {5, 31, 16, 0},  {4, 32, 17, 0},  {3, 34, 18, 0},  {2, 35, 5, 0},   {90, 20, 20, 1},
    {72, 39, 21, 0}, {58, 40, 22, 0}, {46, 42, 23, 0}, {38, 44, 24, 0}, {31, 45, 25, 0},
    {25, 46, 26, 0}, {21, 25, 27, 0}, {17, 26, 28, 0}, {14, 26, 29, 0}, {11, 27, 30, 0},
    {9, 28, 31, 0},  {8, 29, 32, 0},  {7, 30, 33, 0},  {5, 31, 34, 0},  {4, 33, 35, 0},
    {4, 33, 36, 0},  {3, 34, 37, 0},  {2, 35, 38, 0},  {2, 36, 5, 0},   {88, 39, 40, 1},
    {77, 47, 41, 0}, {67, 48, 42, 0}, {59, 49, 43, 0}, {52, 50, 44, 0}, {46, 51, 45, 0},
    {41, 44, 46, 0}, {37, 45, 24, 0}, {86, 47, 48, 1}, {79, 47, 49, 0}, {71, 48, 50, 0},
    {65, 49, 51, 0}, {60, 50, 52, 0}, {55, 51, 43, 0},
};

class TEncoder {
 public:
  TEncoder() {
    for (int i = 0; i < 16; i++) mtf_[i] = i;
  }

  void Mode0(const uint8_t* block) {
    for (int i = 0; i < 8; i++) {
      for (int j = 0; j < 8; j++) {
        const int out = (block[i] >> (7 - j)) & 1;
        const int m = (1 << (j & 3)) - 1;
        Bit((history_ & m) + m + (j >= 4 ? 15 : 0), out ^ static_cast<int>((shift_ >> 15) & 1));
        shift_ = shift_ * 2 + static_cast<uint32_t>(out);
      }
    }
  }

  void Mode1(const uint8_t* block) {
    for (int r = 0; r < 8; r++) {
      for (int x = 0; x < 8; x++) {
        const int pixel = (((block[2 * r] >> (7 - x)) & 1) << 1) | ((block[2 * r + 1] >> (7 - x)) & 1);
        int order[16];
        const int con = Context(order);
        const int symbol = IndexOf(order, pixel);
        Bit(con, symbol >> 1);
        Bit(con * 2 + 5 + (symbol >> 1), symbol & 1);
        c_ = b_;
        a_ = static_cast<int>(shift_ & 3);
        b_ = static_cast<int>((shift_ >> 12) & 3);
        shift_ = shift_ * 4 + static_cast<uint32_t>(pixel);
      }
    }
  }

  void Mode2(const uint8_t* block) {
    for (int r = 0; r < 8; r++) {
      for (int x = 0; x < 8; x++) {
        int pixel = 0;
        for (int plane : {2 * r, 2 * r + 1, 16 + 2 * r, 17 + 2 * r})
          pixel = (pixel << 1) | ((block[plane] >> (7 - x)) & 1);
        int order[16];
        const int con = Context(order);
        const int symbol = IndexOf(order, pixel);
        int k = 0;
        for (int i = 3; i >= 0; i--) {
          const int bit = (symbol >> i) & 1;
          Bit(k, bit);
          k = Next(k, bit, con);
        }
        c_ = b_;
        b_ = static_cast<int>((shift_ >> 24) & 15);
        a_ = pixel;
        shift_ = shift_ * 16 + static_cast<uint32_t>(pixel);
      }
    }
  }

  std::vector<uint8_t> Finish() {
    for (int i = 0; i < 8; i++) ShiftOut();
    std::vector<uint8_t> out((bits_.size() + 7) / 8 + 2, 0);
    for (size_t i = 0; i < bits_.size(); i++)
      if (bits_[i]) out[i / 8] = static_cast<uint8_t>(out[i / 8] | (0x80 >> (i % 8)));
    return out;
  }

 private:
  static int IndexOf(const int (&list)[16], int v) {
    for (int i = 0; i < 16; i++)
      if (list[i] == v) return i;
    return 0;
  }
  static void ToFront(int (&list)[16], int v) {
    int at = IndexOf(list, v);
    for (; at > 0; at--) list[at] = list[at - 1];
    list[0] = v;
  }
  int Context(int (&order)[16]) {
    ToFront(mtf_, a_);
    for (int i = 0; i < 16; i++) order[i] = mtf_[i];
    ToFront(order, c_);
    ToFront(order, b_);
    ToFront(order, a_);
    if (a_ == b_) return b_ == c_ ? 1 : 0;
    if (a_ == c_) return 3;
    return b_ == c_ ? 4 : 2;
  }
  static int Next(int k, int bit, int con) {
    static constexpr int kTree[32][2] = {
        {1, 2},   {3, 8},   {13, 14}, {15, 16}, {17, 18}, {19, 20}, {21, 22}, {23, 24},
        {25, 26}, {25, 26}, {25, 26}, {25, 26}, {25, 26}, {27, 28}, {29, 30}, {31, 31},
        {31, 31}, {31, 31}, {31, 31}, {31, 31}, {31, 31}, {31, 31}, {31, 31}, {31, 31},
        {31, 31}, {31, 31}, {31, 31}, {31, 31}, {31, 31}, {31, 31}, {31, 31}, {31, 31},
    };
    return kTree[k][bit] + (k == 1 ? con : 0);
  }

  void ShiftOut() {
    bits_.push_back(static_cast<uint8_t>((low_ >> 7) & 1));
    low_ = (low_ << 1) & 0xFF;
  }
  // Adds 1 to the bits written so far (a carry out of the window).
  void Carry() {
    for (size_t i = bits_.size(); i-- > 0;) {
      bits_[i] ^= 1;
      if (bits_[i]) return;
    }
  }

  void Bit(int k, int bit) {
    int& state = states_[k];
    int& mps = mps_[k];
    const TProbability& p = kProbability[state];
    const int mpsRange = range_ - p.Prob;
    const bool lps = bit != mps;
    if (lps) {
      low_ += mpsRange + 1;
      if (low_ > 0xFF) {
        low_ &= 0xFF;
        Carry();
      }
      range_ = p.Prob - 1;
    } else {
      range_ = mpsRange;
    }
    int shifts = 0;
    while (range_ < 0x7F) {
      range_ = range_ * 2 + 1;
      ShiftOut();
      shifts++;
    }
    history_ = ((history_ << 1) | bit) & 0xFF;
    if (lps) {
      mps ^= p.Flip;
      state = p.NextLPS;
    } else if (shifts) {
      state = p.NextMPS;
    }
  }

  int states_[32] = {}, mps_[32] = {};
  int range_ = 0xFF, low_ = 0, history_ = 0;
  int a_ = 0, b_ = 0, c_ = 0;
  int mtf_[16];
  uint32_t shift_ = 0;
  std::vector<uint8_t> bits_;
};

}  // namespace detail

// Block sizes of modes 0, 1 and 2.
inline constexpr int kBlockBytes[3] = {8, 16, 32};

// The stream (from its first byte, as the directory entry points at it)
// that decodes to data in the mode given. data holds whole blocks.
inline std::vector<uint8_t> Encode(const std::vector<uint8_t>& data, int mode) {
  detail::TEncoder e;
  const size_t block = static_cast<size_t>(kBlockBytes[mode]);
  for (size_t at = 0; at + block <= data.size(); at += block) {
    if (mode == 0) e.Mode0(data.data() + at);
    else if (mode == 1) e.Mode1(data.data() + at);
    else e.Mode2(data.data() + at);
  }
  return e.Finish();
}

}  // namespace spc7110_encoder
