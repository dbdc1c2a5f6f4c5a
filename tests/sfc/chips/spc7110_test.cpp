// SPC7110: the decoder against the test encoder in modes 0-2 through the
// chip's port, its edge cases, the register page as one table, the data-ROM
// port, the arithmetic unit, the bank mapping, state save and load in the
// middle of a block, and memory views.
#include <random>

#include "frame/sram.h"
#include "sfc/chips/rtc4513.h"
#include "sfc/chips/spc7110.h"
#include "tests/sfc/chips/chip_fixture.h"
#include "tests/sfc/state_refusal.h"
#include "tests/support/spc7110_encoder.h"

using namespace chip_test;

namespace {

constexpr uint32_t kDataROM = 0x100000;  // image offset of the data ROM

loader_test::SFCImage SPC7110Image() {
  loader_test::SFCImage image;
  image.Size = 0x400000;
  image.HeaderBase = 0xFFB0;
  image.MapMode = 0x2A;
  image.CartType = 0xF5;
  image.ROMSize = 0x0C;
  image.RAMSize = 0x05;
  return image;
}

class SPC7110Chip : public ChipTest {
 protected:
  // Streams at data-ROM $1000, $8000, ...: the directory at data-ROM 0 has
  // entry n for stream n.
  void LoadWith(const std::vector<std::pair<uint8_t, Bytes>>& streams, Bytes image = {}) {
    if (image.empty()) image = Cartridge(SPC7110Image());
    uint32_t at = 0x1000;
    for (size_t n = 0; n < streams.size(); n++) {
      const auto& [mode, stream] = streams[n];
      Put(image, kDataROM + 4 * static_cast<uint32_t>(n),
          {mode, static_cast<uint8_t>(at >> 16), static_cast<uint8_t>(at >> 8), static_cast<uint8_t>(at)});
      Put(image, kDataROM + at, stream);
      at += (static_cast<uint32_t>(stream.size()) + 0x1000) & ~0xFFFu;
    }
    Load(image, "spc7110.sfc");
  }
  static void Start(uint8_t index) {
    Write(0x4801, 0);
    Write(0x4802, 0);
    Write(0x4803, 0);
    Write(0x4804, index);
    Write(0x4806, 0);
  }
  static Bytes Port(size_t n, uint32_t address = 0x4800) {
    Bytes out(n);
    for (uint8_t& b : out) b = Read(address);
    return out;
  }
};

Bytes RandomPixels(std::mt19937& rng, size_t n, int mode) {
  // Few distinct values, so the contexts and the move-to-front list matter.
  Bytes d(n);
  std::uniform_int_distribution<int> p(0, 99);
  for (size_t i = 0; i < n; i++) {
    if (mode == 0) {
      d[i] = static_cast<uint8_t>(p(rng) < 70 ? 0 : p(rng) * 2);
    } else {
      d[i] = i > 2 && p(rng) < 60 ? d[i - 2] : static_cast<uint8_t>(p(rng) < 50 ? 0xFF : p(rng));
    }
  }
  return d;
}

TEST_F(SPC7110Chip, DecoderRoundTripsEveryMode) {
  std::mt19937 rng(7);
  std::vector<Bytes> data;
  std::vector<std::pair<uint8_t, Bytes>> streams;
  for (int mode = 0; mode < 3; mode++) {
    data.push_back(RandomPixels(rng, 2048, mode));
    streams.push_back({static_cast<uint8_t>(mode), spc7110_encoder::Encode(data.back(), mode)});
  }
  // All-zero data in mode 0 comes from a stream that keeps every context
  // on its MPS; mode 3 is idle.
  streams.push_back({0, Bytes(64, 0)});
  streams.push_back({3, Bytes(64, 0x5A)});
  LoadWith(streams);
  for (uint8_t mode = 0; mode < 3; mode++) {
    Start(mode);
    EXPECT_EQ(Port(2048), data[mode]) << "mode " << int(mode);
  }
  Start(3);
  EXPECT_EQ(Port(256), Bytes(256, 0));
  for (int k = 0; k < 32; k++) EXPECT_EQ(SPC7.Contexts[k].MPS, 0) << k;
  Start(4);
  EXPECT_EQ(Port(64), Bytes(64, 0));
  EXPECT_EQ(SPC7.Mode, 3u);
}

// Block boundaries: the ninth read of mode 0 decodes the second block; a
// new start resets the move-to-front list, which otherwise carries over
// from block to block (mode 1's second block decodes right only with the
// list its first block left).
TEST_F(SPC7110Chip, BlocksAndTheMoveToFrontList) {
  std::mt19937 rng(21);
  const Bytes mode0 = RandomPixels(rng, 16, 0);
  const Bytes mode1 = RandomPixels(rng, 64, 1);
  LoadWith({{0, spc7110_encoder::Encode(mode0, 0)}, {1, spc7110_encoder::Encode(mode1, 1)}});
  Start(0);
  EXPECT_EQ(Port(8), Bytes(mode0.begin(), mode0.begin() + 8));
  const uint32_t sourceAfterFirst = SPC7.Source;
  EXPECT_EQ(Read(0x4800), mode0[8]);
  EXPECT_NE(SPC7.Source, sourceAfterFirst);
  Start(1);
  EXPECT_EQ(Port(16), Bytes(mode1.begin(), mode1.begin() + 16));
  const Bytes list(SPC7.MTF, SPC7.MTF + 16);
  Bytes identity(16);
  for (int i = 0; i < 16; i++) identity[i] = static_cast<uint8_t>(i);
  EXPECT_NE(list, identity);
  EXPECT_EQ(Port(48), Bytes(mode1.begin() + 16, mode1.end()));
  Start(1);
  EXPECT_EQ(Bytes(SPC7.MTF, SPC7.MTF + 16), identity);
}

TEST_F(SPC7110Chip, StatusLengthAndRegisters) {
  LoadWith({{0, Bytes(16, 0)}});
  Write(0x4809, 0x34);
  Write(0x480A, 0x12);
  Start(0);
  EXPECT_EQ(Read(0x480C) & 0x80, 0x80);
  EXPECT_EQ(Read(0x480C) & 0x80, 0);
  Port(2);
  EXPECT_EQ(Read(0x4809), 0x32);
  EXPECT_EQ(Read(0x480A), 0x12);
  struct Case {
    uint16_t reg;
    uint8_t write, read;
  } cases[] = {
      {0x4803, 0xFF, 0x7F}, {0x480B, 0xFF, 0x03}, {0x4813, 0xFF, 0x7F}, {0x482E, 0xFF, 0x01},
      {0x4830, 0xFF, 0x87}, {0x4834, 0xFF, 0x07}, {0x4805, 0xA5, 0xA5}, {0x4816, 0x5A, 0x5A},
  };
  for (const Case& c : cases) {
    Write(c.reg, c.write);
    EXPECT_EQ(Read(c.reg), c.read) << std::hex << c.reg;
  }
  EXPECT_EQ(Read(0x482F), 0);
  EXPECT_EQ(Read(0x4808, 0x5A), 0x5A);  // unassigned: open bus
}

// The data-ROM port by port mode, the offset add of $481A and the offset
// writes, as one table: the bytes read and where pointer and offset end.
TEST_F(SPC7110Chip, DataROMPort) {
  Bytes image = Cartridge(SPC7110Image());
  for (uint32_t i = 0; i < 0x30000; i++) image[kDataROM + i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  LoadWith({}, image);
  auto at = [&](uint32_t a) { return image[kDataROM + (a & 0x7FFFFF)]; };
  constexpr uint32_t p = 0x10000;
  struct Case {
    uint8_t mode;
    uint16_t step, offset;
    std::vector<uint32_t> reads;  // data-ROM addresses read
    uint32_t pointerAfter;
    uint16_t offsetAfter;
  } cases[] = {
      {0x00, 0, 0, {p, p + 1, p + 2}, p + 3, 0},                // +1 on the pointer
      {0x01, 0xFFFF, 0, {p, p + 0xFFFF}, p + 0x1FFFE, 0},      // unsigned step
      {0x05, 0xFFFF, 0, {p, p - 1}, p - 2, 0},                 // signed step: back by 1
      {0x11, 3, 5, {p, p}, p, 11},                             // the step on the offset
      {0x10, 0, 5, {p, p}, p, 7},                              // +1 on the offset
      {0x02, 0, 0x10, {p + 0x10, p + 0x11, p + 0x12}, p, 0x13},  // pointer + offset
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode $" << std::hex << int(c.mode));
    Write(0x4811, 0x00);
    Write(0x4812, 0x00);
    Write(0x4813, 0x01);
    Write(0x4818, c.mode);
    Write(0x4814, static_cast<uint8_t>(c.offset));
    Write(0x4815, static_cast<uint8_t>(c.offset >> 8));
    Write(0x4816, static_cast<uint8_t>(c.step));
    Write(0x4817, static_cast<uint8_t>(c.step >> 8));
    for (uint32_t a : c.reads) EXPECT_EQ(Read(0x4810), at(a)) << std::hex << a;
    EXPECT_EQ(SPC7.Pointer & 0xFFFFFF, c.pointerAfter);
    EXPECT_EQ(SPC7.Offset, c.offsetAfter);
  }
  // $481A: mode $62 adds the offset to the pointer, $72 doubles the offset.
  Write(0x4818, 0x62);
  Write(0x4811, 0x00);
  Write(0x4812, 0x00);
  Write(0x4813, 0x01);
  Write(0x4814, 0x20);
  Write(0x4815, 0x00);
  EXPECT_EQ(Read(0x481A), 0);
  EXPECT_EQ(SPC7.Pointer & 0xFFFFFF, 0x10020u);
  Write(0x4818, 0x72);
  Read(0x481A);
  EXPECT_EQ(SPC7.Offset, 0x40);
  // Offset writes add to the pointer in modes with bits 1 and 5 ($4814) or
  // 1 and 6 ($4815).
  Write(0x4818, 0x22);
  Write(0x4814, 0x10);
  EXPECT_EQ(SPC7.Pointer & 0xFFFFFF, 0x10020u + 0x10);
  Write(0x4818, 0x42);
  Write(0x4815, 0x01);
  EXPECT_EQ(SPC7.Pointer & 0xFFFFFF, 0x10030u + 0x110);
}

TEST_F(SPC7110Chip, MultiplyAndDivide) {
  LoadWith({});
  struct Case {
    bool divide, sign;
    uint32_t a;
    uint16_t b;
    uint32_t result;
    uint16_t remainder;
  } cases[] = {
      {false, false, 0xFFFF, 2, 0x0001FFFE, 0},
      {false, true, 0xFFFF, 2, 0xFFFFFFFE, 0},
      {true, false, 100, 0, 100, 0},
      {true, false, 100, 7, 14, 2},
      {true, true, static_cast<uint32_t>(-100), 7, static_cast<uint32_t>(-14), static_cast<uint16_t>(-2)},
      {true, true, 0x80000000u, 0xFFFF, 0x80000000u, 0},
  };
  for (const Case& c : cases) {
    Write(0x482E, c.sign);
    for (uint32_t i = 0; i < 4; i++) Write(0x4820 + i, static_cast<uint8_t>(c.a >> (8 * i)));
    const uint16_t base = c.divide ? 0x4826 : 0x4824;
    Write(base, static_cast<uint8_t>(c.b));
    Write(base + 1, static_cast<uint8_t>(c.b >> 8));
    uint32_t result = 0;
    for (uint32_t i = 0; i < 4; i++) result |= static_cast<uint32_t>(Read(0x4828 + i)) << (8 * i);
    EXPECT_EQ(result, c.result) << c.a << (c.divide ? " / " : " * ") << c.b;
    if (c.divide) { EXPECT_EQ(Read(0x482C) | (Read(0x482D) << 8), c.remainder) << c.a << " / " << c.b; }
  }
}

TEST_F(SPC7110Chip, BanksBatteryRAMAndTheDecoderBanks) {
  Bytes image = Cartridge(SPC7110Image());
  LoadWith({{0, Bytes(16, 0)}}, image);
  // Data ROM block n shows in $D0 ($4831), $E0 ($4832), $F0 ($4833).
  EXPECT_EQ(Read(0xD08000), (kDataROM + 0x8000) >> 15);
  EXPECT_EQ(Read(0xE00000), (kDataROM + 0x100000) >> 15);
  Write(0x4831, 2);
  EXPECT_EQ(Read(0xD00100), (kDataROM + 0x200000) >> 15);
  EXPECT_EQ(Read(0x908100), (kDataROM + 0x208000) >> 15);  // the same entries
  EXPECT_EQ(Read(0xC00100), 0);                            // program ROM
  // Battery RAM at $6000-$7FFF, bank by $4830 bits 0-2, writes by bit 7.
  Write(0x4830, 0x01);
  const uint8_t kept = SRAMBuffer[0x2000];
  Write(0x006000, static_cast<uint8_t>(~kept));
  EXPECT_EQ(SRAMBuffer[0x2000], kept);
  Write(0x4830, 0x81);
  Write(0x306001, 0x22);
  EXPECT_EQ(SRAMBuffer[0x2001], 0x22);
  EXPECT_EQ(Read(0x806001), 0x22);
  // Banks $50 and $58 read as $4800 and $4810 at any address.
  Start(0);
  EXPECT_EQ(Read(0x50ABCD), 0);
  EXPECT_EQ(SPC7.OutIndex, 1);
  EXPECT_EQ(Read(0x50FFFF), 0);
  EXPECT_EQ(SPC7.OutIndex, 2);
  Write(0x4818, 0x00);
  Read(0x581234);
  EXPECT_EQ(SPC7.Pointer, 1u);
}

// A state saved in the middle of a mode-2 block goes on with the same
// bytes; a block whose decoder indexes are out of range stops decoding.
TEST_F(SPC7110Chip, StateSavedMidBlock) {
  std::mt19937 rng(99);
  const Bytes data = RandomPixels(rng, 256, 2);
  LoadWith({{2, spc7110_encoder::Encode(data, 2)}});
  Start(0);
  EXPECT_EQ(Port(45), Bytes(data.begin(), data.begin() + 45));
  Save();
  Frames(1);
  EXPECT_EQ(Port(100), Bytes(data.begin() + 45, data.begin() + 145));
  Restore();
  EXPECT_EQ(Port(100), Bytes(data.begin() + 45, data.begin() + 145));

  struct Bad {
    const char* what;
    void (*spoil)();
  } bad[] = {
      {"context state", [] { SPC7.Contexts[3].State = 53; }},
      {"MPS", [] { SPC7.Contexts[0].MPS = 2; }},
      {"bits left", [] { SPC7.BitsLeft = 0; }},
      {"list", [] { SPC7.MTF[4] = SPC7.MTF[5]; }},
      {"neighbour", [] { SPC7.C = 16; }},
      {"mode", [] { SPC7.Mode = 4; }},
  };
  // A decoder the decompression cannot go on from refuses the file; the
  // chip goes on as it stood.
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    Start(0);
    Port(3);
    const TSPC7110State before = SPC7;
    b.spoil();
    Save();
    SPC7 = before;
    sfc_states::ExpectStateRefused(path, "SPC7", "decompression state out of range");
    EXPECT_EQ(std::memcmp(&SPC7, &before, sizeof(before)), 0);
    EXPECT_EQ(Port(4), Bytes(data.begin() + 3, data.begin() + 7));
  }
}

TEST_F(SPC7110Chip, MemoryViewsChangeNothing) {
  std::mt19937 rng(5);
  const Bytes data = RandomPixels(rng, 64, 1);
  LoadWith({{1, spc7110_encoder::Encode(data, 1)}});
  Start(0);
  Port(3);
  Write(0x4818, 0x62);
  Write(0x4814, 0x10);
  auto snapshot = [] {
    return std::vector<uint32_t>{SPC7.Mode, SPC7.OutIndex, SPC7.Length, SPC7.Status, SPC7.StartFlag, SPC7.Pointer,
                                 SPC7.Offset, SPC7.PortByte, SPC7.Source, SPC7.ShiftReg, SPC7.Range};
  };
  const std::vector<uint32_t> before = snapshot();
  EXPECT_EQ(Peek(0x004800), data[3]);
  EXPECT_EQ(Peek(0x504800), data[3]);
  EXPECT_EQ(Peek(0x00480C) & 0x80, 0x80);
  Peek(0x004810);
  Peek(0x581234);
  Peek(0x00481A);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(Read(0x4800), data[3]);
  EXPECT_EQ(Read(0x480C) & 0x80, 0x80);
}

}  // namespace

namespace {

// The RTC-4513 of the boards that carry it answers at $4840-$4842.
TEST_F(SPC7110Chip, ClockPorts) {
  loader_test::SFCImage image = SPC7110Image();
  image.CartType = 0xF9;
  LoadWith({}, Cartridge(image));
  RTC4513.Registers[4] = 7;
  RTC4513.Registers[5] = 2;
  Write(0x4840, 1);
  Write(0x4841, 0xC);
  Write(0x4841, 4);
  EXPECT_EQ(Read(0x4840), 0);
  EXPECT_EQ(Read(0x4842), 0x80);
  EXPECT_EQ(Peek(0x004841), 7);
  EXPECT_EQ(Peek(0x804841), 7);
  EXPECT_EQ(Read(0x4841), 7);
  EXPECT_EQ(Read(0x4841), 2);
}

}  // namespace
