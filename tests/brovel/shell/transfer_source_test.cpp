// Super Brovel's copier transfer source (BrovelTransferSource): images
// built here and loaded by the loader, then handed to the shared transfer:
// the blocks in the order of the file whatever the layout, the headers by
// map, battery RAM and board, and the battery RAM written behind the image
// when the transfer asks for it.
#include "brovel/shell/transfer_source.h"

#include "tests/brovel/cart_fixture.h"
#include "tests/brovel/shell/machine_fixture.h"
#include "tests/shell/transfer_fixture.h"

namespace {

using namespace brovel_cart_test;

class BrovelTransferSource : public brovel_shell_test::TBrovelMachineTest {
 protected:
  void SetUp() override {
    TBrovelMachineTest::SetUp();
    Settings.BackupPath = temp_.Path("backup");
    Host_CreateFolder(Settings.BackupPath);
    TransferBackupRAM = false;
  }
  void TearDown() override {
    Transfer_Release();
    TransferBattery = TTransferBattery();
    TBrovelMachineTest::TearDown();
  }
  void Load(const std::vector<uint8_t>& image, const std::string& name = "game.sfc") {
    const std::string path = temp_.Path(name);
    testing_support::WriteFile(path, image);
    Cart_Load(path);
    ASSERT_EQ(Cart.GameLoaded, 1);
  }
  // Every listed block holds the file's bytes at its place.
  static void ExpectFileOrder(const std::vector<uint8_t>& image) {
    const size_t blocks = (image.size() + kTransferBlockSize - 1) / kTransferBlockSize;
    ASSERT_EQ(BlockCount, static_cast<int32_t>(blocks));
    for (size_t i = 0; i < blocks; i++) {
      const size_t at = i * kTransferBlockSize, size = std::min<size_t>(kTransferBlockSize, image.size() - at);
      ASSERT_EQ(std::memcmp(BlockList[i], image.data() + at, size), 0) << "block " << i;
    }
  }
};

// LoROM and HiROM images: the blocks are the file's (the loader's layout
// undone), and the Super Wildcard header carries the count, the map and
// the battery RAM.
TEST_F(BrovelTransferSource, BlocksInFileOrderAndTheWildcardHeader) {
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Image;
    uint8_t Mode;
  };
  THeader battery8k;
  battery8k.RomType = 0x02;
  battery8k.SramSize = 3;
  THeader battery2k = battery8k;
  battery2k.SramSize = 1;
  const TCase cases[] = {
      {"LoROM 256 KB, no battery", LoRom(0x40000), 0x2C},
      {"LoROM 1 MB, 2 KB battery", LoRom(0x100000, battery2k), 0x08},
      {"HiROM 512 KB, 8 KB battery", HiRom(0x80000, battery8k), 0x34},
      {"LoROM 160 KB (not a power of two)", LoRom(0x28000), 0x2C},
  };
  TransferDevice = COPIER_SWC;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(c.Image);
    std::string refusal;
    ASSERT_TRUE(BrovelTransfer_Prepare(refusal)) << refusal;
    ExpectFileOrder(c.Image);
    EXPECT_EQ(SWCHeader[0] | (SWCHeader[1] << 8), BlockCount);
    EXPECT_EQ(SWCHeader[2], c.Mode);
    EXPECT_EQ(SWCHeader[8], 0xAA);
    EXPECT_EQ(SWCHeader[9], 0xBB);
    EXPECT_EQ(SWCHeader[10], 4);
  }
}

// The Game Doctor: 1 MB files, the header's text and RAM type, and the map
// bytes the board adjusts (board 13: byte 20 $60, copied to byte 28).
TEST_F(BrovelTransferSource, GameDoctorSplitsAndBoardHeader) {
  THeader battery;
  battery.RomType = 0x02;
  battery.SramSize = 3;
  const std::vector<uint8_t> image = LoRom(0x240000, battery);
  Load(image);
  Cart.CartBoardId = 13;
  TransferDevice = COPIER_GD3;
  std::string refusal;
  ASSERT_TRUE(BrovelTransfer_Prepare(refusal)) << refusal;
  ExpectFileOrder(image);
  EXPECT_EQ(std::vector<int32_t>(SplitEnd, SplitEnd + kSplitEntries),
            (std::vector<int32_t>{128, 256, 288, 288, 288, 288, 288, 288}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(GD3Header), 16), "GAME DOCTOR SF 3");
  EXPECT_EQ(GD3Header[kGD3RAMTypeOffset], 0x81);
  EXPECT_EQ(GD3Header[20], 0x60);
  EXPECT_EQ(GD3Header[28], 0x60);
  EXPECT_EQ(GD3Header[19], 0x00);
}

// Nothing loaded or an NES image: no blocks, so Run stays off; an image
// past the copier's 1024 blocks is refused with a reason.
TEST_F(BrovelTransferSource, NoBlocksAndRefusals) {
  TransferDevice = COPIER_SWC;
  std::string refusal;
  Cart.GameLoaded = 0;
  EXPECT_TRUE(BrovelTransfer_Prepare(refusal));
  EXPECT_EQ(BlockCount, 0);
  Load(Ines(2, 1), "game.nes");
  EXPECT_TRUE(BrovelTransfer_Prepare(refusal));
  EXPECT_EQ(BlockCount, 0);
  Load(LoRom(0x100000));
  Cart.ImageSize = 1025 * kTransferBlockSize;
  EXPECT_FALSE(BrovelTransfer_Prepare(refusal));
  EXPECT_EQ(BlockCount, 0);
  EXPECT_NE(refusal.find("1024 blocks"), std::string::npos) << refusal;
}

// With the battery RAM asked for, the Super Wildcard files end with the
// ".BBD" of BatteryRAM (2 KB repeated over the copier's 32 KB); without,
// no such file.
TEST_F(BrovelTransferSource, BatteryRamGoesBehindTheImage) {
  THeader battery;
  battery.RomType = 0x02;
  battery.SramSize = 1;
  const std::vector<uint8_t> image = LoRom(0x40000, battery);
  for (bool send : {true, false}) {
    SCOPED_TRACE(send ? "sent" : "left out");
    transfer_test::TempFolder folder;
    Load(image);
    ASSERT_EQ(Cart.SramSize, 0x800u);
    for (uint32_t i = 0; i < Cart.SramSize; i++) BatteryRAM[i] = static_cast<uint8_t>(i * 3 + 1);
    TransferDevice = COPIER_SWC;
    TransferBackupRAM = send;
    std::string refusal;
    ASSERT_TRUE(BrovelTransfer_Prepare(refusal));
    transfer_test::TScriptedListener listener;
    transfer_test::StartDisk(listener, std::make_shared<TFolderVolume>(folder.Path()), "GAME.SWC", 0);
    ASSERT_EQ(listener.WaitForEnd(), TRANSFER_DONE);
    Transfer_Join();
    const transfer_test::Bytes written = transfer_test::ReadAll(folder.Path("GAME.SWC"));
    ASSERT_EQ(written.size(), 512 + image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), written.begin() + 512));
    if (!send) {
      EXPECT_FALSE(transfer_test::Exists(folder.Path("GAME.BBD")));
      continue;
    }
    const transfer_test::Bytes ram = transfer_test::ReadAll(folder.Path("GAME.BBD"));
    ASSERT_EQ(ram.size(), 512 + kBatteryTransferSize);
    EXPECT_EQ(ram[10], 5);
    for (uint32_t i = 0; i < kBatteryTransferSize; i++)
      ASSERT_EQ(ram[512 + i], static_cast<uint8_t>((i % 0x800) * 3 + 1)) << i;
  }
}

}  // namespace
