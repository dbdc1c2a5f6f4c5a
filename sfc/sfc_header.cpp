/*
 * Scores three possible header offsets in a cartridge image, keeps a normalised copy of the chosen
 * header in SFCHeaderCopy, and turns that copy's fields into the texts of the header report.
 * SFCHeader_Load must fill the copy before the flag tests and Get functions run, because they read
 * only the copy. On load, an old-style header is rewritten so that the maker lookup always works
 * from the two MakerCode bytes.
 */
#include "sfc/sfc_header.h"

#include "frame/header.h"

TSFCHeader SFCHeaderCopy;
uint32_t HeaderOffset = 0x7FB0;

namespace {
// Little-endian: the low byte comes first.
inline uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Evidence for a header at base: 1 when the checksum and its complement
// pair up, 2 when the reset vector points into ROM, 3 for both.
int Evidence(const uint8_t* image, uint32_t base) {
  int e = 0;
  // In the 48-byte layout, $2C and $2E are Complement and Checksum. $4C lies past the header, on
  // the reset vector ($FFB0 + $4C = $FFFC).
  if ((Word(image + base + 0x2C) ^ Word(image + base + 0x2E)) == 0xFFFF) e |= 1;
  uint16_t reset = Word(image + base + 0x4C);
  if (reset >= 0x8000 && reset <= 0xFFF7) e |= 2;
  return e;
}

uint8_t* Bytes(TSFCHeader& h) { return reinterpret_cast<uint8_t*>(&h); }
}  // namespace

uint32_t SFCHeader_Locate(const uint8_t* image) {
  constexpr uint32_t kLow = 0x7FB0, kHigh = 0xFFB0, kExtended = 0x400000 + 0xFFB0;
  int low = Evidence(image, kLow);
  int high = Evidence(image, kHigh);
  int extended = Evidence(image, kExtended);
  // High wins when it scores more, or when it scores 3 on a tie. For example, low 1 and high 2
  // picks high, low 3 and high 3 picks high, and low 2 and high 1 picks low.
  uint32_t choice = (high > low || high == 3) ? kHigh : kLow;
  // The extended offset is considered only when the low offset shows no evidence at all.
  if (low == 0 && (extended > high || extended == 3)) choice = kExtended;
  return choice;
}

void SFCHeader_Load(const uint8_t* source) {
  Common_MoveBytes(&SFCHeaderCopy, source, sizeof(SFCHeaderCopy));
  if (SFCHeaderCopy.OldMaker != 0x33) {
    uint16_t code = Header_ByteToHexChars(SFCHeaderCopy.OldMaker);
    // Clears the first 16 bytes, MakerCode through SubType, so that no old bytes remain in the
    // extended fields. The two hex characters then go into MakerCode, low byte first.
    Common_ZeroBytes(Bytes(SFCHeaderCopy), 16);
    SFCHeaderCopy.MakerCode[0] = static_cast<uint8_t>(code);
    SFCHeaderCopy.MakerCode[1] = static_cast<uint8_t>(code >> 8);
    SFCHeaderCopy.OldMaker = 0x33;
  }
}

bool SFCHeader_BatteryFlags() {
  uint8_t type = SFCHeaderCopy.CartType;
  uint8_t low = type & 0x0F;
  // Type 2 counts only when the high nibble is 0; low nibbles 5, 6, 9 and 10 count with any high
  // nibble.
  return type == 2 || low == 5 || low == 6 || low == 9 || low == 10;
}

bool SFCHeader_HasRAM() {
  uint8_t low = SFCHeaderCopy.CartType & 0x0F;
  return low != 0 && low != 3;
}

uint8_t SFCHeader_Coprocessor() {
  uint8_t type = SFCHeaderCopy.CartType;
  return (type & 0x0F) >= 3 ? static_cast<uint8_t>(type >> 4) : 255;
}

void SFCHeader_GetTitle(TShortStr& out) {
  Common_PStrFromBuffer(out, SFCHeaderCopy.Title, sizeof(SFCHeaderCopy.Title));
}

void SFCHeader_GetMapModeText(TShortStr& out) { Common_PStrHexByteU(SFCHeaderCopy.MapMode, out); }

void SFCHeader_GetChipText(TShortStr& out) {
  static const char* const kChips[16] = {
      "DSP",     "Super FX", "OBC1",    "SA-1",    "S-DD1",   "S-RTC",   "Unknown", "Unknown",
      "Unknown", "Unknown",  "Unknown", "Unknown", "Unknown", "Unknown", "Other",   "Custom Chip",
  };
  // The high nibble is always 0 to 15, so it always indexes the table.
  out = TShortStr(kChips[SFCHeaderCopy.CartType >> 4]);
}

void SFCHeader_GetTypeText(TShortStr& out) {
  out = TShortStr("ROM");
  TShortStr chip;
  SFCHeader_GetChipText(chip);
  auto withChip = [&](const char* rest) {
    Common_PStrAppendPChar(out, " / ");
    Common_PStrAppend(out, chip);
    Common_PStrAppendPChar(out, rest);
  };
  // For example, CartType $35 gives "ROM / SA-1 / RAM / Battery". Low nibbles 0, 7, 8 and 11 to 15
  // leave just "ROM".
  switch (SFCHeaderCopy.CartType & 0x0F) {
    case 1: Common_PStrAppendPChar(out, " / RAM"); break;
    case 2: Common_PStrAppendPChar(out, " / RAM / Battery"); break;
    case 3: withChip(""); break;
    case 4: withChip(" / RAM"); break;
    case 5:
    case 10: withChip(" / RAM / Battery"); break;
    case 6: withChip(" / Battery"); break;
    case 9: withChip(" / RTC-4513 / RAM / Battery"); break;
    default: break;
  }
}

void SFCHeader_KBitText(uint32_t kilobits, TShortStr& out) {
  out = TShortStr();
  if (kilobits < 1024) {
    Common_PStrAppendDecimal(out, kilobits);
    Common_PStrAppendPChar(out, "K Bit");
  } else {
    // The division truncates, so 1536 kilobits shows as "1M Bit".
    Common_PStrAppendDecimal(out, kilobits / 1024);
    Common_PStrAppendPChar(out, "M Bit");
  }
}

void SFCHeader_GetROMSizeText(TShortStr& out) {
  // The mask keeps the shift at 18 or less. For example, code $0A gives 1 << 13 = 8192 kilobits,
  // shown as "8M Bit".
  SFCHeader_KBitText(1u << ((SFCHeaderCopy.ROMSize & 15) + 3), out);
}

void SFCHeader_GetRAMSizeText(TShortStr& out) {
  if (SFCHeaderCopy.RAMSize == 0)
    out = TShortStr("No RAM");
  else
    SFCHeader_KBitText(1u << ((SFCHeaderCopy.RAMSize & 15) + 3), out);
}

void SFCHeader_GetRegionText(TShortStr& out) {
  static const char* const kRegions[18] = {
      "SHVC", "SNS",  "SPAL", "SSCN", nullptr, nullptr, "SFRA", "SHOL", "SESP",
      "SFRG", "SITA", "SHKG", nullptr, "SKOR", nullptr, "SCAN", nullptr, "SAUS",
  };
  uint8_t d = SFCHeaderCopy.Destination;
  // Codes 18 and above, and the null slots, fall back to the hex byte.
  if (d < 18 && kRegions[d])
    out = TShortStr(kRegions[d]);
  else
    Common_PStrHexByteU(d, out);
}

void SFCHeader_GetMakerText(TShortStr& out) {
  Header_MakerName(Word(SFCHeaderCopy.MakerCode), out);
}

void SFCHeader_GetVersionText(TShortStr& out) {
  out = TShortStr();
  Common_PStrAppendDecimal(out, SFCHeaderCopy.Version);
}

void SFCHeader_GetComplementText(TShortStr& out) {
  Common_PStrHexWordU(Word(SFCHeaderCopy.Complement), out);
}

void SFCHeader_GetChecksumText(TShortStr& out) {
  Common_PStrHexWordU(Word(SFCHeaderCopy.Checksum), out);
}
