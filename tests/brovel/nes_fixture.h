// Super Brovel's NES mode as the program starts it, with synthetic iNES
// images loaded through the cartridge loader (on the loader's fixture):
// every 1 KB of PRG holds its own 1 KB bank number and every 1 KB of CHR
// $80 plus its number, so a probe of the program window or of pattern
// memory tells which bank sits there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brovel/core/bus.h"
#include "brovel/core/cpu.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/gfx.h"
#include "brovel/core/io.h"
#include "brovel/core/nes_mappers.h"
#include "brovel/core/nes_picture.h"
#include "brovel/core/settings.h"
#include "brovel/core/startup.h"
#include "platform/host.h"
#include "tests/brovel/cart_fixture.h"
#include "tests/support/test_support.h"

namespace brovel_nes_test {

using namespace brovel;

// An iNES image: the mapper's nibbles in bytes 6 and 7, flags6's low
// nibble (mirroring, battery, four tables) as given.
inline std::vector<uint8_t> NesImage(uint8_t mapper, uint8_t prg16, uint8_t chr8, uint8_t flags6 = 0) {
  std::vector<uint8_t> image = brovel_cart_test::Ines(prg16, chr8, static_cast<uint8_t>((mapper << 4) | (flags6 & 0x0F)),
                                                      static_cast<uint8_t>(mapper & 0xF0));
  const uint32_t prg = prg16 * 0x4000u;
  for (uint32_t o = 0; o < prg; o++) image[16 + o] = static_cast<uint8_t>(o >> 10);
  for (uint32_t o = 0; o < chr8 * 0x2000u; o++) image[16 + prg + o] = static_cast<uint8_t>(0x80 + (o >> 10));
  return image;
}

// The program-window byte and the picture-memory byte at an address.
inline int Prg(uint16_t address) { return RomImage[address]; }
inline int Pic(uint16_t address) { return NesPpuRegs.Memory[address & 0x3FFF]; }

// The S-CPU's side of the NES registers and program memory.
inline void BusWrite(uint16_t address, uint8_t value) { BUS_WriteByte(0, address, value); }
inline uint8_t BusRead(uint16_t address) { return BUS_ReadByte(0, address); }
// $2006 twice, then the bytes through $2007.
inline void PutPicture(uint16_t address, std::initializer_list<uint8_t> bytes) {
  BusWrite(0x2006, static_cast<uint8_t>(address >> 8));
  BusWrite(0x2006, static_cast<uint8_t>(address));
  for (uint8_t b : bytes) BusWrite(0x2007, b);
}
// Five MMC1 writes, bit 0 first.
inline void Mmc1(uint16_t address, uint8_t value) {
  for (int i = 0; i < 5; i++) BusWrite(address, static_cast<uint8_t>((value >> i) & 1));
}

// The loader's fixture (temporary program folder, message boxes
// recorded), with the machine started as the program starts it.
class NesTest : public brovel_cart_test::CartTest {
 protected:
  void SetUp() override {
    CartTest::SetUp();
    Brovel_StartUp();
  }
  void Load(const std::vector<uint8_t>& image, const std::string& name = "game.nes") {
    CartTest::Load(name, image);
    ASSERT_EQ(Cart.GameLoaded, 1) << Messages();
    ASSERT_EQ(Cart.NesMode, 1);
  }
};

}  // namespace brovel_nes_test
