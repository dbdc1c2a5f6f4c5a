// Intel HEX as sdcc's linkers write it, read into a flat image: the last
// build step of our Game Boy and Master System demos (gbfix, smsfix).
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host_file.h"

namespace ihex {

// Value of the hex digits at s[at, at + digits), or -1 when one is not hex.
inline int Hex(const std::string& s, size_t at, size_t digits) {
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

// Places the data records of the file into image (whose size bounds the
// addresses); false when the file cannot be read, a record is malformed or
// lies outside the image.
inline bool Read(const char* name, std::vector<uint8_t>& image) {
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

}  // namespace ihex
