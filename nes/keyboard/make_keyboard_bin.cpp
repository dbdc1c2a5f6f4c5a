// Build tool: turns a keyboard table's text into its 768-byte data file
// ("nes/keyboard.bin", "c64/keyboard.bin").
// Usage: make_keyboard_bin <keyboard.txt> <keyboard.bin>
// Host keys are written as the program's host key codes (PC set-1 scan
// codes; extended keys with bit 7 set). Lines:
//   key <row 0-8> <column 0-1> <j 0-3> <host key>   Family BASIC keyboard:
//       matrix position 8 x row + 4 x column + j
//   matrix <column 0-7> <row 0-7> <host key>        a matrix read either way
//       round: positions 8 x column + 7 - row and 64 + 8 x row + 7 - column
//   char <character> <host key> [<host key>]        what the key script presses
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host_file.h"

namespace {

// Pairs a key name as written in the source text with the code stored in the output file.
struct HostKey {
  const char* name;
  int code;
};

const HostKey kHostKeys[] = {
    {"ESC", 1},         {"1", 2},          {"2", 3},          {"3", 4},
    {"4", 5},           {"5", 6},          {"6", 7},          {"7", 8},
    {"8", 9},           {"9", 10},         {"0", 11},         {"MINUS", 12},
    {"EQUAL", 13},      {"BACKSPACE", 14}, {"TAB", 15},       {"Q", 16},
    {"W", 17},          {"E", 18},         {"R", 19},         {"T", 20},
    {"Y", 21},          {"U", 22},         {"I", 23},         {"O", 24},
    {"P", 25},          {"LBRACKET", 26},  {"RBRACKET", 27},  {"RETURN", 28},
    {"LCTRL", 29},      {"A", 30},         {"S", 31},         {"D", 32},
    {"F", 33},          {"G", 34},         {"H", 35},         {"J", 36},
    {"K", 37},          {"L", 38},         {"SEMICOLON", 39}, {"APOSTROPHE", 40},
    {"GRAVE", 41},      {"LSHIFT", 42},    {"BACKSLASH", 43}, {"Z", 44},
    {"X", 45},          {"C", 46},         {"V", 47},         {"B", 48},
    {"N", 49},          {"M", 50},         {"COMMA", 51},     {"PERIOD", 52},
    {"SLASH", 53},      {"RSHIFT", 54},    {"LALT", 56},      {"SPACE", 57},
    {"F1", 59},         {"F2", 60},        {"F3", 61},        {"F4", 62},
    {"F5", 63},         {"F6", 64},        {"F7", 65},        {"F8", 66},
    {"F9", 67},         {"F10", 68},       {"RCTRL", 0x9D},   {"RALT", 0xB8},
    {"HOME", 0xC7},     {"UP", 0xC8},      {"PGUP", 0xC9},    {"LEFT", 0xCB},
    {"RIGHT", 0xCD},    {"END", 0xCF},     {"DOWN", 0xD0},    {"PGDN", 0xD1},
    {"INSERT", 0xD2},   {"DELETE", 0xD3},
};

// Prints the place and the reason, then returns 1 so that main can return the result directly as
// its exit status.
int Fail(const std::string& where, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", where.c_str(), what.c_str());
  return 1;
}

// Linear search by exact, case-sensitive name; -1 for an unknown name, which every caller rejects
// as a bad line.
int HostKeyCode(const std::string& name) {
  for (const auto& k : kHostKeys)
    if (name == k.name) return k.code;
  return -1;
}

// SPACE and LF are named because words are split at whitespace. A one-character word is the
// character itself, so 7 means 55, and a number needs two or more characters, as in 07 or 0x07.
// strtol with base 0 also accepts octal and hex, but any trailing text or a value outside 0-255
// gives -1.
int CharacterCode(const std::string& text) {
  if (text == "SPACE") return ' ';
  if (text == "LF") return 10;
  if (text.size() == 1) return static_cast<unsigned char>(text[0]);
  char* end = nullptr;
  long n = std::strtol(text.c_str(), &end, 0);
  return (*end == 0 && n >= 0 && n <= 255) ? static_cast<int>(n) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("make_keyboard_bin", "usage: make_keyboard_bin <source> <output>");
  std::vector<uint8_t> text;
  if (Host_ReadFileAll(argv[1], text, 1u << 20) != HOST_READ_OK) return Fail(argv[1], "cannot be read");
  std::istringstream in(std::string(text.begin(), text.end()));
  // Bytes 0-511 hold two host keys for each of the 256 character codes; bytes 512-767 hold one
  // host key for each matrix position.
  std::vector<unsigned char> table(768, 0);
  // Entries 0-255 mark characters and 256-511 mark matrix positions, so seen[256 + i] corresponds
  // to table[512 + i].
  std::vector<bool> seen(512, false);
  std::string line;
  for (int number = 1; std::getline(in, line); number++) {
    std::string where = std::string(argv[1]) + ":" + std::to_string(number);
    // A line made only of spaces is not skipped; its kind is empty and it fails as an unknown line
    // kind.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "key") {
      int row = -1, column = -1, j = -1;
      std::string name;
      // If a field is missing or not a number, the stream fails, name stays empty and HostKeyCode
      // rejects the line.
      words >> row >> column >> j >> name;
      int code = HostKeyCode(name);
      if (row < 0 || row > 8 || column < 0 || column > 1 || j < 0 || j > 3 || code < 0)
        return Fail(where, "bad key line");
      // Row 8, column 1, j 3 gives 64 + 4 + 3 = 71, the highest position, stored at table[583].
      int index = 8 * row + 4 * column + j;
      if (seen[256 + static_cast<size_t>(index)]) return Fail(where, "matrix position given twice");
      seen[256 + static_cast<size_t>(index)] = true;
      table[512 + static_cast<size_t>(index)] = static_cast<unsigned char>(code);
    } else if (kind == "matrix") {
      int column = -1, row = -1;
      std::string name;
      words >> column >> row >> name;
      int code = HostKeyCode(name);
      if (column < 0 || column > 7 || row < 0 || row > 7 || code < 0) return Fail(where, "bad matrix line");
      // Column 2, row 5 gives byColumn 18 and byRow 64 + 40 + 7 - 2 = 109; both halves always stay
      // below 128.
      const size_t byColumn = static_cast<size_t>(8 * column + 7 - row);
      const size_t byRow = static_cast<size_t>(64 + 8 * row + 7 - column);
      // Key and matrix lines share the same seen positions, so a key line and a matrix line
      // landing on the same position also report a clash.
      if (seen[256 + byColumn]) return Fail(where, "matrix position given twice");
      seen[256 + byColumn] = seen[256 + byRow] = true;
      table[512 + byColumn] = static_cast<unsigned char>(code);
      table[512 + byRow] = static_cast<unsigned char>(code);
    } else if (kind == "char") {
      std::string character, first, second;
      words >> character >> first >> second;
      int c = CharacterCode(character);
      int a = HostKeyCode(first);
      // With no second word, b is 0, which leaves the character's second table byte 0.
      int b = second.empty() ? 0 : HostKeyCode(second);
      if (c < 0 || a < 0 || b < 0) return Fail(where, "bad char line");
      if (seen[static_cast<size_t>(c)]) return Fail(where, "character given twice");
      seen[static_cast<size_t>(c)] = true;
      // Character A (65) fills table[130] and table[131].
      table[2 * static_cast<size_t>(c)] = static_cast<unsigned char>(a);
      table[2 * static_cast<size_t>(c) + 1] = static_cast<unsigned char>(b);
    } else {
      return Fail(where, "unknown line kind '" + kind + "'");
    }
  }
  // All 768 bytes are written, including entries no line set, which stay 0.
  if (!Host_WriteFileAtomic(argv[2], table.data(), table.size())) return Fail(argv[2], "cannot be written");
  return 0;
}
