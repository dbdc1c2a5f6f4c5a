// gbfix: the last build step of our Game Boy demo. Reads the linker's Intel
// HEX file, places its bytes into a 32 KB image (unused bytes $FF), checks
// that the cartridge logo is at $0104, and writes the header checksum
// ($014D) and the global checksum ($014E-$014F, big-endian) into it.
//
//   gbfix INPUT.ihx OUTPUT.gb
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host_file.h"
#include "systems/gb/dmg_header.h"

namespace {

int Hex(const std::string& s, size_t at, size_t digits) {
  int v = 0;
  for (size_t i = 0; i < digits; i++) {
    const char c = s[at + i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return -1;
    v = v * 16 + d;
  }
  return v;
}

bool ReadHex(const char* name, std::vector<uint8_t>& image) {
  std::vector<uint8_t> text;
  if (Host_ReadFileAll(name, text, 1u << 20) != HOST_READ_OK) return false;
  std::istringstream in(std::string(text.begin(), text.end()));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != ':') continue;
    if (line.size() < 11) return false;
    const int count = Hex(line, 1, 2), address = Hex(line, 3, 4), type = Hex(line, 7, 2);
    if (count < 0 || address < 0 || type < 0 || line.size() < 11 + 2u * count) return false;
    if (type == 1) break;
    if (type != 0) continue;
    for (int i = 0; i < count; i++) {
      const int b = Hex(line, 9 + 2 * i, 2);
      if (b < 0 || address + i >= static_cast<int>(image.size())) return false;
      image[address + i] = static_cast<uint8_t>(b);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gbfix INPUT.ihx OUTPUT.gb\n");
    return 2;
  }
  std::vector<uint8_t> image(0x8000, 0xFF);
  if (!ReadHex(argv[1], image)) {
    std::fprintf(stderr, "gbfix: cannot read %s\n", argv[1]);
    return 1;
  }
  if (!DMG_Header_LogoOK(image.data())) {
    std::fprintf(stderr, "gbfix: the logo at $0104 is wrong\n");
    return 1;
  }
  uint8_t check = 0;
  for (int a = 0x134; a <= 0x14C; a++) check = static_cast<uint8_t>(check - image[a] - 1);
  image[0x14D] = check;
  uint16_t sum = 0;
  for (size_t a = 0; a < image.size(); a++)
    if (a != 0x14E && a != 0x14F) sum = static_cast<uint16_t>(sum + image[a]);
  image[0x14E] = static_cast<uint8_t>(sum >> 8);
  image[0x14F] = static_cast<uint8_t>(sum);
  if (!Host_WriteFileAtomic(argv[2], image.data(), image.size())) {
    std::fprintf(stderr, "gbfix: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
