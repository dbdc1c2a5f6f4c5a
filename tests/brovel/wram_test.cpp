// Work RAM and its port (BrovelWRAM), and the B-bus map (BrovelBusB).
#include "brovel/core/busb.h"
#include "tests/brovel/picture_fixture.h"

namespace brovel_test {
namespace {

// Sets the port's address from a 24-bit value, low byte first.
void WMADD(uint32_t a) {
  BUS_WriteByte(0, 0x2181, static_cast<uint8_t>(a));
  BUS_WriteByte(0, 0x2182, static_cast<uint8_t>(a >> 8));
  BUS_WriteByte(0, 0x2183, static_cast<uint8_t>(a >> 16));
}

const std::vector<Case> kWRAMCases = {
    {"WMADD $1FFFF reads the last byte, then byte 0",
     [] {
       WorkRAM[0x1FFFF] = 0xAB;
       WorkRAM[0] = 0xCD;
       // $1FFFF is the last of the 128 KB. The read after it comes from byte 0, yet WMADD counts
       // on to $20001, so only its low 17 bits select the byte.
       WMADD(0x1FFFF);
       EXPECT_EQ(BUS_ReadByte(0, 0x2180), 0xAB);
       EXPECT_EQ(BUS_ReadByte(0, 0x2180), 0xCD);
       EXPECT_EQ(WRAM.WMADD, 0x20001u);
     }},
    {"$FF into $2183 keeps all 8 bits, only bit 16 counts",
     [] {
       WorkRAM[0x11234] = 0x5A;
       // All 24 bits are stored as written. The read at $11234 shows only bit 16 of the top byte
       // takes part.
       WMADD(0xFF1234);
       EXPECT_EQ(WRAM.WMADD, 0xFF1234u);
       EXPECT_EQ(BUS_ReadByte(0, 0x2180), 0x5A);
     }},
    {"$00:1234 and $7E:1234 are one byte; $7F:1234 is $11234",
     [] {
       // Banks $7E and $7F are the two 64 KB halves. Offset $1234 of system banks $00 and $80
       // reaches the same byte as $7E:1234.
       BUS_WriteByte(0x7E, 0x1234, 0x11);
       BUS_WriteByte(0x7F, 0x1234, 0x22);
       EXPECT_EQ(BUS_ReadByte(0x00, 0x1234), 0x11);
       EXPECT_EQ(BUS_ReadByte(0x80, 0x1234), 0x11);
       EXPECT_EQ(WorkRAM[0x1234], 0x11);
       EXPECT_EQ(WorkRAM[0x11234], 0x22);
       // $2000 of a system bank is not work RAM: the open bus answers.
       const uint8_t open = Bus.OpenBusValue;
       EXPECT_EQ(BUS_ReadByte(0x00, 0x2000), open);
     }},
    {"a bank access costs 1 unit, a read drives the bus, the guard is negated",
     [] {
       WorkRAM[0x8000] = 0x77;
       // Each bank access adds one unit to LineClock: 100 becomes 101.
       LineClock = 100;
       // Each bank access negates the guard. Read, 1 becomes $FF. Write, $FF becomes 1. Negating 0
       // leaves 0.
       WRAM.WramDmaGuard = 1;
       EXPECT_EQ(BUS_ReadByte(0x7E, 0x8000), 0x77);
       EXPECT_EQ(LineClock, 101);
       EXPECT_EQ(Bus.OpenBusValue, 0x77);
       EXPECT_EQ(WRAM.WramDmaGuard, 0xFF);
       BUS_WriteByte(0x7E, 0x8000, 1);
       EXPECT_EQ(WRAM.WramDmaGuard, 1);
       WRAM.WramDmaGuard = 0;
       BUS_ReadByte(0x7F, 0);
       EXPECT_EQ(WRAM.WramDmaGuard, 0);
     }},
    {"DMA of 16 bytes from $7E:0000 to $2180 moves nothing",
     [] {
       for (int i = 0; i < 16; i++) WorkRAM[i + 0x100] = static_cast<uint8_t>(i + 1);
       WMADD(0x100);
       // A transfer into $2180 with its source in bank $7E. WMADD stays put and the source bytes
       // are unchanged.
       SetChannel(0, 0x00, 0x80, 0x0100, 0x7E, 16);
       RunDMA(1);
       EXPECT_EQ(WRAM.WMADD, 0x100u);
       for (int i = 0; i < 16; i++) EXPECT_EQ(WorkRAM[i + 0x100], i + 1);
     }},
    {"DMA of 16 bytes from $2180 to $7E:1000 copies one byte, then open bus",
     [] {
       WorkRAM[0x500] = 0x42;
       WorkRAM[0x501] = 0x43;
       WMADD(0x500);
       // A transfer out of $2180 into $7E:1000. Only the first byte comes from the port, and WMADD
       // steps once.
       SetChannel(0, 0x80, 0x80, 0x1000, 0x7E, 16);
       Bus.OpenBusValue = 0x99;
       RunDMA(1);
       EXPECT_EQ(WRAM.WMADD, 0x501u);
       EXPECT_EQ(WorkRAM[0x1000], 0x42);
       // Every later byte is the bus's value at its read: the byte written before.
       for (int i = 1; i < 16; i++) EXPECT_EQ(WorkRAM[0x1000 + i], 0x42) << i;
       EXPECT_EQ(WRAM.WramDmaGuard, 0);
     }},
    {"reading $2181 is open bus and costs one unit",
     [] {
       // $2181 answers with the open bus, and the access still costs one unit.
       Bus.OpenBusValue = 0x3C;
       LineClock = 0;
       EXPECT_EQ(BUS_ReadByte(0, 0x2181), 0x3C);
       EXPECT_EQ(LineClock, 1);
     }},
    {"the peek leaves the guard alone",
     [] {
       // Peeks at a bank and at a system-bank mirror. The guard stays as set.
       WRAM.WramDmaGuard = 0xFF;
       BUS_PeekByte(0x7E, 0x10);
       BUS_PeekByte(0x00, 0x10);
       EXPECT_EQ(WRAM.WramDmaGuard, 0xFF);
     }},
    {"the WRAM chunk: tag, length $20003, WMADD low bytes, the RAM; a load keeps WMADD's top byte",
     [] {
       WRAM.WMADD = 0x01ABCDEF;
       WorkRAM[0] = 0x11;
       WorkRAM[kWorkRAMSize - 1] = 0x22;
       // 4 tag bytes, 4 length bytes, 3 WMADD bytes and the whole RAM. The length $20003 is the 3
       // + 128 KB after the header.
       std::vector<uint8_t> chunk(kWRAMChunkSize);
       WRAM_SaveState(chunk.data());
       EXPECT_EQ(std::string(chunk.begin(), chunk.begin() + 4), "WRAM");
       EXPECT_EQ(Common_GetLE32(&chunk[4]), 0x20003u);
       EXPECT_EQ(chunk[8], 0xEF);
       EXPECT_EQ(chunk[9], 0xCD);
       EXPECT_EQ(chunk[10], 0xAB);
       EXPECT_EQ(chunk[11], 0x11);
       EXPECT_EQ(chunk.back(), 0x22);
       WRAM_Init(0);
       // A top byte set before the load. It survives because the chunk holds only the three low
       // bytes: $07ABCDEF.
       WRAM.WMADD = 0x07000000;
       WRAM_LoadState(&chunk[8]);
       EXPECT_EQ(WRAM.WMADD, 0x07ABCDEFu);
       EXPECT_EQ(WorkRAM[0], 0x11);
     }},
};

// Runs every case above in turn.
TEST(BrovelWRAM, EdgeCases) { RunCases(kWRAMCases); }

// The map as read and written through page $21.
TEST(BrovelBusB, ReadsOfTheRegisterMap) {
  // Offsets $2100-$2133. The picture registers answer PPU1's open-bus value at no cost. Every
  // other offset answers the bus's value and costs one unit.
  PowerUpPicture();
  PPU.P1.PPU1OpenBus = 0x5D;
  const uint8_t picture[] = {0x04, 0x05, 0x06, 0x08, 0x09, 0x0A, 0x14, 0x15, 0x16,
                             0x18, 0x19, 0x1A, 0x24, 0x25, 0x26, 0x28, 0x29, 0x2A};
  for (int low = 0; low < 0x34; low++) {
    Bus.OpenBusValue = 0xA7;
    LineClock = 0;
    const uint8_t got = BUS_ReadByte(0, static_cast<uint16_t>(0x2100 + low));
    const bool isPicture = std::find(std::begin(picture), std::end(picture), low) != std::end(picture);
    EXPECT_EQ(got, isPicture ? 0x5D : 0xA7) << std::hex << low;
    EXPECT_EQ(LineClock, isPicture ? 0 : 1) << std::hex << low;
  }
  // $2184-$21FF read open bus ($2140-$217F are the sound ports).
  for (int low : {0x81, 0x83, 0x84, 0xFF}) {
    Bus.OpenBusValue = 0x13;
    EXPECT_EQ(BUS_ReadByte(0, static_cast<uint16_t>(0x2100 + low)), 0x13) << std::hex << low;
  }
  // Writes to the read-only registers change nothing.
  W(0x34, 0xFF);
  W(0x3F, 0xFF);
  EXPECT_EQ(PPU.P2.STAT78 & 0x0F, 3);
}

}  // namespace
}  // namespace brovel_test
