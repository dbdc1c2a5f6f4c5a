// The picture-unit scenes (tests/sfc/ppu/sfc_ppu_scenes.h) written through
// Super Brovel's B bus, drawn by its frame loop, and compared line by line
// with the per-pixel model. The model is told the choices this picture
// unit makes otherwise, so every other pixel must match:
// - vertical mosaic: screen line v shows source line (v's block start) + 1
//   (lines 1-4 with blocks of 2: 1, 3, 3, 5; the model: 1, 1, 3, 3);
// - sprites are square: OBJSEL sizes 6 and 7 repeat 0 and 1 (8/16, 8/32);
// - a sprite's tiles step on past the end of a tile row (+16 words a
//   column, +256 a row), where the model wraps within the row of 16;
// - the brightness row is the display's BrightnessLevels row.
// Time over (34 tiles a line) is the sprite table's own case
// (BrovelOBJ, picture_unit_test.cpp); these scenes stay below it.
#include <string>

#include "brovel/core/bg.h"
#include "brovel/core/oam.h"
#include "brovel/core/vram.h"
#include "tests/brovel/picture_fixture.h"
#include "tests/sfc/ppu/sfc_ppu_model.h"
#include "tests/sfc/ppu/sfc_ppu_scenes.h"

namespace brovel_test {
namespace {

using sfc_ppu_test::Rng;
using sfc_ppu_test::SceneBus;

class BrovelModel : public sfc_ppu_test::PPUModel {
 public:
  using PPUModel::PPUModel;

 protected:
  int MosaicSource(int line) const override { return BgMosaicTables[a_.MOSAIC >> 4][line & 255]; }
  void SpriteSize(int n, int& w, int& h) const override {
    const int big = (a_.OAM[512 + n / 4] >> ((n % 4) * 2 + 1)) & 1;
    w = h = SpriteSizeTable[a_.OBJSEL >> 5][big];
  }
  uint32_t SpriteTile(int n, int row, int col) const override {
    const uint8_t* e = &a_.OAM[n * 4];
    const uint32_t table = (a_.OBJSEL & 7) * 2 + ((e[3] & 1) ? ((a_.OBJSEL >> 3) & 3) + 1 : 0);
    return ((table * 256 + e[2]) * 16 + row * 256 + col * 16) & 0x7FFF;
  }
  const uint8_t* BrightnessRow() const override { return BrightnessLevels[b_.INIDISP & 15]; }
};

class BrovelScenes : public PictureTest {
 protected:
  SceneBus Writer{[](uint8_t low, uint8_t v) { W(low, v); }};

  void RandomVRAM(Rng& r) {
    for (uint8_t& b : PPU.VRAM) b = static_cast<uint8_t>(r.Next());
    VRAM_InvalidateTiles();
  }
  void RandomCGRAM(Rng& r) {
    W(0x21, 0);
    for (int i = 0; i < 256; i++) W16(0x22, static_cast<uint16_t>(r.Next() & 0x7FFF));
  }

  // Two frames; the second against the model. Returns the lines that differ.
  int CheckFrame(const std::string& name, int lines) {
    RunFrames(1);
    const int field = (PPU.P2.STAT78 >> 7) & 1;
    RunFrames(1);
    BrovelModel model(PPU);
    const bool hires = (PPU.P1.BGMODE & 7) == 5 || (PPU.P1.BGMODE & 7) == 6;
    int bad = 0;
    for (int v = 1; v <= lines && bad < 3; v++) {
      const std::vector<uint32_t> want = model.Line(v, field);
      for (int k = 0; k < (hires ? 1 : 2); k++) {
        const int row = 2 * (v - 1) + (hires ? field : k);
        for (int x = 0; x < 512; x++) {
          if (Pixel(row, x) != want[x]) {
            ADD_FAILURE() << name << ": line " << v << " x " << x << " got " << std::hex << Pixel(row, x)
                          << " want " << want[x];
            bad++;
            break;
          }
        }
      }
    }
    return bad;
  }
};

TEST_F(BrovelScenes, MatchTheModelWithTheListedChoices) {
  uint32_t seed = 1;
  for (const sfc_ppu_test::Scene& scene : sfc_ppu_test::kScenes) {
    SCOPED_TRACE(scene.name);
    SetUp();
    Rng r{seed++ * 7919};
    RandomVRAM(r);
    RandomCGRAM(r);
    Writer.Sprites(r, 0, 0, 8);
    scene.setup(Writer, r);
    W(0x00, std::string(scene.name).find("brightness") != std::string::npos ? 0x09 : 0x0F);
    EXPECT_EQ(CheckFrame(scene.name, scene.lines), 0);
  }
}

}  // namespace
}  // namespace brovel_test
