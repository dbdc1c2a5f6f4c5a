// Common: short texts, hexadecimal output, raw memory helpers, whole-file
// load and save, the program folder and the symbol-file line tokenizer.
// Everything here is allocation-free apart from the path strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

// Length-prefixed text of at most 255 characters. Every routine that would
// grow a text past 255 characters stops at 255.
struct TShortStr {
  uint8_t Len;
  char Chars[255];

  constexpr TShortStr() : Len(0) {}
  TShortStr(const char* text);  // NOLINT: built from literals everywhere
  TShortStr(std::string_view text);

  std::string_view View() const { return std::string_view(Chars, Len); }
  std::string Str() const { return std::string(Chars, Len); }
  bool operator==(std::string_view other) const { return View() == other; }
};
static_assert(sizeof(TShortStr) == 256, "TShortStr is a 256-byte record");

struct TDosDateTime {
  uint8_t Second, Minute, Hour, Day, Month;
  uint16_t Year;
};

struct TDosDate {
  uint8_t Day, Month;
  uint16_t Year;
};

struct TLineParser {
  const char* Text;
  int32_t LineLength;
  int32_t TokenPos;
  int32_t TokenLength;
};

// The two characters of every byte value, high digit first. Fixed at
// compile time, so every unit's initialization can already use them.
extern const char (&HexPairsLower)[256][2];
extern const char (&HexPairsUpper)[256][2];
// The program folder is the frame's (frame/program_folder.cpp): the console
// tools link Common without it.
extern std::string ProgramFolder;  // with a trailing '/'
extern std::string DataFilePath;

// Points ProgramFolder somewhere else (tests; the programs set it at start-up).
void Common_SetProgramFolder(const std::string& folder);

// ---- memory (forward copies: an overlapping higher destination repeats the source) ----
void Common_FillBytes(void* buffer, uint8_t value, size_t count);
void Common_ZeroBytes(void* buffer, size_t count);
void Common_FillWords(void* buffer, uint16_t value, size_t count);
template <class T>
inline void Common_FillPointers(T* table, T value, size_t count) {
  for (size_t i = 0; i < count; i++) table[i] = value;
}
void* Common_MoveBytes(void* dest, const void* src, size_t count);
// Copies count table entries (routine or host pointers) forward.
template <class T>
inline void Common_MoveLongs(T* dest, const T* src, size_t count) {
  for (size_t i = 0; i < count; i++) dest[i] = src[i];
}
// The first period bytes (entries) of the buffer (table) repeated up to
// offset end; nothing when end is not beyond period.
void Common_RepeatBytes(void* buffer, size_t period, size_t end);
template <class T>
inline void Common_RepeatPointers(T* table, size_t period, size_t end) {
  for (size_t i = period; period && i < end; i++) table[i] = table[i - period];
}
// True when the count bytes are equal (true for count 0).
bool Common_SameBytes(const void* a, const void* b, size_t count);
void Common_MoveWords(void* dest, const void* src, size_t count);
int Common_CompareBytes(const void* a, const void* b, size_t count);
const uint8_t* Common_FindByte(const void* buffer, uint8_t value, size_t count);

// Little-endian fields of file records.
// The place of value in table: the number a save block keeps for a routine
// or a pointer; the table's length when value is not in it.
template <class T>
constexpr uint8_t Common_NumberIn(const T* table, size_t count, T value) {
  uint8_t n = 0;
  while (n < count && table[n] != value) n++;
  return n;
}
template <class T, size_t N>
constexpr uint8_t Common_NumberIn(const T (&table)[N], T value) {
  return Common_NumberIn(table, N, value);
}

inline uint16_t Common_GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Common_GetLE32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void Common_PutLE16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Common_PutLE32(uint8_t* p, uint32_t v) {
  Common_PutLE16(p, v);
  Common_PutLE16(p + 2, v >> 16);
}

// A fixed-width name field (module, event and state-block names): the text
// cut to width characters, the rest filled with pad; no terminator.
void Common_PutField(char* dest, size_t width, const char* text, char pad);

// ---- numbers (inline: the sound units use them per sample) ----
inline int32_t Common_Sar(int32_t value, int n) { return value >> (n & 31); }
inline int32_t Common_ClampInt8(int32_t value) { return value < -128 ? -128 : value > 127 ? 127 : value; }
inline int32_t Common_ClampInt16(int32_t value) {
  return value < -32768 ? -32768 : value > 32767 ? 32767 : value;
}
inline uint16_t Common_LoWord(uint32_t v) { return static_cast<uint16_t>(v); }
inline uint16_t Common_HiWord(uint32_t v) { return static_cast<uint16_t>(v >> 16); }

// ---- hexadecimal ----
char* Common_EmitHexByteU(uint32_t value, char* out);
char* Common_EmitHexWordU(uint32_t value, char* out);
char* Common_EmitHexByteL(uint32_t value, char* out);
char* Common_EmitHexWordL(uint32_t value, char* out);

void Common_PStrHexByteU(uint32_t value, TShortStr& out);
void Common_PStrHexByteL(uint32_t value, TShortStr& out);
void Common_PStrHexWordU(uint32_t value, TShortStr& out);
void Common_PStrHexWordL(uint32_t value, TShortStr& out);
void Common_PStrHex24U(uint32_t value, TShortStr& out);
void Common_PStrHex24L(uint32_t value, TShortStr& out);
void Common_PStrHex32U(uint32_t value, TShortStr& out);
void Common_PStrHex32L(uint32_t value, TShortStr& out);

void Common_PutHexByteU(char* dest, uint32_t value);
void Common_PutHexByteL(char* dest, uint32_t value);
void Common_PutHexWordU(char* dest, uint32_t value);
void Common_PutHexWordL(char* dest, uint32_t value);
void Common_PutHex24U(char* dest, uint32_t value);
void Common_PutHex24L(char* dest, uint32_t value);
void Common_PutHex32U(char* dest, uint32_t value);
void Common_PutHex32L(char* dest, uint32_t value);

void Common_PStrAppendHexByteL(TShortStr& text, uint32_t value);
void Common_PStrAppendHexWordL(TShortStr& text, uint32_t value);
// Upper-case append, used by the report writers.
void Common_PStrAppendHexByteU(TShortStr& text, uint32_t value);

// ---- short text ----
void Common_PStrCopy(TShortStr& dest, const TShortStr& src);
int Common_PStrAppend(TShortStr& dest, const TShortStr& src);
int Common_PStrAppend(TShortStr& dest, std::string_view src);
inline int Common_PStrAppend(TShortStr& dest, const char* src) {
  return Common_PStrAppend(dest, std::string_view(src));
}
inline int Common_PStrAppend(TShortStr& dest, const std::string& src) {
  return Common_PStrAppend(dest, std::string_view(src));
}
char Common_PStrAppendChar(TShortStr& text, char c);
void Common_PStrAppendCRLF(TShortStr& text);
void Common_PStrAppendBuffer(TShortStr& text, const void* buffer, size_t count);
void Common_PStrAppendPChar(TShortStr& text, const char* nulTerminated);
void Common_PStrAppendDecimal(TShortStr& text, int64_t value);
void Common_PStrFromBuffer(TShortStr& out, const void* buffer, size_t count);
void Common_PStrCut(TShortStr& text, uint8_t n);
void Common_PStrSetLength(TShortStr& text, uint8_t n);
int Common_PStrFindChar(const TShortStr& text, char c, int start);
// True when text is not empty and other begins with text's characters;
// the comparison never reads past other's terminating NUL.
bool Common_PStrEqualsText(const TShortStr& text, const char* other);
void Common_PStrLower(const TShortStr& src, TShortStr& out);
void Common_PStrUpper(const TShortStr& src, TShortStr& out);
uint32_t Common_PStrParseHex(const TShortStr& text);

// ---- dates ----
void Common_UnpackFileDateTime(TDosDateTime& out, uint32_t dosDateTime);
void Common_UnpackFileDate(TDosDate& out, uint16_t dosDate);

// ---- files ----
// Reads up to size bytes; true when more than 0 bytes were read. The rest of
// the buffer is untouched.
bool Common_LoadFile(const std::string& name, size_t size, void* buffer);
// Writes size bytes through a temporary file; false when that failed (the
// previous file, if any, is then unchanged).
bool Common_SaveFile(const std::string& name, size_t size, const void* buffer);
// Bytes read (0 when the file could not be opened).
size_t Common_ReadFile(const std::string& name, size_t size, void* buffer);

// Path helpers on full-length names.
std::string Common_ChangeExt(const std::string& name, const char* ext);  // ext with its dot
std::string Common_FileNameOnly(const std::string& name);
std::string Common_ExtOf(const std::string& name);  // with its dot, "" when none
// The data file at relative: $XDG_DATA_HOME/morvane/relative when that file
// exists, else ProgramFolder + relative when that one does, else the first
// (the user's) path, for the "file not found" line (frame only).
std::string Common_DataFile(const char* relative);
// The folders Common_DataFile looks in, in its order, each ending in '/'.
std::vector<std::string> Common_DataFolders();

// ---- line tokenizer ----
bool LineParser_Init(TLineParser& p, const char* text);
bool LineParser_NextLine(TLineParser& p);
char LineParser_NextToken(TLineParser& p);
char LineParser_NextChar(TLineParser& p);
void LineParser_SkipZeros(TLineParser& p);
bool LineParser_IsHex(const TLineParser& p);
uint32_t LineParser_HexValue(const TLineParser& p);
int32_t LineParser_Find(const TLineParser& p, char c);
void LineParser_TokenStr(TShortStr& out, const TLineParser& p);
