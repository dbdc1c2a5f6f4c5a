// gbfix: the last build step of our Game Boy demo. Reads the linker's Intel
// HEX file, places its bytes into a 32 KB image (unused bytes $FF), checks
// that the cartridge logo is at $0104, and writes the header checksum
// ($014D) and the global checksum ($014E-$014F, big-endian) into it.
//
//   gbfix INPUT.ihx OUTPUT.gb
#include <cstdint>
#include <cstdio>
#include <vector>

#include "demo/ihex.h"
#include "platform/host_file.h"
#include "systems/gb/dmg_header.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gbfix INPUT.ihx OUTPUT.gb\n");
    return 2;
  }
  std::vector<uint8_t> image(0x8000, 0xFF);
  if (!ihex::Read(argv[1], image)) {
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
