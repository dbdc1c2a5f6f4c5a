// Our own SPC file (demo/spc, written by make_tune) in the player, headless:
// the sound of the first 180 frames is pinned, and the notes come out as
// the C major scale upwards, measured by counting zero crossings per note.
#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/bus.h"
#include "frame/crc32.h"
#include "loader/gamepak.h"
#include "frame/state.h"
#include "shell/frameloop.h"
#include "shell/sound.h"
#include "tests/sfc/sound/sound_unit.h"

namespace {

std::string Tune() { return testing_support::SourceFolder() + "/demo/spc/morvane-scale.spc"; }

// As the headless runner counts it: every sample of every frame, 16-bit
// little-endian stereo.
uint32_t AddBlock(uint32_t crc) {
  std::vector<uint8_t> bytes;
  for (int32_t i = 0; i < SamplesPerFrame * 2; i++) {
    const uint16_t s = static_cast<uint16_t>(MixBuffer[i]);
    bytes.push_back(static_cast<uint8_t>(s));
    bytes.push_back(static_cast<uint8_t>(s >> 8));
  }
  return CRC32_Update(crc, bytes.data(), bytes.size());
}

TEST(SPCTune, PlaysTheScaleUpwards) {
  testing_support::TempFolders temp;
  ASSERT_TRUE(GamePak_Load(Tune()));
  ASSERT_EQ(CurrentSystem, sysSPC);

  std::vector<std::vector<int16_t>> notes(8);  // left samples per note
  uint32_t crc = 0;
  for (int frame = 0; frame < 180; frame++) {
    Main_RunFrame();
    crc = AddBlock(crc);
    const uint8_t note = SFC_APU_ReadPort(0);
    if (note < 8)
      for (int32_t i = 0; i < SamplesPerFrame; i++) notes[note].push_back(MixBuffer[2 * i]);
  }
  EXPECT_EQ(crc, 0x4F8E1BE2u);
  EXPECT_EQ(SFC_APU_ReadPort(0), 8);

  const double scale[8] = {261.63, 293.66, 329.63, 349.23, 392.00, 440.00, 493.88, 523.25};
  double previous = 0;
  for (int n = 0; n < 8; n++) {
    // The middle of the note, away from its attack and release.
    const std::vector<int16_t>& s = notes[n];
    ASSERT_GT(s.size(), 8000u) << n;
    const size_t from = 2000, to = s.size() - 2000;
    int crossings = 0;
    for (size_t i = from + 1; i < to; i++) crossings += (s[i - 1] < 0) != (s[i] < 0);
    const double hz = crossings / 2.0 / (static_cast<double>(to - from) / 44100.0);
    EXPECT_NEAR(hz, scale[n], scale[n] * 0.02) << "note " << n;
    EXPECT_GT(hz, previous) << "note " << n;
    previous = hz;
  }
}

TEST(SPCTune, ResetRestartsTheSong) {
  testing_support::TempFolders temp;
  ASSERT_TRUE(GamePak_Load(Tune()));
  for (int frame = 0; frame < 60; frame++) Main_RunFrame();
  EXPECT_GT(SFC_APU_ReadPort(0), 0);
  Chip_ResetAll();
  EXPECT_EQ(SMPCore.PC, 0x0200);
  for (int frame = 0; frame < 2; frame++) Main_RunFrame();
  EXPECT_EQ(SFC_APU_ReadPort(0), 0);
}

// A state file of the player holds "SMP2", "SDSP" and "SAPU": after a load
// the song goes on exactly as it did after the save.
TEST(SPCTune, StateRestoresTheSoundUnit) {
  testing_support::TempFolders temp;
  ASSERT_TRUE(GamePak_Load(Tune()));
  for (int frame = 0; frame < 40; frame++) Main_RunFrame();
  ASSERT_TRUE(State_SaveFile(Tune()));
  for (int frame = 0; frame < 25; frame++) Main_RunFrame();
  const TSPC700State cpu = SMPCore;
  const TDSPVoice voice = DSP.Voice[0];
  const std::vector<uint8_t> ram(APURAM, APURAM + kAPURAMSize);
  for (int frame = 0; frame < 10; frame++) Main_RunFrame();
  ASSERT_TRUE(State_LoadFile(Tune()));
  for (int frame = 0; frame < 25; frame++) Main_RunFrame();
  EXPECT_EQ(SMPCore.PC, cpu.PC);
  EXPECT_EQ(SMPCore.StepIndex, cpu.StepIndex);
  EXPECT_EQ(SMPCore.Y, cpu.Y);
  EXPECT_EQ(DSP.Voice[0].PitchCounter, voice.PitchCounter);
  EXPECT_EQ(DSP.Voice[0].Envelope, voice.Envelope);
  EXPECT_TRUE(std::equal(ram.begin(), ram.end(), APURAM));
}

TEST(SPCTune, ShortFilesAreRefused) {
  testing_support::TempFolders temp;
  std::vector<uint8_t> file = testing_support::ReadFile(Tune());
  ASSERT_EQ(file.size(), 0x10200u);
  // Without the RAM under the boot program the file still plays; the RAM
  // there comes from the 64 KB image.
  file.resize(0x10180);
  file[0x100 + 0xFFC0] = 0xAB;
  testing_support::WriteFile(temp.Path("short.spc"), file);
  ASSERT_TRUE(GamePak_Load(temp.Path("short.spc")));
  EXPECT_EQ(APURAM[0xFFC0], 0xAB);
  // One byte fewer and the S-DSP registers are incomplete: refused, and
  // the tune before plays on.
  file.resize(0x1017F);
  testing_support::WriteFile(temp.Path("shorter.spc"), file);
  testing_support::LogCapture log;
  EXPECT_FALSE(GamePak_Load(temp.Path("shorter.spc")));
  EXPECT_EQ(CurrentSystem, sysSPC);
  EXPECT_EQ(ImageName, temp.Path("short.spc"));
  EXPECT_TRUE(log.Contains(
      "SPC file refused: it holds 65919 bytes, fewer than the 65920 that RAM and S-DSP registers "
      "need."));
}

// The player's memory view shows the SPC700's address space without side
// effects; the SPC700's own read clears a timer output.
TEST(SPCTune, MemoryViewPeeks) {
  testing_support::TempFolders temp;
  ASSERT_TRUE(GamePak_Load(Tune()));
  for (int frame = 0; frame < 3; frame++) Main_RunFrame();
  SMPIO.TimerOutput[0] = 3;
  EXPECT_EQ(Bus_DebugRead(0xFD), 3);
  EXPECT_EQ(Bus_DebugRead(0xFD), 3);
  EXPECT_EQ(Bus_DebugRead(0x0200), 0x8F);
  EXPECT_EQ(SFC_SMP_ReadByte(0xFD), 3);
  EXPECT_EQ(SFC_SMP_ReadByte(0xFD), 0);
}

}  // namespace
