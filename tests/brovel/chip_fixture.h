// A started machine for the cartridge chips' tests: the program folder in a
// temporary folder, Brovel_StartUp, and a load of a synthetic image.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brovel/core/gamepak.h"
#include "brovel/core/settings.h"
#include "brovel/core/startup.h"
#include "frame/common.h"
#include "platform/host.h"
#include "tests/support/test_support.h"

namespace brovel_test {

// A LoROM-layout image: at even offsets the number of its 32 KB piece plus
// $10, at odd ones half the offset; the header at $7FC0 with the map and
// ROM type given (the size byte from the size), the S-CPU's reset at $8000 running BRA * there.
inline std::vector<uint8_t> ChipImage(uint32_t size, uint8_t map, uint8_t romType) {
  uint8_t romSize = 0;
  while ((1024u << romSize) < size) romSize++;
  std::vector<uint8_t> rom(size);
  for (uint32_t i = 0; i < size; i++) rom[i] = static_cast<uint8_t>((i & 1) ? i >> 1 : (i >> 15) + 0x10);
  const char title[] = "BROVEL CHIP TEST     ";
  std::copy(title, title + 21, rom.begin() + 0x7FC0);
  rom[0x7FD5] = map;
  rom[0x7FD6] = romType;
  rom[0x7FD7] = romSize;
  rom[0x7FD8] = 0x05;
  rom[0x7FFC] = 0x00;
  rom[0x7FFD] = 0x80;
  rom[0x0000] = 0x80;  // BRA *
  rom[0x0001] = 0xFE;
  return rom;
}

class ChipMachine : public ::testing::Test {
 protected:
  testing_support::TempFolders temp_;
  brovel::TBrovelSettings saved_ = brovel::Settings;
  void SetUp() override {
    brovel::Settings = brovel::TBrovelSettings();
    brovel::Settings.ProgramFolder = temp_.Path("program");
    Host_CreateFolder(brovel::Settings.ProgramFolder);
    brovel::Brovel_StartUp();
    // No outgoing cartridge: nothing is saved before the first load.
    brovel::Cart = brovel::TCartState{};
  }
  void TearDown() override {
    brovel::Cart.CartBattery = 0;
    brovel::Settings = saved_;
  }
  // Loads the image as a file of the name; the chip code must follow.
  void LoadImage(const std::vector<uint8_t>& image, uint8_t chip, const std::string& name = "chip.sfc") {
    const std::string path = temp_.Path(name);
    testing_support::WriteFile(path, image);
    brovel::Cart_Load(path);
    ASSERT_EQ(brovel::Cart.GameLoaded, 1);
    ASSERT_EQ(brovel::Cart.CartChipType, chip);
    Common_ZeroBytes(brovel::BatteryRAM, brovel::kBatteryRAMSize);
  }
  std::string Path(const std::string& name) const { return temp_.Path(name); }
};

}  // namespace brovel_test
