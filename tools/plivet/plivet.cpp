#include "tools/plivet/plivet.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "frame/header.h"
#include "platform/host_file.h"
#include "systems/gb/dmg_header.h"

uint8_t HeaderBuffer[kPlivetReadSize];

namespace {

void PutLine(FILE* out, const TShortStr& line) {
  std::fwrite(line.Chars, 1, line.Len, out);
  std::fputc('\n', out);
}

// A header's bytes are whatever the image holds: those that are not
// printable (the zeros that pad a short title, above all) show as '.'.
void PutField(FILE* out, const char* caption, void (*text)(TShortStr&)) {
  TShortStr line(caption);
  TShortStr value;
  text(value);
  for (size_t i = 0; i < value.Len; i++) {
    unsigned char c = static_cast<unsigned char>(value.Chars[i]);
    if (c < 0x20 || c >= 0x7F) value.Chars[i] = '.';
  }
  Common_PStrAppend(line, value);
  PutLine(out, line);
}

void ReportError(FILE* err, const std::string& path, int error) {
  std::fprintf(err, "ERROR: Could not open %s (%s)\n", path.empty() ? "." : path.c_str(),
               Host_FileErrorText(error).c_str());
}

// Reads the first bytes of the file into the cleared HeaderBuffer. -1 when
// the file cannot be opened or read, else the bytes read.
long ReadHeader(const std::string& path) {
  Common_ZeroBytes(HeaderBuffer, sizeof(HeaderBuffer));
  size_t n = 0;
  if (Host_ReadFile(path, HeaderBuffer, sizeof(HeaderBuffer), n) != HOST_READ_OK) return -1;
  return static_cast<long>(n);
}

}  // namespace

bool Plivet_MaskMatch(const char* pattern, const char* name) {
  // Greedy walk with one back-up point: the last * seen.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || *pattern == *name) {
      pattern++;
      name++;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') pattern++;
  return *pattern == 0;
}

int Plivet_FindFiles(const std::string& mask, std::string& folder, std::vector<std::string>& names) {
  names.clear();
  size_t slash = mask.find_last_of('/');
  folder = slash == std::string::npos ? std::string() : mask.substr(0, slash + 1);
  std::string pattern = slash == std::string::npos ? mask : mask.substr(slash + 1);
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return errno ? errno : ENOENT;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;  // hidden, and the folder links
    if (!Plivet_MaskMatch(pattern.c_str(), entry->d_name)) continue;
    if (!Host_FileExists(folder + entry->d_name)) continue;
    names.emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return 0;
}

void Plivet_MakerName(uint16_t code, TShortStr& out) {
  struct TOwnName {
    uint16_t Code;
    const char* Name;
  };
  static const TOwnName kOwnNames[] = {
      {Header_MakerCode('1', '4'), "Masiya"},
      {Header_MakerCode('3', '2'), "Dynamic"},
      {Header_MakerCode('5', '0'), "Absolute"},
      {Header_MakerCode('4', 'X'), "Not Licensed"},  // not in plivet's table
  };
  for (const TOwnName& n : kOwnNames) {
    if (n.Code == code) {
      out = TShortStr(n.Name);
      return;
    }
  }
  Header_MakerName(code, out);
}

void Plivet_LicenseeText(TShortStr& out) { Plivet_MakerName(DMG_Header_MakerCode(), out); }

void Plivet_RAMSizeText(TShortStr& out) {
  uint32_t a = DMGHeader.RAMSize;
  if ((a & 0x0F) == 0) {
    out = TShortStr("No RAM");
    return;
  }
  // The exponent wraps at 32: a low digit of 15 gives 1K.
  DMG_SizeText(1ull << ((2 * a + 2) % 32), out);
  Common_PStrAppend(out, " Bit");
}

void Plivet_PrintReport(const std::string& name, FILE* out) {
  PutLine(out, TShortStr(name));
  PutLine(out, TShortStr());
  PutLine(out, TShortStr("------------------- Internal Header -------------------"));
  PutField(out, "      Game Title: ", DMG_Header_TitleText);
  PutField(out, "  Cartridge Type: ", DMG_Header_CartTypeText);
  PutField(out, "        ROM Size: ", DMG_Header_ROMSizeText);
  PutField(out, "        RAM Size: ", Plivet_RAMSizeText);
  PutField(out, "Destination Code: ", DMG_Header_DestinationText);
  PutField(out, "        Licensee: ", Plivet_LicenseeText);
  PutField(out, "Mask ROM Version: ", DMG_Header_VersionText);
  PutField(out, "Complement Check: ", DMG_Header_ComplementCheckText);
  PutField(out, "       Check Sum: ", DMG_Header_CheckSumText);
  PutLine(out, TShortStr());
}

int plivet_Main(int argc, const char* const* argv, FILE* out, FILE* err) {
  if (argc != 2) {
    std::fputs(kPlivetSyntax, err);
    // More than one name: most likely a mask the shell expanded.
    if (argc > 2) std::fputs(kPlivetQuoteHint, err);
    return 2;
  }
  std::string mask = argv[1];
  if (mask == "--help" || mask == "-h") {
    std::fputs(kPlivetSyntax, out);
    return 0;
  }
  std::string folder;
  std::vector<std::string> names;
  if (const int error = Plivet_FindFiles(mask, folder, names)) {
    ReportError(err, folder, error);
    return 1;
  }
  int code = 0;
  if (names.empty()) {
    // A mask without wildcards names one file: the file layer says why it
    // cannot be taken (not there, a folder, not a regular file).
    if (mask.find_first_of("*?") == std::string::npos && ReadHeader(mask) < 0)
      ReportError(err, mask, Host_LastFileError());
    else
      std::fprintf(err, "ERROR: No file matches %s\n", mask.c_str());
    code = 1;
  }
  for (const std::string& name : names) {
    std::string path = folder + name;
    long n = ReadHeader(path);
    if (n < 0) {
      ReportError(err, path, Host_LastFileError());
      code = 1;
      continue;
    }
    if (static_cast<size_t>(n) < kPlivetMinimumSize) continue;
    if (Common_CompareBytes(HeaderBuffer + 0x104, DMGLogo, sizeof(DMGLogo)) != 0) continue;
    DMG_Header_Copy(HeaderBuffer);
    Plivet_PrintReport(name, out);
  }
  return code;
}
