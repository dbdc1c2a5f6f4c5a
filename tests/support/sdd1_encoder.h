// An encoder for the S-DD1's compressed blocks, written from the chip's
// probability table and context rules (it shares no code with the
// decoder), for tests and for the data of our S-DD1 test image.
//
// The decoder reads a codeword when a bit generator (one per code size
// 0-7) starts a run, but what the codeword says (a full run of 2^k most
// probable symbols, or how many come before the least probable one) is
// known only when the run ends. So the encoder walks the symbols in the
// decoder's order, keeping the same context model, opens a codeword slot
// in stream order when a generator starts a run, fills it when the run
// ends, and writes the slots out at the end. A run still open at the end
// becomes a full run; the decoder stops before using it up.
#pragma once

#include <cstdint>
#include <vector>

namespace sdd1_encoder {

// Arrangements (header bits 7-6) and mask pairs (bits 5-4) as the chip
// numbers them.
enum : int { kTwoPlanes = 0, kEightPlanes = 1, kFourPlanes = 2, kBytePixels = 3 };

namespace detail {

struct TState {
  int CodeSize, AfterRun, AfterLPS;
};
// state: code size, next state after a full run, next after an LPS.
inline constexpr TState kStates[33] = {
    {0, 25, 25}, {0, 2, 1},   {0, 3, 1},   {0, 4, 2},   {0, 5, 3},   {1, 6, 4},   {1, 7, 5},
    {1, 8, 6},   {1, 9, 7},   {2, 10, 8},  {2, 11, 9},  {2, 12, 10}, {2, 13, 11}, {3, 14, 12},
    {3, 15, 13}, {3, 16, 14}, {3, 17, 15}, {4, 18, 16}, {4, 19, 17}, {5, 20, 18}, {5, 21, 19},
    {6, 22, 20}, {6, 23, 21}, {7, 24, 22}, {7, 24, 23}, {0, 26, 1},  {1, 27, 2},  {2, 28, 4},
    {3, 29, 8},  {4, 30, 12}, {5, 31, 16}, {6, 32, 18}, {7, 24, 22},
};
inline constexpr int kMaskA[4] = {1, 1, 1, 3};
inline constexpr int kMaskB[4] = {14, 12, 6, 12};

struct TSymbol {
  int Plane;
  int Bit;
};

// The plane bits of the data in the order the decoder produces them.
inline std::vector<TSymbol> Symbols(const std::vector<uint8_t>& data, int arrangement) {
  std::vector<TSymbol> out;
  if (arrangement == kBytePixels) {
    for (uint8_t byte : data)
      for (int p = 0; p < 8; p++) out.push_back({p, (byte >> p) & 1});
    return out;
  }
  const int pairMask = arrangement == kTwoPlanes ? 0 : arrangement == kFourPlanes ? 1 : 3;
  for (size_t at = 0, unit = 0; at < data.size(); at += 2, unit++) {
    const int p = 2 * static_cast<int>((unit >> 3) & static_cast<size_t>(pairMask));
    const int first = data[at];
    const int second = at + 1 < data.size() ? data[at + 1] : 0;
    for (int x = 7; x >= 0; x--) {
      out.push_back({p, (first >> x) & 1});
      out.push_back({p + 1, (second >> x) & 1});
    }
  }
  return out;
}

struct TSlot {
  int CodeSize;
  bool Full;  // flag 0: 2^k most probable symbols
  int Value;  // flag 1: the k bits
};

}  // namespace detail

// How many codewords of each code size the encoder wrote: full runs (flag
// 0) and runs ended by a least probable symbol (flag 1).
struct TStats {
  int Full[8] = {};
  int Ended[8] = {};
};

// The block that decodes to data (a whole number of two-byte units for the
// arrangements of units) in the given arrangement with mask pair masks.
inline std::vector<uint8_t> Encode(const std::vector<uint8_t>& data, int arrangement, int masks,
                                   TStats* stats = nullptr) {
  using namespace detail;
  int state[32] = {}, mps[32] = {};
  int history[8] = {};
  int openSlot[8], count[8] = {};
  for (int& s : openSlot) s = -1;
  std::vector<TSlot> slots;

  for (const TSymbol& sym : Symbols(data, arrangement)) {
    const int h = history[sym.Plane];
    const int c = 16 * (sym.Plane & 1) + (h & kMaskA[masks]) + ((h >> 5) & kMaskB[masks]);
    history[sym.Plane] = ((h << 1) | sym.Bit) & 0xFFFF;
    const int s = state[c];
    const int k = kStates[s].CodeSize;
    if (openSlot[k] < 0) {
      openSlot[k] = static_cast<int>(slots.size());
      slots.push_back({k, true, 0});
      count[k] = 0;
    }
    if (sym.Bit == mps[c]) {
      if (++count[k] == (1 << k)) {  // the run is complete
        openSlot[k] = -1;
        state[c] = kStates[s].AfterRun;
      }
    } else {
      TSlot& slot = slots[static_cast<size_t>(openSlot[k])];
      slot.Full = false;
      slot.Value = (1 << k) - 1 - count[k];
      openSlot[k] = -1;
      state[c] = kStates[s].AfterLPS;
      if (s < 2) mps[c] ^= 1;
    }
  }

  // Header in bits 7-4 of the first byte, the stream from bit 3 on.
  std::vector<uint8_t> out(1, static_cast<uint8_t>((arrangement << 6) | (masks << 4)));
  int bitPos = 4;  // free bits left in the last byte
  auto put = [&](int bit) {
    if (bitPos == 0) {
      out.push_back(0);
      bitPos = 8;
    }
    bitPos--;
    if (bit) out.back() = static_cast<uint8_t>(out.back() | (1 << bitPos));
  };
  for (const TSlot& slot : slots) {
    if (stats) (slot.Full ? stats->Full : stats->Ended)[slot.CodeSize]++;
    put(slot.Full ? 0 : 1);
    if (!slot.Full)
      for (int i = 0; i < slot.CodeSize; i++) put((slot.Value >> i) & 1);
  }
  return out;
}

}  // namespace sdd1_encoder
