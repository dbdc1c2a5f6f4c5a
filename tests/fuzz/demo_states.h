// What the state fuzz target (machine_state.cpp) and the seed maker share:
// our demos, each on its machine (Morvane's, or Super Brovel's for the two
// Super Famicom rows so marked), copied into the target's folder with the
// battery RAM that comes with them, and the IBM PC's test BIOS as the user
// data file "ibm/bios.bin". Both engines are started in the folder that
// fuzz_brovel::Setup made.
//
// An input of the target, and a seed, is one byte that picks the demo (its
// index here, modulo the count) and the demo's state file after it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/settings.h"
#include "brovel/core/state_file.h"
#include "frame/chip.h"
#include "frame/common.h"
#include "frame/console.h"
#include "frame/folders.h"
#include "frame/state.h"
#include "loader/gamepak.h"
#include "platform/host_file.h"
#include "shell/frameloop.h"
#include "tests/fuzz/brovel_input.h"

namespace demo_states {

struct TDemo {
  const char* Seed;       // the seed's file name in seeds/machine_state/
  const char* Image;      // below demo/
  const char* Companion;  // the battery RAM beside the image, or nullptr
  bool Brovel;            // Super Brovel's machine
};

inline constexpr TDemo kDemos[] = {
    {"nes", "nes/nes-demo.nes", nullptr, false},
    {"sfc", "sfc/sfc-demo.sfc", nullptr, false},
    {"sa1", "sfc-sa1/sa1-demo.sfc", "sa1-demo.srm", false},
    {"sdd1", "sdd1/sdd1-demo.sfc", nullptr, false},
    {"gb", "gb/gb-demo.gb", nullptr, false},
    {"sms", "sms/sms-demo.sms", nullptr, false},
    {"smd", "smd/smd-demo.md", nullptr, false},
    {"c64", "c64/c64-demo.crt", nullptr, false},
    {"ibmpc", "ibmpc/ibmpc-demo.286", nullptr, false},
    {"spc", "spc/morvane-scale.spc", nullptr, false},
    {"brovel_sfc", "sfc/sfc-demo.sfc", nullptr, true},
    {"brovel_sa1", "sfc-sa1/sa1-demo.sfc", "sa1-demo.srm", true},
};
inline constexpr size_t kDemoCount = sizeof(kDemos) / sizeof(kDemos[0]);

inline void NoSink(const TShortStr&, bool, uint8_t) {}

inline std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> data;
  Host_ReadFileAll(path, data, 64u << 20);
  return data;
}

// The image files and battery RAM as the demo folder holds them.
struct TFiles {
  std::string Image;
  std::vector<uint8_t> Companion;
  std::string CompanionPath;
};
inline TFiles Files[kDemoCount];

// Morvane's side in the folder fuzz_brovel::Setup made (its machine is
// started there already), the demos copied from the source tree's demo/.
inline void Setup(const std::string& demoFolder) {
  const std::string& folder = fuzz_brovel::Folder;
  Shell_Init();
  Console_SetSink(NoSink);
  Common_SetProgramFolder(folder + "program/");
  Folders_Create();
  Host_SetMessageBoxProc(fuzz_brovel::SilentBox);
  std::filesystem::create_directories(UserFolder + "ibm");
  const std::vector<uint8_t> bios = ReadAll(demoFolder + "ibmpc/morvane-bios.bin");
  fuzz_brovel::WriteAll(UserFolder + "ibm/bios.bin", bios.data(), bios.size());
  for (size_t i = 0; i < kDemoCount; i++) {
    const std::filesystem::path source = demoFolder + kDemos[i].Image;
    Files[i].Image = folder + "demos/" + source.filename().string();
    std::filesystem::create_directories(folder + "demos");
    const std::vector<uint8_t> image = ReadAll(source.string());
    fuzz_brovel::WriteAll(Files[i].Image, image.data(), image.size());
    if (kDemos[i].Companion) {
      Files[i].CompanionPath = folder + "demos/" + kDemos[i].Companion;
      Files[i].Companion = ReadAll((source.parent_path() / kDemos[i].Companion).string());
    }
  }
}

// The demo loaded afresh: its battery RAM as the demo folder has it, no
// clock file an earlier machine wrote.
inline bool Load(size_t demo) {
  const TFiles& f = Files[demo];
  if (!f.CompanionPath.empty()) fuzz_brovel::WriteAll(f.CompanionPath, f.Companion.data(), f.Companion.size());
  if (kDemos[demo].Brovel) {
    brovel::Settings.SRAMTransfer = 1;
    return brovel::Cart_Load(f.Image);
  }
  std::filesystem::remove(UserFolder + "ibm/rtc.bin");
  return GamePak_Load(f.Image) && CurrentSystem != sysNone;
}

inline void RunFrame(size_t demo) {
  if (kDemos[demo].Brovel)
    brovel::FrameLoop_RunFrame();
  else
    Main_RunFrame();
}

// The machine dismantled without writing its battery RAM or clock files
// over the demo's (Super Brovel writes the outgoing cartridge's at the
// next load).
inline void Unload(size_t demo) {
  if (kDemos[demo].Brovel)
    brovel::Cart.CartBattery = 0;
  else
    Chip_DetachAll();
}

// The state file of the loaded demo.
inline std::string StateFile(size_t demo) {
  if (kDemos[demo].Brovel) return fuzz_brovel::Folder + "state.S00";
  return State_FileName(ImageName);
}

inline bool LoadState(size_t demo) {
  if (kDemos[demo].Brovel) return brovel::StateFile_Read(StateFile(demo));
  return State_LoadFile(ImageName, false);
}

inline bool SaveState(size_t demo) {
  if (kDemos[demo].Brovel) return brovel::StateFile_Write(StateFile(demo));
  return State_SaveFile(ImageName);
}

// Where the save's date lies in a state file: Morvane's "BPS3", length,
// version, one, product[32], date[4]; Super Brovel's "BPS2", length,
// versions[2], product[64], description[64], author[32], date[4].
inline size_t DateOffset(bool brovel) { return brovel ? 8 + 162 : 8 + 34; }

}  // namespace demo_states
