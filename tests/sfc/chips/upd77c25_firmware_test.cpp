// The µPD77C25 firmware unpacker and the plain dump reader: the packed
// format's fixtures, a crafted file for every bound, and our own programs
// packed and dumped, read back both ways.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sfc/chips/upd77c25.h"
#include "tests/sfc/chips/dsp_board_fixture.h"

namespace {

using namespace dsp;

// ---- the unpacker's fixtures and bounds ----

// A packed image from its parts: dictionary bytes, program codes (the $FFFF
// end not added), the data count and the data bytes.
Bytes Packed(const Bytes& dictionary, const std::vector<uint16_t>& codes, uint32_t count, const Bytes& data) {
  Bytes b;
  b.reserve(2 + dictionary.size() + 2 * codes.size() + 2 + data.size());
  Put16(b, static_cast<uint32_t>(dictionary.size()));
  b.insert(b.end(), dictionary.begin(), dictionary.end());
  for (uint16_t c : codes) Put16(b, c);
  Put16(b, count);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

bool Unpack(const Bytes& image, std::string* reason = nullptr) {
  std::memset(UPD77C25ProgramROM, 0, sizeof(UPD77C25ProgramROM));
  std::memset(UPD77C25DataROM, 0, sizeof(UPD77C25DataROM));
  const char* why = "";
  const bool ok = UPD77C25_UnpackFirmware(image.data(), image.size(), why);
  if (reason) *reason = why;
  return ok;
}

TEST(UPD77C25Firmware, PackedFormat) {
  // $F800: 32 copies of entry 0; then entry 1 once.
  ASSERT_TRUE(Unpack(Packed({0x56, 0x34, 0x12, 0x03, 0x02, 0x01}, {0xF800, 0x0001, 0xFFFF}, 1, {9})));
  for (int i = 0; i < 32; i++) EXPECT_EQ(UPD77C25ProgramROM[i], 0xFF123456u) << i;
  EXPECT_EQ(UPD77C25ProgramROM[32], 0xFF010203u);
  EXPECT_EQ(UPD77C25ProgramROM[33], 0u);
  EXPECT_EQ(UPD77C25DataROM[0], 9);

  struct {
    Bytes In;
    Bytes Out;
  } runs[] = {
      {{5, 5, 0}, {5, 5}},
      {{5, 5, 3}, {5, 5, 5, 5, 5}},
      {{1, 5, 5, 1, 2}, {1, 5, 5, 5, 2}},
      {{7, 7, 255, 7, 0}, Bytes(258, 7)},
  };
  for (const auto& r : runs) {
    ASSERT_TRUE(Unpack(Packed({0, 0, 0}, {0xFFFF}, static_cast<uint32_t>(r.In.size()), r.In)));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(UPD77C25DataROM);
    Bytes out(bytes, bytes + r.Out.size() + 1);
    Bytes want = r.Out;
    want.push_back(0);
    EXPECT_EQ(out, want);
  }
}

TEST(UPD77C25Firmware, EveryBoundRejectsTheFile) {
  const Bytes dict = {1, 2, 3, 4};  // one entry and a stray byte: L/3 = 1
  struct {
    const char* What;
    Bytes Image;
    const char* Reason;
  } cases[] = {
      {"empty file", {}, "cut short"},
      {"length cut short", {6}, "cut short"},
      {"dictionary past the file", {6, 0, 1, 2, 3}, "cut short"},
      {"code past the file", {0, 0, 0xFF}, "cut short"},
      {"no end code", {3, 0, 1, 2, 3, 0, 0}, "cut short"},
      {"index past the dictionary", Packed(dict, {0x0001, 0xFFFF}, 1, {0}), "a program code names no dictionary entry"},
      {"program past the ROM", Packed(dict, std::vector<uint16_t>(65, 0xF800), 1, {0}),
       "the program runs past the program ROM"},
      {"data count cut short", {3, 0, 1, 2, 3, 0xFF, 0xFF, 1}, "cut short"},
      {"empty data part", Packed(dict, {0xFFFF}, 0, {}), "the data part is empty"},
      {"data bytes past the file", Packed(dict, {0xFFFF}, 3, {1, 2}), "cut short"},
      {"a run's count past N", Packed(dict, {0xFFFF}, 2, {5, 5, 9}), "a run's count lies past the data part"},
      {"a run's count past the file", Packed(dict, {0xFFFF}, 3, {5, 5}), "cut short"},
      {"literal bytes past the ROM", Packed(dict, {0xFFFF}, 2049, [] {
         Bytes b;
         for (int i = 0; i < 2049; i++) b.push_back(static_cast<uint8_t>(i & 1));
         return b;
       }()),
       "the data runs past the data ROM"},
      {"runs past the ROM", Packed(dict, {0xFFFF}, 17, [] {
         Bytes b = {0};
         for (int i = 0; i < 8; i++) b.insert(b.end(), {0, 255});
         return b;
       }()),
       "the data runs past the data ROM"},
  };
  for (const auto& c : cases) {
    std::string reason;
    EXPECT_FALSE(Unpack(c.Image, &reason)) << c.What;
    EXPECT_EQ(reason, c.Reason) << c.What;
  }
  // At the bounds exactly: 2048 words, 2048 data bytes.
  Bytes full = {0};
  for (int i = 0; i < 7; i++) full.insert(full.end(), {0, 255});
  full.insert(full.end(), {0, 254});
  std::vector<uint16_t> codes(64, 0xF800);
  codes.push_back(0xFFFF);
  EXPECT_TRUE(Unpack(Packed(dict, codes, static_cast<uint32_t>(full.size()), full)));
  EXPECT_EQ(UPD77C25ProgramROM[2047], 0xFF030201u);
}

// The packer of the tests inverts the unpacker, and the dump reader takes
// the same program and data; both ways for each of our programs.
TEST(UPD77C25Firmware, PackerAndDumpInvertTheReaders) {
  std::vector<uint16_t> data(1024);
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint16_t>(i < 300 ? 0x4141 : i * 0x9E37);
  for (const Program& p : {AddProgram(false), AddProgram(true), MultiplyProgram(), NestedCalls(5)}) {
    const std::vector<uint32_t> words = p.Words();
    ASSERT_TRUE(Unpack(PackSmall(words, data)));
    EXPECT_EQ(ProgramROM(2048), WithTopByte(words, 2048));
    EXPECT_EQ(std::vector<uint16_t>(UPD77C25DataROM, UPD77C25DataROM + 1024), data);
    std::memset(UPD77C25ProgramROM, 0, sizeof(UPD77C25ProgramROM));
    const Bytes dump = Dump(words, data, false);
    ASSERT_EQ(dump.size(), 8192u);
    ASSERT_TRUE(UPD77C25_ReadDump(dump.data(), dump.size(), 2048, 1024));
    EXPECT_EQ(ProgramROM(2048), WithTopByte(words, 2048));
    EXPECT_EQ(std::vector<uint16_t>(UPD77C25DataROM, UPD77C25DataROM + 1024), data);
    EXPECT_FALSE(UPD77C25_ReadDump(dump.data(), dump.size() - 1, 2048, 1024));
  }
}

}  // namespace
