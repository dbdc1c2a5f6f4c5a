/*
 * Keeps the settings file as sections of raw lines, so text it does not understand survives a load
 * and save. Registry_Load reads the whole file and Registry_Parse splits it into sections;
 * Registry_Format joins them back for Registry_Save. A read finds the first line in "General"
 * whose trimmed name matches, Unescape resolves its quotes and escapes, and Decode turns the
 * result into bytes. A write runs the value through Encode, and WriteRaw either replaces the
 * matching line or inserts a new one, creating "General" when it is absent.
 */
#include "shell/registry.h"

#include "platform/host_file.h"

namespace {

// The escaped form of a value as it stands after "name=".
std::string Registry_EncodeString(const std::string& value);
std::string Registry_EncodeBinary(const uint8_t* data, size_t size);

constexpr char kGeneral[] = "General";
constexpr char kBinaryStart[] = "@ByteArray(";
// Size cap handed to Host_ReadFileAll when loading.
constexpr size_t kRegistryFileMax = 1u << 20;

// A resolved character of a value: a byte as it stood in the file, or a
// character given by an escape (its code, flagged).
constexpr uint32_t kEscaped = 0x80000000u;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Returns -1 for a non-hex character; callers test for >= 0.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Quotes and escapes resolved, blanks around the value (outside quotes)
// dropped.
std::vector<uint32_t> Unescape(const std::string& raw) {
  std::vector<uint32_t> out;
  size_t kept = 0;  // length without the trailing blanks outside quotes
  bool quoted = false;
  size_t i = 0;
  while (i < raw.size() && IsBlank(raw[i])) i++;
  while (i < raw.size()) {
    char c = raw[i++];
    // The quote itself is dropped. Setting kept here keeps blanks inside quotes: " a "  followed
    // by two spaces gives three characters, and only the blanks after the closing quote are cut.
    if (c == '"') {
      quoted = !quoted;
      kept = out.size();
      continue;
    }
    // A backslash that ends the text stays a literal backslash.
    if (c != '\\' || i == raw.size()) {
      out.push_back(static_cast<uint8_t>(c));
      if (quoted || !IsBlank(c)) kept = out.size();
      continue;
    }
    char e = raw[i++];
    uint32_t code = static_cast<uint8_t>(e);
    switch (e) {
      case 'a': code = 7; break;
      case 'b': code = 8; break;
      case 'f': code = 12; break;
      case 'n': code = 10; break;
      case 'r': code = 13; break;
      case 't': code = 9; break;
      case 'v': code = 11; break;
      // Reads hex digits while the code is below 0x10000: "\x41g" gives 0x41 and then 'g' on its
      // own.
      case 'x':
        code = 0;
        while (i < raw.size() && HexValue(raw[i]) >= 0 && code < 0x10000)
          code = code * 16 + static_cast<uint32_t>(HexValue(raw[i++]));
        break;
      default:
        // Octal, so "\101" gives 65 and "\0" gives 0.
        if (e >= '0' && e <= '7') {
          code = static_cast<uint32_t>(e - '0');
          while (i < raw.size() && raw[i] >= '0' && raw[i] <= '7' && code < 0x10000)
            code = code * 8 + static_cast<uint32_t>(raw[i++] - '0');
        }
        break;  // any other character stands for itself
    }
    // The flag separates a code given by an escape from a byte as it stood: Decode converts
    // flagged codes to UTF-8 and copies raw bytes as they are.
    out.push_back(code | kEscaped);
    kept = out.size();
  }
  out.resize(kept);
  return out;
}

// One to three bytes; for example 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | ((code >> 12) & 0x0F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Compares low bytes but refuses any element whose code is above 0xFF. An escaped "\x40" therefore
// still counts as '@'.
bool StartsWith(const std::vector<uint32_t>& v, const char* text) {
  size_t n = 0;
  for (; text[n]; n++)
    if (n >= v.size() || (v[n] & 0xFF) != static_cast<uint8_t>(text[n]) || (v[n] & ~kEscaped) > 0xFF)
      return false;
  return true;
}

// The value's bytes: a binary value's bytes, or a text's characters in
// UTF-8 ("@@" standing for "@"). False for other typed values ("@Variant").
bool Decode(const std::string& raw, std::string& bytes) {
  std::vector<uint32_t> v = Unescape(raw);
  bytes.clear();
  const size_t start = sizeof(kBinaryStart) - 1;
  // Takes the low byte of every element between "@ByteArray(" and the final ')': "@ByteArray(ab)"
  // gives "ab".
  if (StartsWith(v, kBinaryStart) && !v.empty() && (v.back() & 0xFF) == ')') {
    for (size_t i = start; i + 1 < v.size(); i++) bytes += static_cast<char>(v[i] & 0xFF);
    return true;
  }
  size_t from = 0;
  // "@@x" gives "@x"; any other value starting with '@', such as "@Variant(...)", is refused.
  if (StartsWith(v, "@@")) from = 1;
  else if (StartsWith(v, "@")) return false;
  for (size_t i = from; i < v.size(); i++) {
    if (v[i] & kEscaped) AppendUtf8(bytes, v[i] & ~kEscaped);
    else bytes += static_cast<char>(v[i]);
  }
  return true;
}

char HexDigit(uint32_t v) { return "0123456789abcdef"[v & 15]; }
// Writes one or two digits with no padding: 5 becomes "\x5" and 0xAB becomes "\xab". Because the
// digits are unpadded, Encode has to track afterNumber.
void AppendHexEscape(std::string& out, uint8_t c) {
  out += "\\x";
  if (c >= 16) out += HexDigit(c >> 4);
  out += HexDigit(c);
}

// Escapes a value's text; binary values also escape every byte from 0x7F
// up. A character after a numeric escape that would read as one more digit
// of it is escaped too. Quoted when it holds ';', ',' or '=' or begins or
// ends with a blank.
std::string Encode(const std::string& text, bool binary) {
  std::string out;
  bool quotes = false, afterNumber = false;
  for (char ch : text) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (c == ';' || c == ',' || c == '=') quotes = true;
    // For example, byte 0x01 followed by '2' is written "\x1\x32", because "\x12" would read back
    // as a single code.
    if (afterNumber && HexValue(ch) >= 0) {
      AppendHexEscape(out, c);
      continue;
    }
    afterNumber = false;
    switch (c) {
      case 0: out += "\\0"; afterNumber = true; break;
      case 7: out += "\\a"; break;
      case 8: out += "\\b"; break;
      case 9: out += "\\t"; break;
      case 10: out += "\\n"; break;
      case 11: out += "\\v"; break;
      case 12: out += "\\f"; break;
      case 13: out += "\\r"; break;
      case '"':
      // Without these escapes, Unescape would read them as a quote toggle or as the start of an
      // escape.
      case '\\': out += '\\'; out += ch; break;
      default:
        // Control bytes always become hex. In binary values, bytes from 0x7F up also become hex,
        // so they come back flagged with codes up to 0xFF and Decode keeps their low byte. Text
        // bytes from 0x80 up stay raw, so UTF-8 passes through.
        if (c < 0x20 || (binary && c >= 0x7F)) {
          AppendHexEscape(out, c);
          afterNumber = true;
        } else {
          out += ch;
        }
    }
  }
  // Only a space needs checking at the ends, because a tab has already become "\t". Quoting stops
  // Unescape from trimming the blanks.
  if (quotes || (!out.empty() && (out.front() == ' ' || out.back() == ' '))) out = '"' + out + '"';
  return out;
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) a++;
  while (b > a && IsBlank(s[b - 1])) b--;
  return s.substr(a, b - a);
}

// The line of name in the section, or npos; value is its raw text after '='.
size_t FindLine(const TRegistrySection& section, const std::string& name, std::string* value) {
  for (size_t i = 0; i < section.Lines.size(); i++) {
    const std::string& line = section.Lines[i];
    size_t eq = line.find('=');
    if (eq == std::string::npos || Trim(line.substr(0, eq)) != name) continue;
    if (value) *value = line.substr(eq + 1);
    return i;
  }
  return std::string::npos;
}

// The first section named "General", or null.
const TRegistrySection* General(const TRegistry& reg) {
  for (const TRegistrySection& s : reg.Sections)
    if (s.Name == kGeneral) return &s;
  return nullptr;
}

TRegistrySection& General(TRegistry& reg) {
  for (TRegistrySection& s : reg.Sections)
    if (s.Name == kGeneral) return s;
  // Before every other section, after lines that stand before any.
  size_t at = !reg.Sections.empty() && reg.Sections[0].Name.empty() ? 1 : 0;
  // Inserting can move the other sections, so only the returned reference is safe to use.
  return *reg.Sections.insert(reg.Sections.begin() + static_cast<long>(at), TRegistrySection{kGeneral, {}});
}

void WriteRaw(TRegistry& reg, const std::string& name, const std::string& raw) {
  TRegistrySection& s = General(reg);
  size_t at = FindLine(s, name, nullptr);
  std::string line = name + "=" + raw;
  if (at != std::string::npos) {
    s.Lines[at] = line;
    return;
  }
  // After the section's last value, before blank lines that end it.
  size_t end = s.Lines.size();
  while (end > 0 && Trim(s.Lines[end - 1]).empty()) end--;
  s.Lines.insert(s.Lines.begin() + static_cast<long>(end), line);
}

bool Read(const TRegistry& reg, const std::string& name, std::string& bytes) {
  const TRegistrySection* s = General(reg);
  std::string raw;
  // False when there is no "General" section or no such name.
  if (!s || FindLine(*s, name, &raw) == std::string::npos) return false;
  return Decode(raw, bytes);
}

// Parses the text of a file; never fails (lines it cannot read are kept).
void Registry_Parse(const std::string& text, TRegistry& reg) {
  reg.Sections.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // Handles CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string trimmed = Trim(line);
    // Only the brackets are removed, so "[ General ]" is named " General " and never matches
    // kGeneral.
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
      reg.Sections.push_back({trimmed.substr(1, trimmed.size() - 2), {}});
      continue;
    }
    // Lines before any header go into a nameless section, which Registry_Format writes back
    // without a header.
    if (reg.Sections.empty()) reg.Sections.push_back({std::string(), {}});
    // Kept untrimmed so the line is written back exactly as read.
    reg.Sections.back().Lines.push_back(line);
  }
}

std::string Registry_Format(const TRegistry& reg) {
  std::string out;
  for (const TRegistrySection& s : reg.Sections) {
    if (!s.Name.empty()) {
      // Puts a blank line before each header unless the output already ends with one, so
      // "[A]\nx=1\n[B]\n" is written as "[A]\nx=1\n\n[B]\n".
      if (!out.empty() && out.compare(out.size() - 2, 2, "\n\n") != 0) out += '\n';
      out += "[" + s.Name + "]\n";
    }
    for (const std::string& line : s.Lines) out += line + "\n";
  }
  return out;
}

}  // namespace

bool Registry_Load(const std::string& path, TRegistry& reg) {
  // Cleared first so reg is empty whenever false is returned.
  reg.Sections.clear();
  std::vector<uint8_t> data;
  switch (Host_ReadFileAll(path, data, kRegistryFileMax)) {
    // A missing file is normal at first start and is not logged.
    case HOST_READ_MISSING:
      return false;
    case HOST_READ_FAILED:
      Host_LogFileFailure(HOST_FILE_READ, "Unable to read settings file", path);
      return false;
    case HOST_READ_OK:
      break;
  }
  // The bytes are parsed as they stand, with no change of encoding.
  Registry_Parse(std::string(data.begin(), data.end()), reg);
  return true;
}

bool Registry_Save(const std::string& path, const TRegistry& reg) {
  std::string text = Registry_Format(reg);
  if (Host_WriteFileAtomic(path, text.data(), text.size())) return true;
  Host_ReportFileFailure(HOST_FILE_WRITE, "Unable to write settings file", path);
  return false;
}

bool Registry_ReadString(const TRegistry& reg, const std::string& name, std::string& value) {
  return Read(reg, name, value);
}

bool Registry_ReadBinary(const TRegistry& reg, const std::string& name, std::vector<uint8_t>& value) {
  std::string bytes;
  if (!Read(reg, name, bytes)) return false;
  value.assign(bytes.begin(), bytes.end());
  return true;
}

void Registry_WriteString(TRegistry& reg, const std::string& name, const std::string& value) {
  WriteRaw(reg, name, Registry_EncodeString(value));
}

void Registry_WriteBinary(TRegistry& reg, const std::string& name, const uint8_t* data, size_t size) {
  WriteRaw(reg, name, Registry_EncodeBinary(data, size));
}

// Written as plain decimal text, which Registry_ReadString reads back unchanged.
void Registry_WriteInteger(TRegistry& reg, const std::string& name, int64_t value) {
  WriteRaw(reg, name, std::to_string(value));
}

void Registry_WriteBool(TRegistry& reg, const std::string& name, bool value) {
  WriteRaw(reg, name, value ? "true" : "false");
}

// Removes the first matching line from every section named "General", not only from the first one.
void Registry_Remove(TRegistry& reg, const std::string& name) {
  for (TRegistrySection& s : reg.Sections) {
    if (s.Name != kGeneral) continue;
    size_t at = FindLine(s, name, nullptr);
    if (at != std::string::npos) s.Lines.erase(s.Lines.begin() + static_cast<long>(at));
  }
}

namespace {

std::string Registry_EncodeString(const std::string& value) {
  // "@abc" is stored as "@@abc" so Decode does not take it for a typed value.
  return Encode(!value.empty() && value[0] == '@' ? "@" + value : value, false);
}

// For example, bytes {0x00, 0xFF} become "@ByteArray(\0\xff)"; a ',' anywhere in the data quotes
// the whole value.
std::string Registry_EncodeBinary(const uint8_t* data, size_t size) {
  std::string text = kBinaryStart;
  if (size) text.append(reinterpret_cast<const char*>(data), size);
  text += ')';
  return Encode(text, true);
}

}  // namespace
