// Small Game Boy images made by the tests: a 32 KB (or larger) image with
// the logo, a chosen cartridge type and RAM size, and machine code placed
// at $0150 (the entry at $0100 jumps there). Helpers load an image through
// the loader and run the machine by processor cycles or until an address.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "loader/gamepak.h"
#include "frame/sched.h"
#include "systems/gb/dmg_cpu.h"
#include "systems/gb/dmg_header.h"
#include "tests/support/test_support.h"

namespace gbimage {

inline std::vector<uint8_t> Make(const std::vector<uint8_t>& code, uint8_t cartType = 0x00,
                                 uint8_t ramCode = 0x00, uint32_t size = 0x8000) {
  std::vector<uint8_t> image(size, 0x00);
  std::memcpy(image.data() + 0x104, DMGLogo, 48);
  std::memcpy(image.data() + 0x134, "GBTEST", 6);
  image[0x147] = cartType;
  image[0x148] = 0x00;
  image[0x149] = ramCode;
  image[0x100] = 0x00;  // NOP
  image[0x101] = 0xC3;  // JP $0150
  image[0x102] = 0x50;
  image[0x103] = 0x01;
  std::memcpy(image.data() + 0x150, code.data(), code.size());
  return image;
}

// Writes the image into the temporary folder and loads it.
inline bool Load(testing_support::TempFolders& temp, const std::vector<uint8_t>& image,
                 const std::string& name = "test.gb") {
  const std::string path = temp.Path(name);
  testing_support::WriteFile(path, image);
  return GamePak_Load(path) && CurrentSystem == sysDMG;
}

// Runs scheduler events until the processor has run n machine cycles.
inline void RunCycles(uint32_t n) {
  uint32_t done = 0;
  while (done < n) {
    const bool cpu = EventList->Callback == DMG_CPU_Event;
    Sched_RunNext();
    if (cpu) done++;
  }
}

// Runs until the processor is about to fetch at pc (at most limit cycles);
// true when it got there.
inline bool RunToPC(uint16_t pc, uint32_t limit = 2000000) {
  for (uint32_t i = 0; i < limit; i++) {
    if (CPU_SM83_AtFetch(DMGCPU) && DMGCPU.PC == pc) return true;
    RunCycles(1);
  }
  return false;
}

}  // namespace gbimage
