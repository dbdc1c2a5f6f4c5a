/*
 * Builds the report texts for the NINA header from the raw bytes in NINAHeader: title, board type,
 * ROM and RAM sizes, mirroring, maker, mask ROM version and checksum. Each public routine reads
 * fixed offsets through Header() and fills out, and the routines that append reset out.Len first.
 * The licensee number read from the header drives both the manufacturer text and the text of
 * region code 0. The helpers in the anonymous namespace do the shared work: the licensee lookup,
 * the region text and the kilobit size formatting.
 */
#include "nes/nina.h"

#include "frame/header.h"
#include "nes/nes_machine.h"

namespace {
// The three-letter code of a licensee number ("" when unknown).
const char* NINA_LicenseeCode(uint8_t licensee);
// Text of a region code 0-15 (code 0: the licensee's own code).
void NINA_RegionText(uint8_t region, TShortStr& out);

// Number is matched against LicenseeNumber(); Code holds three letters plus the terminating zero.
struct TLicensee {
  uint8_t Number;
  char Code[4];
};

// clang-format off
const TLicensee kLicensees[] = {
  {1, "HVC"}, {8, "CAP"}, {9, "GAM"}, {11, "CDS"}, {24, "HFC"}, {33, "TEC"},
  {40, "KTB"}, {41, "KKS"}, {53, "HCT"}, {73, "TIX"}, {74, "GAT"}, {133, "GOI"},
  {134, "TIM"}, {139, "BPS"}, {140, "VIC"}, {142, "CTS"}, {143, "IMX"}, {149, "VAR"},
  {150, "YZW"}, {153, "PAC"}, {154, "NBF"}, {155, "TCF"}, {156, "IMA"}, {158, "FAC"},
  {162, "SCO"}, {164, "KDS"}, {165, "KAC"}, {166, "KWD"}, {167, "TFC"}, {168, "ROY"},
  {169, "TJC"}, {170, "VFR"}, {171, "HSS"}, {172, "TDF"}, {173, "THF"}, {174, "TSS"},
  {177, "HSP"}, {178, "BAN"}, {179, "SFC"}, {180, "EFC"}, {182, "HAL"}, {183, "SFX"},
  {185, "PHF"}, {186, "CBF"}, {188, "TFS"}, {189, "CBS"}, {191, "SAC"}, {192, "TFC"},
  {194, "KSC"}, {195, "SQF"}, {196, "GTS"}, {197, "DFC"}, {198, "TKS"}, {199, "ECF"},
  {200, "KOE"}, {201, "UPL"}, {202, "KDS"}, {203, "VAP"}, {204, "USE"}, {205, "MDC"},
  {206, "PNF"}, {207, "ANG"}, {208, "DTF"}, {209, "SFL"}, {210, "BTC"}, {211, "SEI"},
  {212, "ASK"}, {213, "KYG"}, {214, "NAX"}, {216, "STE"}, {217, "BAP"}, {218, "TOM"},
  {219, "HIR"}, {221, "NCS"}, {222, "HUM"}, {223, "ALT"}, {224, "DCE"}, {225, "TCC"},
  {226, "SHI"}, {227, "VRE"}, {229, "EPO"}, {231, "ATH"}, {232, "ASM"}, {233, "NAT"},
  {234, "KIN"}, {235, "ATL"}, {236, "ESF"}, {237, "PIX"}, {238, "IGS"}, {239, "FMI"},
  {240, "WAV"},
};
// clang-format on
static_assert(sizeof(kLicensees) / sizeof(kLicensees[0]) == 91, "91 licensee codes");

// Indexed by a four-bit region code; entry 0 stays empty because NINA_RegionText shows the
// licensee's code in its place.
const char* const kRegions[16] = {"",    "NES", "PAL", "SCN", "SWE", "???", "FRA", "HOL",
                                  "ESP", "FRG", "ITA", "HKG", "???", "KOR", "???", "CAN"};

// Every routine below indexes these bytes by fixed offsets; nothing here checks the header's
// length.
const uint8_t* Header() { return NINAHeader.Bytes; }

uint16_t LicenseeCodeChars() {
  const uint8_t* h = Header();
  // The two characters at offsets 0 and 1 are packed into one 16-bit code by Header_MakerCode.
  return Header_MakerCode(static_cast<char>(h[0]), static_cast<char>(h[1]));
}

uint8_t LicenseeNumber() {
  const uint8_t* h = Header();
  // When byte 42 is 0x33, the number comes from the two characters at offsets 0-1 through
  // Header_HexCharsToByte; any other value of byte 42 is the number itself.
  return h[42] == 0x33 ? Header_HexCharsToByte(LicenseeCodeChars()) : h[42];
}

// A size of 1 shl (code + 3) kilobits as "nK Bit" or "nM Bit".
void AppendSize(TShortStr& out, uint32_t code) {
  // Callers pass a four-bit code, so the shift is at most 18. For example, code 5 gives 256 kbits
  // ("256K Bit") and code 7 gives 1024 kbits ("1M Bit").
  uint64_t kbits = 1ull << (code + 3);
  // kbits is a power of two, so from 1024 upwards the division by 1024 is exact.
  if (kbits >= 1024) {
    Common_PStrAppendDecimal(out, static_cast<int64_t>(kbits / 1024));
    Common_PStrAppendPChar(out, "M Bit");
  } else {
    Common_PStrAppendDecimal(out, static_cast<int64_t>(kbits));
    Common_PStrAppendPChar(out, "K Bit");
  }
}

const char* NINA_LicenseeCode(uint8_t licensee) {
  // A linear search that returns the first entry with that number, or "" when none matches.
  for (const TLicensee& l : kLicensees)
    if (l.Number == licensee) return l.Code;
  return "";
}

void NINA_RegionText(uint8_t region, TShortStr& out) {
  out.Len = 0;
  // Masking to four bits keeps any byte inside the 16-entry kRegions table.
  region &= 15;
  // When the licensee is not in kLicensees, region 0 appends an empty text.
  Common_PStrAppendPChar(out, region == 0 ? NINA_LicenseeCode(LicenseeNumber()) : kRegions[region]);
}
}  // namespace

// The title is the 21 bytes starting at offset 16.
void NINA_Header_TitleText(TShortStr& out) { Common_PStrFromBuffer(out, Header() + 16, 21); }

void NINA_Header_CartTypeText(TShortStr& out) {
  // kClassLetters is indexed by board class 1-13, and its entry 0 is never read because class 0 is
  // handled as NROM. kCodeLetters has 32 entries for code & 31.
  static const char kClassLetters[] = "?CUBGADSPTFEHJ";
  static const char kCodeLetters[] = "*ABCDEFGHIJKLMNOPQRSTUVWXYZ*****";
  const uint8_t* h = Header();
  // The high nibble of byte 38 is the board class; its low nibble chooses the RAM/battery suffix
  // in the switch below.
  uint8_t boardClass = h[38] >> 4;
  uint8_t code = h[15];
  out.Len = 0;
  if (boardClass == 0) {
    Common_PStrAppendPChar(out, "NROM");
  } else if (boardClass <= 13) {
    Common_PStrAppendChar(out, kClassLetters[boardClass]);
    // The low five bits of byte 15 pick the letter and the value range picks the digit. For
    // example, class 1 with code 0x42 gives 'C', 'B', "2", "ROM", that is "CB2ROM". Codes from
    // 0xA0 up get no digit.
    Common_PStrAppendChar(out, kCodeLetters[code & 31]);
    if (code >= 0x20 && code <= 0x3F)
      Common_PStrAppendPChar(out, "1");
    else if (code >= 0x40 && code <= 0x5F)
      Common_PStrAppendPChar(out, "2");
    else if (code >= 0x60 && code <= 0x7F)
      Common_PStrAppendPChar(out, "3");
    else if (code >= 0x80 && code <= 0x9F)
      Common_PStrAppendPChar(out, "S");
    Common_PStrAppendPChar(out, "ROM");
  } else if (boardClass == 14) {
    Common_PStrAppendPChar(out, "Custom");
  } else {
    Common_PStrAppendPChar(out, "Other");
  }
  // This suffix is appended for every board class, NROM included; low nibbles 0 and 4-15 add
  // nothing.
  switch (h[38] & 15) {
    case 1: Common_PStrAppendPChar(out, " / RAM"); break;
    case 2: Common_PStrAppendPChar(out, " / RAM / Battery"); break;
    case 3: Common_PStrAppendPChar(out, " / Battery"); break;
    default: break;
  }
}

void NINA_Header_ROMSizeText(TShortStr& out) {
  const uint8_t* h = Header();
  out.Len = 0;
  // The low nibble of byte 39 is the first size. The high nibble adds a second one only when it is
  // nonzero; for example, 0x35 gives "256K Bit / 64K Bit".
  AppendSize(out, h[39] & 15);
  if (h[39] > 15) {
    Common_PStrAppendPChar(out, " / ");
    AppendSize(out, h[39] >> 4);
  }
}

void NINA_Header_RAMSizeText(TShortStr& out) {
  const uint8_t* h = Header();
  out.Len = 0;
  // Only a whole zero byte means no RAM. Otherwise only the low nibble counts, so 0x10 reads as
  // code 0, "8K Bit".
  if (h[40] == 0)
    Common_PStrAppendPChar(out, "No RAM");
  else
    AppendSize(out, h[40] & 15);
}

void NINA_Header_VRAMControlText(TShortStr& out) {
  out.Len = 0;
  // The mask keeps bits 0, 1 and 7; any value with bit 7 set lands in default.
  switch (Header()[37] & 0x83) {
    case 0: Common_PStrAppendPChar(out, "Horizontal"); break;
    case 1: Common_PStrAppendPChar(out, "Vertical"); break;
    case 2: case 3: Common_PStrAppendPChar(out, "Single-Screen"); break;
    default: Common_PStrAppendPChar(out, "Variable"); break;
  }
}

void NINA_Header_ManufacturerText(TShortStr& out) {
  const uint8_t* h = Header();
  // The two-character code comes either from offsets 0-1 or from byte 42 turned into hex
  // characters, matching how LicenseeNumber chooses its source.
  uint16_t code = h[42] == 0x33 ? LicenseeCodeChars() : Header_ByteToHexChars(h[42]);
  out.Len = 0;
  Header_MakerName(code, out);
}

void NINA_Header_MaskROMVersionText(TShortStr& out, int shift) {
  const uint8_t* h = Header();
  // The nibble at this shift in byte 41 is the region and the same nibble in byte 43 is the
  // version number, so the result reads "region-game-version".
  shift &= 7;
  NINA_RegionText(static_cast<uint8_t>((h[41] >> shift) & 15), out);
  Common_PStrAppendPChar(out, "-");
  TShortStr game;
  // The game code is built from the header bytes starting at offset 2.
  Header_GameCode(game, h + 2);
  Common_PStrAppend(out, game);
  Common_PStrAppendPChar(out, "-");
  Common_PStrAppendDecimal(out, (h[43] >> shift) & 15);
}

void NINA_Header_CheckSumText(TShortStr& out) {
  const uint8_t* h = Header();
  // The checksum is stored low byte first at offset 44, with the high byte at 45.
  Common_PStrHexWordU(static_cast<uint32_t>(h[44] | (h[45] << 8)), out);
}
