// The S-DD1 of Super Brovel (BrovelSDD1): its registers and bank groups,
// streams of the test encoder in every arrangement and mask pair moved by
// a general DMA into work RAM, the output lengths, a stream that runs past
// the image's end, HDMA reads during the decompressing channel, and a
// state taken in the middle of a decompressing DMA.
#include <string>
#include <utility>
#include <vector>

#include "brovel/core/dma.h"
#include "brovel/core/pcb.h"
#include "brovel/core/sdd1.h"
#include "brovel/core/state_file.h"
#include "brovel/core/wram.h"
#include "tests/brovel/chip_fixture.h"
#include "tests/brovel/picture_fixture.h"
#include "tests/brovel/state_chunks.h"
#include "tests/support/sdd1_encoder.h"

namespace brovel_test {
namespace {

// An S-DD1 image (map $32, type $43); the S-CPU's reset at $8800 (BRA *),
// so the first 2 KB of the file are free.
std::vector<uint8_t> Sdd1Image(uint32_t size) {
  std::vector<uint8_t> rom = ChipImage(size, 0x32, 0x43);
  rom[0x0800] = 0x80;
  rom[0x0801] = 0xFE;
  rom[0x7FFC] = 0x00;
  rom[0x7FFD] = 0x88;
  return rom;
}

std::vector<uint8_t> SampleData(size_t size, uint32_t seed) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; i++) {
    seed = seed * 1103515245u + 12345u;
    // Runs of repeated bytes among noise: the contexts see both.
    data[i] = (i & 16) ? static_cast<uint8_t>(i >> 5) : static_cast<uint8_t>(seed >> 24);
  }
  return data;
}

void SetWramAddress(uint32_t address) {
  BUS_WriteByte(0, 0x2181, static_cast<uint8_t>(address));
  BUS_WriteByte(0, 0x2182, static_cast<uint8_t>(address >> 8));
  BUS_WriteByte(0, 0x2183, static_cast<uint8_t>(address >> 16));
}

// Channel 2: bank:address to work RAM from $10000 through $2180, with the
// channel's decompression enabled.
// enables: $4801 (the channel's bit, or every channel's).
void DecompressToWram(uint8_t bank, uint16_t address, uint16_t count, uint8_t enables = 0x04) {
  SetWramAddress(0x10000);
  SetChannel(2, 0x00, 0x80, address, bank, count);
  BUS_WriteByte(0, 0x4801, enables);
  RunDMA(0x04);
}

class BrovelSDD1 : public ChipMachine {
 protected:
  void Load(const std::vector<uint8_t>& image) { LoadImage(image, kChipSdd1); }
};

TEST_F(BrovelSDD1, RegistersMapTheBankGroups) {
  Load(Sdd1Image(0x400000));
  for (uint8_t g = 0; g < 4; g++) EXPECT_EQ(BUS_ReadByte(0, static_cast<uint16_t>(0x4804 + g)), g);
  EXPECT_EQ(BUS_ReadByte(0xC0, 0x0002), 0x10);       // block 0, piece 0
  EXPECT_EQ(BUS_ReadByte(0xD0, 0x0002), 0x10 + 32);  // block 1
  Bus.OpenBusValue = 0x5A;
  BUS_WriteByte(0, 0x4804, 5);  // 4 MB: block 5 and 3 = 1
  Bus.OpenBusValue = 0x5A;
  EXPECT_EQ(BUS_ReadByte(0, 0x480C), 5);  // $4808-$48FF repeat the eight
  EXPECT_EQ(Bus.OpenBusValue, 0x5A);
  EXPECT_EQ(BUS_ReadByte(0x40, 0x8002), 0x10 + 32 + 1);  // bank $40, upper half: piece 33
  EXPECT_EQ(BUS_ReadByte(0xC0, 0x0002), 0x10 + 32);
  EXPECT_EQ(BUS_ReadByte(0xCF, 0x0002), 0x10 + 32 + 30);
  // The Reset command maps blocks 0-3 again.
  Brovel_Reset();
  EXPECT_EQ(BUS_ReadByte(0, 0x4804), 0);
  EXPECT_EQ(BUS_ReadByte(0xC0, 0x0002), 0x10);
}

// Every arrangement with every mask pair: the DMA receives the data the
// block was made from; $4801 reads 0 afterwards and the CPU reads ROM again.
TEST_F(BrovelSDD1, EncoderStreamsInEveryArrangement) {
  std::vector<uint8_t> image = Sdd1Image(0x200000);
  Load(image);
  for (int arrangement = 0; arrangement < 4; arrangement++) {
    for (int masks = 0; masks < 4; masks++) {
      SCOPED_TRACE(arrangement * 4 + masks);
      const std::vector<uint8_t> data = SampleData(arrangement == 1 ? 512 : 256, arrangement * 4 + masks);
      const std::vector<uint8_t> block = sdd1_encoder::Encode(data, arrangement, masks);
      std::copy(block.begin(), block.end(), RomImage + 0x10000);
      DecompressToWram(0xC1, 0x0000, static_cast<uint16_t>(data.size()), masks == 3 ? 0xFF : 0x04);
      EXPECT_EQ(std::vector<uint8_t>(WorkRAM + 0x10000, WorkRAM + 0x10000 + data.size()), data);
      EXPECT_EQ(BUS_ReadByte(0, 0x4801), 0);
      EXPECT_EQ(SDD1.Active, 0);
      EXPECT_EQ(BUS_ReadByte(0xC1, 0x0000), block[0]);
    }
  }
}

TEST_F(BrovelSDD1, OutputLengths) {
  EXPECT_EQ(SDD1_OutputLength(0x00, 16), 16u);   // one 2-bit tile
  EXPECT_EQ(SDD1_OutputLength(0xC0, 0), 65536u);  // bytes, count 0
  EXPECT_EQ(SDD1_OutputLength(0x00, 0), 65536u);  // 32,768 words
  EXPECT_EQ(SDD1_OutputLength(0x80, 0), 65536u);
  EXPECT_EQ(SDD1_OutputLength(0x40, 7), 8u);      // whole words
  EXPECT_EQ(SDD1_OutputLength(0xC0, 7), 7u);
}

// A block whose last bytes lie past the image's end is read on at the
// image's start, never outside it: placed across the end (its tail at the
// start of the file), it decodes to its data.
TEST_F(BrovelSDD1, AStreamAtTheImageEndGoesOnAtItsStart) {
  std::vector<uint8_t> data(2048);
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>((i * i) >> 9);
  const std::vector<uint8_t> block = sdd1_encoder::Encode(data, sdd1_encoder::kBytePixels, 1);
  ASSERT_GT(block.size(), 40u);
  ASSERT_LT(block.size(), 0x800u);
  std::vector<uint8_t> image = Sdd1Image(0x100000);
  const size_t head = 32;
  std::copy(block.begin(), block.begin() + head, image.end() - head);
  std::copy(block.begin() + head, block.end(), image.begin());
  Load(image);
  // The last 32 bytes: block 0, bank $CF, $FFE0.
  DecompressToWram(0xCF, 0xFFE0, static_cast<uint16_t>(data.size()));
  EXPECT_EQ(std::vector<uint8_t>(WorkRAM + 0x10000, WorkRAM + 0x10000 + data.size()), data);
}

// HDMA runs between the decompressing channel's units: its table reads see
// ROM, and the channel's next byte is still the next one of the output.
TEST_F(BrovelSDD1, HdmaDuringTheChannelReadsRom) {
  const std::vector<uint8_t> data = SampleData(64, 3);
  const std::vector<uint8_t> block = sdd1_encoder::Encode(data, sdd1_encoder::kBytePixels, 0);
  std::vector<uint8_t> image = Sdd1Image(0x100000);
  std::copy(block.begin(), block.end(), image.begin() + 0x20000);
  Load(image);
  SDD1.Regs[1] = 0x01;
  SDD1.Channel = 0;
  SDD1_BeginDMA(0x0000, 0xC2, 64);
  EXPECT_EQ(BUS_ReadByte(0xC2, 0x4000), data[0]);
  DMA.HdmaRunning = 0x80;
  EXPECT_EQ(BUS_ReadByte(0xC2, 0x4002), RomImage[0x24002]);
  DMA.HdmaRunning = 0;
  EXPECT_EQ(BUS_ReadByte(0xC2, 0x4000), data[1]);
  // The pointer stops at the buffer's end.
  SDD1.ReadPointer = kSDD1OutputSize - 1;
  BUS_ReadByte(0xC2, 0);
  BUS_ReadByte(0xC2, 0);
  EXPECT_EQ(SDD1.ReadPointer, kSDD1OutputSize - 1);
}

// A state in the middle of a 65,536-byte decompressing DMA: the block is
// decoded again and the channel goes on where it stood.
TEST_F(BrovelSDD1, SaveLoadInTheMiddleOfADecompressingDMA) {
  const std::vector<uint8_t> data = SampleData(0x10000, 11);
  const std::vector<uint8_t> block = sdd1_encoder::Encode(data, sdd1_encoder::kBytePixels, 2);
  std::vector<uint8_t> image = Sdd1Image(0x200000);
  ASSERT_LT(block.size(), 0x30000u);
  std::copy(block.begin(), block.end(), image.begin() + 0x100000);
  Load(image);
  BUS_WriteByte(0, 0x4805, 0);  // $D0 shows block 0
  BUS_WriteByte(0, 0x4804, 1);  // $C0 shows block 1
  SetWramAddress(0x00000);
  SetChannel(1, 0x00, 0x80, 0x0000, 0xC0, 0x0000);
  BUS_WriteByte(0, 0x4801, 0x02);
  BUS_WriteByte(0, 0x420B, 0x02);
  RunFrames(1);
  ASSERT_EQ(SDD1.Active, 1);
  ASSERT_NE(IO.MDMAEN, 0);
  const std::string state = Path("sdd1.S00");
  ASSERT_TRUE(StateFile_Write(state));
  RunFrames(2);
  ASSERT_EQ(SDD1.Active, 0);
  EXPECT_EQ(std::vector<uint8_t>(WorkRAM, WorkRAM + 0x10000), data);
  Common_ZeroBytes(WorkRAM, kWorkRAMSize);
  BUS_WriteByte(0, 0x4804, 3);
  ASSERT_TRUE(StateFile_Read(state));
  EXPECT_EQ(SDD1.Active, 1);
  RunFrames(2);
  EXPECT_EQ(std::vector<uint8_t>(WorkRAM + 0x8000, WorkRAM + 0x10000), std::vector<uint8_t>(data.begin() + 0x8000, data.end()));
  EXPECT_EQ(BUS_ReadByte(0, 0x4804), 1);
  // What the chip cannot take refuses the file: an active flag of 2, a
  // channel past 7, a read position at the block's decoded length.
  const std::vector<uint8_t> good = testing_support::ReadFile(state);
  const size_t body = StateChunkBody(good, "SSDD");
  ASSERT_NE(body, 0u);
  const std::pair<size_t, uint32_t> bads[] = {{8, 2}, {9, 8}, {15, 0x10000}};
  for (const auto& [at, value] : bads) {
    SCOPED_TRACE(at);
    std::vector<uint8_t> file = good;
    Common_PutLE32(&file[body + 15], 0x100);
    for (int k = 0; k < (at == 15 ? 4 : 1); k++) file[body + at + k] = static_cast<uint8_t>(value >> (8 * k));
    testing_support::WriteFile(state, file);
    SDD1.ReadPointer = 7;
    EXPECT_FALSE(StateFile_Read(state));
    EXPECT_EQ(SDD1.ReadPointer, 7u);
  }
}

}  // namespace
}  // namespace brovel_test
