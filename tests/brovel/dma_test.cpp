// Super Brovel's DMA and HDMA: the edge table (BrovelDMA, BrovelHDMA) and
// the two mended faults of a state saved in the middle of a transfer.
#include <functional>
#include <string>
#include <vector>

#include "brovel/core/ppu.h"
#include "brovel/core/vram.h"
#include "tests/brovel/picture_fixture.h"

namespace brovel_test {
namespace {

// B-bus writes recorded as "rr=vv" (register low byte, value).
std::string& Writes() {
  // A function-local static shared by every case. Record clears it, and RunHdmaLines clears it
  // once per line.
  static std::string log;
  return log;
}
void RecordWrite(uint8_t, uint16_t address, uint8_t value) {
  char text[16];
  // Each write appends the register's low byte as two hex digits, '=', the value and a space. For
  // example, $5C written to $21F2 adds 'F2=5C '.
  std::snprintf(text, sizeof(text), "%02X=%02X ", address & 0xFF, value);
  Writes() += text;
}
void Record(std::initializer_list<uint8_t> registers) {
  Writes().clear();
  // Only the listed B-bus slots are redirected; all other slots keep their handlers.
  for (uint8_t r : registers) Bus.BBusWrite[r] = RecordWrite;
}

// DmaRegs keeps 16 bytes per channel, so register $43cr is entry 16·c + r. Reg16 joins r and r+1
// little-endian; for example, r 5 gives the 16-bit count.
uint8_t Reg(int c, int r) { return DMA.DmaRegs[16 * c + r]; }
uint16_t Reg16(int c, int r) { return static_cast<uint16_t>(Reg(c, r) | (Reg(c, r + 1) << 8)); }

const std::vector<Case> kDMACases = {
    {"DMAP $08 and $18 keep the address, $10 steps down, $28 is $08",
     [] {
       const struct {
         uint8_t Dmap;
         uint16_t After;
       } rows[] = {{0x08, 0x1000}, {0x18, 0x1000}, {0x10, 0x1000 - 5}, {0x28, 0x1000}, {0x00, 0x1005}};
       Record({0xF0});
       for (const auto& row : rows) {
         SetChannel(2, row.Dmap, 0xF0, 0x1000, 0x7E, 5);
         RunDMA(0x04);
         EXPECT_EQ(Reg16(2, 2), row.After) << std::hex << int(row.Dmap);
         EXPECT_EQ(Reg16(2, 5), 0);
       }
     }},
    {"3 bytes in mode 1: BBAD, BBAD+1, BBAD; A1T + 3, DAS 0; one unit a step",
     [] {
       WorkRAM[0x300] = 1;
       WorkRAM[0x301] = 2;
       WorkRAM[0x302] = 3;
       Record({0xF0, 0xF1});
       SetChannel(0, 0x01, 0xF0, 0x0300, 0x7E, 3);
       EXPECT_EQ(RunDMA(0x01), 2u);
       EXPECT_EQ(Writes(), "F0=01 F1=02 F0=03 ");
       EXPECT_EQ(Reg16(0, 2), 0x0303);
       EXPECT_EQ(Reg16(0, 5), 0);
       // Once the transfer is over, the continuation is DMA_Run again and page $21 reads go back
       // to BusB_Read.
       EXPECT_EQ(DMA.DmaContinuation, DMA_Run);
       EXPECT_EQ(Bus.SysPageRead[0x21], BusB_Read);
     }},
    {"DAS 0 moves 65,536 bytes: 4 units a byte and 4 for the channel",
     [] {
       Record({0xF0});
       SetChannel(0, 0x08, 0xF0, 0x0000, 0x7E, 0);
       BUS_WriteByte(0, 0x420B, 1);
       uint64_t units = 0;
       uint32_t steps = 0;
       while (IO.MDMAEN) {
         const uint16_t before = LineClock;
         DMA.DmaContinuation();
         // The difference is cast to 16 bits, so a LineClock that wraps during a step still counts
         // correctly.
         units += static_cast<uint16_t>(LineClock - before);
         steps++;
       }
       EXPECT_EQ(steps, 65536u);
       EXPECT_EQ(units, 262144u + 4);
       // Every recorded write is six characters long, so the log's length counts the 65,536
       // writes.
       EXPECT_EQ(Writes().size(), 65536u * 6);
     }},
    {"BBAD $FF in mode 1 writes $21FF, then $2100",
     [] {
       Record({0xFF, 0x00});
       SetChannel(0, 0x01, 0xFF, 0x0000, 0x7E, 2);
       RunDMA(1);
       EXPECT_EQ(Writes(), "FF=80 00=FE ");
     }},
    {"A-bus addresses $21xx and $43xx read open bus and write nothing",
     [] {
       Record({0xF0});
       Bus.BBusRead[0xF0] = [](uint8_t, uint16_t) -> uint8_t { return 0x77; };
       SetChannel(1, 0x00, 0xF0, 0x2118, 0x00, 1);
       RunDMA(0x02);
       EXPECT_EQ(Writes(), "F0=02 ");  // the bus still holds the $420B write
       // B bus to $00:4315 (channel 1's own count) changes nothing there.
       SetChannel(1, 0x80, 0xF0, 0x4315, 0x00, 1);
       const uint8_t before = Reg(1, 5);
       RunDMA(0x02);
       EXPECT_EQ(Reg(1, 5), 0);  // only the count written back at the end
       EXPECT_NE(before, 0x77);
       SetChannel(1, 0x80, 0xF0, 0x2122, 0x00, 1);
       RunDMA(0x02);
       // A B-to-A transfer into the $2122 palette port leaves the palette untouched.
       EXPECT_EQ(PPU.P2.CGRAM[0], 0);
     }},
    {"channels run in order, each with its own count",
     [] {
       Record({0xF0, 0xF1});
       SetChannel(3, 0x08, 0xF1, 0x0000, 0x7E, 2);
       SetChannel(1, 0x08, 0xF0, 0x0002, 0x7E, 1);
       WorkRAM[0] = 0xAA;
       WorkRAM[2] = 0xBB;
       RunDMA(0x0A);
       // Channel 1 runs before channel 3 although it was set up second; $0A selects exactly those
       // two.
       EXPECT_EQ(Writes(), "F0=BB F1=AA F1=AA ");
     }},
    {"$43xF reads $43xB; $43xC is open bus at 1 unit; $4380 is open bus",
     [] {
       BUS_WriteByte(0, 0x432B, 0x5E);
       EXPECT_EQ(BUS_ReadByte(0, 0x432F), 0x5E);
       BUS_WriteByte(0, 0x432F, 0x6F);
       // Writes to $43xF land in register $B as well, so the two are one byte.
       EXPECT_EQ(Reg(2, 11), 0x6F);
       Bus.OpenBusValue = 0x12;
       LineClock = 0;
       EXPECT_EQ(BUS_ReadByte(0, 0x432C), 0x12);
       EXPECT_EQ(LineClock, 1);
       BUS_WriteByte(0, 0x4380, 0x99);
       EXPECT_EQ(BUS_ReadByte(0, 0x4380), 0x99);  // the written value stays on the bus
     }},
    {"power-on: every register $FF; the SDMA chunk holds the 128",
     [] {
       for (uint8_t r : DMA.DmaRegs) ASSERT_EQ(r, 0xFF);
       BUS_WriteByte(0, 0x4372, 0x34);
       std::vector<uint8_t> c(kSDMAChunkSize);
       // The chunk holds the tag, a little-endian length of 128, then the registers in DmaRegs
       // order from offset 8, so $4372 lands at 8 + $72.
       DMA_SaveState(c.data());
       EXPECT_EQ(std::string(c.begin(), c.begin() + 4), "SDMA");
       EXPECT_EQ(Common_GetLE32(&c[4]), 128u);
       EXPECT_EQ(c[8 + 0x72], 0x34);
     }},
};

TEST(BrovelDMA, EdgeCases) { RunCases(kDMACases); }

// HDMA: channel 0 on register $F0 from the table at $7E:2000.
void HdmaTable(std::initializer_list<uint8_t> bytes, uint8_t dmap) {
  // Writes the table to $7E:2000 and points channel 0 there with a zero count. It then enables
  // that channel through $420C before the frame's set-up.
  int i = 0;
  for (uint8_t b : bytes) WorkRAM[0x2000 + i++] = b;
  SetChannel(0, dmap, 0xF0, 0x2000, 0x7E, 0);
  BUS_WriteByte(0, 0x420C, 0x01);
  Record({0xF0, 0xF1});
  HDMA_FrameStart();
}

std::string RunHdmaLines(int n) {
  // Each line adds 'v:', that line's writes, and 'end ' once HDMA has stopped; lines after the end
  // run nothing.
  std::string lines;
  for (int v = 0; v < n; v++) {
    Writes().clear();
    if (DMA.HdmaActive) HDMA_RunLine();
    lines += std::to_string(v) + ":" + Writes() + (DMA.HdmaActive ? "" : "end ");
  }
  return lines;
}

// General DMA on the channels given, three units in, then HDMA's frame
// set-up with the channels it takes.
void FrameStartDuringDMA(uint8_t channels, uint8_t hdma) {
  BUS_WriteByte(0, 0x420B, channels);
  // Three steps leave the general transfer part-way through before HDMA takes its channels.
  for (int i = 0; i < 3; i++) DMA.DmaContinuation();
  BUS_WriteByte(0, 0x420C, hdma);
  HDMA_FrameStart();
}

const std::vector<Case> kHDMACases = {
    {"03 aa 82 bb cc 00 (direct, mode 0)",
     [] {
       HdmaTable({0x03, 0xAA, 0x82, 0xBB, 0xCC, 0x00}, 0x00);
       EXPECT_EQ(RunHdmaLines(7), "0:F0=AA 1:2:3:F0=BB 4:F0=CC 5:end 6:end ");
     }},
    {"DMAP $80 ends on line 0 without an access",
     [] {
       HdmaTable({0x03, 0xAA}, 0x80);
       LineClock = 0;
       EXPECT_EQ(RunHdmaLines(2), "0:end 1:end ");
       EXPECT_EQ(LineClock, 0);
     }},
    {"indirect, mode 1: the address from the table, the data from DASB:DAS",
     [] {
       WorkRAM[0x3000] = 0x11;
       WorkRAM[0x3001] = 0x22;
       WorkRAM[0x3002] = 0x33;
       WorkRAM[0x3003] = 0x44;
       BUS_WriteByte(0, 0x4307, 0x7E);
       // DMAP $41 is indirect in mode 1, and $4307 gives the data bank $7E. Entry $82 repeats for
       // two lines from address $3000, with two bytes per line, so the address ends at $3004.
       HdmaTable({0x82, 0x00, 0x30, 0x00}, 0x41);
       LineClock = 0;
       EXPECT_EQ(RunHdmaLines(3), "0:F0=11 F1=22 1:F0=33 F1=44 2:end ");
       EXPECT_EQ(Reg16(0, 5), 0x3004);
       // Line 0: entry 4 x 3, data 4 x 2; line 1: data 4 x 2; line 2: entry 4.
       EXPECT_EQ(LineClock, 12 + 8 + 8 + 4);
     }},
    {"n = $80 moves one unit and then waits 127 lines",
     [] {
       HdmaTable({0x80, 0x5A, 0x01, 0x6B, 0x00}, 0x00);
       std::string got = RunHdmaLines(130);
       EXPECT_EQ(got.substr(0, 10), "0:F0=5A 1:");
       EXPECT_NE(got.find("128:F0=6B "), std::string::npos) << got;
     }},
    {"the video-memory ports see the HDMA line",
     [] {
       W(0x15, 0x00);
       VMADD(0x100);
       WorkRAM[0x2000] = 0x01;
       WorkRAM[0x2001] = 0x99;
       SetChannel(0, 0x00, 0x18, 0x2000, 0x7E, 0);
       BUS_WriteByte(0, 0x420C, 0x01);
       HDMA_FrameStart();
       HDMA_RunLine();
       // The $2118 write leaves word $100 at zero, yet the address still advances to $101, and the
       // running flag is clear once the line is done.
       EXPECT_EQ(PPU.VRAM[0x100], 0);
       EXPECT_EQ(PPU.P1.VRAMAddress, 0x101);
       EXPECT_EQ(DMA.HdmaRunning, 0);
     }},
    {"the frame's set-up takes its channels from general DMA: the one at work stops where it stands, "
     "a waiting one never starts, the others go on",
     [] {
       WorkRAM[0x3000] = 0x5C;
       Record({0xF0, 0xF1, 0xF2});
       SetChannel(0, 0x08, 0xF0, 0x3000, 0x7E, 100);
       SetChannel(1, 0x08, 0xF1, 0x3000, 0x7E, 2);
       SetChannel(2, 0x08, 0xF2, 0x3000, 0x7E, 1);
       // Channel 0 stops with 97 of its 100 bytes left. Channel 1 never starts, so only channel 2
       // remains.
       FrameStartDuringDMA(0x07, 0x03);
       EXPECT_EQ(IO.MDMAEN, 0x04);
       EXPECT_EQ(Reg16(0, 5), 97);
       Writes().clear();
       while (IO.MDMAEN) DMA.DmaContinuation();
       EXPECT_EQ(Writes(), "F2=5C ");
       EXPECT_EQ(Bus.SysPageRead[0x43], DMA_ReadPage);
     }},
    {"with no channel left the transfer is over: the pages and the guard come back",
     [] {
       Record({0xF0});
       SetChannel(0, 0x00, 0x80, 0x3000, 0x7E, 100);
       // HDMA takes the only running channel, so the transfer ends at once. Every page handler and
       // the work RAM guard are restored.
       FrameStartDuringDMA(0x01, 0x01);
       EXPECT_EQ(IO.MDMAEN, 0);
       EXPECT_EQ(DMA.DmaContinuation, DMA_Run);
       EXPECT_EQ(WRAM.WramDmaGuard, 0);
       EXPECT_EQ(Bus.SysPageRead[0x21], BusB_Read);
       EXPECT_EQ(Bus.SysPageWrite[0x21], BusB_Write);
       EXPECT_EQ(Bus.SysPageRead[0x43], DMA_ReadPage);
       EXPECT_EQ(Bus.SysPageWrite[0x43], DMA_WritePage);
     }},
};

TEST(BrovelHDMA, EdgeCases) { RunCases(kHDMACases); }

// ---- a state saved in the middle of a transfer ----

struct TSnapshot {
  std::vector<uint8_t> Cpu, Dma, Ppu, Vram, Wram;
};
TSnapshot Save() {
  TSnapshot s{std::vector<uint8_t>(kSCPUChunkSize), std::vector<uint8_t>(kSDMAChunkSize),
              std::vector<uint8_t>(kSPPUChunkSize), std::vector<uint8_t>(kVRAMChunkSize),
              std::vector<uint8_t>(kWRAMChunkSize)};
  CPU_SaveState(s.Cpu.data());
  DMA_SaveState(s.Dma.data());
  PPU_SaveState(s.Ppu.data());
  VRAM_SaveState(s.Vram.data());
  WRAM_SaveState(s.Wram.data());
  return s;
}
void Load(const TSnapshot& s) {
  // Loading skips the first eight bytes of each chunk, its tag and length, as the SDMA layout
  // shows.
  CPU_LoadState(s.Cpu.data() + 8);
  DMA_LoadState(s.Dma.data() + 8);
  WRAM_LoadState(s.Wram.data() + 8);
  PPU_LoadState(s.Ppu.data() + 8);
  VRAM_LoadState(s.Vram.data() + 8);
}
void Finish() {
  while (IO.MDMAEN) DMA.DmaContinuation();
}

// Channel 0: 16 bytes, channel 1: 8 KB, both from work RAM into video
// memory by words from $1000.
void StartTransfer() {
  // A varied pattern over $7E:4000-$7E:7FFF, so a byte landing in the wrong video-memory word
  // shows up in the comparison.
  for (int i = 0; i < 0x4000; i++) WorkRAM[0x4000 + i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  // $80 in $2115 advances the video address after each high-byte write. Mode 1 into $2118/$2119
  // therefore writes one word for every two bytes.
  W(0x15, 0x80);
  VMADD(0x1000);
  SetChannel(0, 0x01, 0x18, 0x4000, 0x7E, 16);
  SetChannel(1, 0x01, 0x18, 0x5000, 0x7E, 0x2000);
  BUS_WriteByte(0, 0x420B, 0x03);
}

TEST(BrovelDMA, AStateSavedMidTransferGoesOnFromWhereItStood) {
  PowerUpPicture();
  StartTransfer();
  // Channel 0 ends in the 8th step, which also moves channel 1's first
  // unit; 1,000 more.
  for (int i = 0; i < 8 + 1000; i++) DMA.DmaContinuation();
  ASSERT_EQ(IO.MDMAEN, 0x02);
  EXPECT_EQ(Reg16(0, 5), 0);  // the finished channel shows its end
  // 2,002 = the 2 bytes moved in the 8th step plus 2 bytes for each of the 1,000 further steps.
  EXPECT_EQ(Reg16(1, 5), 0x2000 - 2002);  // the running one where it stands
  EXPECT_EQ(Reg16(1, 2), 0x5000 + 2002);
  const TSnapshot mid = Save();
  Finish();
  const TSnapshot reference = Save();

  // Elsewhere entirely, then the state: the rest of channel 1 alone (not
  // channel 1 from its start again, nor the finished channel 0, whose
  // count 0 would mean 65,536 bytes).
  PowerUpPicture();
  Load(mid);
  // The continuation must be DMA_Run after loading. 6,190 bytes remain at two per step, which
  // makes 3,095 steps.
  EXPECT_EQ(DMA.DmaContinuation, DMA_Run);
  uint32_t steps = 0;
  for (; IO.MDMAEN; steps++) DMA.DmaContinuation();
  EXPECT_EQ(steps, (0x2000 - 2002) / 2);
  const TSnapshot again = Save();
  // The resumed run must end with the video memory, picture and DMA chunks identical to those of
  // the uninterrupted run.
  EXPECT_TRUE(again.Vram == reference.Vram);
  EXPECT_TRUE(again.Ppu == reference.Ppu);
  EXPECT_TRUE(again.Dma == reference.Dma);
  // $1000, plus 8 words from channel 0, plus $1000 words (8 KB) from channel 1.
  EXPECT_EQ(PPU.P1.VRAMAddress, 0x1000 + 8 + 0x1000);
}

}  // namespace
}  // namespace brovel_test
