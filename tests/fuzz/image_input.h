// The input layout shared by the fuzz targets that load images: the input
// picks the file's name (and so its extension) and may carry a second file
// beside it, the next part of a split set or an IPS patch of the same name.
//
// Input: byte 0 picks the file name, byte 1 the companion file (0 none,
// 1 next part, 2 patch), bytes 2-3 the length of the companion file (little
// endian), which is the end of the input; the image file is everything in
// between, so its length comes from the input's size (up to the arena).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "frame/chip.h"
#include "frame/common.h"
#include "frame/folders.h"
#include "loader/gamepak.h"
#include "shell/frameloop.h"
#include "frame/rom.h"
#include "platform/host.h"
#include "tests/fuzz/fuzz_folder.h"

namespace fuzz_image {

struct TName {
  const char* File;
  const char* NextPart;
};

// Every extension of the open dialog, and the names of the split sets.
inline const TName kNames[] = {
    {"game.sfc", nullptr},     {"game.smc", nullptr},      {"game.1", "game.2"},
    {"SF8SMALL.078", "SF8SMALM.078"}, {"game.nes", nullptr}, {"game.unf", nullptr},
    {"game.fds", nullptr},     {"game.gb", nullptr},       {"game.gba", nullptr},
    {"game.crt", nullptr},     {"game.d64", nullptr},      {"game.nds", nullptr},
    {"game.sms", nullptr},     {"game.sc", nullptr},       {"game.sg", nullptr},
    {"game.spc", nullptr},     {"game.md", nullptr},       {"game.pce", nullptr},
    {"game.a26", nullptr},     {"game.dsk", nullptr},      {"game.286", nullptr},
    {"game.swc", "game.twc"},  {"game", nullptr},          {"game.gbc", nullptr},
    {"game.fig", nullptr},     {"game.ufo", nullptr},      {"SF4GAMES.058", "SF4GAMET.058"},
};
constexpr size_t kNameCount = sizeof(kNames) / sizeof(kNames[0]);

inline std::string Folder;

inline THostAnswer SilentBox(const std::string&, const std::string&, THostIcon, THostButtons) {
  return HOST_ANSWER_OK;
}

inline void WriteAll(const std::string& path, const uint8_t* data, size_t size) {
  fuzz_folder::WriteAll(path, data, size);
}

// A private folder for the files (fuzz_folder.h), no message boxes.
inline void Setup(const char* target) {
  Shell_Init();
  Folder = fuzz_folder::Make(target);
  Common_SetProgramFolder(Folder + "program/");
  Folders_Create();
  // A stand-in disk-system BIOS, so that ".fds" inputs reach the disk drive
  // and the disk writer.
  std::filesystem::create_directories(Folder + "program/nes");
  const std::vector<uint8_t> bios(8192, 0xEA);
  WriteAll(Folder + "program/nes/disksys.rom", bios.data(), bios.size());
  Host_SetMessageBoxProc(SilentBox);
}

struct TInputFiles {
  const TName* Name = nullptr;
  std::string Image;   // full path of the image file
  std::string Second;  // file name of the companion, "" for none
};

// Writes the files an input describes; false when it is too short.
inline bool WriteInput(const uint8_t* data, size_t size, TInputFiles& files) {
  if (size < 4) return false;
  files.Name = &kNames[data[0] % kNameCount];
  uint8_t companion = data[1] % 3;
  size_t secondLength = static_cast<size_t>(data[2] | (data[3] << 8));
  data += 4;
  size -= 4;
  if (secondLength > size) secondLength = size;
  size_t length = size - secondLength;
  if (length > kRomArenaSize) length = kRomArenaSize;

  files.Image = Folder + files.Name->File;
  WriteAll(files.Image, data, length);
  files.Second.clear();
  if (companion == 1 && files.Name->NextPart) files.Second = files.Name->NextPart;
  if (companion == 2) files.Second = Common_ChangeExt(files.Name->File, ".ips");
  if (!files.Second.empty()) WriteAll(Folder + files.Second, data + size - secondLength, secondLength);
  return true;
}

// Dismantles the machine (battery and clock files go to the folder too) and
// removes every file the input and the machine made.
inline void Cleanup(const TInputFiles& files) {
  Chip_DetachAll();
  unlink(files.Image.c_str());
  if (!files.Second.empty()) unlink((Folder + files.Second).c_str());
  for (const char* ext : {".srm", ".sav", ".bbd", ".b01", ".rtc"})
    unlink((Folder + Common_ChangeExt(files.Name->File, ext)).c_str());
}

}  // namespace fuzz_image
