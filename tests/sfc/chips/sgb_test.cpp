// Super Game Boy interface: the header packets, the registers, a file too
// short to hold a Game Boy image, and the stream position across a state.
#include "frame/chip.h"
#include "sfc/chips/sgb.h"
#include "tests/sfc/chips/chip_fixture.h"
#include "tests/sfc/state_refusal.h"

using namespace chip_test;

namespace {

class SGBInterface : public ChipTest {
 protected:
  // An image with a Game Boy image at file offset $400000 whose header
  // byte at $0104 + i is $40 + i; without it, a 1 MB image.
  void LoadWith(bool gameBoy) {
    loader_test::SFCImage image;
    image.Size = gameBoy ? 0x400000 : 0x100000;
    Bytes b = Cartridge(image);
    if (gameBoy) {
      b.resize(0x408000, 0);
      for (uint32_t i = 0; i < kSGBHeaderSize; i++) b[0x400104 + i] = static_cast<uint8_t>(0x40 + i);
    }
    Load(b, "sgb.sfc");
    Chip_Attach(SGBChip);
  }
  static Bytes Packet() {
    Bytes p;
    for (uint32_t a = 0x7000; a < 0x7010; a++) p.push_back(Read(a));
    return p;
  }
  static Bytes Expected(uint8_t header, uint32_t first, uint32_t count) {
    Bytes p = {header, 0};
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 14; i++) {
      const uint8_t b = i < count ? static_cast<uint8_t>(0x40 + first + i) : 0;
      p.push_back(b);
      sum += b;
    }
    p[1] = static_cast<uint8_t>(sum);
    return p;
  }
};

TEST_F(SGBInterface, HeaderPackets) {
  LoadWith(true);
  Write(0x6004, 0xFF);
  for (uint8_t n = 0; n < 6; n++) {
    EXPECT_EQ(Read(0x6002), 1) << int(n);
    const uint32_t count = n < 5 ? 14 : 6;
    EXPECT_EQ(Packet(), Expected(static_cast<uint8_t>(0xF1 + 2 * n), 14 * n, count)) << int(n);
  }
  EXPECT_EQ(Read(0x806006), 0);
  EXPECT_EQ(Packet(), Expected(0xFB, 70, 6));
  // Registers repeat through their ranges.
  EXPECT_EQ(Read(0x00600F), 0x21);
  EXPECT_EQ(Read(0x3F67F8), 0x21);
  EXPECT_EQ(Read(0x006001, 0x5A), 0x5A);
  EXPECT_EQ(Read(0x006000), 0);
  EXPECT_EQ(Read(0x007FFF), 0);  // the character area
  EXPECT_EQ(Read(0x0070F0), 0xFB);
  Write(0x6004, 0xFE);  // no reset
  EXPECT_EQ(Read(0x6002), 0);
  Write(0x6014, 0xFF);
  EXPECT_EQ(Read(0x6002), 1);
  EXPECT_EQ(Packet(), Expected(0xF1, 0, 14));
}

TEST_F(SGBInterface, ShortFileSendsTheFillPattern) {
  LoadWith(false);
  Write(0x6004, 0xFF);
  EXPECT_EQ(Read(0x6002), 1);
  const Bytes p = Packet();
  EXPECT_EQ(Bytes(p.begin() + 2, p.begin() + 8), (Bytes{0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF}));
  EXPECT_EQ(p[1], (8 * 0xFF) & 0xFF);  // eight $FF among the 14 bytes
}

TEST_F(SGBInterface, PositionSurvivesAStateAndViewsChangeNothing) {
  LoadWith(true);
  Write(0x6004, 0xFF);
  Read(0x6002);
  Read(0x6002);
  EXPECT_EQ(Peek(0x006002), 1);
  EXPECT_EQ(Peek(0x006006), 1);
  EXPECT_EQ(SGBPosition, 28u);
  Save();
  Read(0x6002);
  Read(0x6002);
  Frames(1);
  Restore();
  EXPECT_EQ(SGBPosition, 28u);
  EXPECT_EQ(Read(0x6002), 1);
  EXPECT_EQ(Packet(), Expected(0xF5, 28, 14));
  // A position past the header refuses the file.
  const Bytes file = testing_support::ReadFile(State_FileName(path));
  sfc_states::ExpectRecordRefused(path, file, "SGBP", 0, {kSGBHeaderSize + 1}, "header position out of range");
  EXPECT_EQ(SGBPosition, 42u);
}

}  // namespace
