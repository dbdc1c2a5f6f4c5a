// The committed seeds of the image fuzz targets load what they are there
// for: large images (above 64 KB) of the machines they name, and the Disk
// System seed a real side, so the fuzzers start from inputs that reach the
// machines and not only the loader's refusals.
#include "frame/image.h"
#include "nes/disk_writer.h"
#include "tests/fuzz/image_input.h"
#include "tests/loader/loader_fixture.h"

using namespace loader_test;

namespace {

class FuzzSeeds : public LoaderTest {
 protected:
  // Loads a seed laid out as tests/fuzz/image_input.h says.
  bool LoadSeed(const std::string& relative) {
    Bytes input = testing_support::ReadFile(testing_support::SourceFolder() + "/tests/fuzz/seeds/" + relative);
    EXPECT_GE(input.size(), 4u) << relative;
    if (input.size() < 4) return false;
    size_t companion = static_cast<size_t>(input[2] | (input[3] << 8));
    EXPECT_EQ(companion, 0u) << relative << ": no second file";
    const char* name = fuzz_image::kNames[input[0] % fuzz_image::kNameCount].File;
    return GamePak_Load(Write(name, Bytes(input.begin() + 4, input.end())));
  }
};

TEST_F(FuzzSeeds, LargeImagesLoadAsTheirMachines) {
  struct Seed {
    const char* file;
    TSystemCode system;
  } seeds[] = {
      {"gamepak_load/ines_mmc1_256k", sysNES},
      {"gamepak_load/sfc_lorom_512k", sysSFC},
      {"machine/nes_uxrom_128k", sysNES},
  };
  for (const Seed& s : seeds) {
    SCOPED_TRACE(s.file);
    ASSERT_TRUE(LoadSeed(s.file));
    EXPECT_EQ(CurrentSystem, s.system);
    EXPECT_GT(ImageSize, 65536);
  }
}

// The machine target's Master System seed is our demo, which runs frames.
TEST_F(FuzzSeeds, MasterSystemSeedLoadsTheDemo) {
  ASSERT_TRUE(LoadSeed("machine/sms_demo"));
  EXPECT_EQ(CurrentSystem, sysSMS);
  EXPECT_EQ(ImageSize, 65536);
}

TEST_F(FuzzSeeds, DiskSystemSeedLoadsARealSide) {
  Write("program/nes/disksys.rom", Bytes(8192, 0xEA));
  ASSERT_TRUE(LoadSeed("gamepak_load/fds_one_side"));
  EXPECT_EQ(CurrentSystem, sysNES);
  EXPECT_GT(ImageSize, 100);
  EXPECT_TRUE(DiskSides[0].valid);
}

}  // namespace
