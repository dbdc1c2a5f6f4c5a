// Band-limited step synthesizer: one per sound channel. offset() adds a step
// of height delta at a 16.16 buffer time into a TBlip_Buffer, spread over
// `width` cells with the shape of the step's phase between two samples.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "frame/blip_buffer.h"

class TBlip_Synth {
 public:
  // quality 1-4 gives steps of 4 x quality cells, anything above 24 cells;
  // range is the largest |delta| the caller will pass.
  TBlip_Synth(int32_t quality, int32_t range);
  TBlip_Synth(const TBlip_Synth&) = delete;
  TBlip_Synth& operator=(const TBlip_Synth&) = delete;

  // Volume of a step of abs_range; the first call computes the step tables.
  void volume(double v);

  // Adds delta times the step shape, centred 12 cells behind the sample of
  // `time`. No bounds checks: the caller keeps time within the buffer.
  void offset(int32_t time, int32_t delta, PBlip_Buffer output) const {
    const uint32_t t = static_cast<uint32_t>(time);
    const uint32_t cell = (static_cast<uint32_t>(kBlipWidestImpulse - width) >> 1) + (t >> 16);
    uint16_t* cells = output->buffer_ + (cell & ~1u);
    const uint16_t* pairs = impulses + ((t >> 11) & static_cast<uint32_t>(mask)) * width;
    const uint32_t d = static_cast<uint32_t>(delta);
    const uint32_t bias = static_cast<uint32_t>(impulse.offset) * d;
    // The widths in use (quality 2 and 3) with a constant count: the loop
    // unrolled.
    switch (impulse_size) {
      case 4: AddPairs(4, cells, pairs, d, bias); break;
      case 6: AddPairs(6, cells, pairs, d, bias); break;
      default: AddPairs(impulse_size, cells, pairs, d, bias); break;
    }
  }

  // Adds pair x d - bias to count words of two neighbouring cells each.
  // Two cells form one 32-bit word (the lower cell in the low half: a
  // little-endian load), so one multiply-add moves both.
  [[gnu::always_inline]] static void AddPairs(int32_t count, uint16_t* cells, const uint16_t* pairs,
                                              uint32_t d, uint32_t bias) {
    static_assert(std::endian::native == std::endian::little);
    for (int32_t i = count - 1; i >= 0; i--) {
      uint32_t word, pair;
      std::memcpy(&word, cells + 2 * i, 4);
      std::memcpy(&pair, pairs + 2 * i, 4);
      word += pair * d - bias;
      std::memcpy(cells + 2 * i, &word, 4);
    }
  }

  int32_t abs_range;
  int32_t width;
  int32_t res;
  int32_t mask;
  TBlip_Impulse impulse;
  int32_t impulse_size;  // 32-bit pairs per table row
  // Scaled table (2 x res x width entries) followed by the base table
  // ((res / 2 + 1) x width entries).
  alignas(4) uint16_t impulses[2 * 2049];
};
