// A DSP cartridge loaded by the loader and driven through the S-CPU's bus:
// LoROM with ROM size byte 10 puts the data register at $20:8000 and the
// status register at $20:C000 (HiROM: $00:6000 and $00:7000).
#pragma once

#include <string>
#include <vector>

#include "brovel/core/dsp1.h"
#include "brovel/core/dsp_if.h"
#include "brovel/core/st010.h"
#include "tests/brovel/cart_fixture.h"

namespace brovel_cart_test {

class DspTest : public CartTest {
 protected:
  uint8_t DataBank = 0x20, StatusBank = 0x20;
  uint16_t DataAddress = 0x8000, StatusAddress = 0xC000;

  void SetUp() override {
    CartTest::SetUp();
    // What the program start does.
    DSP1_Init();
    DSP_PowerOn();
    ST010_Init();
  }

  // Loads a DSP cartridge of the given title (it picks the program).
  void LoadDsp(const std::string& title, bool hiRom = false) {
    THeader h;
    h.Title = title;
    h.RomType = 0x03;
    h.RomSize = 10;
    if (hiRom) {
      Load("dsp.sfc", HiRom(0x100000, h));
      DataBank = StatusBank = 0x00;
      DataAddress = 0x6000;
      StatusAddress = 0x7000;
    } else {
      Load("dsp.sfc", LoRom(0x100000, h));
    }
    ASSERT_EQ(Cart.CartChipType, kChipDsp) << Messages();
  }

  uint8_t Status() const { return BUS_ReadByte(StatusBank, StatusAddress); }
  uint8_t ReadByte() const { return BUS_ReadByte(DataBank, DataAddress); }
  void WriteByte(uint8_t value) const { BUS_WriteByte(DataBank, DataAddress, value); }
  uint16_t ReadWord() const {
    const uint8_t low = ReadByte();
    return static_cast<uint16_t>(low | ReadByte() << 8);
  }
  void WriteWord(uint16_t value) const {
    WriteByte(static_cast<uint8_t>(value));
    WriteByte(static_cast<uint8_t>(value >> 8));
  }
  std::vector<uint16_t> ReadWords(size_t count) const {
    std::vector<uint16_t> out;
    for (size_t i = 0; i < count; i++) out.push_back(ReadWord());
    return out;
  }
  std::vector<uint8_t> ReadBytes(size_t count) const {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; i++) out.push_back(ReadByte());
    return out;
  }
};

}  // namespace brovel_cart_test
