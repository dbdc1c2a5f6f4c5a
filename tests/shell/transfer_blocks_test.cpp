// Preparing a transfer on loaded images: the block order per device, map
// mode and size (on images whose 8 KB blocks carry their numbers), the
// header bytes, the Game Doctor names; Super Wildcard files that load back
// with the image's CRC; the runner's transfer options.
#include <cstdio>
#include <random>

#include "bench/runner_harness.h"
#include "frame/image.h"
#include "sfc/pcb.h"
#include "tests/loader/loader_fixture.h"
#include "tests/shell/transfer_fixture.h"

namespace {

using loader_test::Bytes;
using loader_test::SFCImage;
using transfer_test::BlockTag;
using transfer_test::TFixedVolume;
using transfer_test::TScriptedListener;

// Bytes in one mebibyte.
constexpr uint32_t MB = 0x100000;

// The map byte, the offset of the internal header and the ROM size code for one kind of test
// image.
struct TImageKind {
  uint8_t Map;
  uint32_t HeaderBase;
  uint8_t ROMSize;
};
constexpr TImageKind kLoROM = {0x20, 0x7FB0, 0x0B};
constexpr TImageKind kHiROM = {0x21, 0xFFB0, 0x0B};
constexpr TImageKind kExHiROM = {0x25, 0x40FFB0, 0x0D};

// Stamps each 8 KB block's index into its first two bytes, low byte first, so BlockTag can tell
// which image block sits at each list position. For example, block 300 gets 0x2C, 0x01.
Bytes TaggedImage(const TImageKind& kind, uint32_t size, uint8_t ramCode = 0) {
  SFCImage image;
  image.Size = size;
  image.HeaderBase = kind.HeaderBase;
  image.MapMode = kind.Map;
  image.ROMSize = kind.ROMSize;
  image.RAMSize = ramCode;
  Bytes b = image.Build();
  for (uint32_t i = 0; i < size / kTransferBlockSize; i++) {
    b[i * kTransferBlockSize] = static_cast<uint8_t>(i);
    b[i * kTransferBlockSize + 1] = static_cast<uint8_t>(i >> 8);
  }
  return b;
}

// Seq(0, 3) gives {0, 1, 2}.
std::vector<uint32_t> Seq(uint32_t first, uint32_t count) {
  std::vector<uint32_t> r;
  for (uint32_t i = 0; i < count; i++) r.push_back(first + i);
  return r;
}
// The upper (or lower) 32 KB of HiROM banks 0..last, four blocks each.
std::vector<uint32_t> Halves(uint32_t last, bool upper) {
  std::vector<uint32_t> r;
  for (uint32_t b = 0; b <= last; b++)
    for (uint32_t k = 0; k < 4; k++) r.push_back(8 * b + (upper ? 4 : 0) + k);
  return r;
}
// a is taken by value, so the caller's vector is not changed.
std::vector<uint32_t> Join(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class CopierTransferBlocks : public loader_test::LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    // Each test starts with the backup-RAM option off.
    TransferBackupRAM = false;
  }
  void TearDown() override {
    // Frees the prepared transfer before the loader fixture tears down.
    Transfer_Release();
    LoaderTest::TearDown();
  }
  bool LoadImage(const Bytes& image) {
    Write("game.sfc", image);
    return GamePak_Load(temp.Path("game.sfc"));
  }
  // Maps each listed block back to its stamped number, giving the order as image block numbers.
  static std::vector<uint32_t> Tags() {
    std::vector<uint32_t> tags;
    for (int32_t i = 0; i < BlockCount; i++) tags.push_back(BlockTag(BlockList[i]));
    return tags;
  }
};

TEST_F(CopierTransferBlocks, BlockOrderTable) {
  struct Case {
    const char* name;
    int32_t device;
    TImageKind kind;
    uint32_t size;
    std::vector<uint32_t> order;
    std::vector<int32_t> splits;  // Game Doctor
  };
  // In the "none" rows, Transfer_Prepare still succeeds but lists no blocks.
  const Case cases[] = {
      {"SWC LoROM 2 MB", COPIER_SWC, kLoROM, 2 * MB, Seq(0, 256), {}},
      {"SWC LoROM 4 MB", COPIER_SWC, kLoROM, 4 * MB, Seq(0, 512), {}},
      {"SWC LoROM 8 MB: none", COPIER_SWC, kLoROM, 8 * MB, {}, {}},
      {"SWC HiROM 2 MB", COPIER_SWC, kHiROM, 2 * MB, Seq(0, 256), {}},
      {"SWC HiROM 4 MB", COPIER_SWC, kHiROM, 4 * MB, Seq(0, 512), {}},
      {"SWC HiROM 8 MB: none", COPIER_SWC, kHiROM, 8 * MB, {}, {}},
      {"SWC ExHiROM 8 MB", COPIER_SWC, kExHiROM, 8 * MB, Seq(0, 1024), {}},
      {"GD3 LoROM 2 MB", COPIER_GD3, kLoROM, 2 * MB, Seq(0, 256), {128, 256}},
      {"GD3 LoROM 1 MB", COPIER_GD3, kLoROM, 1 * MB, Seq(0, 128), {128}},
      {"GD3 HiROM 512 KB", COPIER_GD3, kHiROM, MB / 2, Join(Halves(7, true), Halves(7, false)), {32, 64}},
      {"GD3 HiROM 1 MB", COPIER_GD3, kHiROM, 1 * MB, Join(Halves(15, true), Halves(15, false)), {128, 128}},
      {"GD3 HiROM 2 MB", COPIER_GD3, kHiROM, 2 * MB, Join(Halves(31, true), Halves(31, false)), {128, 256}},
      {"GD3 HiROM 4 MB", COPIER_GD3, kHiROM, 4 * MB, Join(Halves(63, true), Halves(63, false)),
       {128, 256, 384, 512}},
      {"GD3 ExHiROM 8 MB: none", COPIER_GD3, kExHiROM, 8 * MB, {}, {}},
      {"Flash programmer: none", COPIER_FLASH, kLoROM, 1 * MB, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(LoadImage(TaggedImage(c.kind, c.size)));
    TransferDevice = c.device;
    std::string refusal;
    ASSERT_TRUE(Transfer_Prepare(refusal)) << refusal;
    EXPECT_EQ(Tags(), c.order);
    if (c.device == COPIER_GD3 && !c.splits.empty()) {
      // SplitEnd holds one end per file, indices 0 to FileIndex.
      std::vector<int32_t> splits(SplitEnd, SplitEnd + FileIndex + 1);
      EXPECT_EQ(splits, c.splits);
    }
  }
}

// Past 8 MB an ExHiROM image would need banks above $FF and more than 1024
// blocks: refused, nothing listed.
TEST_F(CopierTransferBlocks, TwelveMegabyteExHiROMIsRefused) {
  ASSERT_TRUE(LoadImage(TaggedImage(kExHiROM, 12 * MB)));
  TransferDevice = COPIER_SWC;
  std::string refusal;
  EXPECT_FALSE(Transfer_Prepare(refusal));
  EXPECT_EQ(refusal, "The image is larger than the copier's 8 MB; nothing is transferred.");
  // A refusal leaves the block list empty.
  EXPECT_EQ(BlockCount, 0);
}

// The mode byte by map mode and RAM code, the block count and $AA $BB 4;
// the Game Doctor's RAM type.
TEST_F(CopierTransferBlocks, HeaderBytes) {
  struct Case {
    TImageKind kind;
    uint8_t ram;
    uint8_t swcMode;
    uint8_t gd3Type;
  };
  const Case cases[] = {
      {kLoROM, 1, 0x08, 0x82}, {kLoROM, 3, 0x04, 0x81}, {kLoROM, 5, 0x00, 0x80}, {kLoROM, 0, 0x2C, 0x00},
      {kLoROM, 7, 0x2C, 0x00}, {kHiROM, 1, 0x38, 0x82}, {kHiROM, 3, 0x34, 0x81}, {kHiROM, 5, 0x30, 0x80},
      {kHiROM, 0, 0x3C, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "map " << int(c.kind.Map) << " RAM " << int(c.ram));
    ASSERT_TRUE(LoadImage(TaggedImage(c.kind, MB, c.ram)));
    std::string refusal;
    TransferDevice = COPIER_SWC;
    ASSERT_TRUE(Transfer_Prepare(refusal));
    Bytes expected(512, 0);
    // The block count for a 1 MB image: 1 MB / 8 KB = 128.
    expected[0] = 128;
    expected[2] = c.swcMode;
    expected[8] = 0xAA;
    expected[9] = 0xBB;
    expected[10] = 4;
    EXPECT_EQ(Bytes(SWCHeader, SWCHeader + 512), expected);

    TransferDevice = COPIER_GD3;
    ASSERT_TRUE(Transfer_Prepare(refusal));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(GD3Header), 16), "GAME DOCTOR SF 3");
    EXPECT_EQ(GD3Header[16], c.gd3Type);
    // Under the default board, nothing after the RAM type byte is set.
    EXPECT_TRUE(std::all_of(GD3Header + 17, GD3Header + 512, [](uint8_t v) { return v == 0; }));
  }
}

// The map bytes come from the board's defaults.
TEST_F(CopierTransferBlocks, GameDoctorMapBytesByBoard) {
  ASSERT_TRUE(LoadImage(TaggedImage(kLoROM, MB, 3)));
  TransferDevice = COPIER_GD3;
  std::string refusal;
  // The board code is set before preparing, so the map bytes at 19 to 40 come from that board's
  // defaults.
  CurrentBoard.Code = 28;
  ASSERT_TRUE(Transfer_Prepare(refusal));
  Bytes expected(512, 0);
  std::memcpy(expected.data(), "GAME DOCTOR SF 3", 16);
  expected[16] = 0x81;
  for (int i : {19, 20, 27, 28}) expected[i] = 0x60;
  for (int i : {24, 32, 36, 40}) expected[i] = 0x40;
  EXPECT_EQ(Bytes(GD3Header, GD3Header + 512), expected);
}

TEST_F(CopierTransferBlocks, GameDoctorNames) {
  ASSERT_TRUE(LoadImage(TaggedImage(kHiROM, 2 * MB)));
  // A fixed seed makes the random Game Doctor name repeatable: 1234 gives SF16775.
  Transfer_SeedRandom(1234);
  EXPECT_EQ(Transfer_GameDoctorName(), "SF16775");
  EXPECT_EQ(Transfer_PartName("SF16775", 1, COPIER_GD3), "SF16775A");
  EXPECT_EQ(Transfer_PartName("SF16775A", 2, COPIER_GD3), "SF16775B");
  // As shown, a seven-character name takes the part letter directly, while the six-character
  // SF8007 gets an X before it.
  EXPECT_EQ(Transfer_PartName("SF8007", 1, COPIER_GD3), "SF8007XA");
  // For the Super Wildcard, the part number replaces the extension.
  EXPECT_EQ(Transfer_PartName("GAME.SWC", 2, COPIER_SWC), "GAME.2");
  EXPECT_EQ(Transfer_BackupName("GAME.SWC", COPIER_SWC), "GAME.BBD");
  EXPECT_EQ(Transfer_BackupName("SF16775", COPIER_GD3), "SF16775.B01");
  TransferDevice = COPIER_SWC;
  Transfer_SetDrivePath("/home/user");
  // The name is cut to 8 characters and given .SWC; with no path in the field, the folder is the
  // drive path with a trailing slash.
  Transfer_ApplyNameField("LONGGAMENAME");
  EXPECT_EQ(TransferFolder, "/home/user/");
  EXPECT_EQ(Transfer_FileName(), "LONGGAME.SWC");
  // A path in the name field replaces the folder.
  Transfer_ApplyNameField("/mnt/floppy/GAME");
  EXPECT_EQ(TransferFolder, "/mnt/floppy/");
  EXPECT_EQ(Transfer_FileName(), "GAME.SWC");
}

// Written to a folder, a power-of-two image's Super Wildcard files load
// back with its CRC: over two floppies (GAME.1, GAME.2) and as one file.
TEST_F(CopierTransferBlocks, SuperWildcardFilesLoadBack) {
  struct Case {
    TImageKind kind;
    uint32_t size;
    const char* first;
  };
  for (const Case& c : {Case{kLoROM, 2 * MB, "GAME.1"}, Case{kHiROM, MB, "GAME.SWC"}}) {
    SCOPED_TRACE(c.first);
    Bytes image = TaggedImage(c.kind, c.size);
    ASSERT_TRUE(LoadImage(image));
    const uint32_t crc = ImageCRC;
    TransferDevice = COPIER_SWC;
    std::string refusal;
    ASSERT_TRUE(Transfer_Prepare(refusal));
    std::string folder = temp.Path("floppy/");
    std::filesystem::create_directories(folder);
    // A folder-backed volume reporting a 1440K disk size and free space.
    auto volume = std::make_shared<TFixedVolume>(folder, transfer_test::k1440KSize, transfer_test::k1440KFree);
    TScriptedListener listener(volume);
    // The listener is told beforehand to answer the volume question with the 1440K size.
    listener.Answer(kVolume1440K);
    transfer_test::StartDisk(listener, volume, "GAME.SWC", kVolume1440K);
    ASSERT_EQ(listener.WaitForEnd(), TRANSFER_DONE);
    // Waits for the worker to finish before the written files are read.
    Transfer_Join();
    // Loading the first file must give back the whole image, with the same CRC and bytes.
    ASSERT_TRUE(GamePak_Load(folder + c.first));
    EXPECT_EQ(ImageKind, KIND_SWC);
    EXPECT_EQ(ImageSize, static_cast<int32_t>(c.size));
    EXPECT_EQ(ImageCRC, crc);
    EXPECT_EQ(std::memcmp(CartImage.Data, image.data(), c.size), 0);
    std::filesystem::remove_all(folder);
  }
}

// The runner writes the files of the loaded image into a folder and names
// them; a refused image or a bad option is reported.
TEST_F(CopierTransferBlocks, RunnerWritesCopierFiles) {
  Write("demo.sfc", TaggedImage(kLoROM, 2 * MB));
  std::string out = temp.Path("out");
  testing::internal::CaptureStdout();
  // The output file takes the image's base name in upper case, and its path is printed.
  int code = Runner_Main({"--transfer", "swc:" + out, temp.Path("demo.sfc")});
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(printed, "transfer: " + out + "/DEMO.SWC\n");
  // A 512-byte header followed by the 2 MB image.
  EXPECT_EQ(transfer_test::ReadAll(out + "/DEMO.SWC").size(), 512 + 2 * MB);

  testing::internal::CaptureStdout();
  code = Runner_Main({"--transfer", "gd3:" + out, temp.Path("demo.sfc")});
  printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0);
  std::vector<std::string> lines;
  // Splits the captured output at each newline into lines.
  for (size_t p = 0, e; (e = printed.find('\n', p)) != std::string::npos; p = e + 1) lines.push_back(printed.substr(p, e - p));
  ASSERT_EQ(lines.size(), 2u);
  std::string prefix = "transfer: " + out + "/SF16";
  EXPECT_EQ(lines[0].substr(0, prefix.size()), prefix);
  // After "SF16" come three more characters and a part letter, as in SF16775A.
  EXPECT_EQ(lines[0].size(), prefix.size() + 4);
  EXPECT_EQ(lines[0].back(), 'A');
  EXPECT_EQ(lines[1].back(), 'B');

  Write("huge.sfc", TaggedImage(kExHiROM, 12 * MB));
  testing::internal::CaptureStderr();
  code = Runner_Main({"--transfer", "swc:" + out, temp.Path("huge.sfc")});
  std::string errors = testing::internal::GetCapturedStderr();
  // A refused image exits with code 1 and reports the refusal on stderr, prefixed with "runner: ".
  EXPECT_EQ(code, 1);
  EXPECT_NE(errors.find("runner: The image is larger than the copier's 8 MB; nothing is transferred."),
            std::string::npos);

  TRunnerOptions o;
  std::string error;
  EXPECT_FALSE(Runner_ParseOptions({"--transfer", "xyz:" + out, "a.sfc"}, o, error));
  EXPECT_EQ(error, "--transfer wants swc:FOLDER or gd3:FOLDER");
  // The options are reset so one failed parse cannot affect the next.
  o = TRunnerOptions();
  EXPECT_FALSE(Runner_ParseOptions({"--transfer-port", "4", "a.sfc"}, o, error));
  EXPECT_EQ(error, "--transfer-port wants 0-3");
  o = TRunnerOptions();
  EXPECT_FALSE(Runner_ParseOptions({"--transfer-ram", "a.sfc"}, o, error));
  EXPECT_EQ(error, "--transfer-ram needs --transfer or --transfer-port");
}

}  // namespace
