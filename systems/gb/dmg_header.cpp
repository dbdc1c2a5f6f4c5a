/*
 * Recognises a Game Boy image by its logo and turns the copied header into the texts of the header
 * report. DMG_Header_Copy must run first: every other routine reads DMGHeader, which it fills from
 * image bytes $134-$14F. The size texts share DMG_SizeText, which takes a count in K and prints K
 * or whole M. The licensee routines choose between the two-character new code and the old byte,
 * with old licensee $33 as the switch.
 */
#include "systems/gb/dmg_header.h"

#include <cstring>

#include "frame/header.h"

TDMGHeader DMGHeader;

// The logo bitmap every Game Boy cartridge carries at $104.
const uint8_t DMGLogo[48] = {
    0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83,
    0x00, 0x0C, 0x00, 0x0D, 0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E,
    0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99, 0xBB, 0xBB, 0x67, 0x63,
    0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E,
};

// The image must reach at least $134 bytes; a match needs all 48 bytes equal.
bool DMG_Header_LogoOK(const uint8_t* image) {
  return std::memcmp(image + 0x104, DMGLogo, sizeof(DMGLogo)) == 0;
}

// Each field sits at its header address minus $134; the global checksum's bytes $14E, $14F = $12,
// $34 give $1234.
void DMG_Header_Copy(const uint8_t* image) {
  const uint8_t* h = image + 0x134;
  std::memcpy(DMGHeader.Title, h, 16);
  std::memcpy(DMGHeader.NewLicensee, h + 0x10, 2);
  DMGHeader.SGBFlag = h[0x12];
  DMGHeader.CartType = h[0x13];
  DMGHeader.ROMSize = h[0x14];
  DMGHeader.RAMSize = h[0x15];
  DMGHeader.Destination = h[0x16];
  DMGHeader.OldLicensee = h[0x17];
  DMGHeader.Version = h[0x18];
  DMGHeader.HeaderChecksum = h[0x19];
  DMGHeader.GlobalChecksum = static_cast<uint16_t>((h[0x1A] << 8) | h[0x1B]);
}

// Old licensee $33 sends the two characters of the new code to Header_MakerCode; any other byte is
// turned into hex characters, so both kinds of code land in one number space.
uint16_t DMG_Header_MakerCode() {
  if (DMGHeader.OldLicensee == 0x33)
    return Header_MakerCode(static_cast<char>(DMGHeader.NewLicensee[0]),
                            static_cast<char>(DMGHeader.NewLicensee[1]));
  return Header_ByteToHexChars(DMGHeader.OldLicensee);
}

// Types $FC and $FE have RAM; a type up to $1F has it when its bit in the constant is clear; every
// other type gives false.
bool DMG_HasRAM(uint8_t type) {
  return type == 0xFC || type == 0xFE || (type <= 0x1F && !((0x93F2CCF3u >> type) & 1));
}

// Same test as DMG_HasRAM with its own constant.
bool DMG_HasBattery(uint8_t type) {
  return type == 0xFC || type == 0xFE || (type <= 0x1F && !((0xB7F65DB7u >> type) & 1));
}

// Each code step multiplies by four: 0 gives 512, 2 gives 8192, 5 gives 524288; any code above 5
// gives 8192.
uint32_t DMG_RAMBytes(uint8_t code) { return code > 5 ? 8192 : 512u << (2 * code); }

// Counts above 1023 K are shifted down to whole M and truncated: 1536 prints "1M", 2048 prints
// "2M".
void DMG_SizeText(uint64_t k, TShortStr& out) {
  out = TShortStr();
  if (k > 1023) {
    Common_PStrAppendDecimal(out, static_cast<int64_t>(k >> 10));
    Common_PStrAppendChar(out, 'M');
  } else {
    Common_PStrAppendDecimal(out, static_cast<int64_t>(k));
    Common_PStrAppendChar(out, 'K');
  }
}

void DMG_Header_TitleText(TShortStr& out) {
  // An old licensee byte leaves the title its full 18 bytes ($134-$145).
  size_t length = DMGHeader.OldLicensee == 0x33 ? 16 : 18;
  // Title and NewLicensee lie side by side in the image, so joining them rebuilds the 18 bytes.
  uint8_t title[18];
  std::memcpy(title, DMGHeader.Title, 16);
  std::memcpy(title + 16, DMGHeader.NewLicensee, 2);
  Common_PStrFromBuffer(out, title, length);
}

void DMG_Header_CartTypeText(TShortStr& out) {
  struct TSuffix {
    uint8_t Type;
    const char* Text;
  };
  static const TSuffix kSuffixes[] = {
      {0x01, " / MBC1"}, {0x02, " / MBC1 / RAM"}, {0x03, " / MBC1 / RAM / Battery"},
      {0x05, " / MBC2"}, {0x06, " / MBC2 / Battery"}, {0x08, " / RAM"},
      {0x09, " / RAM / Battery"}, {0x0B, " / MMMO1"}, {0x0C, " / MMMO1 / RAM"},
      {0x0D, " / MMMO1 / RAM / Battery"}, {0x0F, " / MBC3 / RTC / Battery"},
      {0x10, " / MBC3 / RTC / RAM / Battery"}, {0x11, " / MBC3"}, {0x12, " / MBC3 / RAM"},
      {0x13, " / MBC3 / RAM / Battery"}, {0x19, " / MBC5"}, {0x1A, " / MBC5 / RAM"},
      {0x1B, " / MBC5 / RAM / Battery"}, {0x1C, " / MBC5 / Rumble"},
      {0x1D, " / MBC5 / Rumble / RAM"}, {0x1E, " / MBC5 / Rumble / RAM / Battery"},
      {0x20, " / MBC6"}, {0x22, " / MBC7"}, {0xFC, " / Camera"}, {0xFD, " / TAMA5"},
      {0xFE, " / HuC3"}, {0xFF, " / HuC1"},
  };
  out = TShortStr("ROM");
  // An unlisted type leaves the bare "ROM"; $13 gives "ROM / MBC3 / RAM / Battery".
  for (const TSuffix& s : kSuffixes)
    if (s.Type == DMGHeader.CartType) Common_PStrAppendPChar(out, s.Text);
}

void DMG_Header_ROMSizeText(TShortStr& out) {
  uint8_t n = DMGHeader.ROMSize;
  // The low nibble n gives 2^(n+8) K bits and a nonzero high nibble h adds 2^(h+8): $52 gives 1024
  // + 8192 = 9216, printed "9M Bit".
  uint32_t k = 1u << ((n & 0x0F) + 8);
  if (n & 0xF0) k += 1u << ((n >> 4) + 8);
  DMG_SizeText(k, out);
  Common_PStrAppendPChar(out, " Bit");
}

void DMG_Header_RAMSizeText(TShortStr& out) {
  // Only the low nibble counts: code 2 gives 1 shl 6 = 64, "64K Bit"; code 3 gives 256K Bit.
  uint8_t n = DMGHeader.RAMSize & 0x0F;
  if (n == 0) {
    out = TShortStr("No RAM");
    return;
  }
  // Codes up to 15 reach 2^32 K bits: counted in 64 bits.
  DMG_SizeText(1ull << (2 * (n + 1)), out);
  Common_PStrAppendPChar(out, " Bit");
}

void DMG_Header_DestinationText(TShortStr& out) {
  // Zero is Japan; any other byte is World.
  out = TShortStr(DMGHeader.Destination == 0 ? "Japan" : "World");
}

// A code the publisher table does not list gives the empty text.
void DMG_Header_LicenseeText(TShortStr& out) {
  out = TShortStr();
  uint16_t code = DMG_Header_MakerCode();
  // The table is only searched to test that the code is listed; the name itself comes from
  // Header_MakerName.
  for (int i = 0; i < HeaderMakerCount; i++)
    if (HeaderMakers[i].Code == code) Header_MakerName(code, out);
}

void DMG_Header_VersionText(TShortStr& out) {
  out = TShortStr();
  Common_PStrAppendDecimal(out, DMGHeader.Version);
}

void DMG_Header_ComplementCheckText(TShortStr& out) {
  Common_PStrHexByteU(DMGHeader.HeaderChecksum, out);
}

void DMG_Header_CheckSumText(TShortStr& out) { Common_PStrHexWordU(DMGHeader.GlobalChecksum, out); }
