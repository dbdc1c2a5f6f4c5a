// What the Super Brovel fuzz targets share: a private folder (program
// folder, images, battery files, per-user folders; fuzz_folder.h), the
// machine started as the program starts it, no message boxes, and a small
// image to have a cartridge loaded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "brovel/core/bus.h"
#include "brovel/core/cpu.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/joypad.h"
#include "brovel/core/settings.h"
#include "platform/host.h"
#include "tests/fuzz/fuzz_folder.h"

namespace fuzz_brovel {

inline std::string Folder;

inline THostAnswer SilentBox(const std::string&, const std::string&, THostIcon, THostButtons) {
  return HOST_ANSWER_OK;
}
inline void NoLog(uint8_t, const std::string&) {}

inline void WriteAll(const std::string& path, const uint8_t* data, size_t size) {
  fuzz_folder::WriteAll(path, data, size);
}

// Removes every file of the folder (not the folders in it).
inline void RemoveFiles() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Folder, ec))
    if (entry.is_regular_file()) std::filesystem::remove(entry.path(), ec);
}

// The folder (fuzz_folder.h) with the program folder in it; the machine as
// the program starts it.
inline void Setup(const char* target) {
  Folder = fuzz_folder::Make(target);
  std::filesystem::create_directories(Folder + "program");
  brovel::Settings.ProgramFolder = Folder + "program/";
  Host_SetMessageBoxProc(SilentBox);
  Host_SetLogProc(NoLog);
  brovel::BUS_Init();
  brovel::Cart_Init();
  brovel::Joypad_Init();
  brovel::SCPU = brovel::CPU_SCPUInstance();
  brovel::SA1CPU = brovel::CPU_SA1Instance();
}

// A 64 KB LoROM image with the title given (battery RAM of 8 KB).
inline std::vector<uint8_t> SmallImage(const char* title) {
  std::vector<uint8_t> image(0x10000, 0xEA);
  for (int i = 0; i < 21; i++) image[0x7FC0 + i] = static_cast<uint8_t>(*title ? *title++ : ' ');
  image[0x7FD5] = 0x20;
  image[0x7FD6] = 0x02;
  image[0x7FD7] = 0x06;
  image[0x7FD8] = 0x03;
  image[0x7FFC] = 0x00;
  image[0x7FFD] = 0x80;
  return image;
}

// Loads a small image under name; the cartridge's battery and base-unit
// files are not written at the next load.
inline void LoadSmall(const char* name, const char* title) {
  const std::vector<uint8_t> image = SmallImage(title);
  WriteAll(Folder + name, image.data(), image.size());
  brovel::Cart_Load(Folder + name);
  brovel::Cart.CartBattery = 0;
  brovel::Cart.BsxBaseUnit = 0;
}

}  // namespace fuzz_brovel
