// Super Brovel's overdump check: the slots an image needs, the question
// and the trimmed copy.
#include "tests/brovel/cart_fixture.h"

#include <filesystem>

#include "brovel/core/overdump.h"

namespace brovel_cart_test {
namespace {

using BrovelOverdump = CartTest;

const char* const kOverdumpText =
    "Super Brovel has detected that the ROM has been overdumped.  \rClick the OK button to correct the problem.\r";

// LoROM images of whole 32 KB banks, bank by bank.
std::vector<uint8_t> Banks(const std::vector<std::vector<uint8_t>>& banks) {
  std::vector<uint8_t> image;
  for (const auto& bank : banks) image.insert(image.end(), bank.begin(), bank.end());
  return image;
}
// Bank n of a game (bank 0 with the header, and so each repeat of it).
std::vector<uint8_t> GameBank(uint32_t n) {
  std::vector<uint8_t> bank(0x8000);
  for (uint32_t i = 0; i < 0x8000; i++) bank[i] = static_cast<uint8_t>((i & 1) ? i >> 1 : n + 0x10);
  if (n == 0) PutHeader(bank, 0x7FC0, THeader());
  return bank;
}
std::vector<uint8_t> FillBank(uint8_t value) { return std::vector<uint8_t>(0x8000, value); }

struct TRow {
  const char* Name;
  std::vector<uint8_t> (*Build)();
  uint32_t Slots;   // what the check finds
  bool Asked;       // the question is shown
};

// 2 MB whose second MB repeats the first.
std::vector<uint8_t> Repeated() {
  std::vector<std::vector<uint8_t>> banks;
  for (uint32_t n = 0; n < 64; n++) banks.push_back(GameBank(n % 32));
  return Banks(banks);
}
// 1 MB of game, then 512 KB of $FF (the loader mirrors slots 48-63).
std::vector<uint8_t> TrailingFill() {
  std::vector<std::vector<uint8_t>> banks;
  for (uint32_t n = 0; n < 32; n++) banks.push_back(GameBank(n));
  for (uint32_t n = 32; n < 48; n++) banks.push_back(FillBank(0xFF));
  return Banks(banks);
}
// 1 MB of game and one bank of $80: only the low 7 bits count, so it is
// fill like $00.
std::vector<uint8_t> TrailingEighty() {
  std::vector<std::vector<uint8_t>> banks;
  for (uint32_t n = 0; n < 32; n++) banks.push_back(GameBank(n));
  banks.push_back(FillBank(0x80));
  return Banks(banks);
}
// 1.5 MB without repeats or fill: the loader's own mirrors are taken back.
std::vector<uint8_t> OneAndAHalf() {
  std::vector<std::vector<uint8_t>> banks;
  for (uint32_t n = 0; n < 48; n++) banks.push_back(GameBank(n));
  return Banks(banks);
}
std::vector<uint8_t> OneMegabyte() {
  std::vector<std::vector<uint8_t>> banks;
  for (uint32_t n = 0; n < 32; n++) banks.push_back(GameBank(n));
  return Banks(banks);
}
// A repeated 2 MB image in which slot 40 is filler (filled with 40): the
// pair it is in is skipped, the halving still matches.
std::vector<uint8_t> RepeatedWithFiller() {
  std::vector<std::vector<uint8_t>> banks;
  for (uint32_t n = 0; n < 64; n++) banks.push_back(n == 40 ? FillBank(40) : GameBank(n % 32));
  return Banks(banks);
}

TEST_F(BrovelOverdump, SlotsTheImageNeeds) {
  const TRow rows[] = {
      {"repeated", Repeated, 32, true},         {"trailing $FF", TrailingFill, 32, true},
      {"trailing $80", TrailingEighty, 32, true}, {"1.5 MB", OneAndAHalf, 48, false},
      {"1 MB", OneMegabyte, 32, false},         {"filler slot", RepeatedWithFiller, 32, true},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    Recorder().Messages.clear();
    Load("over.sfc", row.Build());
    EXPECT_EQ(Cart_DetectOverdump(Cart.CartLastBank, false), row.Slots);
    ASSERT_EQ(Recorder().Messages.size(), row.Asked ? 1u : 0u) << Messages();
    if (row.Asked) {
      EXPECT_EQ(Recorder().Messages[0].Text, kOverdumpText);
      EXPECT_EQ(Recorder().Messages[0].Caption, "Gamepak Properties");
      EXPECT_EQ(Recorder().Messages[0].Buttons, HOST_BUTTONS_OKCANCEL);
    }
  }
}

TEST_F(BrovelOverdump, HistogramPeak) {
  const uint8_t data[] = {1, 2, 0x81, 2, 0x7F, 0xFF};
  uint8_t value = 0;
  EXPECT_EQ(Cart_ByteHistogramPeak(data, sizeof(data), value), 2u);
  EXPECT_EQ(value, 1);  // 1 and $81 tie with 2: the lowest wins
  EXPECT_EQ(Cart_ByteHistogramPeak(data + 4, 2, value), 2u);
  EXPECT_EQ(value, 0x7F);
}

TEST_F(BrovelOverdump, TrimmedCopyOnOk) {
  Recorder().TrimmedName = Path("trimmed.sfc");
  const std::vector<uint8_t> image = Repeated();
  Load("over.sfc", image);
  EXPECT_EQ(Recorder().AskedName, "over.sfc");
  EXPECT_EQ(Recorder().AskedFolder, Temp.Root());
  // The first 1 MB, no header (BackupFormat is ".srm").
  EXPECT_EQ(testing_support::ReadFile(Path("trimmed.sfc")), std::vector<uint8_t>(image.begin(), image.begin() + 0x100000));

  // Cancel: the dialog is not opened, nothing written.
  Recorder().AskedName.clear();
  Recorder().Answer = HOST_ANSWER_CANCEL;
  Recorder().TrimmedName = Path("cancelled.sfc");
  Load("over.sfc", image);
  EXPECT_TRUE(Recorder().AskedName.empty());
  EXPECT_FALSE(testing_support::FileExists(Path("cancelled.sfc")));
  // Headless (the dialog answers no name): nothing written either.
  Recorder().Answer = HOST_ANSWER_OK;
  CartShell.AskTrimmedName = SavedShell.AskTrimmedName;
  Load("over.sfc", image);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Temp.Root())) files += entry.is_regular_file();
  EXPECT_EQ(files, 2u);  // over.sfc and trimmed.sfc
}

TEST_F(BrovelOverdump, CopierHeaderOfTheTrimmedCopy) {
  Settings.BackupFormat = kBackupBbd;
  Settings.AutoCreateHeader = true;
  Load("hi.sfc", HiRom(0x100000));
  ASSERT_TRUE(Cart_WriteTrimmedImage(Path("hi-trim.swc"), 16, true));
  const std::vector<uint8_t> file = testing_support::ReadFile(Path("hi-trim.swc"));
  ASSERT_EQ(file.size(), 512u + 0x100000);
  EXPECT_EQ(Common_GetLE16(file.data()), 512);
  EXPECT_EQ(file[2], 0x3C);
  EXPECT_EQ(file[8], 0xAA);
  EXPECT_EQ(file[9], 0xBB);
  EXPECT_EQ(file[10], 0x04);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 512, file.end()), HiRom(0x100000));
  // Battery-size bytes 1 and 3 add to byte 2; LoROM sizes count 16 a slot.
  struct TRow {
    uint8_t SramByte;
    bool HiRom;
    uint8_t Byte2;
  };
  for (const TRow& row : {TRow{1, true, 0x38}, TRow{3, true, 0x34}, TRow{5, true, 0x30}, TRow{1, false, 0x08},
                          TRow{7, false, 0x2C}}) {
    Cart.CartHeader[kHdrSramSize] = row.SramByte;
    ASSERT_TRUE(Cart_WriteTrimmedImage(Path("t.swc"), 4, row.HiRom));
    const std::vector<uint8_t> t = testing_support::ReadFile(Path("t.swc"));
    EXPECT_EQ(t[2], row.Byte2) << int(row.SramByte);
    EXPECT_EQ(Common_GetLE16(t.data()), row.HiRom ? 128 : 64);
  }
  // Without AutoCreateHeader there is no header.
  Settings.AutoCreateHeader = false;
  ASSERT_TRUE(Cart_WriteTrimmedImage(Path("t.sfc"), 4, false));
  EXPECT_EQ(testing_support::ReadFile(Path("t.sfc")).size(), 4u * 0x8000);
}

TEST_F(BrovelOverdump, TrimmedCopyTakesSlotsFromTheImageNotTheBankTable) {
  // Extended HiROM: banks $00-$3F show slots 64-127; slot 0 is still the
  // image's first 64 KB.
  THeader h;
  h.Map = 0x25;
  h.RomSize = 13;
  std::vector<uint8_t> image = PlainImage(0x600000);
  PutHeader(image, 0x40FFC0, h);
  Load("ext.sfc", image);
  ASSERT_TRUE(Cart_WriteTrimmedImage(Path("ext-trim.sfc"), 2, true));
  EXPECT_EQ(testing_support::ReadFile(Path("ext-trim.sfc")), std::vector<uint8_t>(image.begin(), image.begin() + 0x20000));
  // SPC7110 with ROM size 13: the bank table repeats its first 64 entries.
  h.RomType = 0xF9;
  image = PlainImage(0x600000);
  PutHeader(image, 0x40FFC0, h);
  Load("spc.sfc", image);
  ASSERT_TRUE(Cart_WriteTrimmedImage(Path("spc-trim.sfc"), 80, true));
  const std::vector<uint8_t> trimmed = testing_support::ReadFile(Path("spc-trim.sfc"));
  EXPECT_EQ(trimmed, std::vector<uint8_t>(image.begin(), image.begin() + 80 * 0x10000));
}

TEST_F(BrovelOverdump, FailedWriteIsReportedAndKeepsTheOldFile) {
  Load("lo.sfc", LoRom(0x40000));
  testing_support::WriteFile(Path("keep.sfc"), std::string("old"));
  chmod(Path("keep.sfc").c_str(), 0444);
  Recorder().Messages.clear();
  EXPECT_FALSE(Cart_WriteTrimmedImage(Path("keep.sfc"), 4, false));
  EXPECT_EQ(testing_support::ReadFile(Path("keep.sfc")), std::vector<uint8_t>({'o', 'l', 'd'}));
  ASSERT_EQ(Recorder().Messages.size(), 1u);
  EXPECT_EQ(Recorder().Messages[0].Icon, HOST_ICON_ERROR);
}

}  // namespace
}  // namespace brovel_cart_test
