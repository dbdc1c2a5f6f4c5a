// The screen comparison used for the shared test programs' expected pictures:
// a synthetic frame against a PNG written from the same picture, one changed
// component found at its place, and every expected picture of the shared
// 65816 programs readable.
#include <dirent.h>

#include <vector>

#include "frame/common.h"
#include "shell/png.h"
#include "shell/video.h"
#include "tests/support/sfc_screen_compare.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::CompareScreens5Bit;
using testing_support::DecodePNG;
using testing_support::HalveSFCFrame;
using testing_support::TDecodedPNG;

TEST(SFCScreenCompare, SyntheticFrameMatchesItsPicture) {
  testing_support::TempFolders temp;
  BuildColourTable(1, 50);  // the non-linear curve the window uses
  const uint8_t* row = BrightnessTable[15];
  // A 256 x 224 picture of 5-bit components.
  std::vector<uint32_t> picture(256 * 224);
  for (int y = 0; y < 224; y++)
    for (int x = 0; x < 256; x++)
      picture[y * 256 + x] = ((x & 31) << 16) | (((x + y) & 31) << 8) | ((y * 3) & 31);
  // The frame: each picture pixel 2 x 2 from row 16, intensities through the row.
  std::vector<uint32_t> frame(512 * 480, 0xFFFFFF);
  std::vector<uint32_t*> rows(480);
  for (int r = 0; r < 480; r++) rows[r] = &frame[r * 512];
  for (int y = 0; y < 224; y++)
    for (int x = 0; x < 512; x++) {
      uint32_t c = picture[y * 256 + x / 2];
      uint32_t px = (row[c >> 16] << 16) | (row[(c >> 8) & 31] << 8) | row[c & 31];
      rows[16 + 2 * y][x] = px;
      rows[17 + 2 * y][x] = px;
    }
  // The expected picture as a PNG with 8-bit components (c x 8 + c / 4).
  std::vector<uint32_t> png8(256 * 224);
  std::vector<const uint32_t*> pngRows(224);
  for (int i = 0; i < 256 * 224; i++) {
    uint32_t c = picture[i], out = 0;
    for (int shift : {16, 8, 0}) {
      uint32_t v = (c >> shift) & 31;
      out |= ((v << 3) | (v >> 2)) << shift;
    }
    png8[i] = out;
  }
  for (int y = 0; y < 224; y++) pngRows[y] = &png8[y * 256];
  const std::string name = temp.Path("expected.png");
  ASSERT_TRUE(WritePNG(name, TPngBitmap{pngRows.data(), 256, 224}));
  TDecodedPNG expected;
  std::string error;
  ASSERT_TRUE(DecodePNG(testing_support::ReadFile(name), expected, error)) << error;
  ASSERT_EQ(expected.Width, 256);
  ASSERT_EQ(expected.Height, 224);

  std::vector<uint32_t> halved = HalveSFCFrame(rows.data(), 480);
  EXPECT_EQ(CompareScreens5Bit(halved, expected.Pixels, row).Count, 0);
  // Starting one row pair off, the comparison fails.
  EXPECT_GT(CompareScreens5Bit(HalveSFCFrame(rows.data(), 480, 14), expected.Pixels, row).Count, 0);
  // One component one step brighter at picture (37, 100).
  uint32_t& px = rows[16 + 200][74];
  px = (px & 0xFFFF00) | row[(picture[100 * 256 + 37] & 31) + 1];
  auto diff = CompareScreens5Bit(HalveSFCFrame(rows.data(), 480), expected.Pixels, row);
  EXPECT_EQ(diff.Count, 1);
  EXPECT_EQ(diff.FirstX, 37);
  EXPECT_EQ(diff.FirstY, 100);
  BuildColourTable(0, 50);
}

TEST(SFCScreenCompare, ExpectedComponentsReadAsTheNearestStep) {
  using testing_support::Component5Bit;
  // Pictures whose top steps run 8 apart up to 255 (the shared programs'
  // blue backdrop, component 30, stands as 248 beside white as 255).
  EXPECT_EQ(Component5Bit(0), 0);
  EXPECT_EQ(Component5Bit(248), 30);
  EXPECT_EQ(Component5Bit(255), 31);
  // Both usual widenings of 5 bits to 8 read back unchanged.
  for (uint32_t c = 0; c < 32; c++) {
    EXPECT_EQ(Component5Bit((c << 3) | (c >> 2)), static_cast<int>(c)) << c;
    EXPECT_EQ(Component5Bit((c * 255 + 15) / 31), static_cast<int>(c)) << c;
  }
}

TEST(SFCScreenCompare, BrokenFilesAreRefused) {
  TDecodedPNG out;
  std::string error;
  EXPECT_FALSE(DecodePNG({}, out, error));
  std::vector<uint8_t> sig = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  EXPECT_FALSE(DecodePNG(sig, out, error));
  EXPECT_EQ(error, "truncated chunk");
  sig.insert(sig.end(), {0, 0, 1, 0, 0, 0, 0, 1, 8, 2, 0, 0, 0, 0, 0, 0, 0});
  sig[8] = 0x7F;  // a chunk length far past the end
  EXPECT_FALSE(DecodePNG(sig, out, error));
  EXPECT_EQ(error, "chunk runs past the file");
}

TEST(SFCScreenCompare, SharedExpectedPicturesDecode) {
  const std::string roms = testing_support::TestRomsFolder();
  if (roms.empty()) MORVANE_TESTROMS_MISSING("shared test programs folder is absent");
  const std::string folder = roms + "/sfc/peterlemon-cputest-65816";
  DIR* dir = opendir(folder.c_str());
  if (!dir) MORVANE_TESTROMS_MISSING(folder << " is absent");
  int count = 0;
  while (dirent* e = readdir(dir)) {
    std::string n = e->d_name;
    if (n.size() < 4 || n.substr(n.size() - 4) != ".png") continue;
    TDecodedPNG png;
    std::string error;
    EXPECT_TRUE(DecodePNG(testing_support::ReadFile(folder + "/" + n), png, error)) << n << ": " << error;
    EXPECT_EQ(png.Width, 256) << n;
    EXPECT_EQ(png.Height, 224) << n;
    count++;
  }
  closedir(dir);
  EXPECT_EQ(count, 12);
}

}  // namespace
