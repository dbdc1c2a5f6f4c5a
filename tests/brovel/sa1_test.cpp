// The SA-1 unit (BrovelSA1): its memory map and write protection, the
// start and stop of its processor, the request lines with one flag per
// source, DMA, character conversion, bitmap views, arithmetic and the bit
// reader, on a synthetic SA-1 image loaded by the cartridge loader; the
// state chunks; and our SA-1 test cartridge through the machine.
#include <cstring>
#include <string>
#include <vector>

#include "brovel/core/coproc.h"
#include "brovel/core/pcb.h"
#include "brovel/core/sa1.h"
#include "brovel/core/state_file.h"
#include "tests/brovel/chip_fixture.h"
#include "tests/brovel/picture_fixture.h"

namespace brovel_test {
namespace {

// An SA-1 image (map $23, type $34); the SA-1's program at $00:9000 (file
// $1000).
std::vector<uint8_t> Sa1Image(uint32_t size, const std::vector<uint8_t>& sa1Code = {}) {
  std::vector<uint8_t> rom = ChipImage(size, 0x23, 0x34);
  std::copy(sa1Code.begin(), sa1Code.end(), rom.begin() + 0x1000);
  return rom;
}

void W(uint8_t reg, uint8_t value) { SA1_WriteRegister(0, static_cast<uint16_t>(0x2200 + reg), value); }
void W16(uint8_t reg, uint16_t value) {
  W(reg, static_cast<uint8_t>(value));
  W(static_cast<uint8_t>(reg + 1), static_cast<uint8_t>(value >> 8));
}
void W24(uint8_t reg, uint32_t value) {
  W16(reg, static_cast<uint16_t>(value));
  W(static_cast<uint8_t>(reg + 2), static_cast<uint8_t>(value >> 16));
}
uint8_t R(uint8_t reg) { return SA1_ReadRegister(0, static_cast<uint16_t>(0x2300 + reg)); }
uint32_t Product() { return R(6) | R(7) << 8 | R(8) << 16 | static_cast<uint32_t>(R(9)) << 24; }

class BrovelSA1 : public ChipMachine {
 protected:
  void Load(const std::vector<uint8_t>& image) { LoadImage(image, kChipSa1); }
};

TEST_F(BrovelSA1, IRAMPagesAreWritableOnlyOnceTheirBitIsSet) {
  Load(Sa1Image(0x80000));
  BUS_WriteByte(0x00, 0x3100, 0x11);
  SA1_WriteByte(0x00, 0x0100, 0x22);
  SA1_WriteByte(0x00, 0x3100, 0x33);
  EXPECT_EQ(BUS_ReadByte(0x00, 0x3100), 0x00);
  W(0x29, 0x02);  // SIWP: page 1 for the S-CPU
  BUS_WriteByte(0x00, 0x3100, 0x11);
  BUS_WriteByte(0x00, 0x3200, 0x12);  // page 2 still closed
  EXPECT_EQ(SA1_ReadByte(0x00, 0x0100), 0x11);
  EXPECT_EQ(SA1.IRAM[0x200], 0x00);
  W(0x2A, 0x02);  // CIWP
  SA1_WriteByte(0x00, 0x0100, 0x22);
  EXPECT_EQ(BUS_ReadByte(0x00, 0x3100), 0x22);
  // The S-CPU sees work RAM at $0000-$1FFF, not I-RAM.
  EXPECT_NE(BUS_ReadByte(0x00, 0x0100), 0x22);
}

TEST_F(BrovelSA1, MemoryMapAndProtection) {
  Load(Sa1Image(0x200000));
  // BW-RAM writes are refused below the limit until SBWE/CBWE open them;
  // BWPA's four bits count, so after reset ($FF) the limit is past $4F.
  BUS_WriteByte(0x40, 0x0000, 0x55);
  EXPECT_EQ(BatteryRAM[0], 0x00);
  BUS_WriteByte(0x40, 0x8000, 0x55);
  EXPECT_EQ(BUS_ReadByte(0x40, 0x8000), 0x00);
  W(0x28, 0x02);  // BWPA: $400 bytes
  BUS_WriteByte(0x40, 0x03FF, 0x55);
  BUS_WriteByte(0x40, 0x0400, 0x66);
  EXPECT_EQ(BatteryRAM[0x3FF], 0x00);
  EXPECT_EQ(BatteryRAM[0x400], 0x66);
  W(0x26, 0x80);
  BUS_WriteByte(0x40, 0x0000, 0x77);
  EXPECT_EQ(BUS_ReadByte(0x40, 0x0000), 0x77);
  // The windows: BMAPS for the S-CPU, BMAP for the SA-1.
  W(0x24, 0x01);
  EXPECT_EQ(BUS_ReadByte(0x00, 0x6000), BatteryRAM[0x2000]);
  BatteryRAM[0x4000] = 0x9A;
  W(0x25, 0x02);
  EXPECT_EQ(SA1_ReadByte(0x00, 0x6000), 0x9A);
  // Bitmap view, 4 bits: pixel 1 is the high nibble of byte 0.
  BatteryRAM[0] = 0x0C;
  SA1_WriteByte(0x60, 0x0001, 0x05);
  EXPECT_EQ(BatteryRAM[0], 0x5C);
  EXPECT_EQ(SA1_ReadByte(0x60, 0x0000), 0x0C);
  W(0x3F, 0x80);  // 2 bits: pixel 3 is bits 6-7
  SA1_WriteByte(0x60, 0x0003, 0x02);
  EXPECT_EQ(BatteryRAM[0], 0x9C);
  // ROM slots: CXB $01 shows the second megabyte at $C0 only, $81 at $00
  // as well; writing the same value rebuilds nothing.
  EXPECT_EQ(BUS_ReadByte(0xC0, 0x0002), 0x10);
  W(0x20, 0x01);
  EXPECT_EQ(BUS_ReadByte(0xC0, 0x0002), 0x10 + 32);
  EXPECT_EQ(BUS_ReadByte(0x00, 0x8002), 0x10);
  W(0x20, 0x81);
  EXPECT_EQ(BUS_ReadByte(0x00, 0x8002), 0x10 + 32);
  EXPECT_EQ(SA1_ReadByte(0x00, 0x8002), 0x10 + 32);
  Bus.RomBankBase[0xC0] = 0;
  W(0x20, 0x81);
  EXPECT_EQ(Bus.RomBankBase[0xC0], 0u);
}

TEST_F(BrovelSA1, VectorsComeFromTheRegisters) {
  Load(Sa1Image(0x80000));
  W16(0x03, 0x9000);  // CRV
  W16(0x05, 0x9100);  // CNV
  W16(0x07, 0x9200);  // CIV
  EXPECT_EQ(SA1_ReadByte(0x00, 0xFFFC) | SA1_ReadByte(0x00, 0xFFFD) << 8, 0x9000);
  EXPECT_EQ(SA1_ReadByte(0x00, 0xFFEA) | SA1_ReadByte(0x00, 0xFFEB) << 8, 0x9100);
  EXPECT_EQ(SA1_ReadByte(0x00, 0xFFEE) | SA1_ReadByte(0x00, 0xFFEF) << 8, 0x9200);
  EXPECT_EQ(SA1_ReadByte(0x00, 0xFFE4), 0x10);  // COP from ROM ($7FE4: piece 0)
  // SNV / SIV for the S-CPU only while SCNT bits 4 / 6 are set.
  W16(0x0C, 0xA000);
  W16(0x0E, 0xB000);
  EXPECT_NE(BUS_ReadByte(0x00, 0xFFFA), 0x00);
  W(0x09, 0x10);
  EXPECT_EQ(BUS_ReadByte(0x00, 0xFFEA), 0x00);
  EXPECT_EQ(BUS_ReadByte(0x00, 0xFFFB), 0xA0);
  EXPECT_NE(BUS_ReadByte(0x00, 0xFFFF), 0xB0);
  W(0x09, 0x40);
  EXPECT_EQ(BUS_ReadByte(0x00, 0xFFFF), 0xB0);
}

// HCR and VCR latch the SA-1's line position and the line (or read HCNT
// and VCNT while TMC bit 7 is set); VC is $10; unlisted reads are 0.
TEST_F(BrovelSA1, CountersAndVersion) {
  Load(Sa1Image(0x80000));
  Sa1Clock = 0x1234;
  Bus.VCounter = 0x0105;
  EXPECT_EQ(R(0x02), 0x1A);
  EXPECT_EQ(R(0x03), 0x09);
  EXPECT_EQ(R(0x04), 0x05);
  EXPECT_EQ(R(0x05), 0x01);
  W16(0x12, 0xABCD);
  W16(0x14, 0x0042);
  W(0x10, 0x80);
  EXPECT_EQ(R(0x02), 0xCD);
  EXPECT_EQ(R(0x03), 0xAB);
  EXPECT_EQ(R(0x04), 0x42);
  EXPECT_EQ(R(0x0E), 0x10);
  EXPECT_EQ(R(0x0F), 0x00);
  EXPECT_EQ(SA1_ReadRegister(0, 0x23FF), 0x00);
}

TEST_F(BrovelSA1, CCNTStartsAndStopsTheProcessor) {
  // LDA #$42; STA $3000 (I-RAM); STP
  Load(Sa1Image(0x80000, {0xA9, 0x42, 0x8D, 0x00, 0x30, 0xDB}));
  W16(0x03, 0x9000);
  W(0x2A, 0x01);
  EXPECT_EQ(FrameLoop.Sa1Running, 0);
  W(0x00, 0x00);
  EXPECT_EQ(FrameLoop.Sa1Running, 1);
  EXPECT_EQ(SA1CPU.PC, 0x9000);
  RunFrames(1);
  EXPECT_EQ(SA1.IRAM[0], 0x42);
  W(0x00, 0x20);
  EXPECT_EQ(FrameLoop.Sa1Running, 0);
  SA1.IRAM[0] = 0;
  W(0x00, 0x00);  // resets and restarts
  EXPECT_EQ(SA1CPU.PC, 0x9000);
  RunFrames(1);
  EXPECT_EQ(SA1.IRAM[0], 0x42);
}

// One flag per source: acknowledging one keeps the other pending, and each
// line is the OR of its enabled flags.
TEST_F(BrovelSA1, EachRequestSourceKeepsItsOwnFlag) {
  Load(Sa1Image(0x80000));
  // Towards the SA-1: CCNT's IRQ and a DMA end. A flag is set whatever
  // CIE says; CIE decides whether it reaches the line.
  W(0x00, 0xA0);  // CCNT IRQ (kept in reset)
  EXPECT_EQ(R(0x01) & 0xF0, 0x80);
  EXPECT_EQ(SA1CPU.IrqSources & 1, 0);
  W(0x0A, 0xA0);  // CIE: IRQ and DMA end
  EXPECT_EQ(SA1CPU.IrqSources & 1, 1);
  W(0x30, 0x80);  // DCNT: ROM to I-RAM
  W24(0x32, 0x008000);
  W16(0x38, 1);
  W24(0x35, 0x000000);
  EXPECT_EQ(R(0x01) & 0xF0, 0xA0);
  EXPECT_EQ(SA1CPU.IrqSources & 1, 1);
  W(0x0B, 0x80);  // CIC: the IRQ only
  EXPECT_EQ(R(0x01) & 0xF0, 0x20);
  EXPECT_EQ(SA1CPU.IrqSources & 1, 1);
  W(0x0A, 0x80);  // CIE without DMA end: that flag goes
  EXPECT_EQ(R(0x01) & 0xF0, 0x00);
  EXPECT_EQ(SA1CPU.IrqSources & 1, 0);
  // Towards the S-CPU: SCNT's IRQ and a type-1 conversion start.
  W(0x01, 0xA0);  // SIE
  W(0x09, 0x80);
  W(0x31, 0x02);
  W(0x30, 0xB0);
  W24(0x35, 0x000000);
  EXPECT_EQ(R(0x00) & 0xA0, 0xA0);
  EXPECT_EQ(SCPU.IrqSources & 2, 2);
  W(0x02, 0x80);  // SIC: SCNT's only
  EXPECT_EQ(R(0x00) & 0xA0, 0x20);
  EXPECT_EQ(SCPU.IrqSources & 2, 2);
  W(0x02, 0x20);
  EXPECT_EQ(SCPU.IrqSources & 2, 0);
}

TEST_F(BrovelSA1, ArithmeticTable) {
  Load(Sa1Image(0x80000));
  struct Row {
    uint8_t mcnt;
    uint16_t a, b;
    uint32_t low32;
  };
  const Row rows[] = {
      {0, 0xFFFF, 2, 0xFFFFFFFE},                    // -1 x 2
      {0, 0x8000, 0x8000, 0x40000000},               // -32768 x -32768
      {1, static_cast<uint16_t>(-7), 2, 0xFFFFFFFD},  // -3 remainder -1
      {1, 100, static_cast<uint16_t>(-7), 0x0002FFF2},  // -14 remainder 2
      {1, 0x8000, 0xFFFF, 0x00008000},               // -32768 / -1: $8000 remainder 0
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.a);
    W(0x50, row.mcnt);
    W16(0x51, row.a);
    W16(0x53, row.b);
    EXPECT_EQ(Product(), row.low32);
  }
  // Division by zero changes nothing.
  W16(0x51, 5);
  W16(0x53, 0);
  EXPECT_EQ(Product(), 0x00008000u);
  // The 40-bit sum: three products, then the overflow flag.
  W(0x50, 0x02);
  for (int i = 0; i < 3; i++) {
    W16(0x51, 0x7FFF);
    W16(0x53, 0x7FFF);
  }
  EXPECT_EQ(Product(), 3u * 0x3FFF0001u);
  EXPECT_EQ(R(0x0A), 0x00);
  EXPECT_EQ(R(0x0B), 0x00);
  // 2^30 a product: the 510th more leaves the signed 40-bit range.
  for (int i = 0; i < 510; i++) {
    EXPECT_EQ(R(0x0B), 0x00);
    W16(0x51, 0x8000);
    W16(0x53, 0x8000);
  }
  EXPECT_EQ(R(0x0B), 0x80);
  // Exactly at the edges: 2^39 is out of range, -2^39 in it.
  W(0x50, 0x02);
  for (int i = 1; i <= 512; i++) {
    W16(0x51, 0x8000);
    W16(0x53, 0x8000);
    EXPECT_EQ(R(0x0B), i == 512 ? 0x80 : 0x00) << i << " x 2^30";
  }
  W(0x50, 0x02);
  for (int i = 0; i < 512; i++) {  // -32768 x 32767, -32768 x 1: -2^30
    W16(0x51, 0x8000);
    W16(0x53, 0x7FFF);
    W16(0x53, 0x0001);
  }
  EXPECT_EQ(R(0x0A), 0x80);
  EXPECT_EQ(Product(), 0u);
  EXPECT_EQ(R(0x0B), 0x00) << "-2^39";
}

TEST_F(BrovelSA1, DmaMovesAtOnce) {
  Load(Sa1Image(0x80000));
  W(0x0A, 0x20);
  W(0x30, 0x80);
  W24(0x32, 0x008000);
  W16(0x38, 4);
  W(0x35, 0x00);
  W(0x36, 0x01);  // DDA high: the transfer
  EXPECT_EQ(SA1.IRAM[0x100], 0x80);
  EXPECT_EQ(SA1.IRAM[0x101], 0xFE);
  EXPECT_EQ(SA1.IRAM[0x103], 0x01);
  EXPECT_EQ(SA1.SDA, 0x008004u);
  EXPECT_EQ(SA1.DTC, 0);
  EXPECT_EQ(R(0x01) & 0x20, 0x20);
  // To BW-RAM: the bank byte starts it, and DTC 0 moves 65,536 bytes.
  W(0x27, 0x80);
  W(0x30, 0x86);  // I-RAM to BW-RAM
  W24(0x32, 0x000000);
  W16(0x38, 0);
  W16(0x35, 0x0000);
  EXPECT_EQ(SA1.SDA, 0u);
  W(0x37, 0x40);
  EXPECT_EQ(SA1.SDA, 0x10000u);
  EXPECT_EQ(BatteryRAM[0x100], 0x80);
  EXPECT_EQ(BatteryRAM[0x900], 0x80);  // I-RAM repeats every 2 KB
}

TEST_F(BrovelSA1, CharacterConversion) {
  Load(Sa1Image(0x80000));
  // A 2-bit row $1B, $E4 gives planes $A5 and $C3 (type 2).
  W(0x31, 0x02);
  W(0x30, 0xA0);
  W24(0x35, 0x000000);
  const uint8_t pixels[8] = {3, 2, 1, 0, 0, 1, 2, 3};
  for (int k = 0; k < 8; k++) W(static_cast<uint8_t>(0x40 + k), pixels[k]);
  EXPECT_EQ(SA1.IRAM[0], 0xA5);
  EXPECT_EQ(SA1.IRAM[1], 0xC3);
  // Eight rows alternate the buffers and fill 16 bytes; DDA then toggles by 16.
  for (int row = 1; row < 8; row++) W(static_cast<uint8_t>((row & 1) ? 0x4F : 0x47), 1);
  EXPECT_EQ(SA1.DDA, 16u);
  EXPECT_EQ(SA1.IRAM[14], 0x01);
  // Rows written through BRF0-BRF7 alone make tiles the same way.
  W24(0x35, 0x000100);
  for (int row = 0; row < 9; row++) W(0x47, static_cast<uint8_t>(row & 1));
  EXPECT_EQ(SA1.DDA, 0x110u);
  EXPECT_EQ(SA1.ByteIndex, 2);
  EXPECT_EQ(SA1.IRAM[0x10C], 0xA4);  // row 6: pixels 3, 2, 1, 0, 0, 1, 2, 0
  // Type 1, 4 bits, one tile per line: 32 reads give a tile, the 33rd the
  // next tile from 8 rows down (4 x 8 bytes further).
  for (uint32_t i = 0; i < 64; i++) BatteryRAM[i] = static_cast<uint8_t>(i < 32 ? 0x21 : 0x43);
  W(0x31, 0x01);
  W24(0x32, 0x400000);
  W(0x30, 0xB0);
  W24(0x35, 0x000200);
  EXPECT_EQ(SA1.ConversionActive, 1);
  std::vector<uint8_t> got;
  for (int i = 0; i < 34; i++) got.push_back(BUS_ReadByte(0x40, 0x1234));
  EXPECT_EQ(got[0], 0xAA);   // pixels 1, 2, 1, 2 ...: plane 0
  EXPECT_EQ(got[1], 0x55);   // plane 1
  EXPECT_EQ(got[16], 0x00);  // plane 2
  EXPECT_EQ(got[33], 0xAA);  // pixels 3, 4, 3, 4 ...: plane 1 of the next tile
  W(0x31, 0x81);
  EXPECT_EQ(SA1.ConversionActive, 0);
  EXPECT_EQ(BUS_ReadByte(0x40, 0x0000), 0x21);
}

TEST_F(BrovelSA1, BitReaderAndItsBoundedRomReads) {
  Load(Sa1Image(0x80000));
  W24(0x59, 0x008000);
  W(0x58, 0x84);
  EXPECT_EQ(SA1.BitPos, 4);
  W24(0x59, 0x008000);  // a VDA write rewinds
  EXPECT_EQ(SA1.BitPos, 0);
  // ROM $00:8000: $80 $FE $10 $01 -> reads advance 4 bits each.
  EXPECT_EQ(BUS_PeekByte(0x00, 0x230D), 0xFE);  // the debugger's read steps nothing
  const uint8_t highs[4] = {0xFE, 0x0F, 0x10, 0x11};
  for (uint8_t high : highs) EXPECT_EQ(R(0x0D), high);
  EXPECT_EQ(SA1.VDA, 0x008002u);
  EXPECT_EQ(SA1.BitPos, 0);
  // $00:0000 lies below its bank's ROM: read as 0, never outside the image.
  W24(0x59, 0x000000);
  EXPECT_EQ(R(0x0C), 0x00);
  EXPECT_EQ(R(0x0D), 0x00);
  EXPECT_EQ(Coproc_RomByte(reinterpret_cast<uintptr_t>(RomImage), kRomImageSize), 0);
}

// A state restores the unit, its working state and the S-CPU's request
// line, which "SCPU" does not carry.
TEST_F(BrovelSA1, StateRestoresTheUnitAndTheRequestLine) {
  Load(Sa1Image(0x80000));
  W(0x01, 0x80);
  W(0x09, 0x80);
  W(0x31, 0x01);
  W24(0x32, 0x400000);
  W(0x30, 0xB0);
  W24(0x35, 0x000200);
  BUS_ReadByte(0x40, 0);
  BUS_ReadByte(0x40, 0);
  W24(0x59, 0x008000);
  W(0x58, 0x83);
  // The counter latches, between a low byte's read and the high byte's.
  Bus.VCounter = 0x105;
  Sa1Clock = 0x246;
  R(0x02);
  R(0x04);
  Bus.VCounter = 0;
  Sa1Clock = 0;
  // The SA-1 processor in the middle of its run.
  SA1CPU.CpuDispatch = CPU_ExecuteN;
  SA1CPU.CpuModeDispatch = CPU_ModeDispatchN;
  const std::string state = Path("sa1.S00");
  ASSERT_TRUE(StateFile_Write(state));
  const TSA1State before = SA1;
  W(0x02, 0x80);
  W(0x31, 0x80);
  W(0x58, 0x00);
  SA1.IRAM[5] ^= 0xFF;
  R(0x02);
  R(0x04);
  SA1CPU.CpuDispatch = CPU_IdleStep;
  ASSERT_EQ(SCPU.IrqSources & 2, 0);
  ASSERT_TRUE(StateFile_Read(state));
  EXPECT_EQ(SCPU.IrqSources & 2, 2);
  EXPECT_EQ(SA1.ConversionActive, 1);
  EXPECT_EQ(SA1.ByteIndex, 2);
  EXPECT_EQ(SA1.BitPos, before.BitPos);
  EXPECT_EQ(0, std::memcmp(SA1.IRAM, before.IRAM, sizeof(SA1.IRAM)));
  EXPECT_EQ(R(0x03), 0x01);
  EXPECT_EQ(R(0x05), 0x01);
  EXPECT_EQ(SA1CPU.CpuDispatch, CPU_ExecuteN);
}

}  // namespace
}  // namespace brovel_test
