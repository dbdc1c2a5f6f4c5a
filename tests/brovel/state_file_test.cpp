// Super Brovel's "BPS2" state files: the byte layout, round trips, chunks
// in another order or unknown, the battery-RAM chunk's conditions, and
// files that are short or corrupt (nothing is applied).
#include "tests/brovel/cart_fixture.h"

#include <cstring>

#include "brovel/core/state_file.h"

namespace brovel_cart_test {
namespace {

using BrovelStateFile = CartTest;

// A chunk: tag, length, body.
std::vector<uint8_t> Chunk(const char* tag, const std::vector<uint8_t>& body) {
  // A chunk is the 4-byte tag, then its body length as 32-bit little-endian, then the body. The
  // file header is built the same way, as "BPS2" around the 166-byte information block. Only four
  // tag bytes are copied, with no terminator.
  std::vector<uint8_t> chunk(8 + body.size());
  std::memcpy(chunk.data(), tag, 4);
  Common_PutLE32(chunk.data() + 4, static_cast<uint32_t>(body.size()));
  std::copy(body.begin(), body.end(), chunk.begin() + 8);
  return chunk;
}
// Joins the chunks into one file image in the order given.
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// The body of an "SCPU" chunk holding the registers given (I/O part zero).
std::vector<uint8_t> CpuBody(uint16_t a, uint16_t pc, uint8_t pb) {
  // The body is kSCPUChunkBody zero bytes with the registers serialized over them by CPU_PutRegs.
  // S, P and E are fixed, so only A, PC and PB vary between the files built here.
  std::vector<uint8_t> body(kSCPUChunkBody, 0);
  TCPURegs regs{};
  regs.A = a;
  regs.PC = pc;
  regs.PB = pb;
  regs.S = 0x1FF;
  regs.P = 0x34;
  regs.E = 1;
  CPU_PutRegs(regs, body.data());
  return body;
}

// An image with ROM type $02 and SRAM size 3, which gives the 8192-byte "SRAM" chunk that
// ByteLayout expects.
class BrovelStateFileLoaded : public CartTest {
 protected:
  void SetUp() override {
    CartTest::SetUp();
    THeader h;
    h.RomType = 0x02;
    h.SramSize = 3;
    Load("state.sfc", LoRom(0x40000, h));
  }
};

TEST_F(BrovelStateFile, NothingWithoutAnImage) {
  // Without a loaded game both directions fail: writing creates no file, and even a minimal
  // well-formed file is not read.
  Cart.GameLoaded = 0;
  EXPECT_FALSE(StateFile_Write(Path("none.S00")));
  EXPECT_FALSE(testing_support::FileExists(Path("none.S00")));
  testing_support::WriteFile(Path("some.S00"), Cat({Chunk("BPS2", std::vector<uint8_t>(166)), Chunk("SRST", {})}));
  EXPECT_FALSE(StateFile_Read(Path("some.S00")));
}

// The information block is 166 bytes: the bytes 2 and 1, a 64-byte name at 2, a 64-byte
// description at 66, a 32-byte author at 130, and the file date as LE32 at 162 (130 + 32 = 162,
// 162 + 4 = 166).
TEST_F(BrovelStateFileLoaded, ByteLayout) {
  Settings.SRAMTransfer = true;
  std::memset(&StateInfo, 0, sizeof(StateInfo));
  std::strcpy(StateInfo.Description, "Before the boss");
  std::memset(StateInfo.Author, 'A', 32);  // no terminating zero at 32 characters
  SCPU.A = 0x1234;
  ASSERT_TRUE(StateFile_Write(Path("layout.S00")));
  const std::vector<uint8_t> file = testing_support::ReadFile(Path("layout.S00"));
  // The chunks in their order, each with its length.
  const std::pair<std::string, uint32_t> chunks[] = {
      {"SBMP", 46088}, {"SCPU", 46},    {"SDMA", 128},  {"WRAM", 131075}, {"SPPU", 1128},
      {"VRAM", 65536}, {"SPPX", 1034},  {"SRUN", 30},   {"SAPU", 65563},  {"SAPX", 14},
      {"SDSP", 128},   {"SDSX", 2912},  {"SRUX", 7},    {"SRAM", 8192},   {"SRST", 0}};
  // The expected size is the 8-byte header plus 166, then 8 plus the body for each chunk; the
  // empty "SRST" chunk adds only its 8.
  size_t expected = 8 + 166;
  for (const auto& c : chunks) expected += 8 + c.second;
  ASSERT_EQ(file.size(), expected);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "BPS2");
  EXPECT_EQ(Common_GetLE32(file.data() + 4), 166u);
  const uint8_t* info = file.data() + 8;
  EXPECT_EQ(info[0], 2);
  EXPECT_EQ(info[1], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info + 2)), "Super Brovel <Personal Edition>");
  EXPECT_EQ(info[2 + 63], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info + 66)), "Before the boss");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info + 130), 32), std::string(32, 'A'));
  EXPECT_EQ(Common_GetLE32(info + 162), StateInfo.FileDate);
  // The write stamps a non-zero date into StateInfo, and the same value must be in the file.
  EXPECT_NE(StateInfo.FileDate, 0u);
  const uint8_t* chunk = info + 166;
  for (const auto& c : chunks) {
    EXPECT_EQ(std::string(chunk, chunk + 4), c.first);
    EXPECT_EQ(Common_GetLE32(chunk + 4), c.second) << c.first;
    if (c.first == "SCPU") { EXPECT_EQ(Common_GetLE16(chunk + 8), 0x1234); }  // A first
    chunk += 8 + c.second;
  }
  // The information block as the state manager reads it back.
  const TStateFileInfo back = StateFile_GetInfo(info);
  EXPECT_EQ(std::string(back.Description), "Before the boss");
  EXPECT_EQ(back.FileDate, StateInfo.FileDate);
}

TEST_F(BrovelStateFileLoaded, RoundTripRestoresTheProcessorAndIo) {
  TCPURegs regs{};
  regs.A = 0xBEEF;
  regs.X = 0x1234;
  regs.Y = 0x0042;
  regs.D = 0x0300;
  regs.S = 0x1FF0;
  regs.PC = 0x9ABC;
  regs.PB = 0x12;
  regs.DB = 0x7E;
  regs.P = 0x00;
  regs.E = 0;
  CPU_SetRegisters(regs);
  IO.WRMPYA = 0x5A;
  IO.HTIME = 0x0123;
  ASSERT_TRUE(StateFile_Write(Path("trip.S00")));
  // Power-on and zeroed I/O between the write and the read mean the checked values can only come
  // from the file.
  CPU_PowerOn();
  IO.WRMPYA = 0;
  IO.HTIME = 0;
  ASSERT_TRUE(StateFile_Read(Path("trip.S00")));
  TCPURegs back;
  CPU_GetRegisters(back);
  EXPECT_EQ(back.A, 0xBEEF);
  EXPECT_EQ(back.X, 0x1234);
  EXPECT_EQ(back.PC, 0x9ABC);
  EXPECT_EQ(back.PB, 0x12);
  EXPECT_EQ(back.E, 0);
  EXPECT_EQ(IO.WRMPYA, 0x5A);
  EXPECT_EQ(IO.HTIME, 0x0123);
}

TEST_F(BrovelStateFileLoaded, ChunksInAnyOrderAndUnknownTagsSkipped) {
  Settings.SRAMTransfer = true;
  std::vector<uint8_t> sram(8192, 0x5E);
  // This file holds an unknown "XTRA" chunk, puts "SRAM" first and leaves out most chunks the
  // writer emits. It must still be read, as long as "SRST" ends it.
  const std::vector<uint8_t> file =
      Cat({Chunk("BPS2", std::vector<uint8_t>(166)), Chunk("XTRA", std::vector<uint8_t>(10, 0xEE)),
           Chunk("SRAM", sram), Chunk("SBMP", std::vector<uint8_t>(46088, 1)), Chunk("SCPU", CpuBody(0x4444, 0x8888, 3)),
           Chunk("WRAM", std::vector<uint8_t>(131075, 2)), Chunk("SRST", {})});
  testing_support::WriteFile(Path("order.S00"), file);
  ASSERT_TRUE(StateFile_Read(Path("order.S00")));
  EXPECT_EQ(SCPU.A, 0x4444);
  EXPECT_EQ(SCPU.PC, 0x8888);
  EXPECT_EQ(SCPU.PB, 3);
  EXPECT_EQ(BatteryRAM[8191], 0x5E);
  // The 8192-byte chunk fills bytes 0..8191 only, so byte 8192 keeps its $FF.
  EXPECT_EQ(BatteryRAM[8192], 0xFF);
  // An information block of another length is skipped by its length.
  testing_support::WriteFile(Path("info.S00"), Cat({Chunk("BPS2", std::vector<uint8_t>(3)),
                                                     Chunk("SCPU", CpuBody(0x5555, 0x8000, 0)), Chunk("SRST", {})}));
  // A 3-byte information block is skipped by its length, and the SCPU chunk after it is still
  // found.
  ASSERT_TRUE(StateFile_Read(Path("info.S00")));
  EXPECT_EQ(SCPU.A, 0x5555);
}

// Each row writes with one SRAMTransfer setting and reads with another. ROM type $02 writes "SRAM"
// only with the setting on and restores it only when both settings are on; $35 writes and restores
// even with both off; $00 never has the chunk.
TEST_F(BrovelStateFile, SramTransferMatrix) {
  struct TRow {
    bool WriteOn, ReadOn;
    uint8_t RomType;  // $02 battery, $35 SA-1 with battery, $00 none
    bool Written;     // an "SRAM" chunk is in the file
    bool Restored;    // the battery RAM comes back
  };
  const TRow rows[] = {
      {false, false, 0x02, false, false}, {false, true, 0x02, false, false}, {true, false, 0x02, true, false},
      {true, true, 0x02, true, true},     {false, false, 0x35, true, true},  {true, true, 0x00, false, false},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(testing::Message() << row.WriteOn << row.ReadOn << " " << std::hex << int(row.RomType));
    THeader h;
    h.RomType = row.RomType;
    h.SramSize = 3;
    Load("matrix.sfc", LoRom(0x40000, h));
    Cart.CartBattery = row.RomType ? 1 : 0;
    // This is set after Load, because each row reloads the image.
    BatteryRAM[7] = 0x71;
    Settings.SRAMTransfer = row.WriteOn;
    ASSERT_TRUE(StateFile_Write(Path("matrix.S00")));
    const std::vector<uint8_t> file = testing_support::ReadFile(Path("matrix.S00"));
    const std::string text(file.begin(), file.end());
    EXPECT_EQ(text.find("SRAM") != std::string::npos, row.Written);
    // Cleared between the write and the read, so only a restore can bring $71 back.
    BatteryRAM[7] = 0x00;
    Settings.SRAMTransfer = row.ReadOn;
    ASSERT_TRUE(StateFile_Read(Path("matrix.S00")));
    EXPECT_EQ(BatteryRAM[7], row.Restored ? 0x71 : 0x00);
    Cart.CartBattery = 0;
  }
}

TEST_F(BrovelStateFileLoaded, ShortOrCorruptFilesChangeNothing) {
  Settings.SRAMTransfer = true;
  // The live state is changed after the good file is written, so any partly applied read would
  // show in A or BatteryRAM[3].
  SCPU.A = 0x1111;
  BatteryRAM[3] = 0x33;
  ASSERT_TRUE(StateFile_Write(Path("good.S00")));
  const std::vector<uint8_t> good = testing_support::ReadFile(Path("good.S00"));
  SCPU.A = 0x2222;
  BatteryRAM[3] = 0x44;
  auto refused = [&](const std::vector<uint8_t>& file, const char* why) {
    testing_support::WriteFile(Path("bad.S00"), file);
    EXPECT_FALSE(StateFile_Read(Path("bad.S00"))) << why;
    EXPECT_EQ(SCPU.A, 0x2222) << why;
    EXPECT_EQ(BatteryRAM[3], 0x44) << why;
  };
  // Cut anywhere: before "SRST" ends nothing is applied.
  for (size_t cut : {size_t{0}, size_t{4}, size_t{8}, size_t{100}, size_t{174}, size_t{180}, size_t{174 + 54},
                     good.size() - 8 - 100, good.size() - 1})
    refused(std::vector<uint8_t>(good.begin(), good.begin() + cut), "cut");
  // Changing one byte of the magic tag is enough for the file to be refused.
  std::vector<uint8_t> file = good;
  file[0] = 'X';
  refused(file, "not BPS2");
  // A fixed-size chunk of another length.
  refused(Cat({Chunk("BPS2", std::vector<uint8_t>(166)), Chunk("SCPU", std::vector<uint8_t>(45)), Chunk("SRST", {})}),
          "SCPU of 45");
  refused(Cat({Chunk("BPS2", std::vector<uint8_t>(166)), Chunk("SCPU", std::vector<uint8_t>(47)), Chunk("SRST", {})}),
          "SCPU of 47");
  // A length past the file's end.
  file = Cat({Chunk("BPS2", std::vector<uint8_t>(166)), Chunk("SCPU", CpuBody(1, 2, 3)), Chunk("SRST", {})});
  // Offset 8 + 166 + 4 is the SCPU chunk's length field: the header chunk takes 8 + 166 bytes,
  // then comes the 4-byte tag.
  Common_PutLE32(file.data() + 8 + 166 + 4, 0xFFFFFFF0);
  refused(file, "huge length");
  file = Cat({Chunk("BPS2", std::vector<uint8_t>(166)), Chunk("SRST", {})});
  // Offset 4 is the header chunk's own length.
  Common_PutLE32(file.data() + 4, 0xFFFFFFFF);
  refused(file, "huge header");
  // Complete chunks without the closing "SRST" are still refused.
  refused(Cat({Chunk("BPS2", std::vector<uint8_t>(166)), Chunk("SCPU", CpuBody(1, 2, 3))}), "no SRST");
  // A file that does not exist is refused as well.
  EXPECT_FALSE(StateFile_Read(Path("missing.S00")));
}

TEST_F(BrovelStateFileLoaded, OversizedSramChunkFillsBatteryRamOnly) {
  Settings.SRAMTransfer = true;
  // A 1 MB chunk in which each byte holds its 64 KB block number, i >> 16. The last battery-RAM
  // byte must hold its own block number, which shows that only the battery RAM's size is copied.
  std::vector<uint8_t> sram(1u << 20);
  for (size_t i = 0; i < sram.size(); i++) sram[i] = static_cast<uint8_t>(i >> 16);
  testing_support::WriteFile(Path("big.S00"), Cat({Chunk("BPS2", std::vector<uint8_t>(166)), Chunk("SRAM", sram),
                                                    Chunk("SCPU", CpuBody(0x7777, 0x8000, 0)), Chunk("SRST", {})}));
  ASSERT_TRUE(StateFile_Read(Path("big.S00")));
  EXPECT_EQ(BatteryRAM[kBatteryRAMSize - 1], 3);
  EXPECT_EQ(SCPU.A, 0x7777);  // the chunk after it was found
}

TEST_F(BrovelStateFileLoaded, FailedWriteKeepsTheOldState) {
  ASSERT_TRUE(StateFile_Write(Path("keep.S00")));
  const std::vector<uint8_t> old = testing_support::ReadFile(Path("keep.S00"));
  SCPU.A = 0x9999;
  // The hook fails every write operation with ENOSPC, and the old file's bytes must survive the
  // failed write.
  Host_SetFileFault([](const std::string&, THostFileOp op) { return op == HOST_FILE_WRITE ? ENOSPC : 0; });
  EXPECT_FALSE(StateFile_Write(Path("keep.S00")));
  // The hook is cleared before the file is read back, so the read itself is not faulted.
  Host_SetFileFault(nullptr);
  EXPECT_EQ(testing_support::ReadFile(Path("keep.S00")), old);
}

}  // namespace
}  // namespace brovel_cart_test
