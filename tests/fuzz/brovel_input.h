// What the Super Brovel fuzz targets share: a private folder (program
// folder, images, battery files, per-user folders), the machine started as
// the program starts it, no message boxes, and a small image to have a
// cartridge loaded.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "brovel/core/bus.h"
#include "brovel/core/cpu.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/joypad.h"
#include "brovel/core/settings.h"
#include "platform/host.h"

namespace fuzz_brovel {

inline std::string Folder;

inline THostAnswer SilentBox(const std::string&, const std::string&, THostIcon, THostButtons) {
  return HOST_ANSWER_OK;
}
inline void NoLog(uint8_t, const std::string&) {}

inline void WriteAll(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

inline void RemoveFolder() {
  std::error_code ec;
  std::filesystem::remove_all(Folder, ec);
}

// Removes every file of the folder (not the folders in it).
inline void RemoveFiles() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Folder, ec))
    if (entry.is_regular_file()) std::filesystem::remove(entry.path(), ec);
}

// MORVANE_FUZZ_FOLDER names a fixed folder (the test suite's runs), else a
// fresh one in memory when /dev/shm is there.
inline void Setup(const char* target) {
  const char* fixed = std::getenv("MORVANE_FUZZ_FOLDER");
  if (fixed && *fixed) {
    Folder = std::string(fixed) + "/";
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
  } else {
    std::string base = Host_FolderExists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string tmpl = base + "/brovel-fuzz-" + target + "-XXXXXX";
    char* dir = mkdtemp(tmpl.data());
    Folder = std::string(dir ? dir : "/tmp") + "/";
  }
  setenv("XDG_DATA_HOME", (Folder + "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (Folder + "config").c_str(), 1);
  std::filesystem::create_directories(Folder + "program");
  brovel::Settings.ProgramFolder = Folder + "program/";
  Host_SetMessageBoxProc(SilentBox);
  Host_SetLogProc(NoLog);
  brovel::BUS_Init();
  brovel::Cart_Init();
  brovel::Joypad_Init();
  brovel::SCPU = brovel::CPU_SCPUInstance();
  brovel::SA1CPU = brovel::CPU_SA1Instance();
  std::atexit(RemoveFolder);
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
