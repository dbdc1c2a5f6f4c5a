// smsfix: the last build step of our Master System demo. Reads the linker's
// Intel HEX file, places its bytes into a 64 KB image (unused bytes $FF),
// checks the "TMR SEGA" header at $7FF0 and its size code (64 KB), and
// writes the checksum into $7FFA-$7FFB (little-endian): the 16-bit sum of
// the bytes $0000-$7FEF and $8000-$FFFF.
//
//   smsfix INPUT.ihx OUTPUT.sms
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "demo/ihex.h"
#include "platform/host_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: smsfix INPUT.ihx OUTPUT.sms\n");
    return 2;
  }
  std::vector<uint8_t> image(0x10000, 0xFF);
  if (!ihex::Read(argv[1], image)) {
    std::fprintf(stderr, "smsfix: cannot read %s\n", argv[1]);
    return 1;
  }
  if (std::memcmp(image.data() + 0x7FF0, "TMR SEGA", 8) != 0) {
    std::fprintf(stderr, "smsfix: no \"TMR SEGA\" at $7FF0\n");
    return 1;
  }
  if ((image[0x7FFF] & 0x0F) != 0x0E) {
    std::fprintf(stderr, "smsfix: the size code at $7FFF is not 64 KB ($E)\n");
    return 1;
  }
  uint16_t sum = 0;
  for (size_t a = 0; a < image.size(); a++)
    if (a < 0x7FF0 || a >= 0x8000) sum = static_cast<uint16_t>(sum + image[a]);
  image[0x7FFA] = static_cast<uint8_t>(sum);
  image[0x7FFB] = static_cast<uint8_t>(sum >> 8);
  if (!Host_WriteFileAtomic(argv[2], image.data(), image.size())) {
    std::fprintf(stderr, "smsfix: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
