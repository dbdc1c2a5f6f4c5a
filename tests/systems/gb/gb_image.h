// Small Game Boy images made by the tests: a 32 KB (or larger) image with
// the logo, a chosen cartridge type and RAM size, and machine code placed
// at $0150 (the entry at $0100 jumps there). Helpers load an image through
// the loader, run the machine by processor cycles or until an address, and
// take what frames leave for comparing two ways of running them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frame/bus.h"
#include "frame/sched.h"
#include "frame/video.h"
#include "loader/gamepak.h"
#include "systems/gb/dmg_cpu.h"
#include "systems/gb/dmg_header.h"
#include "systems/gb/dmg_ppu.h"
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

// What frames left: the picture and sound of each, the processor's
// registers and step, work RAM, high RAM, video memory, the picture unit's
// registers and OAM, the timer and IF.
struct TMachineView {
  testing_support::TFrameCRCs Frames;
  std::vector<uint8_t> Registers, WorkRAM, HighRAM, VideoRAM, PPU;
  int32_t Step = 0;
  uint16_t Counter = 0, TIMA = 0;
  uint8_t TimerLevel = 0, IF = 0;
};

// The frames, then the machine run on to the end of the line's drawing if
// it stopped inside (drawing runs behind: the window dot count lags until
// then), so that two ways of running compare alike.
inline TMachineView RunFrames(int n) {
  TMachineView v;
  v.Frames = testing_support::RunFrameCRCs(n);
  for (int i = 0; i < 2000 && DMG_PPU_Drawing() && EventList; i++) Sched_RunNext();
  TSM83Registers r;
  DMG_CPU_GetRegisters(r);
  v.Registers.resize(16);
  CPU_SM83_StoreRegisters(r, v.Registers.data());
  v.WorkRAM.assign(WorkRAM, WorkRAM + 0x2000);
  v.HighRAM.assign(DMGIO.HighRAM, DMGIO.HighRAM + sizeof(DMGIO.HighRAM));
  v.VideoRAM.assign(::VideoRAM, ::VideoRAM + 0x2000);
  const uint8_t* ppu = reinterpret_cast<const uint8_t*>(&DMGPPU);
  v.PPU.assign(ppu, ppu + sizeof(DMGPPU));
  v.Step = DMGCPU.Step;
  v.Counter = DMGIO.Counter;
  v.TIMA = DMGIO.TIMA;
  v.TimerLevel = DMGIO.TimerLevel;
  v.IF = DMGIO.IF;
  return v;
}

// Every row of the frame bitmap black and video memory 0, so that two runs
// to compare start alike: a frame that is not presented keeps odd rows from
// before, and a load leaves video memory as the last machine had it.
inline void ClearPictureAndVideoRAM() {
  for (int32_t row = 0; row < FrameHeight; row++) Video_FillLine(0, row, FrameWidth);
  std::memset(::VideoRAM, 0, 0x2000);
}

// firstPicture false: the first frame's picture is left out (after a load
// its odd rows are whatever the bitmap held).
inline void ExpectSame(const TMachineView& a, const TMachineView& b, bool firstPicture = true) {
  std::vector<uint32_t> pa = a.Frames.Picture, pb = b.Frames.Picture;
  if (!firstPicture && !pa.empty() && !pb.empty()) {
    pa.erase(pa.begin());
    pb.erase(pb.begin());
  }
  EXPECT_EQ(pa, pb);
  EXPECT_EQ(a.Frames.Sound, b.Frames.Sound);
  EXPECT_EQ(a.Registers, b.Registers);
  EXPECT_EQ(a.Step, b.Step);
  EXPECT_TRUE(a.WorkRAM == b.WorkRAM) << "work RAM";
  EXPECT_EQ(a.HighRAM, b.HighRAM);
  EXPECT_TRUE(a.VideoRAM == b.VideoRAM) << "video memory";
  EXPECT_EQ(a.PPU, b.PPU) << "picture unit registers and OAM";
  EXPECT_EQ(a.Counter, b.Counter);
  EXPECT_EQ(a.TIMA, b.TIMA);
  EXPECT_EQ(a.TimerLevel, b.TimerLevel);
  EXPECT_EQ(a.IF, b.IF);
}

}  // namespace gbimage
