/*
 * Implements the Common helpers: length-prefixed short texts capped at 255 characters, hexadecimal
 * output from two compile-time digit-pair tables, byte copies that repeat the source when the
 * destination overlaps above it, DOS date unpacking, whole-file reads and writes through the host
 * layer, path helpers and a tokenizer for symbol-file lines. The Emit routines write two
 * characters a byte and return the next position, so wider values chain high byte first; the Put,
 * PStr and Append forms build on them. Every short-text append goes through AppendRaw, which cuts
 * at the remaining room. The tokenizer keeps the line start, its length and the current token span
 * in a TLineParser; LineParser_Init must run first, and each token call resumes where the previous
 * token ended.
 */
#include "frame/common.h"

#include <cstdio>
#include <cstring>

#include "platform/host.h"

namespace {
// Wrapping the array in a struct lets a constexpr function return it by value.
struct HexTable {
  char pairs[256][2];
};
// Entry i holds the high-nibble digit, then the low one: with the lower-case digits, entry 0xA7 is
// 'a', '7'.
constexpr HexTable MakeHexTable(const char* digits) {
  HexTable t{};
  for (int i = 0; i < 256; i++) {
    t.pairs[i][0] = digits[i >> 4];
    t.pairs[i][1] = digits[i & 15];
  }
  return t;
}
constexpr HexTable kLower = MakeHexTable("0123456789abcdef");
constexpr HexTable kUpper = MakeHexTable("0123456789ABCDEF");
}  // namespace

// Bound to compile-time tables: constant initialization, no start-up order.
const char (&HexPairsLower)[256][2] = kLower.pairs;
const char (&HexPairsUpper)[256][2] = kUpper.pairs;

namespace {

// ASCII digits, letters and underscore only; bytes above 127 never count.
inline bool IsIdentChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Returns -1 for any non-hex character; the parsers stop at the first one.
inline int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Stops at NUL, CR or LF, so a CRLF line's length leaves out the CR.
inline int32_t MeasureLine(const char* text) {
  int32_t n = 0;
  while (text[n] != 0 && text[n] != '\r' && text[n] != '\n') n++;
  return n;
}

}  // namespace

// A null pointer gives an empty text; longer input keeps its first 255 characters; Chars beyond
// Len is left unset.
TShortStr::TShortStr(const char* text) : Len(0) {
  if (!text) return;
  size_t n = std::strlen(text);
  if (n > 255) n = 255;
  std::memcpy(Chars, text, n);
  Len = static_cast<uint8_t>(n);
}

TShortStr::TShortStr(std::string_view text) : Len(0) {
  size_t n = text.size() > 255 ? 255 : text.size();
  std::memcpy(Chars, text.data(), n);
  Len = static_cast<uint8_t>(n);
}

// ---- memory ----

void Common_FillBytes(void* buffer, uint8_t value, size_t count) { std::memset(buffer, value, count); }

void Common_ZeroBytes(void* buffer, size_t count) { std::memset(buffer, 0, count); }

// Count is in words; each is copied as two bytes in host byte order, so the buffer needs no 2-byte
// alignment.
void Common_FillWords(void* buffer, uint16_t value, size_t count) {
  uint8_t* p = static_cast<uint8_t*>(buffer);
  for (size_t i = 0; i < count; i++) std::memcpy(p + i * 2, &value, 2);
}

void* Common_MoveBytes(void* dest, const void* src, size_t count) {
  uint8_t* d = static_cast<uint8_t*>(dest);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  // A forward copy: when the destination overlaps above the source the
  // pattern repeats, which the image loaders use for mirroring.
  if (d <= s || d >= s + count) {
    // Source and destination do not overlap, or the destination lies below: a plain copy.
    std::memmove(d, s, count);
  } else {
    // Byte by byte, each read may see a byte this loop already wrote: source "AB" with d = s + 2
    // and count 4 writes A, B, A, B.
    for (size_t i = 0; i < count; i++) d[i] = s[i];
  }
  return dest;
}

// Period 4, end 16: twelve bytes move forward from offset 0 to offset 4, so bytes 0-3 repeat at 4,
// 8 and 12.
void Common_RepeatBytes(void* buffer, size_t period, size_t end) {
  if (period == 0 || end <= period) return;
  Common_MoveBytes(static_cast<uint8_t*>(buffer) + period, buffer, end - period);
}

bool Common_SameBytes(const void* a, const void* b, size_t count) { return Common_CompareBytes(a, b, count) == 0; }

// Count is in words, so the byte count is twice it, with the same forward-repeat rule.
void Common_MoveWords(void* dest, const void* src, size_t count) {
  Common_MoveBytes(dest, src, count * 2);
}

// Returns 1 when a's first differing byte is the smaller, -1 when it is the larger, 0 when all
// count bytes match.
int Common_CompareBytes(const void* a, const void* b, size_t count) {
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < count; i++) {
    if (x[i] != y[i]) return x[i] < y[i] ? 1 : -1;
  }
  return 0;
}

const uint8_t* Common_FindByte(const void* buffer, uint8_t value, size_t count) {
  // Both an empty range and an absent value give nullptr.
  if (count == 0) return nullptr;
  return static_cast<const uint8_t*>(std::memchr(buffer, value, count));
}

// Width 8 and text "CPU" give "CPU" followed by five pad characters; text must not be null.
void Common_PutField(char* dest, size_t width, const char* text, char pad) {
  size_t n = 0;
  while (n < width && text[n] != 0) n++;
  std::memcpy(dest, text, n);
  std::memset(dest + n, pad, width - n);
}

// ---- hexadecimal ----

char* Common_EmitHexByteU(uint32_t value, char* out) {
  // Only the low 8 bits are used; two characters are written, no terminator, and the position
  // after them is returned.
  std::memcpy(out, HexPairsUpper[value & 0xFF], 2);
  return out + 2;
}
char* Common_EmitHexByteL(uint32_t value, char* out) {
  std::memcpy(out, HexPairsLower[value & 0xFF], 2);
  return out + 2;
}
char* Common_EmitHexWordU(uint32_t value, char* out) {
  // The high byte is written first: 0x1234 gives "12" then "34"; bits above 15 are ignored.
  return Common_EmitHexByteU(value, Common_EmitHexByteU(value >> 8, out));
}
char* Common_EmitHexWordL(uint32_t value, char* out) {
  return Common_EmitHexByteL(value, Common_EmitHexByteL(value >> 8, out));
}

void Common_PutHexByteU(char* dest, uint32_t value) { Common_EmitHexByteU(value, dest); }
void Common_PutHexByteL(char* dest, uint32_t value) { Common_EmitHexByteL(value, dest); }
void Common_PutHexWordU(char* dest, uint32_t value) { Common_EmitHexWordU(value, dest); }
void Common_PutHexWordL(char* dest, uint32_t value) { Common_EmitHexWordL(value, dest); }
void Common_PutHex24U(char* dest, uint32_t value) {
  // 0xABCDEF gives "AB" from bits 23-16, then "CDEF".
  Common_EmitHexWordU(value, Common_EmitHexByteU(value >> 16, dest));
}
void Common_PutHex24L(char* dest, uint32_t value) {
  Common_EmitHexWordL(value, Common_EmitHexByteL(value >> 16, dest));
}
void Common_PutHex32U(char* dest, uint32_t value) {
  Common_EmitHexWordU(value, Common_EmitHexWordU(value >> 16, dest));
}
void Common_PutHex32L(char* dest, uint32_t value) {
  Common_EmitHexWordL(value, Common_EmitHexWordL(value >> 16, dest));
}

// Each replaces the whole text with exactly 2, 4, 6 or 8 digits.
void Common_PStrHexByteU(uint32_t value, TShortStr& out) { out.Len = 2; Common_PutHexByteU(out.Chars, value); }
void Common_PStrHexByteL(uint32_t value, TShortStr& out) { out.Len = 2; Common_PutHexByteL(out.Chars, value); }
void Common_PStrHexWordU(uint32_t value, TShortStr& out) { out.Len = 4; Common_PutHexWordU(out.Chars, value); }
void Common_PStrHexWordL(uint32_t value, TShortStr& out) { out.Len = 4; Common_PutHexWordL(out.Chars, value); }
void Common_PStrHex24U(uint32_t value, TShortStr& out) { out.Len = 6; Common_PutHex24U(out.Chars, value); }
void Common_PStrHex24L(uint32_t value, TShortStr& out) { out.Len = 6; Common_PutHex24L(out.Chars, value); }
void Common_PStrHex32U(uint32_t value, TShortStr& out) { out.Len = 8; Common_PutHex32U(out.Chars, value); }
void Common_PStrHex32L(uint32_t value, TShortStr& out) { out.Len = 8; Common_PutHex32L(out.Chars, value); }

namespace {
// Characters past the 255 cap are dropped: with Len 254 and n 2 only the first is copied.
inline void AppendRaw(TShortStr& text, const char* chars, size_t n) {
  size_t room = 255u - text.Len;
  if (n > room) n = room;
  std::memcpy(text.Chars + text.Len, chars, n);
  text.Len = static_cast<uint8_t>(text.Len + n);
}
}  // namespace

void Common_PStrAppendHexByteL(TShortStr& text, uint32_t value) { AppendRaw(text, HexPairsLower[value & 0xFF], 2); }
void Common_PStrAppendHexByteU(TShortStr& text, uint32_t value) { AppendRaw(text, HexPairsUpper[value & 0xFF], 2); }
void Common_PStrAppendHexWordL(TShortStr& text, uint32_t value) {
  // The digits are formed in a buffer so AppendRaw can cut them at the cap like any other text.
  char tmp[4];
  Common_PutHexWordL(tmp, value);
  AppendRaw(text, tmp, 4);
}

// ---- short text ----

void Common_PStrCopy(TShortStr& dest, const TShortStr& src) {
  // Copying a text onto itself needs nothing done.
  if (&dest == &src) return;
  dest.Len = src.Len;
  std::memcpy(dest.Chars, src.Chars, src.Len);
}

int Common_PStrAppend(TShortStr& dest, const TShortStr& src) {
  // A text appended to itself is first copied into a separate TShortStr, then AppendRaw adds that
  // copy: "ab" becomes "abab", up to the 255 cap.
  if (&dest == &src) {
    TShortStr copy(src.View());
    AppendRaw(dest, copy.Chars, copy.Len);
  } else {
    AppendRaw(dest, src.Chars, src.Len);
  }
  // The new length, after any cut.
  return dest.Len;
}

int Common_PStrAppend(TShortStr& dest, std::string_view src) {
  AppendRaw(dest, src.data(), src.size());
  return dest.Len;
}

char Common_PStrAppendChar(TShortStr& text, char c) {
  AppendRaw(text, &c, 1);
  return c;
}

void Common_PStrAppendCRLF(TShortStr& text) { AppendRaw(text, "\r\n", 2); }

void Common_PStrAppendBuffer(TShortStr& text, const void* buffer, size_t count) {
  AppendRaw(text, static_cast<const char*>(buffer), count);
}

void Common_PStrAppendPChar(TShortStr& text, const char* nulTerminated) {
  size_t n = 0;
  while (n < 254 && nulTerminated[n] != 0) n++;
  AppendRaw(text, nulTerminated, n);
}

void Common_PStrAppendDecimal(TShortStr& text, int64_t value) {
  // 24 bytes hold any int64 in decimal: the longest, the minimum, is 20 characters plus the NUL.
  char buf[24];
  int n = std::snprintf(buf, sizeof(buf), "%lld", static_cast<long long>(value));
  AppendRaw(text, buf, static_cast<size_t>(n));
}

void Common_PStrFromBuffer(TShortStr& out, const void* buffer, size_t count) {
  if (count > 255) count = 255;
  // memmove, so the source may lie inside out.Chars itself.
  std::memmove(out.Chars, buffer, count);
  out.Len = static_cast<uint8_t>(count);
}

// Only sets Len: a value above the old length keeps whatever bytes lie in Chars, whereas
// Common_PStrSetLength pads with spaces.
void Common_PStrCut(TShortStr& text, uint8_t n) { text.Len = n; }

void Common_PStrSetLength(TShortStr& text, uint8_t n) {
  // Growing "ab" to 5 gives "ab" and three spaces.
  if (n > text.Len) std::memset(text.Chars + text.Len, ' ', n - text.Len);
  text.Len = n;
}

// Returns the match's index plus one (":" in "a:b" from start 0 gives 2), Len when absent, and
// start itself when start is at or past Len.
int Common_PStrFindChar(const TShortStr& text, char c, int start) {
  if (start >= text.Len) return start;
  for (int i = start; i < text.Len; i++)
    if (text.Chars[i] == c) return i + 1;
  return text.Len;
}

bool Common_PStrEqualsText(const TShortStr& text, const char* other) {
  if (text.Len == 0) return false;
  for (int i = 0; i < text.Len; i++)
    if (other[i] == 0 || text.Chars[i] != other[i]) return false;
  return true;
}

// ASCII letters only; src and out may be the same text, since each character is read before it is
// written.
void Common_PStrLower(const TShortStr& src, TShortStr& out) {
  out.Len = src.Len;
  for (int i = 0; i < src.Len; i++) {
    char c = src.Chars[i];
    out.Chars[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
}

void Common_PStrUpper(const TShortStr& src, TShortStr& out) {
  out.Len = src.Len;
  for (int i = 0; i < src.Len; i++) {
    char c = src.Chars[i];
    out.Chars[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
}

// Stops at the first non-hex character ("1A:" gives 0x1A); beyond eight digits the earliest ones
// shift out of the 32 bits.
uint32_t Common_PStrParseHex(const TShortStr& text) {
  uint32_t v = 0;
  for (int i = 0; i < text.Len; i++) {
    int d = HexDigitValue(text.Chars[i]);
    if (d < 0) break;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  return v;
}

// ---- dates ----

void Common_UnpackFileDateTime(TDosDateTime& out, uint32_t d) {
  // The time is in the low 16 bits, the date in the high 16; seconds are kept halved, so a field
  // of 29 means 58.
  out.Second = static_cast<uint8_t>((d & 31) * 2);
  out.Minute = static_cast<uint8_t>((d >> 5) & 63);
  out.Hour = static_cast<uint8_t>((d >> 11) & 31);
  out.Day = static_cast<uint8_t>((d >> 16) & 31);
  out.Month = static_cast<uint8_t>((d >> 21) & 15);
  // The seven year bits count from 1980.
  out.Year = static_cast<uint16_t>((d >> 25) + 1980);
}

void Common_UnpackFileDate(TDosDate& out, uint16_t d) {
  out.Day = static_cast<uint8_t>(d & 31);
  out.Month = static_cast<uint8_t>((d >> 5) & 15);
  out.Year = static_cast<uint16_t>((d >> 9) + 1980);
}

// ---- files ----

size_t Common_ReadFile(const std::string& name, size_t size, void* buffer) {
  size_t n = 0;
  // Only the byte count Host_ReadFile leaves in n is used; its own result is not consulted.
  Host_ReadFile(name, buffer, size, n);
  return n;
}

bool Common_LoadFile(const std::string& name, size_t size, void* buffer) {
  // An empty file counts as a failed load.
  return Common_ReadFile(name, size, buffer) > 0;
}

bool Common_SaveFile(const std::string& name, size_t size, const void* buffer) {
  return Host_WriteFileAtomic(name, buffer, size);
}

std::string Common_ExtOf(const std::string& name) {
  size_t slash = name.find_last_of('/');
  size_t dot = name.find_last_of('.');
  // A dot before the last '/' belongs to a folder: "a.d/rom" gives "", "rom.sfc" gives ".sfc";
  // only '/' separates folders.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  return name.substr(dot);
}

std::string Common_ChangeExt(const std::string& name, const char* ext) {
  size_t slash = name.find_last_of('/');
  size_t dot = name.find_last_of('.');
  std::string stem = name;
  // "dir/game.nes" with ".sym" gives "dir/game.sym"; a name without an extension simply gains ext.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem = name.substr(0, dot);
  return stem + ext;
}

std::string Common_FileNameOnly(const std::string& name) {
  size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// ---- line tokenizer ----

bool LineParser_Init(TLineParser& p, const char* text) {
  // Always returns true; the first line is measured at once, so tokens can be read without calling
  // LineParser_NextLine.
  p.Text = text;
  p.TokenPos = 0;
  p.TokenLength = 0;
  p.LineLength = MeasureLine(text);
  return true;
}

bool LineParser_NextLine(TLineParser& p) {
  p.TokenPos = 0;
  p.TokenLength = 0;
  const char* s = p.Text;
  while (*s != 0 && *s != '\n') s++;
  // The last line has no LF after it: false, with Text left on that line (the token span is still
  // reset).
  if (*s == 0) return false;
  p.Text = s + 1;
  p.LineLength = MeasureLine(p.Text);
  return true;
}

char LineParser_NextToken(TLineParser& p) {
  // Scanning resumes after the previous token; every byte up to 32 (space, tab, control) is
  // skipped.
  int32_t i = p.TokenPos + p.TokenLength;
  while (i < p.LineLength && static_cast<uint8_t>(p.Text[i]) <= 32) i++;
  if (i >= p.LineLength) {
    p.TokenPos = p.LineLength;
    p.TokenLength = 0;
    return 0;
  }
  p.TokenPos = i;
  // A non-identifier character comes back with length 0, so the next call sees it again;
  // LineParser_NextChar steps over it.
  if (!IsIdentChar(p.Text[i])) {
    p.TokenLength = 0;
    return p.Text[i];
  }
  int32_t j = i;
  while (j < p.LineLength && IsIdentChar(p.Text[j])) j++;
  p.TokenLength = j - i;
  // Returns the character after the identifier, or its own last character when it ends the line:
  // "LABEL=1234" gives token "LABEL" and '='.
  return j < p.LineLength ? p.Text[j] : p.Text[j - 1];
}

char LineParser_NextChar(TLineParser& p) {
  // Takes exactly the one character after the current token, with no whitespace skipping.
  int32_t i = p.TokenPos + p.TokenLength;
  if (i >= p.LineLength) {
    p.TokenPos = p.LineLength;
    p.TokenLength = 0;
    return 0;
  }
  p.TokenPos = i;
  p.TokenLength = 1;
  return p.Text[i];
}

void LineParser_SkipZeros(TLineParser& p) {
  // Always leaves one digit: "0080" becomes "80", "000" becomes "0".
  while (p.TokenLength > 1 && p.Text[p.TokenPos] == '0') {
    p.TokenPos++;
    p.TokenLength--;
  }
}

bool LineParser_IsHex(const TLineParser& p) {
  // An empty token is not hex.
  if (p.TokenLength <= 0) return false;
  for (int32_t i = 0; i < p.TokenLength; i++)
    if (HexDigitValue(p.Text[p.TokenPos + i]) < 0) return false;
  return true;
}

uint32_t LineParser_HexValue(const TLineParser& p) {
  uint32_t v = 0;
  // Stops at the first non-hex character, like Common_PStrParseHex.
  for (int32_t i = 0; i < p.TokenLength; i++) {
    int d = HexDigitValue(p.Text[p.TokenPos + i]);
    if (d < 0) break;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  return v;
}

int32_t LineParser_Find(const TLineParser& p, char c) {
  // Searches the whole current line from its start, not from the token; the index counts from the
  // line start.
  for (int32_t i = 0; i < p.LineLength; i++)
    if (p.Text[i] == c) return i;
  return -1;
}

void LineParser_TokenStr(TShortStr& out, const TLineParser& p) {
  // A negative token length is taken as 0.
  size_t n = p.TokenLength > 0 ? static_cast<size_t>(p.TokenLength) : 0;
  Common_PStrFromBuffer(out, p.Text + p.TokenPos, n);  // stops at 255
}
