// Arbitrary bytes through the image loader. The input chooses the file's
// extension and may carry a second file beside it: the next part of a split
// set, or an IPS patch of the same name.
//
// Input: byte 0 picks the file name, byte 1 the companion file (0 none,
// 1 next part, 2 patch), bytes 2-3 the length of the image file (little
// endian); the image bytes follow, and the rest is the companion file.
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
#include "frame/gamepak.h"
#include "platform/host.h"

namespace {

struct TName {
  const char* File;
  const char* NextPart;
};

// Every extension of the open dialog, and the names of the split sets.
const TName kNames[] = {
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

std::string Folder;

THostAnswer SilentBox(const std::string&, const std::string&, THostIcon, THostButtons) {
  return HOST_ANSWER_OK;
}

void WriteAll(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

void Clear(const std::string& name) { unlink((Folder + name).c_str()); }

void RemoveFolder() {
  std::error_code ec;
  std::filesystem::remove_all(Folder, ec);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/morvane-fuzz-gamepak-XXXXXX";
  char* dir = mkdtemp(tmpl);
  Folder = std::string(dir ? dir : "/tmp") + "/";
  setenv("XDG_DATA_HOME", (Folder + "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (Folder + "config").c_str(), 1);
  Common_SetProgramFolder(Folder + "program/");
  Folders_Create();
  // A stand-in disk-system BIOS, so that ".fds" inputs reach the disk writer.
  std::filesystem::create_directories(Folder + "program/nes");
  const std::vector<uint8_t> bios(8192, 0xEA);
  WriteAll(Folder + "program/nes/disksys.rom", bios.data(), bios.size());
  Host_SetMessageBoxProc(SilentBox);
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const TName& name = kNames[data[0] % kNameCount];
  uint8_t companion = data[1] % 3;
  size_t length = static_cast<size_t>(data[2] | (data[3] << 8));
  data += 4;
  size -= 4;
  if (length > size) length = size;

  WriteAll(Folder + name.File, data, length);
  std::string second;
  if (companion == 1 && name.NextPart) second = name.NextPart;
  if (companion == 2) second = Common_ChangeExt(name.File, ".ips");
  if (!second.empty()) WriteAll(Folder + second, data + length, size - length);

  GamePak_Load(Folder + name.File);
  Chip_DetachAll();  // battery and clock files go to the folder too

  Clear(name.File);
  if (!second.empty()) Clear(second);
  for (const char* ext : {".srm", ".sav", ".bbd", ".b01", ".rtc"}) Clear(Common_ChangeExt(name.File, ext));
  return 0;
}
