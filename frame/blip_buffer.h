// Band-limited sample buffer. Sound units report level changes as steps at a
// fractional sample position (TBlip_Synth, frame/blip_synth.h); the buffer
// holds the sum of those steps per host sample and turns them into output
// samples by integrating them, with a one-pole high-pass to drop DC.
//
// All sample arithmetic is 32-bit fixed point that wraps; floating point is
// used only to compute the clock factor, the bass shift and the step tables.
#pragma once

#include <cstdint>

// An empty cell holds this bias; a cell is the bias plus the steps on it.
constexpr int32_t kBlipSampleBias = 0x7F7F;
// Cells behind the nominal size that take the tails of the widest step.
constexpr int32_t kBlipWidestImpulse = 24;
// Buffer time is counted in 1/65536 of a host sample.
constexpr int kBlipBufferAccuracy = 16;
// Size of a buffer sized without a length; a length asked for must give
// fewer samples, so that 16.16 times across the buffer fit 32 unsigned bits.
constexpr int32_t kBlipMaxBufferSize = 65448;

using buf_p = uint16_t*;          // the cells of a buffer
using blip_sample_p = int16_t*;   // output: stereo pairs, left then right
using imp_p = uint16_t*;          // impulse table entries
using blip_pair_p = uint16_t*;    // the same table read two entries at a time

class TBlip_Buffer {
 public:
  // Constant-initialized, so the shared buffer is valid before any unit's
  // initialization runs.
  constexpr TBlip_Buffer()
      : factor_(-1),
        offset_(0),
        buffer_(nullptr),
        buffer_size_(0),
        accumulator(0),
        bass_shift(0),
        samples_per_sec(44100),
        clocks_per_sec(0),
        bass_freq_(16),
        length_(0) {}
  ~TBlip_Buffer();
  TBlip_Buffer(const TBlip_Buffer&) = delete;
  TBlip_Buffer& operator=(const TBlip_Buffer&) = delete;

  // Sizes the buffer for new_rate samples a second: msec 0 gives the largest
  // buffer, otherwise room for msec + 1 milliseconds. Returns 0, or -1 when
  // the request was refused (logged, the buffer stays as it was).
  int32_t set_sample_rate(int32_t new_rate, int32_t msec);
  void set_clock_rate(int32_t cps);
  void bass_freq(int32_t freq);
  void clear(bool entire_buffer);
  // Closes a frame of `time` clocks.
  void end_frame(int32_t time);
  int32_t samples_avail() const;
  // Reads up to max_samples stereo pairs (the same value in both channels)
  // and removes them from the buffer.
  int32_t read_samples(blip_sample_p out_, int32_t max_samples);
  void remove_samples(int32_t count);
  // Clocks to run before at least `samples` samples are available.
  int32_t count_clocks(int32_t samples) const;
  void remove_silence(int32_t count);
  // Buffer time (16.16) of clock t of the current frame.
  int32_t resampled_time(int32_t t) const {
    return static_cast<int32_t>(static_cast<uint32_t>(t) * static_cast<uint32_t>(factor_) +
                                static_cast<uint32_t>(offset_));
  }

  int32_t factor_;
  int32_t offset_;
  buf_p buffer_;
  int32_t buffer_size_;
  int32_t accumulator;
  uint8_t bass_shift;
  int32_t samples_per_sec;
  int32_t clocks_per_sec;
  int32_t bass_freq_;
  int32_t length_;
};

using PBlip_Buffer = TBlip_Buffer*;

// Treble equalization of the step shapes.
class TBlip_Eq {
 public:
  constexpr TBlip_Eq(double treble, int32_t cutoff, int32_t sample_rate)
      : treble_(treble), cutoff_(cutoff), sample_rate_(sample_rate) {}

  double treble_;        // dB at 22050 Hz
  int32_t cutoff_;       // Hz where the roll-off begins
  int32_t sample_rate_;  // Hz
};

// The step shapes of one synthesizer: a base table computed from the
// equalization and a table scaled to the current volume that synthesis reads.
class TBlip_Impulse {
 public:
  TBlip_Impulse() = default;
  TBlip_Impulse(const TBlip_Impulse&) = delete;
  TBlip_Impulse& operator=(const TBlip_Impulse&) = delete;

  void init(blip_pair_p imps, int32_t w, int32_t r);
  void volume_unit(double new_unit);
  // Keeps a reference to new_eq; the caller keeps it alive.
  void treble_eq(const TBlip_Eq& new_eq);
  void scale_impulse(int32_t unit, imp_p imp_in);

  const TBlip_Eq* eq = nullptr;
  double volume_unit_ = -1.0;
  imp_p impulses = nullptr;  // scaled table, 2 x res x width entries
  imp_p impulse = nullptr;   // base table, (res / 2 + 1) x width entries
  int32_t width = 0;
  int32_t res = 0;
  bool generate = true;
  int32_t offset = 0;  // the scaled unit in both 16-bit halves
};

// The one buffer of the NES, Game Boy and Master System sound units: 44100
// samples a second, 65448 samples long, bass shift 9.
extern TBlip_Buffer SharedBlipBuffer;
// The name the machines' sound units use for the same buffer.
extern TBlip_Buffer& SoundBuffer;
