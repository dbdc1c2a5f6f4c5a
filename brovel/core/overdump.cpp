#include "brovel/core/overdump.h"

#include <vector>

#include "brovel/core/gamepak.h"
#include "brovel/core/settings.h"
#include "platform/host.h"

namespace brovel {

namespace {

constexpr uint32_t kFillerCount = 32512;  // $7F00: a slot mostly of one value

// The ROM part of a slot: its upper 32 KB (LoROM) or all of it (HiROM).
struct TRomParts {
  bool HiRom;
  const uint8_t* Part(uint32_t slot) const { return RomImage + slot * kSlotSize + (HiRom ? 0 : 0x8000); }
  uint32_t Length() const { return HiRom ? kSlotSize : 0x8000; }
  bool Same(uint32_t a, uint32_t b) const { return Common_SameBytes(Part(a), Part(b), Length()); }
};

}  // namespace

uint32_t Cart_ByteHistogramPeak(const uint8_t* data, uint32_t length, uint8_t& value) {
  uint32_t counts[128] = {};
  for (uint32_t i = 0; i < length; i++) counts[data[i] & 0x7F]++;
  uint32_t best = 0;
  value = 0;
  for (uint32_t v = 0; v < 128; v++)
    if (counts[v] > best) {
      best = counts[v];
      value = static_cast<uint8_t>(v);
    }
  return best;
}

uint8_t Cart_DetectOverdump(uint32_t last, bool hirom) {
  const TRomParts rom{hirom};
  uint32_t n = RomSizeTable[last & 0x7F];
  // Filler: a slot filled mostly with its own number (never slot 0).
  bool filler[128] = {};
  for (uint32_t i = 0; i < n; i++) {
    uint8_t value = 0;
    const uint32_t count = Cart_ByteHistogramPeak(rom.Part(i), rom.Length(), value);
    filler[i] = count > kFillerCount && value == i && value != 0;
  }
  // The second half repeats the first (filler slots count as equal).
  bool matched = true;
  for (uint32_t half = n; matched && half > 1;) {
    half /= 2;
    for (uint32_t i = 0; i < half; i++) {
      if (filler[i] || filler[i + half]) continue;
      if (!rom.Same(i, i + half)) {
        matched = false;
        break;
      }
    }
    if (matched) n -= half;
  }
  // Trailing slots of one value.
  for (uint8_t value = 0; n > 1 && Cart_ByteHistogramPeak(rom.Part(n - 1), rom.Length(), value) == rom.Length();) n--;
  // Repeats inside the upper half of what is left (the loader's own
  // mirroring up to a power of two).
  n = RomSizeTable[n - 1];
  const uint32_t base = n / 2;
  matched = true;
  for (uint32_t half = base; matched && half > 1;) {
    half /= 2;
    for (uint32_t i = base; i < base + half; i++) {
      if (!rom.Same(i, i + half)) {
        matched = false;
        break;
      }
    }
    if (matched) n -= half;
  }
  while (n > 0 && filler[n - 1]) n--;
  return static_cast<uint8_t>(n);
}

bool Cart_WriteTrimmedImage(const std::string& name, uint32_t count, bool hirom) {
  std::vector<uint8_t> data;
  if (Settings.AutoCreateHeader && Settings.BackupFormat == kBackupBbd) {
    data.assign(512, 0);
    data[8] = 0xAA;
    data[9] = 0xBB;
    data[10] = 0x04;
    Common_PutLE16(data.data(), count * (hirom ? 32 : 16));
    if (hirom) data[2] = static_cast<uint8_t>(data[2] + 0x30);
    switch (Cart.CartHeader[kHdrSramSize]) {
      case 1: data[2] = static_cast<uint8_t>(data[2] + 0x08); break;
      case 3: data[2] = static_cast<uint8_t>(data[2] + 0x04); break;
      case 5: break;
      default: data[2] |= 0x2C; break;
    }
  }
  // The slots as placed in RomImage, whatever the bank table shows.
  for (uint32_t i = 0; i < count && i < 128; i++) {
    const uint8_t* slot = RomImage + i * kSlotSize;
    if (hirom) data.insert(data.end(), slot, slot + 0x8000);
    data.insert(data.end(), slot + 0x8000, slot + kSlotSize);
  }
  if (Host_WriteFileAtomic(name, data.data(), data.size())) return true;
  Host_ReportFileFailure(HOST_FILE_WRITE, "Unable to write image file", name);
  return false;
}

void Cart_CheckOverdump() {
  const uint8_t count = Cart_DetectOverdump(Cart.CartLastBank, Cart.CartHiRom != 0);
  if (count >= Cart.CartLastBank + 1) return;
  if (Host_MessageBox("Super Brovel has detected that the ROM has been overdumped.  \rClick the OK button to correct "
                      "the problem.\r",
                      "Gamepak Properties", HOST_ICON_INFORMATION, HOST_BUTTONS_OKCANCEL) != HOST_ANSWER_OK)
    return;
  const std::string name = CartShell.AskTrimmedName(Common_FileNameOnly(Cart.CartFileName), Settings.LastDirectory);
  if (!name.empty()) Cart_WriteTrimmedImage(name, count, Cart.CartHiRom != 0);
}

}  // namespace brovel
