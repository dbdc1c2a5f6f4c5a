/*
 * Keeps a band-limited sample buffer and the step tables that write into it. Clocks map to 16.16
 * buffer time through factor_ and offset_: end_frame advances offset_, and read_samples integrates
 * whole samples into output and shifts them out. set_sample_rate must run first, as it allocates
 * the cells. TBlip_Impulse builds an equalized base table once and rescales it whenever the volume
 * unit changes.
 */
#include "frame/blip_buffer.h"

#include <cmath>
#include <cstring>

#include "frame/common.h"
#include "frame/log.h"

// Constant-initialized, so static initializers in other files can already use it.
constinit TBlip_Buffer SharedBlipBuffer;
TBlip_Buffer& SoundBuffer = SharedBlipBuffer;

namespace {

// The integer part towards zero, kept in 32 bits the way a 32-bit store
// keeps it (larger values wrap instead of being undefined).
int32_t TruncInt32(double value) {
  return static_cast<int32_t>(static_cast<int64_t>(value));
}

// The equalization a synthesizer gets at its first volume: shared, never
// changed, so the reference the impulse keeps stays valid.
constexpr TBlip_Eq kDefaultEq(-9.0, 8800, 44100);

constexpr int kHarmonics = 4096;
constexpr int kMaxTerms = 16 * (kBlipWidestImpulse - 2);

}  // namespace

// ---------------------------------------------------------------- TBlip_Buffer

TBlip_Buffer::~TBlip_Buffer() { delete[] buffer_; }

int32_t TBlip_Buffer::set_sample_rate(int32_t new_rate, int32_t msec) {
  int32_t size = kBlipMaxBufferSize;
  if (msec != 0) {
    // Samples for msec + 1 milliseconds, rounded up: 44100 Hz and 1000 ms give 44145. A refusal
    // returns before anything changes.
    int64_t wanted = (static_cast<int64_t>(new_rate) * (msec + 1) + 999) / 1000;
    if (wanted >= kBlipMaxBufferSize) {
      Log_ColourLine(12, "Unmet requirement");
      return -1;
    }
    size = static_cast<int32_t>(wanted);
  }
  if (size != buffer_size_) {
    delete[] buffer_;
    buffer_ = nullptr;
    buffer_size_ = 0;
    offset_ = 0;
    buffer_ = new uint16_t[static_cast<size_t>(size) + kBlipWidestImpulse];
  }
  buffer_size_ = size;
  // Whole milliseconds covered, less one: 44145 x 1000 / 44100 = 1001, giving 1000.
  length_ = static_cast<int32_t>(static_cast<int64_t>(size) * 1000 / new_rate) - 1;
  // A rate too low for millisecond steps cannot give the exact length asked
  // for; the buffer is still complete, so the set-up goes on after the report.
  if (msec != 0 && length_ != msec) Log_ColourLine(12, "Assertion failure");
  samples_per_sec = new_rate;
  if (clocks_per_sec != 0) set_clock_rate(clocks_per_sec);
  bass_freq(bass_freq_);
  clear(true);
  return 0;
}

void TBlip_Buffer::set_clock_rate(int32_t cps) {
  clocks_per_sec = cps;
  // Samples per clock in 16.16, rounded: 44100 Hz against 1764000 clocks gives 1638.4, stored as
  // 1638.
  factor_ = TruncInt32(static_cast<double>(samples_per_sec) / cps * 65536.0 + 0.5);
}

void TBlip_Buffer::bass_freq(int32_t freq) {
  bass_freq_ = freq;
  if (freq == 0) {
    bass_shift = 31;
    return;
  }
  // 1.442695041 turns ln into log2: 44100 Hz and 16 Hz give log2(341.775) = 8.42, so shift 9; a
  // larger shift leaks less of the accumulator per sample.
  int32_t shift = TruncInt32(std::log(samples_per_sec * 0.124 / freq) * 1.442695041) + 1;
  uint8_t b = static_cast<uint8_t>(shift);  // negative results land above 24 too
  bass_shift = b > 24 ? 24 : b;
}

void TBlip_Buffer::clear(bool entire_buffer) {
  // n is read before offset_ is reset, since samples_avail depends on it.
  int32_t n = entire_buffer ? buffer_size_ : samples_avail();
  offset_ = 0;
  accumulator = 0;
  if (!buffer_) return;  // no cells before set_sample_rate
  for (int32_t i = 0; i < n + kBlipWidestImpulse; i++) buffer_[i] = kBlipSampleBias;
}

void TBlip_Buffer::end_frame(int32_t time) {
  offset_ = static_cast<int32_t>(static_cast<uint32_t>(offset_) +
                                 static_cast<uint32_t>(time) * static_cast<uint32_t>(factor_));
}

int32_t TBlip_Buffer::samples_avail() const {
  return static_cast<int32_t>(static_cast<uint32_t>(offset_) >> kBlipBufferAccuracy);
}

int32_t TBlip_Buffer::read_samples(blip_sample_p out_, int32_t max_samples) {
  int32_t count = samples_avail();
  if (count > max_samples) count = max_samples;
  if (count <= 0) return count;
  // Each output is taken before its own cell's step is added; the accumulator then leaks accum >>
  // shift, the high-pass, and carries over to the next call.
  const int shift = bass_shift;
  uint32_t accum = static_cast<uint32_t>(accumulator);
  const uint16_t* in = buffer_;
  for (int32_t i = 0; i < count; i++) {
    const int32_t s = Common_ClampInt16(Common_Sar(static_cast<int32_t>(accum), 15));
    const int16_t half = static_cast<int16_t>(Common_Sar(s, 1));
    out_[2 * i] = half;
    out_[2 * i + 1] = half;
    uint32_t step = static_cast<uint32_t>(static_cast<int32_t>(in[i]) - kBlipSampleBias) << 15;
    accum = accum + step - static_cast<uint32_t>(Common_Sar(static_cast<int32_t>(accum), shift));
  }
  accumulator = static_cast<int32_t>(accum);
  remove_samples(count);
  return count;
}

void TBlip_Buffer::remove_samples(int32_t count) {
  // offset_ drops first so samples_avail counts what stays; those cells and the tail move to the
  // front, and the freed cells return to the bias.
  remove_silence(count);
  int32_t remain = samples_avail();
  std::memmove(buffer_, buffer_ + count,
               static_cast<size_t>(remain + kBlipWidestImpulse) * sizeof(uint16_t));
  uint16_t* tail = buffer_ + remain + kBlipWidestImpulse;
  for (int32_t i = 0; i < count; i++) tail[i] = kBlipSampleBias;
}

int32_t TBlip_Buffer::count_clocks(int32_t samples) const {
  // Missing buffer time over samples per clock, plus one: factor 1638 and offset 0 give 65536 /
  // 1638 = 40, so 41 clocks for one sample.
  int32_t time = static_cast<int32_t>((static_cast<uint32_t>(samples) << kBlipBufferAccuracy) -
                                      static_cast<uint32_t>(offset_));
  return time / factor_ + 1;
}

void TBlip_Buffer::remove_silence(int32_t count) {
  offset_ = static_cast<int32_t>(static_cast<uint32_t>(offset_) -
                                 (static_cast<uint32_t>(count) << kBlipBufferAccuracy));
}

// --------------------------------------------------------------- TBlip_Impulse

void TBlip_Impulse::init(blip_pair_p imps, int32_t w, int32_t r) {
  width = w;
  res = r;
  impulses = imps;
  // The base table follows the 2 x w x r scaled entries in the same array; volume_unit_ -1 means
  // no volume yet.
  impulse = imps + 2 * w * r;
  generate = true;
  volume_unit_ = -1.0;
  offset = 0;
}

void TBlip_Impulse::volume_unit(double new_unit) {
  if (new_unit == volume_unit_) return;
  // volume_unit_ is still -1 during this call, so treble_eq builds the base table without
  // rescaling it.
  if (generate) treble_eq(kDefaultEq);
  volume_unit_ = new_unit;
  int32_t unit = TruncInt32(new_unit * 65536.0 + 0.5);
  // unit in both 16-bit halves, so AddPairs removes the baseline of two cells at once: 0.5 / 15
  // gives unit 2185 and offset $08890889.
  offset = static_cast<int32_t>(static_cast<uint32_t>(unit) * 65537u);
  scale_impulse(unit & 0xFFFF, impulses);
}

void TBlip_Impulse::treble_eq(const TBlip_Eq& new_eq) {
  if (!generate && eq && new_eq.treble_ == eq->treble_ && new_eq.cutoff_ == eq->cutoff_ &&
      new_eq.sample_rate_ == eq->sample_rate_)
    return;
  generate = false;
  eq = &new_eq;

  double treble = std::pow(10.0, eq->treble_ / 20.0);
  if (treble < 0.000005) treble = 0.000005;
  const double pt = 44100.0 / eq->sample_rate_;
  double cut = 2.0 * eq->cutoff_ / eq->sample_rate_;
  // A cut-off this close to Nyquist falls back to a flat response; the default gives cut 2 x 8800
  // / 44100 = 0.399, which passes.
  if (cut >= 0.95 * pt || cut >= 0.95) {
    cut = 0.5;
    treble = 1.0;
  }
  const double n = kHarmonics;
  const double rolloff = std::pow(treble, 1.0 / (n * pt - n * cut));
  const double pow_a_n = std::pow(rolloff, n) / std::pow(rolloff, n * cut);

  // Discrete sum of the band-limited step spectrum at size points.
  const int32_t size = 16 * (width - 2);
  double term[kMaxTerms];
  double total = 0.0;
  for (int32_t i = size - 1; i >= 0; i--) {
    const double a = (2 * i + 1) * 1.1984224905356572e-05;  // pi / (2 * 4096 * 32)
    const double cnc = std::cos(n * cut * a);
    const double cnc1 = std::cos((n * cut - 1.0) * a);
    const double b = 1.0 - std::cos(a);
    double y = (b + cnc1 - cnc) / (2.0 * b);
    const double c = pow_a_n * (rolloff * std::cos((n - 1.0) * a) - std::cos(n * a)) -
                     rolloff * cnc1 + cnc;
    const double d = 1.0 + rolloff * (rolloff - 2.0 * std::cos(a));
    y = y + c / d;
    if (width > 12) {
      const double win = std::cos(n * a * 0.8 / 24.0);
      y = y * win * win;
    }
    total = total + y;
    term[i] = y;
  }

  // Rows are normalized to 16384 and stored with a 16384 bias; res 32 gives 17 rows, phases 32
  // down to 16, and negative term indices mirror the spectrum.
  const double factor = 16384.0 / total;
  const int32_t step = 32 / res;
  int32_t phase = res > 1 ? 32 : 16;
  uint16_t* out = impulse;
  for (int32_t row = 0; row < res / 2 + 1; row++) {
    for (int32_t w = -(width / 2); w < width / 2; w++) {
      double sum = 0.0;
      for (int32_t k = 31; k >= 0; k--) {
        int32_t idx = 32 * w + phase + k;
        if (idx < 0) idx = -idx - 1;
        if (idx < size) sum += term[idx];
      }
      *out++ = static_cast<uint16_t>(TruncInt32(sum * factor + 16384.5));
    }
    phase -= step;
  }

  if (volume_unit_ >= 0.0) {
    // Reset first so volume_unit does not return early and rescales from the new table.
    double unit = volume_unit_;
    volume_unit_ = -1.0;
    volume_unit(unit);
  }
}

void TBlip_Impulse::scale_impulse(int32_t unit, imp_p imp_in) {
  // An entry 16384 + s becomes unit + s x unit / 32768, rounded, so each carries the baseline that
  // offset removes.
  const uint32_t bias = static_cast<uint32_t>(unit) * 16384u + 16384u;
  const uint16_t* in = impulse;
  uint16_t* out = imp_in;

  // The computed phases: every row, less unit per entry, sums to exactly unit.
  for (int32_t row = 0; row < res / 2 + 1; row++) {
    int32_t err = unit;
    for (int32_t i = 0; i < width; i++) {
      uint32_t e = *in++;
      int32_t a = Common_Sar(static_cast<int32_t>(e * static_cast<uint32_t>(unit) + bias), 15);
      *out++ = static_cast<uint16_t>(a);
      err = static_cast<int32_t>(static_cast<uint32_t>(err) -
                                 (static_cast<uint32_t>(a) - static_cast<uint32_t>(unit)));
    }
    uint16_t* middle = out - (width / 2 + 1);
    *middle = static_cast<uint16_t>(*middle + err);
  }

  // The other half of the phases mirrors the first.
  if (res > 2) {
    // Copies the computed rows backwards, adding (res / 2 - 1) x width entries, so the table ends
    // at 2 x res x width entries.
    const uint16_t* r = out - width - 1;
    const int32_t count = (res / 2 - 1) * width - 1;
    for (int32_t i = 0; i < count; i++) *out++ = *--r;
    *out++ = static_cast<uint16_t>(unit);
  }

  // Steps that start on an odd cell read the same shapes one entry later.
  *out++ = static_cast<uint16_t>(unit);
  std::memcpy(out, imp_in, static_cast<size_t>(res * width - 1) * sizeof(uint16_t));
}
