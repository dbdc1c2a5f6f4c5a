// ".crt" cartridges: the reader on synthetic images of each memory mode and
// bank-switching board, and on malformed ones.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/chip.h"
#include "systems/c64/c64_cartboards.h"
#include "systems/c64/c64_map.h"
#include "tests/systems/c64/c64_fixture.h"

namespace {

using c64test::Read;
using c64test::Write;

using c64test::Fill;
using c64test::MakeCRT;
using c64test::PutBE;
using c64test::TChipPacket;

// Each test gets fresh temporary folders and a log capture; every Load writes the image to the
// same cart.crt, so a later load in one test replaces the earlier cartridge file.
class C64CRT : public ::testing::Test {
 protected:
  bool Load(const std::vector<uint8_t>& image) { return c64test::LoadImage(temp, "cart.crt", image); }
  // A colour-12 line of the reader holds the text.
  bool Logged(const char* text) const {
    // A line counts only if it has colour 12, starts with "CRT: " and contains text anywhere after
    // that.
    for (const auto& line : log.Lines())
      if (line.first == 12 && line.second.find("CRT: ") == 0 && line.second.find(text) != std::string::npos)
        return true;
    return false;
  }
  testing_support::TempFolders temp;
  testing_support::LogCapture log;
};

TEST_F(C64CRT, EightKilobyteCartridge) {
  // Type 0 with EXROM 0 and GAME 1 gives the 8 KB mode; Fill(0, i) is 0x01 for the whole first 8
  // KB, so both ends of ROML read 0x01.
  ASSERT_TRUE(Load(MakeCRT(0, 0, 1, {{0, 0x8000, 0x2000}})));
  EXPECT_EQ(C64Cart.Mode, C64_CART_8K);
  EXPECT_EQ(Read(0x8000), Fill(0, 0));
  EXPECT_EQ(Read(0x9FFF), Fill(0, 0x1FFF));
  EXPECT_EQ(Read(0xA000), 0x00) << "BASIC (not supplied here)";
  Write(0x0000, 0x07);
  // With the port's direction bits set to 7, data 6 clears LORAM, which takes the cartridge out of
  // $8000.
  Write(0x0001, 0x06);  // LORAM 0: RAM at $8000
  WorkRAM[0x8000] = 0x99;
  EXPECT_EQ(Read(0x8000), 0x99);
}

TEST_F(C64CRT, SixteenKilobytesInOnePacketFillROMLAndROMH) {
  // One 16 KB packet is split: Fill(0, 0x2000) is 0x11, so reading 0x11 at $A000 and in ROMH shows
  // that the second half went to ROMH.
  ASSERT_TRUE(Load(MakeCRT(0, 0, 0, {{0, 0x8000, 0x4000}})));
  EXPECT_EQ(C64Cart.Mode, C64_CART_16K);
  EXPECT_EQ(Read(0x8000), Fill(0, 0));
  EXPECT_EQ(Read(0xA000), Fill(0, 0x2000));
  EXPECT_EQ(C64_ROMH[0], Fill(0, 0x2000));
}

TEST_F(C64CRT, UltimaxCartridgeBringsItsOwnTopOfMemory) {
  ASSERT_TRUE(Load(MakeCRT(0, 1, 0, {{0, 0xE000, 0x2000}})));
  EXPECT_EQ(C64Cart.Mode, C64_CART_ULTIMAX);
  EXPECT_EQ(Read(0xE000), Fill(0, 0));
  EXPECT_EQ(Read(0xFFFF), Fill(0, 0x1FFF));
  // No chip drives these reads, so the 0x5A put on the bus beforehand comes back unchanged.
  for (uint16_t a : {0x1000, 0x7FFF, 0xA000, 0xC000}) {
    DataBus = 0x5A;
    EXPECT_EQ(Read(a), 0x5A) << std::hex << a << " is not mapped";
  }
}

// Each board switches the banks of both windows through its I/O pages.
TEST_F(C64CRT, BoardsSwitchBanks) {
  // Each bank gets a ROML and a ROMH packet, and Fill(b, 0) is b + 1, so the first byte of either
  // window names the selected bank.
  std::vector<TChipPacket> banks;
  for (uint16_t b = 0; b < 16; b++) {
    banks.push_back({b, 0x8000, 0x2000});
    banks.push_back({b, 0xA000, 0x2000});
  }
  struct Case {
    uint16_t Type;
    const TChipRecord* Module;
    uint16_t Address;
    uint8_t Value;
    uint16_t Bank;
  } cases[] = {
      {5, &CRTOceanChip, 0xDE00, 0x05, 5},  {5, &CRTOceanChip, 0xDE00, 0x45, 5}, {5, &CRTOceanChip, 0xDF80, 0x03, 3},
      {17, &CRTDinamicChip, 0xDE03, 0xAA, 3}, {17, &CRTDinamicChip, 0xDF06, 0x00, 6}, {17, &CRTDinamicChip, 0xDE0F, 0x00, 15},
      {17, &CRTDinamicChip, 0xDE1A, 0x00, 10}, {19, &CRTDomarkChip, 0xDE00, 0x02, 2},
      {19, &CRTDomarkChip, 0xDF00, 0x07, 0},  // Domark has no $DF page
  };
  // Every case loads the whole image again, so each board starts on bank 0; in the Dinamic cases
  // the bank follows the address's low bits ($DE1A gives 10), not the value written.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.Type);
    ASSERT_TRUE(Load(MakeCRT(c.Type, 0, 0, banks)));
    EXPECT_TRUE(Chip_IsAttached(*c.Module));
    EXPECT_EQ(Read(0x8000), Fill(0, 0)) << "bank 0 after attach";
    Write(c.Address, c.Value);
    EXPECT_EQ(Read(0x8000), Fill(c.Bank, 0));
    EXPECT_EQ(Read(0xA000), Fill(c.Bank, 0));
  }
}

TEST_F(C64CRT, EasyFlashStartsInUltimaxOnBankZero) {
  std::vector<TChipPacket> banks;
  for (uint16_t b = 0; b < 4; b++) {
    banks.push_back({b, 0x8000, 0x2000});
    banks.push_back({b, 0xE000, 0x2000});
  }
  // Type 32 with EXROM 1 and GAME 0 starts in Ultimax, so $E000 shows the cartridge's bank 0.
  ASSERT_TRUE(Load(MakeCRT(32, 1, 0, banks)));
  EXPECT_EQ(C64Cart.Mode, C64_CART_ULTIMAX);
  EXPECT_EQ(Read(0xE000), Fill(0, 0));
  Write(0xDE00, 0x02);
  EXPECT_EQ(Read(0xE000), Fill(2, 0));
  EXPECT_EQ(Read(0x8000), Fill(2, 0));
  // After this write the machine is in the 16 KB mode, $A000 shows ROMH and $E000 returns to the
  // KERNAL.
  Write(0xDE02, 0x07);
  EXPECT_EQ(C64Cart.Mode, C64_CART_16K);
  EXPECT_EQ(Read(0xA000), Fill(2, 0)) << "ROMH in the 16 KB window";
  EXPECT_EQ(Read(0xE000), 0x00) << "KERNAL (not supplied here)";
  // $DF00-$DFFF is the board's 256 bytes of RAM: $DFFF is RAM[255].
  Write(0xDF00, 0x12);
  Write(0xDFFF, 0x34);
  EXPECT_EQ(Read(0xDF00), 0x12);
  EXPECT_EQ(Read(0xDFFF), 0x34);
  EXPECT_EQ(C64CartBoard.RAM[255], 0x34);
}

// Types without a board of their own (Zaxxon's 18 included) run as plain
// cartridges.
TEST_F(C64CRT, OtherTypesAttachNoBoard) {
  for (uint16_t type : {0, 18, 99}) {
    ASSERT_TRUE(Load(MakeCRT(type, 0, 0, {{0, 0x8000, 0x4000}, {1, 0x8000, 0x4000}})));
    for (const TChipRecord* board : {&CRTOceanChip, &CRTDinamicChip, &CRTDomarkChip, &CRTEasyFlashChip, &CRTZaxxonChip})
      EXPECT_FALSE(Chip_IsAttached(*board)) << "type " << type;
    // No board answers $DE00 for these types, so $8000 still shows bank 0.
    Write(0xDE00, 0x01);
    EXPECT_EQ(Read(0x8000), Fill(0, 0)) << "type " << type;
  }
}

// A cartridge's banks never show another file's data.
TEST_F(C64CRT, BanksTheImageLacksReadZero) {
  std::vector<TChipPacket> banks;
  for (uint16_t b = 0; b < 8; b++) banks.push_back({b, 0x8000, 0x2000});
  // The first image fills ROML bank 5; the second has only bank 0, so reading 0 after selecting
  // bank 5 shows that the loader cleared bank 5 between the two files.
  ASSERT_TRUE(Load(MakeCRT(5, 0, 1, banks)));
  ASSERT_EQ(C64_ROML[5 * 0x2000], Fill(5, 0));
  ASSERT_TRUE(Load(MakeCRT(5, 0, 1, {{0, 0x8000, 0x2000}})));
  Write(0xDE00, 0x05);
  EXPECT_EQ(Read(0x8000), 0x00);
}

// The reader stays inside the file and stops where the file stops making
// sense; what came before stays.
TEST_F(C64CRT, MalformedFiles) {
  // Bank 0 in ROML and bank 1 in ROMH with EXROM and GAME 0; each malformed image below is derived
  // from it.
  const std::vector<uint8_t> good = MakeCRT(0, 0, 0, {{0, 0x8000, 0x2000}, {1, 0xA000, 0x2000}});
  struct Case {
    const char* Name;
    std::vector<uint8_t> Image;
    uint8_t Mode;
    uint8_t Bank0, Bank1;  // first bytes of ROML bank 0 and ROMH bank 1
    const char* Logged;    // part of the log line, "" none
  };
  std::vector<uint8_t> shortHeader(good.begin(), good.begin() + 40);
  std::vector<uint8_t> headerPastEnd = good;
  PutBE(headerPastEnd, 16, 0x7FFFFFF0, 4);
  std::vector<uint8_t> lengthZero = good;
  // Offset 64 + 4 is the first CHIP packet's length field.
  PutBE(lengthZero, 64 + 4, 0, 4);
  std::vector<uint8_t> lengthHuge = good;
  PutBE(lengthHuge, 64 + 4, 0xFFFFFFF0, 4);
  std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
  // 64 + 16 + 0x2000 ends the first packet; the 10 bytes after it leave the second packet's
  // 16-byte head incomplete.
  std::vector<uint8_t> packetHeadCut(good.begin(), good.begin() + 64 + 16 + 0x2000 + 10);
  const Case cases[] = {
      {"short header", shortHeader, C64_CART_NONE, 0, 0, ""},
      {"header length past the end", headerPastEnd, C64_CART_16K, 0, 0, ""},
      {"packet length 0", lengthZero, C64_CART_16K, 0, 0, "below 16"},
      {"packet length $FFFFFFF0", lengthHuge, C64_CART_16K, Fill(0, 0), 0, ""},
      {"data cut short", truncated, C64_CART_16K, Fill(0, 0), 0, "past the end"},
      {"packet head cut short", packetHeadCut, C64_CART_16K, Fill(0, 0), 0, ""},
      {"bank 64", MakeCRT(0, 0, 0, {{64, 0x8000, 0x2000}, {1, 0xA000, 0x2000}}), C64_CART_16K, 0, Fill(1, 0),
       "last bank"},
      {"16 KB at the last bank", MakeCRT(0, 0, 0, {{63, 0x8000, 0x4000}, {1, 0xA000, 0x2000}}), C64_CART_16K, 0,
       Fill(1, 0), ""},
      {"oversized ROMH packet", MakeCRT(0, 0, 0, {{1, 0xA000, 0x4000}}), C64_CART_16K, 0, 0, "larger than 8 KB"},
      {"unknown load address", MakeCRT(0, 0, 0, {{0, 0x6000, 0x2000}}), C64_CART_16K, 0, 0, "load address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    log.Clear();
    // Load succeeds even for malformed files; the mode and the banks show what the reader kept
    // before it stopped.
    ASSERT_TRUE(Load(c.Image));
    EXPECT_EQ(C64Cart.Mode, c.Mode);
    EXPECT_EQ(C64_ROML[0], c.Bank0);
    // ROMH banks are 8 KB apart, so index 0x2000 is the first byte of bank 1.
    EXPECT_EQ(C64_ROMH[0x2000], c.Bank1);
    if (*c.Logged) { EXPECT_TRUE(Logged(c.Logged)) << c.Logged; }
  }
  // The last one: a 16 KB packet at bank 63 fits exactly.
  EXPECT_TRUE(Load(MakeCRT(0, 0, 0, {{63, 0x8000, 0x4000}})));
  // The last byte of ROMH bank 63 is the packet's byte 0x3FFF, and Fill(63, 0x3FFF) is 0x10 + 63 +
  // 1 = 0x50.
  EXPECT_EQ(C64_ROMH[63 * 0x2000 + 0x1FFF], Fill(63, 0x3FFF));
}

}  // namespace
