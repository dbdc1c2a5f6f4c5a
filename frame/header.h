// Texts from the raw fields of cartridge headers: hexadecimal maker codes,
// game codes and the publisher table.
#pragma once

#include <cstdint>

#include "frame/common.h"

// A maker code is two ASCII characters packed into 16 bits, the character
// that comes first in the header in the low byte: a little-endian read of the
// two header bytes.
inline constexpr uint16_t Header_MakerCode(char first, char second) {
  return static_cast<uint16_t>(static_cast<uint8_t>(first) | (static_cast<uint8_t>(second) << 8));
}

// The byte's two upper-case hex digits as a maker code (high digit in the low
// byte): an old one-byte maker code becomes the two-character code.
uint16_t Header_ByteToHexChars(uint8_t value);
// The inverse. A character counts its low four bits, plus 9 when its bit 4 is
// clear ('0'-'9' and 'A'-'F' / 'a'-'f'); other characters are not checked.
uint8_t Header_HexCharsToByte(uint16_t code);
// The leading characters of the 4-character source that are '0'-'9' or
// 'A'-'Z', up to the first that is not.
void Header_GameCode(TShortStr& out, const void* source);
// The publisher's name, or "Not Licensed" for a code not in the table.
void Header_MakerName(uint16_t code, TShortStr& out);

struct THeaderMaker {
  uint16_t Code;
  const char* Name;
};
// The publisher table in header-code order (254 entries).
extern const THeaderMaker HeaderMakers[];
extern const int HeaderMakerCount;
