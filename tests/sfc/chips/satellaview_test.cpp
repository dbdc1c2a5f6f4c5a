// Satellaview: a synthetic memory pack behind a synthetic base cartridge,
// reached at S-CPU addresses through the BSC-MCC mapper: the map by the
// control bits, the battery-RAM window, the pack's command set, PSRAM, and
// state save and load.
#include "frame/sram.h"
#include "sfc/chips/bscmcc.h"
#include "sfc/chips/bsmc.h"
#include "sfc/chips/psram.h"
#include "sfc/sfc_cartridge.h"
#include "tests/sfc/chips/chip_fixture.h"
#include "tests/sfc/state_refusal.h"

using namespace chip_test;

namespace {

// Pack byte i holds its 4 KB page number; the pack's header at $7FB0.
Bytes PackImage() {
  Bytes b(0x100000);
  for (uint32_t i = 0; i < b.size(); i++) b[i] = static_cast<uint8_t>(i >> 12);
  uint8_t* h = b.data() + 0x7FB0;
  std::memset(h, 0, 0x50);
  std::memcpy(h + 0x10, "TEST PACK", 9);
  h[0x28] = 0x20;
  h[0x2A] = 0x33;
  h[0x2C] = 0x34;
  h[0x2D] = 0x12;
  h[0x2E] = 0xCB;
  h[0x2F] = 0xED;
  return b;
}

class Satellaview : public ChipTest {
 protected:
  void SetUp() override {
    loader_test::SFCImage base;
    base.RAMSize = 0x05;
    base.CartType = 0x02;
    base.Title = "TEST BASE";
    BSXBasePath = folders.Path("base.sfc");
    Bytes image = Cartridge(base);
    image[0x4000] = 0xB5;  // $00:C000 of the base ROM
    testing_support::WriteFile(BSXBasePath, image);
    Load(PackImage(), "pack.sfc");
  }
  void TearDown() override {
    ChipTest::TearDown();
    BSXBasePath.clear();
  }

  // The pack at $C0-$CF (64 KB layout): offset n is $C0:0000 + n.
  static uint8_t PackRead(uint32_t offset) { return Read(0xC00000 + offset); }
  static void PackWrite(uint32_t offset, uint8_t v) { Write(0xC00000 + offset, v); }
  static void Commit(uint16_t bits) {
    for (uint32_t n = 1; n <= 13; n++) Write((n << 16) | 0x5000, (bits >> n) & 1 ? 0x80 : 0x00);
    Write(0x0E5000, 0);
  }
  static void EnableWrites() { Commit(kMCCResetBits | 0x1000); }
};

TEST_F(Satellaview, ResetMap) {
  EXPECT_TRUE(loader_test::IsAttached("BSC-MCC"));
  EXPECT_EQ(Read(0x015000, 0x00) & 0x80, 0);
  EXPECT_EQ(Read(0x025000, 0x00) & 0x80, 0x80);
  EXPECT_EQ(Read(0x025000, 0x35), 0xB5);  // bits 0-6 keep the bus
  EXPECT_EQ(Read(0x0E5000, 0xFF), 0x7F);
  EXPECT_EQ(Read(0x0F5000, 0x5A), 0x5A);
  EXPECT_EQ(Read(0x185000, 0x5A), 0x5A);
  // The reset value: base ROM in the upper halves of $00-$3F and $80-$BF,
  // $6000-$7FFF open bus in $00-$1F and $80-$BF and PSRAM in $20-$3F; the
  // pack in $40-$5F, $78-$7D and $C0-$FF; $60-$6F open bus; $70-$77 PSRAM.
  EXPECT_EQ(Read(0x00C000), 0xB5);
  EXPECT_EQ(Read(0x80C000), 0xB5);
  EXPECT_EQ(Read(0x006000, 0x5A), 0x5A);
  EXPECT_EQ(Read(0x906000, 0x5A), 0x5A);
  EXPECT_EQ(Read(0x600000, 0x5A), 0x5A);
  EXPECT_EQ(Read(0x411000), 0x11);  // half $82: offset $410000 + $1000, wrapped at 1 MB
  EXPECT_EQ(Read(0x7D9000), 0xD9);
  EXPECT_EQ(PackRead(0x3000), 3);
  Write(0x206000, 0x42);  // PSRAM: offset $20 x 2 x $8000 + $6000, wrapped at 512 KB
  EXPECT_EQ(PSRAM.Bytes[(0x200000 + 0x6000) & 0x7FFFF], 0x42);
  Write(0x700010, 0x43);
  EXPECT_EQ(PSRAM.Bytes[0x10], 0x43);  // $700000 wraps to 0
  EXPECT_EQ(Read(0x700010), 0x43);
  // Battery RAM: eight 4 KB windows.
  Write(0x105123, 0x11);
  Write(0x175FFF, 0x22);
  EXPECT_EQ(SRAMBuffer[0x0123], 0x11);
  EXPECT_EQ(SRAMBuffer[0x7FFF], 0x22);
  EXPECT_EQ(Read(0x105123), 0x11);
}

TEST_F(Satellaview, ControlBitsAndLayouts) {
  // Pending bits change nothing until the commit.
  Write(0x025000, 0x00);
  EXPECT_EQ(Read(0x025000, 0) & 0x80, 0x80);
  Write(0x0E5000, 0);
  EXPECT_EQ(Read(0x025000, 0) & 0x80, 0);
  // Bits 2-11 clear: 32 KB layout, both halves of $41 show pack offsets
  // $08000-$0FFFF.
  Commit(0x0000);
  EXPECT_EQ(Read(0x410000), 8);
  EXPECT_EQ(Read(0x418000), 8);
  EXPECT_EQ(Read(0x41FFFF), 15);
  EXPECT_EQ(Read(0x00C000), 4);  // the pack, not the base ROM
  // Bit 2 alone: $C1:0000 is offset $10000, $C1:8000 offset $18000.
  Commit(0x0004);
  EXPECT_EQ(Read(0xC10000), 0x10);
  EXPECT_EQ(Read(0xC18000), 0x18);
  // 32 KB layout with bit 3 and bit 6: PSRAM in $40-$4F and the lower
  // halves of $70-$7D; bit 9 and 11: $40-$5F open bus first, then PSRAM
  // over $40-$4F.
  Commit(0x0A48);
  Write(0x450000, 0x77);
  EXPECT_EQ(PSRAM.Bytes[(0x45 * 0x8000) & 0x7FFFF], 0x77);
  EXPECT_EQ(Read(0x500000, 0x5A), 0x5A);
  EXPECT_EQ(Read(0x000000 + 0x8000), 0x0);  // upper half of $00: the pack
  // The bits survive a state; the maps follow.
  Save();
  MCC_Reset();
  Restore();
  EXPECT_EQ(MCCBits, 0x0A48);
  EXPECT_EQ(Read(0x450000), 0x77);
}

TEST_F(Satellaview, PackWritesNeedBit12) {
  PackWrite(0x1234, 0x40);
  PackWrite(0x1234, 0x12);
  EXPECT_EQ(PackRead(0x1234), 0x01);
  Write(0x0C5000, 0x80);
  PackWrite(0x1234, 0x40);  // still pending
  PackWrite(0x1234, 0x12);
  EXPECT_EQ(PackRead(0x1234), 0x01);
  Write(0x0E5000, 0);
  PackWrite(0x1234, 0x40);
  PackWrite(0x1234, 0x12);
  EXPECT_EQ(PackRead(0x1234), 0x00);  // $01 and $12
}

TEST_F(Satellaview, ProgramEraseAndLock) {
  EnableWrites();
  // Programming only clears bits.
  PackWrite(0x30000, 0x20);
  PackWrite(0x30005, 0xD0);
  EXPECT_EQ(PackRead(0x3FFFF), 0xFF);
  EXPECT_EQ(BSMC.EraseCounters[3], 0x80000001u);
  PackWrite(0x31234, 0x40);
  PackWrite(0x31234, 0x12);
  EXPECT_EQ(PackRead(0x31234), 0x12);
  PackWrite(0x31235, 0x10);
  PackWrite(0x31235, 0x0F);
  PackWrite(0x31235, 0x40);
  PackWrite(0x31235, 0x12);
  EXPECT_EQ(PackRead(0x31235), 0x02);
  EXPECT_EQ(BSMC.ExtendedStatus, 0xF0);
  // A confirm byte other than $D0 is an error.
  PackWrite(0x30000, 0x20);
  PackWrite(0x30000, 0x00);
  EXPECT_EQ(BSMC.GSR & 0x20, 0x20);
  EXPECT_EQ(BSMC.CSR & 0x30, 0x30);
  EXPECT_EQ(PackRead(0x31234), 0x12);  // nothing erased
  PackWrite(0, 0x50);                   // clear status
  EXPECT_EQ(BSMC.GSR & 0x20, 0);
  // A locked block keeps its bytes and reports the error.
  PackWrite(0x20000, 0x77);
  PackWrite(0x20000, 0xD0);
  PackWrite(0x20010, 0x40);
  PackWrite(0x20010, 0x00);
  EXPECT_EQ(PackRead(0x20010), 0x20);
  EXPECT_EQ(BSMC.BSR[2] & 0x60, 0x20);
  EXPECT_EQ(BSMC.GSR & 0x20, 0x20);
  EXPECT_EQ(BSMC.CSR & 0x30, 0x30);
  // Extended status: BSR of the offset's block at 2, GSR at 4.
  PackWrite(0, 0x71);
  EXPECT_EQ(PackRead(0x20002), BSMC.BSR[2]);
  EXPECT_EQ(PackRead(0x50004), BSMC.GSR);
  EXPECT_EQ(PackRead(0x50006), BSMC.ExtendedStatus);
  EXPECT_EQ(PackRead(0x50008), 0);
  // Erasing a locked block: $55 in the extended status.
  PackWrite(0x20000, 0x20);
  PackWrite(0x20000, 0xD0);
  EXPECT_EQ(BSMC.ExtendedStatus, 0x55);
  PackWrite(0, 0xFF);
  EXPECT_EQ(PackRead(0x20010), 0x20);
  // Two-byte program: the first byte where bit 0 of the latched address
  // says, the second beside it.
  PackWrite(0x30000, 0x20);
  PackWrite(0x30000, 0xD0);
  PackWrite(0x30000, 0xFB);
  PackWrite(0x30101, 0xAB);
  PackWrite(0x30200, 0xCD);
  EXPECT_EQ(PackRead(0x30201), 0xAB);
  EXPECT_EQ(PackRead(0x30200), 0xCD);
}

TEST_F(Satellaview, ReadModesAndPageBuffers) {
  // Identification: by the device offset as it stands, which is 0 at
  // $00:8000 in the 32 KB layout.
  Commit(0x1000);
  Write(0x008000, 0x90);
  EXPECT_EQ((Bytes{Read(0x008000), Read(0x008001), Read(0x008002), Read(0x008003), Read(0x00810A)}),
            (Bytes{0xB0, 0xA8, 0x63, 0x20, 0x63}));
  Write(0x008000, 0xFF);
  EnableWrites();
  // Sleep: an array-select value leaves the compatible status; $FF wakes.
  PackWrite(0, 0xF0);
  PackWrite(0, 0x12);
  EXPECT_EQ(PackRead(0x5000), BSMC.CSR);
  PackWrite(0, 0xFF);
  EXPECT_EQ(PackRead(0x5000), 5);
  // Sequential load: $E0, count 3 then four bytes; the other buffer is
  // selected after the fourth.
  EXPECT_EQ(BSMC.GSR & 1, 0);
  PackWrite(0, 0xE0);
  PackWrite(0, 3);
  PackWrite(0, 0);
  for (uint8_t i = 0; i < 4; i++) PackWrite(i, static_cast<uint8_t>(0xA0 + i));
  EXPECT_EQ(BSMC.GSR & 1, 1);
  EXPECT_EQ((Bytes{BSMC.PageBuffers[0], BSMC.PageBuffers[3]}), (Bytes{0xA0, 0xA3}));
  PackWrite(0, 0x72);  // swap back, extended status
  PackWrite(0, 0x75);
  EXPECT_EQ(PackRead(0x101), 0xA1);
  // Single load, then page buffer to flash: at $1FFFF one byte, then the
  // block ends with an error.
  PackWrite(0, 0x74);
  PackWrite(0xFF, 0x3C);
  PackWrite(0, 0x0C);
  PackWrite(0, 1);
  PackWrite(0x1FFFF, 0);
  EXPECT_EQ(BSMC.BSR[1] & 0x20, 0x20);
  PackWrite(0, 0xFF);
  EXPECT_EQ(PackRead(0x1FFFF), 0x1F & 0x3C);
  EXPECT_EQ(PackRead(0x20000), 0x20);
  // Device information and erase counts go into the selected buffer.
  PackWrite(0, 0x38);
  PackWrite(0, 0xD0);
  EXPECT_EQ(BSMC.ExtendedStatus, 0xFD);
  const uint8_t* buffer = BSMC.PageBuffers + 256 * (BSMC.GSR & 1);
  EXPECT_EQ((Bytes{buffer[0], buffer[2], buffer[18]}), (Bytes{0x4D, 0x50, 0x36}));
  PackWrite(0x50000, 0x20);
  PackWrite(0x50000, 0xD0);
  PackWrite(0, 0x99);
  PackWrite(0, 0xD0);
  buffer = BSMC.PageBuffers;  // selected before the command's finish swapped it
  EXPECT_EQ(BSMC.GSR & 1, 1);
  EXPECT_EQ(buffer[64 + 8], 0x01);  // counter 5 = 4 x 1 + 1
  EXPECT_EQ(buffer[64 + 8 + 3], 0x80);
  EXPECT_EQ(buffer[6], 6);
  // The 54 values: the next write is an error; the 61 values: the one
  // after the next.
  PackWrite(0, 0x50);
  PackWrite(0, 0x06);
  PackWrite(0, 0x00);
  EXPECT_EQ(BSMC.GSR & 0x20, 0x20);
  PackWrite(0, 0x50);
  PackWrite(0, 0x1A);
  PackWrite(0, 0x00);
  EXPECT_EQ(BSMC.GSR & 0x20, 0);
  PackWrite(0, 0x00);
  EXPECT_EQ(BSMC.GSR & 0x20, 0x20);
  // Configuration 1-4 is kept; 5 sets the CSR error bits.
  PackWrite(0, 0x96);
  PackWrite(0, 3);
  EXPECT_EQ(BSMC.Configuration, 3);
}

TEST_F(Satellaview, StatesKeepThePackAndPSRAM) {
  EnableWrites();
  PackWrite(0x1234, 0x40);
  PackWrite(0x1234, 0x00);
  Write(0x206000, 0x99);
  PackWrite(0, 0x90);
  Save();
  PackWrite(0, 0xFF);
  PackWrite(0x1235, 0x40);
  PackWrite(0x1235, 0x00);
  Write(0x206000, 0x11);
  Restore();
  EXPECT_EQ(BSMC.ReadMode, BSMC_READ_IDENTIFICATION);
  PackWrite(0, 0xFF);
  EXPECT_EQ(PackRead(0x1234), 0x00);
  EXPECT_EQ(PackRead(0x1235), 0x01);
  EXPECT_EQ(Read(0x206000), 0x99);
  // A command state or read mode out of range refuses the file; the pack
  // goes on as it stood.
  const Bytes state = testing_support::ReadFile(State_FileName(path));
  sfc_states::ExpectRecordRefused(path, state, "BSMC", 0, {20}, "command state or read mode out of range");
  sfc_states::ExpectRecordRefused(path, state, "BSMC", 4, {5}, "command state or read mode out of range");
  EXPECT_EQ(BSMC.CommandState, 0u);
  EXPECT_EQ(BSMC.ReadMode, BSMC_READ_ARRAY);
  EXPECT_EQ(PackRead(0x1235), 0x01);
}

}  // namespace
