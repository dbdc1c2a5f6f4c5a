#include "nes/nes_palette.h"

#include <cmath>

#include "frame/common.h"

uint32_t NESColourTable[kNESColourCount];

namespace {

// Signal levels in volts of the four luminance levels: the low and high
// halves of the colour carrier. Hue 0 is a flat high signal, hues 13-15 a
// flat low one, hues 1-12 alternate between the two.
constexpr long double kLowLevel[4] = {0.35L, 0.518L, 0.962L, 1.55L};
constexpr long double kHighLevel[4] = {1.09L, 1.5L, 1.96L, 1.96L};
constexpr long double kBlack = 0.55L;
constexpr long double kWhite = 2.0L;
constexpr long double kEmphasisAttenuation = 0.746L;
constexpr long double kPi = 3.141592653589793238462643383279502884L;

// True while the carrier phase p (1-12) lies in the half-period of colour c.
bool InColourPhase(uint32_t p, uint32_t c) { return (c + p + 8) % 12 < 6; }

uint32_t ClampComponent(long double value) {
  long double scaled = value * 256.0L;
  if (scaled < 0.0L) return 0;
  if (scaled > 255.0L) return 255;
  return static_cast<uint32_t>(scaled);  // truncates toward zero
}

}  // namespace

uint32_t NES_PaletteColor(uint32_t i) {
  uint32_t hue = i & 15;
  uint32_t level = (i >> 4) & 3;
  if (hue >= 14) level = 1;
  bool e0 = (i & 0x40) != 0;
  bool e1 = (i & 0x80) != 0;
  bool e2 = (i & 0x100) != 0;

  long double lo = hue == 0 ? kHighLevel[level] : kLowLevel[level];
  long double hi = hue < 13 ? kHighLevel[level] : kLowLevel[level];

  long double y = 0.0L, iSum = 0.0L, qSum = 0.0L;
  for (uint32_t p = 1; p <= 12; p++) {
    long double s = InColourPhase(p, hue) ? hi : lo;
    if ((e0 && InColourPhase(p, 12)) || (e1 && InColourPhase(p, 4)) ||
        (e2 && InColourPhase(p, 8)))
      s *= kEmphasisAttenuation;
    long double v = (s - kBlack) / (kWhite - kBlack) / 12.0L;
    long double angle = static_cast<long double>(p) * kPi / 6.0L;
    y += v;
    iSum += v * std::cos(angle);
    qSum += v * std::sin(angle);
  }

  long double r = y + 0.946882L * iSum + 0.623557L * qSum;
  long double g = y - 0.274788L * iSum - 0.635691L * qSum;
  long double b = y - 1.108545L * iSum + 1.709007L * qSum;
  return (ClampComponent(r) << 16) | (ClampComponent(g) << 8) | ClampComponent(b);
}

void NES_BuildPalette() {
  for (uint32_t i = 0; i < kNESColourCount; i++) NESColourTable[i] = NES_PaletteColor(i);
}

void NES_LoadPalette(const std::string& fileName) {
  uint8_t file[kNESPaletteFileSize];
  size_t got = Common_ReadFile(fileName, sizeof(file), file);
  // Only whole triples replace a colour; entries past the end of a short file
  // keep the model's values. The emphasised colours (64-511) always do.
  size_t entries = got / 3;
  for (size_t k = 0; k < entries; k++)
    NESColourTable[k] = (static_cast<uint32_t>(file[3 * k]) << 16) |
                        (static_cast<uint32_t>(file[3 * k + 1]) << 8) | file[3 * k + 2];
}
