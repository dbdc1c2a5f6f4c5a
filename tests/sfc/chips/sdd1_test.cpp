// S-DD1: the decoder against the test encoder in every arrangement and mask
// pair, hand-made streams for its rules, the registers and bank groups, and
// the DMA that reads the decoded bytes.
#include <random>

#include "sfc/chips/sdd1.h"
#include "sfc/chips/sdd1_decoder.h"
#include "frame/video.h"
#include "sfc/sfc_cpu.h"
#include "sfc/sfc_ppu.h"
#include "sfc/sfc_dma.h"
#include "sfc/sfc_wram.h"
#include "tests/sfc/chips/chip_fixture.h"
#include "tests/sfc/state_refusal.h"
#include "tests/support/sdd1_encoder.h"

using namespace chip_test;

namespace {

Bytes Decode(const Bytes& block, uint32_t count, uint32_t start = 0) {
  Bytes out(count);
  SDD1_Decode({block.data(), static_cast<uint32_t>(block.size()), start}, out.data(), count);
  return out;
}

// Data with a given share of set bits, so that the contexts' states climb
// to long runs (sparse) or stay near the start (dense).
Bytes RandomData(std::mt19937& rng, size_t n, int percentSet) {
  Bytes d(n);
  std::uniform_int_distribution<int> p(0, 99);
  for (uint8_t& b : d)
    for (int bit = 0; bit < 8; bit++)
      if (p(rng) < percentSet) b = static_cast<uint8_t>(b | (1 << bit));
  return d;
}

TEST(SDD1Decoder, RoundTripsEveryArrangementAndMaskPair) {
  std::mt19937 rng(1234);
  for (int arrangement = 0; arrangement < 4; arrangement++) {
    for (int masks = 0; masks < 4; masks++) {
      for (int percent : {50, 10, 1}) {
        for (size_t n : {2u, 64u, 2048u}) {
          SCOPED_TRACE(testing::Message() << "arrangement " << arrangement << ", masks " << masks << ", "
                                          << percent << " % set, " << n << " bytes");
          const Bytes data = RandomData(rng, n, percent);
          const Bytes block = sdd1_encoder::Encode(data, arrangement, masks);
          ASSERT_EQ(block[0] >> 4, (arrangement << 2) | masks);
          ASSERT_EQ(Decode(block, static_cast<uint32_t>(n)), data);
        }
      }
    }
  }
}

// A plane that stays 0 for thousands of bits climbs to code size 7, whose
// full runs are 128 symbols (the run counter wraps through 0): a count off
// by one there shifts every bit after it.
TEST(SDD1Decoder, LongRunsUseTheLargestCodeSize) {
  Bytes data(8192, 0);
  data[3000] = 0x10;
  data[6001] = 0x01;
  for (int arrangement = 0; arrangement < 4; arrangement++) {
    sdd1_encoder::TStats stats;
    const Bytes block = sdd1_encoder::Encode(data, arrangement, 0, &stats);
    EXPECT_GT(stats.Full[7], 10) << arrangement;
    EXPECT_GT(stats.Ended[7], 0) << arrangement;
    EXPECT_EQ(Decode(block, 8192), data) << arrangement;
  }
}

TEST(SDD1Decoder, AllZeroStreamIsAllMostProbableSymbols) {
  const Bytes zeros(64, 0);
  for (uint8_t header : {0x00, 0x50, 0xA0, 0xF0}) {
    Bytes block(256, 0);
    block[0] = header;
    EXPECT_EQ(Decode(block, 64), zeros) << int(header);
  }
}

// One byte per pixel, masks (1, 14): the first bit of each plane uses
// context 0 (even planes) or 16 (odd). The stream's codewords are 1 0 1 0
// 1 0 0: plane 0 starts with an LPS from a size-0 flag-1 codeword (a run of
// no MPS) in state 0, which turns context 0's MPS to 1; plane 2's LPS in
// state 25 leaves it (the bit is 0); plane 4's LPS in state 1 turns it back.
// So the first byte is $01; an MPS swap in every state would give $11.
TEST(SDD1Decoder, LeastProbableSymbolSwapsOnlyInStatesZeroAndOne) {
  EXPECT_EQ(Decode(Bytes{0xCA, 0x80}, 1)[0], 0x01);
  // A flag-0 codeword first instead: plane 0 starts with its MPS, 0.
  EXPECT_EQ(Decode(Bytes{0xC2, 0x80}, 1)[0] & 1, 0);
}

TEST(SDD1Decoder, DecodedLengths) {
  struct Case {
    uint8_t header;
    uint16_t length;
    uint32_t decoded;
  } cases[] = {
      {0x00, 0, 2},     {0x00, 1, 2},     {0x00, 2, 4},         {0x40, 3, 4},
      {0x80, 65535, 65536}, {0xC0, 0, 65536}, {0xC0, 1, 1}, {0xC0, 65535, 65535},
  };
  for (const Case& c : cases) EXPECT_EQ(SDD1_DecodedLength(c.header, c.length), c.decoded) << int(c.header) << " " << c.length;
}

// A block that runs past the end of its source goes on at the start: no
// byte outside the source is read (the sanitizer build would see one).
TEST(SDD1Decoder, SourceWrapsAtItsEnd) {
  std::mt19937 rng(9);
  const Bytes data = RandomData(rng, 256, 30);
  const Bytes block = sdd1_encoder::Encode(data, 2, 1);
  const uint32_t size = static_cast<uint32_t>(block.size()) + 16;
  Bytes ring(size, 0x55);
  const uint32_t start = size - 5;
  for (size_t i = 0; i < block.size(); i++) ring[(start + i) % size] = block[i];
  EXPECT_EQ(Decode(ring, 256, start), data);
}

// ---- the chip in a cartridge ----

// An S-DD1 cartridge of size bytes: map $22, type $43 or $45 (battery).
loader_test::SFCImage SDD1Image(uint32_t size) {
  loader_test::SFCImage image;
  image.Size = size;
  image.MapMode = 0x22;
  image.CartType = 0x43;
  image.ROMSize = 0x0C;
  return image;
}

class SDD1Chip : public ChipTest {
 protected:
  // Compressed blocks at $C2:0000 (image offset $20000) and beyond.
  void LoadWith(const std::vector<std::pair<uint32_t, Bytes>>& blocks) {
    Bytes image = Cartridge(SDD1Image(0x100000));
    for (const auto& [offset, bytes] : blocks) Put(image, offset, bytes);
    Load(image);
    std::memset(WorkRAM, 0, 0x20000);
  }
  static void SetPort(uint32_t address) {
    Write(0x2181, static_cast<uint8_t>(address));
    Write(0x2182, static_cast<uint8_t>(address >> 8));
    Write(0x2183, static_cast<uint8_t>(address >> 16));
  }
  // Channel n: A bus to the work-RAM port, +1 steps, count bytes.
  static void Channel(int n, uint32_t a, uint16_t count, uint8_t control = 0x00) {
    const uint32_t base = 0x4300 + 16u * static_cast<uint32_t>(n);
    const uint8_t bytes[7] = {control, 0x80, static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8),
                              static_cast<uint8_t>(a >> 16), static_cast<uint8_t>(count),
                              static_cast<uint8_t>(count >> 8)};
    for (uint32_t i = 0; i < 7; i++) Write(base + i, bytes[i]);
  }
  static Bytes WorkRAMAt(uint32_t at, size_t n) { return Bytes(WorkRAM + at, WorkRAM + at + n); }
};

TEST_F(SDD1Chip, BankGroupsShowMegabytesAndRegistersReadBack) {
  Load(Cartridge(SDD1Image(0x800000)));
  EXPECT_TRUE(loader_test::IsAttached("SFC-SDD1"));
  // After reset $C0-$FF show the first 4 MB in order, 64 KB a bank.
  EXPECT_EQ(Read(0xC00100), 0);
  EXPECT_EQ(Read(0xC08000), 1);
  EXPECT_EQ(Read(0xCF8000), 31);
  EXPECT_EQ(Read(0xD00000), 32);
  EXPECT_EQ(Read(0xFFFFFF), 127);
  Write(0x4804, 4);
  EXPECT_EQ(Read(0xC00000), 128);
  EXPECT_EQ(Read(0xCF8000), 159);
  EXPECT_EQ(Read(0xD00000), 32);  // the other groups stay
  for (uint8_t r = 0; r < 8; r++) Write(0x4800 + r, static_cast<uint8_t>(0x10 + r));
  for (uint8_t r = 0; r < 8; r++) {
    EXPECT_EQ(Read(0x804800 + r), 0x10 + r);
    EXPECT_EQ(Peek(0x004800 + r), 0x10 + r);
  }
  EXPECT_EQ(Read(0x004808, 0x5A), 0x5A);  // the rest of the page is open bus
  // The block registers of "SDD1" follow a state load; the reset puts them back.
  Save();
  Write(0x4807, 0);
  Restore();
  EXPECT_EQ(Read(0xF00000), (0x17 * 32) & 0xFF);
  Chip_ResetAll();
  EXPECT_EQ(Read(0xC08000), 1);
}

TEST_F(SDD1Chip, OnlyTheEnabledChannelsDMAReadsDecodedBytes) {
  std::mt19937 rng(5);
  const Bytes data = RandomData(rng, 600, 20);
  const Bytes block = sdd1_encoder::Encode(data, 0, 2);
  LoadWith({{0x20000, block}});

  // $4801 bit 0 set: channel 0 reads the decoded bytes, and $4801 clears.
  SetPort(0x1000);
  Channel(0, 0xC20000, 600);
  Write(0x4801, 0x01);
  Write(0x420B, 0x01);
  Frames(1);
  EXPECT_EQ(WorkRAMAt(0x1000, 600), data);
  EXPECT_EQ(Read(0x4801), 0);
  EXPECT_EQ(SFCSDD1Active, 0);

  // So the next DMA of the same channel reads the plain ROM.
  SetPort(0x2000);
  Channel(0, 0xC20000, 16);
  Write(0x420B, 0x01);
  Frames(1);
  EXPECT_EQ(WorkRAMAt(0x2000, 16), Bytes(block.begin(), block.begin() + 16));

  // A channel whose bit is clear reads the ROM too, while another channel's
  // bit waits.
  SetPort(0x3000);
  Channel(1, 0xC20000, 16);
  Write(0x4801, 0x01);
  Write(0x420B, 0x02);
  Frames(1);
  EXPECT_EQ(WorkRAMAt(0x3000, 16), Bytes(block.begin(), block.begin() + 16));
  EXPECT_EQ(Read(0x4801), 0x01);
}

// Length 1 in a two-plane block decodes a whole unit of 2 bytes; the DMA
// takes 1. A count of 0 reads 65536 bytes, most of them past the decoded
// ones: the read pointer wraps inside the 64 KB buffer.
TEST_F(SDD1Chip, DecodedLengthAndTheReadPointer) {
  const Bytes data = {0x81, 0x7E, 0x00, 0x00};
  LoadWith({{0x20000, sdd1_encoder::Encode(data, 0, 0)}});
  SetPort(0x1000);
  Channel(0, 0xC20000, 1);
  Write(0x4801, 0x01);
  Write(0x420B, 0x01);
  Frames(1);
  EXPECT_EQ(WRAMPortAddress, 0x1001u);
  EXPECT_EQ(WorkRAM[0x1000], 0x81);
  EXPECT_EQ(SFCSDD1Buffer[1], 0x7E);

  SetPort(0x10000);
  Channel(0, 0xC20000, 0);
  Write(0x4801, 0x01);
  Write(0x420B, 0x01);
  Frames(2);
  EXPECT_EQ(WRAMPortAddress & 0x1FFFF, 0u);
  EXPECT_EQ(WorkRAM[0x10000], 0x81);
  EXPECT_EQ(WorkRAM[0x10001], 0x7E);
  EXPECT_EQ(SFCSDD1ReadPointer, 0);  // 65536 reads: round once
}

// HDMA passes between the general DMA's units read their tables from the
// ROM (here through the S-DD1's own read handler in $01:8000), and the
// general DMA's decoded stream goes on where it stopped.
TEST_F(SDD1Chip, HDMAMeanwhileReadsTheROM) {
  std::mt19937 rng(77);
  Bytes data = RandomData(rng, 3000, 30);
  for (uint8_t& b : data)
    if (b == 0xEE) b = 0xEF;
  Bytes table(102, 0xEE);  // a count of 100 lines, their bytes, the end
  table.front() = 0x80 | 100;
  table.back() = 0;
  LoadWith({{0x20000, sdd1_encoder::Encode(data, 0, 3)}, {0x8000, table}});
  SetPort(0x8000);
  Channel(1, 0x018000, 0);
  Write(0x420C, 0x02);
  Frames(1);  // the HDMA alone first
  ASSERT_EQ(WRAMPortAddress, 0x8064u);
  SetPort(0x10000);
  Channel(0, 0xC20000, static_cast<uint16_t>(data.size()));
  Write(0x4801, 0x01);
  Write(0x420B, 0x01);
  Frames(1);
  const Bytes out = WorkRAMAt(0x10000, WRAMPortAddress - 0x10000);
  Bytes general;
  size_t hdma = 0, hdmaAmid = 0;
  for (uint8_t b : out) {
    if (b == 0xEE) {
      hdma++;
      if (!general.empty() && general.size() < data.size()) hdmaAmid++;
    } else {
      general.push_back(b);
    }
  }
  EXPECT_EQ(general, data);
  EXPECT_EQ(hdma, 100u);
  EXPECT_GT(hdmaAmid, 0u) << "no HDMA pass came between the general DMA's units";
}

// A state saved while the DMA reads decoded bytes, across a frame's end,
// goes on from the same byte after a load: the block is decoded again.
TEST_F(SDD1Chip, StateSavedMidTransferResumesIt) {
  std::mt19937 rng(3);
  const Bytes data = RandomData(rng, 0x6000, 25);
  LoadWith({{0x20000, sdd1_encoder::Encode(data, 2, 1)}});
  Frames(1);
  SetPort(0x4000);
  Channel(0, 0xC20000, static_cast<uint16_t>(data.size()));
  Write(0x4801, 0x01);
  SFCVCounter = 0;
  while (SFCVCounter < 200) SFC_RunLine();
  Write(0x420B, 0x01);
  while (SFCVCounter < SFCLinesPerFrame) SFC_RunLine();
  STAT78 ^= 0x80;
  Video_BlitFrame();
  ASSERT_EQ(SFCSDD1Active, 1);
  ASSERT_GT(SFCSDD1ReadPointer, 0);
  const uint16_t pointer = SFCSDD1ReadPointer;
  Save();
  Frames(2);
  const Bytes expected = WorkRAMAt(0, 0x20000);
  ASSERT_EQ(WorkRAMAt(0x4000, data.size()), data);
  // Something else in the buffer and the registers before the load.
  std::memset(SFCSDD1Buffer, 0, kSDD1BufferSize);
  SFCSDD1Active = 0;
  Restore();
  EXPECT_EQ(SFCSDD1Active, 1);
  EXPECT_EQ(SFCSDD1ReadPointer, pointer);
  Frames(2);
  EXPECT_TRUE(WorkRAMAt(0, 0x20000) == expected);
}

TEST_F(SDD1Chip, MemoryViewsChangeNothing) {
  std::mt19937 rng(11);
  const Bytes data = RandomData(rng, 2000, 40);
  LoadWith({{0x20000, sdd1_encoder::Encode(data, 3, 0)}});
  SetPort(0x1000);
  Channel(0, 0xC20000, static_cast<uint16_t>(data.size()));
  Write(0x4801, 0x01);
  SFCVCounter = 0;
  SFC_RunLine();
  Write(0x420B, 0x01);
  // In the middle of the transfer: the view shows the next decoded byte
  // and leaves the pointer.
  SFC_RunLine();
  ASSERT_TRUE(SFCSDD1Active && SFCDMAActive);
  const uint16_t pointer = SFCSDD1ReadPointer;
  ASSERT_GT(pointer, 0);
  ASSERT_LT(pointer, data.size());
  EXPECT_EQ(Peek(0xC20000), data[pointer]);
  EXPECT_EQ(Peek(0xC2FFFF), data[pointer]);
  EXPECT_EQ(Peek(0x008000), data[pointer]);
  EXPECT_EQ(Peek(0x004801), 0);
  EXPECT_EQ(SFCSDD1ReadPointer, pointer);
  Frames(1);
  EXPECT_EQ(WorkRAMAt(0x1000, data.size()), data);
}

}  // namespace

namespace {

// Our S-DD1 demo (demo/sdd1): 16 KB decoded into video memory every frame
// by a DMA that runs past the frame's end.
class SDD1Demo : public ChipTest {
 protected:
  void SetUp() override {
    image = testing_support::ReadFile(testing_support::SourceFolder() + "/demo/sdd1/sdd1-demo.sfc");
    ASSERT_EQ(image.size(), 0x10000u);
    Load(image, "sdd1-demo.sfc");
  }
  // Video memory as the words the DMA wrote, low byte first.
  static Bytes VideoMemory(size_t words) {
    Bytes out;
    for (size_t w = 0; w < words; w++) {
      out.push_back(SFCVRAM[w]);
      out.push_back(SFCVRAM[0x8000 + w]);
    }
    return out;
  }
  static Bytes WorkRAMAt(uint32_t at, size_t n) { return Bytes(WorkRAM + at, WorkRAM + at + n); }
  Bytes image;
};

TEST_F(SDD1Demo, DecodesIntoVideoMemoryAcrossTheFrameEnd) {
  const Bytes block(image.begin() + 0x8000, image.end());
  Bytes expected = Decode(block, 0x4000);
  Frames(3);
  EXPECT_EQ(VideoMemory(0x2000), expected);
  // The transfer goes on when the frame ends; a state saved then resumes it.
  ASSERT_EQ(SFCSDD1Active, 1);
  std::memset(SFCVRAM, 0, 0x4000);
  Save();
  Frames(2);
  const Bytes video = VideoMemory(0x8000);
  const Bytes work = WorkRAMAt(0, 0x2000);
  Restore();
  Frames(2);
  EXPECT_EQ(VideoMemory(0x8000), video);
  EXPECT_EQ(WorkRAMAt(0, 0x2000), work);
  EXPECT_EQ(Bytes(video.begin(), video.begin() + 0x4000), expected);
  EXPECT_GE(WorkRAM[0], 4);  // the frame counter
}

// The decoded bytes go to one of eight channels, the flag is 0 or 1: other
// values refuse the file, and the transfer goes on as it stood. A file
// without "SDDX" has no decompression under way and the registers it lacks
// at their power-on values, whatever ran before.
TEST_F(SDD1Demo, DecompressionRecordsOfAStateFile) {
  Frames(3);
  ASSERT_EQ(SFCSDD1Active, 1);
  Save();
  const Bytes file = testing_support::ReadFile(State_FileName(path));
  const uint16_t pointer = SFCSDD1ReadPointer;
  sfc_states::ExpectRecordRefused(path, file, "SDDX", 4, {2}, "decompression flag or channel out of range");
  sfc_states::ExpectRecordRefused(path, file, "SDDX", 7, {8}, "decompression flag or channel out of range");
  EXPECT_EQ(SFCSDD1Active, 1);
  EXPECT_EQ(SFCSDD1ReadPointer, pointer);

  Bytes older = file;
  const size_t extra = sfc_states::RecordData(older, "SDDX");
  ASSERT_NE(extra, 0u);
  older.erase(older.begin() + static_cast<long>(extra - 8), older.begin() + static_cast<long>(extra + 13));
  testing_support::WriteFile(State_FileName(path), older);
  Write(0x4800, 0x12);
  Write(0x4801, 0x02);
  Restore();
  EXPECT_EQ(SFCSDD1Active, 0);
  EXPECT_EQ(SFCSDD1Registers[0], 0);
  EXPECT_EQ(SFCSDD1Registers[1], 0);
}

}  // namespace
