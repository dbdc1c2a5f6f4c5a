// Super Brovel's cartridge loader on synthetic images: the copier-header
// size rule, map detection and its title overrides, the placing and
// mirroring of each layout, split images, iNES images, region, the
// work-RAM fill, the power-on order and the start program.
#include "tests/brovel/cart_fixture.h"

#include <filesystem>

#include "brovel/core/breakpoints.h"

namespace brovel_cart_test {
namespace {

using BrovelLoader = CartTest;

// ---- the copier header, by size alone ----

TEST_F(BrovelLoader, CopierHeaderBySizeModulo8192) {
  struct TRow {
    uint32_t FileSize;
    uint32_t HeaderBytes;
  };
  for (const TRow& row : {TRow{1049088, 512}, TRow{1048576, 0}, TRow{1057280, 512}}) {
    SCOPED_TRACE(row.FileSize);
    std::vector<uint8_t> image = LoRom(row.FileSize - row.HeaderBytes);
    if (row.HeaderBytes) image = WithCopierHeader(image);
    Load("size.sfc", image);
    EXPECT_EQ(Cart.HeaderBytes, row.HeaderBytes);
    EXPECT_EQ(Cart.ImageSize, row.FileSize - row.HeaderBytes);
    EXPECT_EQ(CartInfo.HeaderShown, row.HeaderBytes != 0);
    EXPECT_EQ(Cart.GameLoaded, 1);
    // Bank 0 shows the image's first piece, not the header.
    EXPECT_EQ(Peek(0x008000), PieceByte(0));
  }
}

TEST_F(BrovelLoader, CopierHeaderKinds) {
  Load("plain.smc", WithCopierHeader(LoRom(0x40000)));
  EXPECT_EQ(CartInfo.HeaderCaption, " Header ");
  Load("ffe.smc", WithCopierHeader(LoRom(0x40000), true, 4));
  EXPECT_EQ(CartInfo.HeaderCaption, " FFE Header ");
  EXPECT_EQ(Cart.GameLoaded, 1);
  EXPECT_TRUE(Recorder().Messages.empty()) << Messages();
}

// A file it cannot open or cannot run is refused with the reason in a box
// (caption "Load Gamepak", error icon), and the cartridge that runs goes on
// as it was.
TEST_F(BrovelLoader, FilesItCannotRunLeaveTheCartridgeRunning) {
  const std::string kCannot = "The specified file could not be loaded.\r";
  std::vector<uint8_t> spc(0x10200, 0);  // 512 more than a multiple of 8 KB, as every SPC file
  const char signature[] = "SNES-SPC700 Sound File Data v0.30";
  std::copy(signature, signature + sizeof(signature) - 1, spc.begin());
  // iNES images cut short: the header alone, inside the program, inside
  // the pattern ROM.
  auto cut = [](std::vector<uint8_t> image, size_t size) {
    image.resize(size);
    return image;
  };
  const std::string kAnnounced = kCannot + "The iNES header announces 40960 bytes of ROM, the image holds ";
  struct TRow {
    const char* Name;
    std::vector<uint8_t> Bytes;  // none: the file is not there
    std::string Text;
  };
  const TRow rows[] = {
      {"nothere.sfc", {}, kCannot + "Make sure the path and filename are correct.  \r\r" + Path("nothere.sfc") +
                              ": not found"},
      {"empty.sfc", std::vector<uint8_t>{}, kCannot + "The file is empty.  "},
      {"header.smc", std::vector<uint8_t>(512, 0), kCannot + "It holds a copier header and no image.  "},
      {"notgame.smc", WithCopierHeader(LoRom(0x40000), true, 5), "Not a valid Gamepak  "},
      {"tune.spc", spc, kCannot + "It is an SPC music file, not a Gamepak image.  "},
      {"tune.sfc", spc, kCannot + "It is an SPC music file, not a Gamepak image.  "},
      {"named.spc", LoRom(0x40000), kCannot + "It is an SPC music file, not a Gamepak image.  "},
      {"header.nes", cut(Ines(2, 1), 16), kAnnounced + "0.  "},
      {"program.nes", cut(Ines(2, 1), 16 + 0x5000), kAnnounced + "20480.  "},
      {"patterns.nes", cut(Ines(2, 1), 16 + 0x9FFF), kAnnounced + "40959.  "},
  };
  const std::string game = Load("game.sfc", LoRom(0x40000));
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    Recorder().Messages.clear();
    if (std::string(row.Name) != "nothere.sfc") Write(row.Name, row.Bytes);
    EXPECT_FALSE(Cart_Load(Path(row.Name)));
    ASSERT_EQ(Recorder().Messages.size(), 1u) << Messages();
    EXPECT_EQ(Recorder().Messages[0].Text, row.Text);
    EXPECT_EQ(Recorder().Messages[0].Caption, "Load Gamepak");
    EXPECT_EQ(Recorder().Messages[0].Icon, HOST_ICON_ERROR);
    EXPECT_EQ(Cart.CartFileName, game);
    EXPECT_EQ(Cart.GameLoaded, 1);
    EXPECT_EQ(Cart.ImageSize, 0x40000u);
    EXPECT_EQ(Peek(0x008000), PieceByte(0));
  }
  EXPECT_TRUE(Cart_Load(game));
}

// ---- map detection ----

struct TMapRow {
  const char* Name;
  std::vector<uint8_t> (*Build)();
  uint8_t HiRom;
  uint8_t AllowDeinterleave;
  uint32_t LastBank;
  // A probe: bank:address and the byte expected there.
  uint32_t Probe;
  uint8_t Expect;
};

std::vector<uint8_t> PlainLoRom() { return LoRom(0x100000); }
std::vector<uint8_t> PlainHiRom() { return HiRom(0x100000); }
// A HiROM vector of $FFF8 still counts as valid at $FFFC.
std::vector<uint8_t> HiRomVectorFFF8() {
  THeader h;
  h.Reset = 0xFFF8;
  return HiRom(0x100000, h);
}
// Both places valid: the checksum pairs decide.
std::vector<uint8_t> BothValidHiSum() {
  std::vector<uint8_t> image = HiRom(0x100000);
  image[0x7FFC] = 0x00;
  image[0x7FFD] = 0x80;
  return image;
}
// Both places valid, and both checksum pairs: LoROM stays.
std::vector<uint8_t> BothValidBothSums() {
  std::vector<uint8_t> image = BothValidHiSum();
  image[0x7FDC] = image[0x7FDD] = 0xFF;  // complement $FFFF, checksum 0
  image[0x7FDE] = image[0x7FDF] = 0x00;
  return image;
}
// 6 MB with the header at $40FFC0: extended HiROM.
std::vector<uint8_t> ExtendedHiRom() {
  THeader h;
  h.Map = 0x25;
  h.RomSize = 13;
  std::vector<uint8_t> image = PlainImage(0x600000);
  PutHeader(image, 0x40FFC0, h);
  return image;
}
// A valid HiROM header that the title sends back to LoROM.
std::vector<uint8_t> Batman() {
  THeader h;
  h.Title = "BATMAN--REVENGE JOKER";
  std::vector<uint8_t> image = HiRom(0x100000, h);
  return image;
}
// Map $21, size 10, header at the LoROM place: interleaved HiROM.
std::vector<uint8_t> Interleaved() {
  THeader h;
  h.Map = 0x21;
  h.RomSize = 10;
  return LoRom(0x100000, h);
}
std::vector<uint8_t> InterleavedYuyu() {
  THeader h;
  h.Map = 0x21;
  h.RomSize = 10;
  h.Title = "YUYU NO QUIZ DE GO!GO";
  return LoRom(0x100000, h);
}

TEST_F(BrovelLoader, MapDetectionAndTitleOverrides) {
  const TMapRow rows[] = {
      // LoROM: bank 1 at $8000 shows the file's second 32 KB piece.
      {"LoROM", PlainLoRom, 0, 1, 31, 0x018000, PieceByte(0x8000)},
      // HiROM: bank $C1 at $0000 shows the file's third piece.
      {"HiROM", PlainHiRom, 1, 1, 15, 0xC10000, PieceByte(0x10000)},
      {"HiROM vector $FFF8", HiRomVectorFFF8, 1, 1, 15, 0xC00000, PieceByte(0)},
      {"both vectors, HiROM sum", BothValidHiSum, 1, 1, 15, 0xC08000, PieceByte(0x8000)},
      {"both vectors, both sums", BothValidBothSums, 0, 1, 31, 0x018000, PieceByte(0x8000)},
      // Extended HiROM: banks $C0-$FF see slots 0-63, $40 sees slot 64.
      {"extended HiROM", ExtendedHiRom, 1, 1, 95, 0x400000, PieceByte(0x400000)},
      {"BATMAN", Batman, 0, 1, 31, 0x018000, PieceByte(0x8000)},
      // Interleaved: the file's first half holds the upper halves of the
      // slots, so $C0:8000 shows the file's first piece and $C0:0000 the
      // piece after the 16 upper halves.
      {"interleaved", Interleaved, 1, 1, 15, 0xC00000, PieceByte(0x80000)},
      {"YUYU", InterleavedYuyu, 0, 0, 31, 0x018000, PieceByte(0x8000)},
  };
  for (const TMapRow& row : rows) {
    SCOPED_TRACE(row.Name);
    Load("map.sfc", row.Build());
    EXPECT_EQ(Cart.CartHiRom, row.HiRom);
    EXPECT_EQ(Cart.CartAllowDeinterleave, row.AllowDeinterleave);
    EXPECT_EQ(Cart.CartLastBank, row.LastBank);
    EXPECT_EQ(Peek(row.Probe), row.Expect);
  }
}

TEST_F(BrovelLoader, InterleavedHiRomPlacesTheLowerHalvesAfterTheUpper) {
  Load("il.sfc", Interleaved());
  EXPECT_EQ(Peek(0xC08000), PieceByte(0));
  EXPECT_EQ(Peek(0xCF8000), PieceByte(15 * 0x8000));
  EXPECT_EQ(Peek(0xCF0000), PieceByte(31 * 0x8000));
  EXPECT_EQ(Cart.ChecksumStart, 0);
}

TEST_F(BrovelLoader, TwelveMbitLoRomMirrorsUpToSixtyFourBanks) {
  Load("12mbit.sfc", LoRom(48 * 0x8000));
  EXPECT_EQ(Cart.CartLastBank, 47u);
  EXPECT_EQ(RomSizeTable[Cart.CartLastBank], 64);
  // Slots 48-63 hold the upper halves of slots 32-47.
  for (uint32_t slot : {48u, 55u, 63u})
    EXPECT_EQ(RomImage[slot * 0x10000 + 0x8123], PieceByte((slot - 16) * 0x8000 + 0x123)) << slot;
  // Each LoROM bank fills both halves of its slot.
  EXPECT_EQ(RomImage[5 * 0x10000 + 0x0123], PieceByte(5 * 0x8000 + 0x123));
  // Banks $40-$7F mirror $00-$3F, and $80-$BF too.
  EXPECT_EQ(Peek(0x458000), PieceByte(5 * 0x8000));
  EXPECT_EQ(Peek(0x708000), PieceByte(48 * 0x8000 - 0x8000 * 16));
  EXPECT_EQ(Peek(0x858000), PieceByte(5 * 0x8000));
  // The CRC counts the bytes read, not the mirrors.
  EXPECT_EQ(Cart.RomCrc32, Crc(LoRom(48 * 0x8000)));
  EXPECT_EQ(Cart.CartSizeClass, 3u);
}

TEST_F(BrovelLoader, LoRomShortLastBankRepeatsInAPowerOfTwo) {
  // 32 KB + 100 bytes: the second bank's 100 bytes repeat every 128.
  std::vector<uint8_t> image = LoRom(0x8000 + 100);
  for (uint32_t i = 0; i < 100; i++) image[0x8000 + i] = static_cast<uint8_t>(i);
  Load("short.sfc", image);
  EXPECT_EQ(Cart.CartLastBank, 1u);
  EXPECT_EQ(RomImage[0x10000 + 128 + 7], 7);
  EXPECT_EQ(RomImage[0x10000 + 0x8000 + 128 * 3 + 99], 99);
  EXPECT_EQ(RomImage[0x10000 + 100], 0xFF);  // 100-127 were never read
}

TEST_F(BrovelLoader, SuperFxLinearView) {
  THeader h;
  h.RomType = 0x13;
  Load("sfx.sfc", LoRom(0x100000, h));
  EXPECT_EQ(Cart.CartChipType, kChipSuperFx);
  EXPECT_EQ(Cart.SramSize, 128u * 1024);
  // Slot 64 + k holds the file's banks 2k and 2k + 1 one after the other.
  EXPECT_EQ(Peek(0x400000), PieceByte(0));
  EXPECT_EQ(Peek(0x408000), PieceByte(0x8000));
  EXPECT_EQ(Peek(0x478000), PieceByte(15 * 0x8000));
  // The image repeats up to 4 MB (slot 40 is slot 8).
  EXPECT_EQ(RomImage[40 * 0x10000 + 0x8000], PieceByte(8 * 0x8000));
  // Banks $70/$71 are the bank-linear RAM, $60-$6F open; pages $60-$7F the
  // 8 KB window.
  EXPECT_EQ(ReadHandler(0x700000), &SFX_ReadRAMBank);
  EXPECT_EQ(ReadHandler(0x600000), &OpenBusRead);
  EXPECT_EQ(ReadHandler(0x006000), &SFX_ReadRAM8K);
}

TEST_F(BrovelLoader, Sdd1LinearBanks) {
  THeader h;
  h.RomType = 0x43;
  Load("sdd1.sfc", LoRom(0x100000, h));
  EXPECT_EQ(Cart.CartChipType, kChipSdd1);
  EXPECT_EQ(Cart.ChecksumStart, 0);
  // $8000-$FFFF of bank n shows the file's 32 KB bank n.
  EXPECT_EQ(Peek(0x008000), PieceByte(0));
  EXPECT_EQ(Peek(0x058000), PieceByte(5 * 0x8000));
  EXPECT_EQ(Peek(0x858000), PieceByte(5 * 0x8000));
}

// ---- split images ----

TEST_F(BrovelLoader, SplitImageContinuesMidChunk) {
  // A 4 Mbit first part with bit 6 of byte 2 set, whose size is no multiple
  // of 32 KB: the chunk it ends in continues from ".2".
  const std::vector<uint8_t> whole = LoRom(0x100000);
  const uint32_t cut = 0x80000 - 0x2000;
  std::vector<uint8_t> first(whole.begin(), whole.begin() + cut);
  std::vector<uint8_t> second(whole.begin() + cut, whole.end());
  Write("game.1", WithCopierHeader(first, true, 4, 0x40));
  Write("game.2", second);
  Cart_Load(Path("game.1"));
  EXPECT_EQ(Cart.ImageSize, 0x100000u);
  EXPECT_EQ(Cart.CartLastBank, 31u);
  EXPECT_EQ(Cart.RomCrc32, Crc(whole));
  EXPECT_EQ(Peek(0x0FE000), PieceByte(cut));
  EXPECT_EQ(Peek(0x108000), PieceByte(0x80000));
  EXPECT_EQ(Peek(0x1F8000), PieceByte(0xF8000));

  // Without the flag the image ends with its first part.
  Write("single.1", WithCopierHeader(first, true, 4, 0x00));
  Write("single.2", second);
  Cart_Load(Path("single.1"));
  EXPECT_EQ(Cart.ImageSize, cut);
}

TEST_F(BrovelLoader, SplitFirstPartSmallerThanTheProbe) {
  // The map probe reads 64 KB: a 40 KB first part must not shift the image.
  const std::vector<uint8_t> whole = LoRom(0x40000);
  const uint32_t cut = 40 * 1024;
  Write("tiny.1", WithCopierHeader(std::vector<uint8_t>(whole.begin(), whole.begin() + cut), true, 4, 0x40));
  Write("tiny.2", std::vector<uint8_t>(whole.begin() + cut, whole.end()));
  Cart_Load(Path("tiny.1"));
  EXPECT_EQ(Cart.ImageSize, 0x40000u);
  EXPECT_EQ(Cart.RomCrc32, Crc(whole));
  EXPECT_EQ(Peek(0x078000), PieceByte(7 * 0x8000));
}

// ---- iNES ----

TEST_F(BrovelLoader, InesWithCopierHeader) {
  // Padded so that the file is 512 more than a multiple of 8 KB.
  std::vector<uint8_t> ines = Ines(2, 1, 0x03);
  ines.resize(ines.size() + 8192 - 16, 0xEE);
  Load("game.nes", WithCopierHeader(ines));
  EXPECT_EQ(Cart.NesMode, 1);
  EXPECT_EQ(Cart.HeaderBytes, 528u);
  EXPECT_EQ(Cart.ImageSize, ines.size() + 512 - 528);
  EXPECT_EQ(Cart.RomCrc32, Crc(ines.data() + 16, 0xA000));
  EXPECT_EQ(NesCart.NameTableMask, 0x27FF);
  EXPECT_EQ(NesCart.PrgData, RomImage + kNesPrgOffset);
  EXPECT_EQ(RomImage[kNesPrgOffset + 7], ines[16 + 7]);
  EXPECT_EQ(RomImage[kNesChrOffset + 3], ines[16 + 0x8000 + 3]);
  EXPECT_EQ(Cart.CartBattery, 1);
  EXPECT_EQ(Cart.SramSize, 8192u);
  EXPECT_EQ(ReadHandler(0x006000), &SFX_ReadRAM8K);
  EXPECT_EQ(Cart.CartTitle.Str(), "NES Emulator");
  EXPECT_EQ(CartInfo.Type, "ROM");
  EXPECT_EQ(CartInfo.Size, "32K ROM + 8K VROM + 64KBIT RAM");
  EXPECT_EQ(CartInfo.Checksum, "N/A");
}

// A file 512 bytes past a multiple of 8 KB that starts with the iNES
// signature is an iNES image, not a copier header and a Super Famicom
// image: cut short, it is refused with its reason and the running cartridge
// goes on; padded past its ROM, it loads as an NES image. A Super Famicom
// image with a copier header of the same length still loads with it.
TEST_F(BrovelLoader, InesFileOfACopierHeaderLengthIsAnInesImage) {
  const std::string game = Load("game.sfc", LoRom(0x40000));
  struct TRow {
    uint32_t Length, Holds;
  };
  for (const TRow& row : {TRow{8704, 8688}, TRow{16896, 16880}}) {
    SCOPED_TRACE(row.Length);
    Recorder().Messages.clear();
    std::vector<uint8_t> cut = Ines(1, 1);
    cut.resize(row.Length);
    EXPECT_FALSE(Cart_Load(Write("cut.nes", cut)));
    ASSERT_EQ(Recorder().Messages.size(), 1u) << Messages();
    EXPECT_EQ(Recorder().Messages[0].Text,
              "The specified file could not be loaded.\rThe iNES header announces 24576 bytes of ROM, the image holds " +
                  std::to_string(row.Holds) + ".  ");
    EXPECT_EQ(Cart.CartFileName, game);
    EXPECT_EQ(Cart.NesMode, 0);
    EXPECT_EQ(Peek(0x008000), PieceByte(0));

    Recorder().Messages.clear();
    Load("headed.smc", WithCopierHeader(PlainImage(row.Length - 512)));
    EXPECT_EQ(Cart.NesMode, 0);
    EXPECT_EQ(Cart.HeaderBytes, 512u);
    EXPECT_EQ(Cart.ImageSize, row.Length - 512);
    EXPECT_TRUE(CartInfo.HeaderShown);
    EXPECT_EQ(Cart.GameLoaded, 1);
    EXPECT_EQ(Peek(0x008000), PieceByte(0));
    EXPECT_TRUE(Recorder().Messages.empty()) << Messages();
    ASSERT_TRUE(Cart_Load(game));
  }
  std::vector<uint8_t> padded = Ines(1, 0);
  padded.resize(16896, 0xEE);
  Load("padded.nes", padded);
  EXPECT_TRUE(Recorder().Messages.empty()) << Messages();
  EXPECT_EQ(Cart.NesMode, 1);
  EXPECT_EQ(Cart.HeaderBytes, 16u);
  EXPECT_FALSE(CartInfo.HeaderShown);
  EXPECT_EQ(Cart.RomCrc32, Crc(padded.data() + 16, 0x4000));
}

TEST_F(BrovelLoader, InesSizesOutsideTheirAreasAreRefused) {
  // No PRG, PRG above 2 MB (its area ends at the CHR area), CHR above 1 MB
  // (the Game Boy area follows): each would be read past its area.
  struct TRow {
    uint8_t Prg, Chr;
    bool Loads;
  };
  for (const TRow& row : {TRow{0, 1, false}, TRow{129, 0, false}, TRow{1, 129, false}, TRow{128, 128, true}}) {
    SCOPED_TRACE(testing::Message() << int(row.Prg) << " " << int(row.Chr));
    Recorder().Messages.clear();
    std::vector<uint8_t> image = Ines(1, 0);
    image[4] = row.Prg;
    image[5] = row.Chr;
    image.resize(16 + row.Prg * 0x4000u + row.Chr * 0x2000u, 0x5A);
    Load("sized.nes", image);
    EXPECT_EQ(Cart.GameLoaded, row.Loads ? 1 : 0);
    if (!row.Loads) {
      ASSERT_EQ(Recorder().Messages.size(), 1u);
      EXPECT_EQ(Recorder().Messages[0].Text, "Not a valid Gamepak  ");
    }
  }
}

TEST_F(BrovelLoader, NesMapperAndMirroring) {
  struct TRow {
    uint8_t Flags6, Flags7;
    uint16_t Mask;
    const char* Type;
  };
  for (const TRow& row : {TRow{0x00, 0x00, 0x2BFF, "ROM"}, TRow{0x11, 0x00, 0x27FF, "ROM + MMC1"},
                          TRow{0x48, 0x00, 0x2FFF, "ROM + MMC3"}, TRow{0x20, 0x40, 0x2BFF, "ROM + GNROM"},
                          TRow{0x90, 0x00, 0x2BFF, "MAPPER #9"}}) {
    Load("m.nes", Ines(8, 16, row.Flags6, row.Flags7));
    EXPECT_EQ(NesCart.NameTableMask, row.Mask);
    EXPECT_EQ(CartInfo.Type, row.Type);
    EXPECT_EQ(CartInfo.Size, "128K ROM + 128K VROM");
  }
}

// ---- region, fill, power-on ----

TEST_F(BrovelLoader, RegionFromTheHeadersCountry) {
  struct TRow {
    uint8_t Country;
    uint8_t Stat78;
    uint16_t Sound, Lines;
  };
  for (const TRow& row : {TRow{0, 0x63, 244, 262}, TRow{1, 0x63, 244, 262}, TRow{2, 0x73, 294, 312},
                          TRow{12, 0x73, 294, 312}, TRow{13, 0x63, 244, 262}, TRow{17, 0x73, 294, 312},
                          TRow{20, 0x63, 244, 262}}) {
    THeader h;
    h.Country = row.Country;
    Load("region.sfc", LoRom(0x40000, h));
    EXPECT_EQ(Cart.Stat78, row.Stat78) << int(row.Country);
    EXPECT_EQ(Cart.SoundLineLimit, row.Sound);
    EXPECT_EQ(Cart.LinesPerFrame, row.Lines);
  }
}

TEST_F(BrovelLoader, WorkRamFillFollowsTheChecksum) {
  Settings.WMInitialValue = 0x37;
  Load("good.sfc", LoRom(0x40000));
  EXPECT_EQ(CartInfo.Checksum, "OK");
  EXPECT_EQ(Recorder().WorkRamFill, 0x37);

  THeader bad;
  bad.FixChecksum = false;
  const std::vector<uint8_t> image = LoRom(0x40000, bad);
  Load("bad.sfc", image);
  EXPECT_EQ(CartInfo.Checksum, "BAD");
  EXPECT_EQ(Recorder().WorkRamFill, 0);

  // A bad checksum the database knows still gets the setting's fill.
  WriteDatabase({{0x40000, Crc(image), 0, "Known"}});
  Load("bad.sfc", image);
  EXPECT_EQ(Recorder().WorkRamFill, 0x37);
}

struct TOrder {
  std::string Calls;
};
TOrder& Order() {
  static TOrder order;
  return order;
}
void CallPpu() { Order().Calls += "PPU "; }
void CallDma() { Order().Calls += "DMA "; }
void CallApu() { Order().Calls += "APU "; }
void CallFrame() { Order().Calls += "FRAME "; }
void CallNes() { Order().Calls += "NESPIC "; }
void CallFill(uint8_t) { Order().Calls += "WRAM "; }

TEST_F(BrovelLoader, PowerOnOrderAndTheStateAfterALoad) {
  CartUnits.WorkRamInit = CallFill;
  CartUnits.PpuReset = CallPpu;
  CartUnits.DmaPowerOn = CallDma;
  CartUnits.ApuReset = CallApu;
  CartUnits.ResetFrameCounter = CallFrame;
  CartUnits.NesPictureReset = CallNes;
  Debug_AddBreakpoint(0x008000);
  Order().Calls.clear();
  THeader h;
  h.Reset = 0x8123;
  Load("order.sfc", LoRom(0x40000, h));
  EXPECT_EQ(Order().Calls, "WRAM PPU DMA APU FRAME ");
  EXPECT_EQ(SCPU.PC, 0x8123);  // CPU_PowerOn after the copy
  EXPECT_EQ(Bus.SysPageRead[0x42], &IO_ReadPage42);  // IO_Reset over the view
  EXPECT_EQ(BreakpointTable.Count, 0u);
  Order().Calls.clear();
  Load("order.nes", Ines(1, 1));
  EXPECT_EQ(Order().Calls, "WRAM NESPIC APU FRAME ");
}

TEST_F(BrovelLoader, MemoryPackWorkRamBytesAndBsxBase) {
  THeader h;
  h.SramSize = 0x20;  // the pack's map byte at $FFD8
  Load("pack.bs", LoRom(0x100000, h));
  EXPECT_EQ(Cart.CartChipType, kChipBsxPack);
  EXPECT_EQ(Cart.BsxBaseUnit, 1);
  EXPECT_EQ(Recorder().WorkRam[0x1FFD0], 0);
  EXPECT_EQ(Recorder().WorkRam[0x1FFFE], 0);
  EXPECT_EQ(Recorder().WorkRam[0x1FFFF], 6);
  EXPECT_EQ(Recorder().WorkRam[0x1FFCF], Recorder().WorkRamFill);
  EXPECT_EQ(Cart.CartHeader[kHdrMap], 0x20);
  EXPECT_EQ(Cart.CartHeader[kHdrRomSize], 10);
  EXPECT_EQ(Cart.CartBattery, 0);
  // The pack's header area does not count in its checksum.
  EXPECT_EQ(CartInfo.Type, "LOROM + BSX");
  // "BS-X.SFC" is left out when missing: its area stays $FF.
  EXPECT_EQ(RomImage[kBsxRomOffset], 0xFF);
}

TEST_F(BrovelLoader, BsxBaseUnitRomFromTheProgramFolder) {
  testing_support::WriteFile(Settings.ProgramFolder + "/BS-X.SFC", std::vector<uint8_t>(0x1000, 0xA5));
  THeader h;
  h.SramSize = 0x31;
  Load("pack.bs", LoRom(0x40000, h));
  EXPECT_EQ(RomImage[kBsxRomOffset + 0xFFF], 0xA5);
  EXPECT_EQ(RomImage[kBsxRomOffset + 0x1000], 0xFF);
}

TEST_F(BrovelLoader, AutoexecStartsInWorkRam) {
  testing_support::WriteFile(Settings.ProgramFolder + "/autoexec.bin", std::vector<uint8_t>{0xEA, 0xEA, 0xDB});
  Load("auto.sfc", LoRom(0x40000));
  EXPECT_EQ(Recorder().WorkRam[0x8000], 0xEA);
  EXPECT_EQ(Recorder().WorkRam[0x8002], 0xDB);
  EXPECT_EQ(SCPU.PC, 0x8000);
  EXPECT_EQ(SCPU.PB, 0x7E);
}

TEST_F(BrovelLoader, GameboyImageNeedsASuperGameBoy) {
  const std::string game = Load("game.sfc", LoRom(0x40000));
  Write("pocket.gb", std::vector<uint8_t>(0x8000, 0x3C));
  Cart_Load(Path("pocket.gb"));
  ASSERT_EQ(Recorder().Messages.size(), 1u);
  EXPECT_EQ(Recorder().Messages[0].Text, "Could not find hardware device \"Super Game Boy\".  ");
  EXPECT_EQ(Recorder().Messages[0].Icon, HOST_ICON_WARNING);
  EXPECT_EQ(Cart.CartFileName, game);
  EXPECT_EQ(RomImage[kGameboyOffset], 0xFF);

  THeader h;
  h.Title = "Super GAMEBOY";
  Load("sgb.sfc", LoRom(0x40000, h));
  Recorder().Messages.clear();
  Cart_Load(Path("pocket.gb"));
  EXPECT_TRUE(Recorder().Messages.empty());
  EXPECT_EQ(RomImage[kGameboyOffset + 0x7FFF], 0x3C);
  EXPECT_EQ(Cart.CartFileName, Path("sgb.sfc"));
}

TEST_F(BrovelLoader, ExtendedHeaderMakerCode) {
  struct TRow {
    uint8_t First, Second;
    const char* License;
  };
  // Code $33 itself is 51, which the publisher table names.
  for (const TRow& row : {TRow{'8', 'C', "Vic Tokai"}, TRow{'8', 'c', "Nintendo"}, TRow{'9', '9', "Pack-in-Video"},
                          TRow{'A', 'B', "Unknown 171"}}) {
    THeader h;
    h.Licensee = 0x33;
    std::vector<uint8_t> image = LoRom(0x40000, h);
    image[0x7FB0] = row.First;
    image[0x7FB1] = row.Second;
    FixChecksum(image, 0x7FC0);
    Load("maker.sfc", image);
    EXPECT_EQ(CartInfo.License, row.License);
  }
}

// ---- chip codes ----

TEST_F(BrovelLoader, ChipCodesFromRomTypeAndTitle) {
  struct TRow {
    uint8_t RomType;
    const char* Title;
    uint8_t Code;
    uint8_t Battery;
    uint8_t HiRom;
    const char* Type;
  };
  const TRow rows[] = {
      {0x00, "PLAIN", kChipNone, 0, 0, "LOROM"},
      {0x02, "PLAIN", kChipNone, 1, 0, "LOROM"},
      {0xF3, "PLAIN", kChipCx4, 0, 0, "LOROM + CX4"},
      {0x03, "PLAIN", kChipDsp, 0, 0, "LOROM + DSP1"},
      {0x05, "DUNGEON MASTER", kChipDsp, 1, 0, "LOROM + DSP2"},
      {0x05, "TOP GEAR 3000", kChipDsp, 1, 0, "LOROM + DSP4"},
      {0x05, "SD\xB6\xDE\xDD\xC0\xDE\xD1GX", kChipDsp, 1, 0, "LOROM + DSP3"},
      {0x25, "PLAIN", kChipObc1, 1, 0, "LOROM + OBC1"},
      {0x35, "PLAIN", kChipSa1, 1, 1, "HIROM + SA1"},
      {0x45, "PLAIN", kChipSdd1, 1, 0, "LOROM + SDD1"},
      {0x1A, "PLAIN", kChipSuperFx, 1, 0, "LOROM + SUPER-FX"},
      {0xF9, "PLAIN", kChipSpc7110, 1, 1, "HIROM + SPC7110"},
      {0x05, "F1 ROC II", kChipSt010, 1, 0, "LOROM + ST010"},
      {0x00, "EXHAUST HEAT2", kChipSt010, 1, 0, "LOROM + ST010"},
      {0x00, "2DAN MORITA SHOUGI", kChipSt011, 0, 0, "LOROM + ST011"},
      {0x00, "NIDAN MORITASHOGI2", kChipSt018, 0, 0, "LOROM + ST018"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << int(row.RomType) << " " << row.Title);
    THeader h;
    h.RomType = row.RomType;
    h.Title = row.Title;
    Load("chip.sfc", LoRom(0x40000, h));
    EXPECT_EQ(Cart.CartChipType, row.Code);
    EXPECT_EQ(Cart.CartBattery, row.Battery);
    EXPECT_EQ(Cart.CartHiRom, row.HiRom);
    EXPECT_EQ(CartInfo.Type, row.Type);
  }
}

TEST_F(BrovelLoader, ChipRowsSetTheBatteryRam) {
  struct TRow {
    uint8_t RomType;
    uint8_t SramByte;
    uint32_t SramSize;
  };
  for (const TRow& row : {TRow{0x02, 3, 8192}, TRow{0x02, 0, 32768}, TRow{0x02, 9, 32768}, TRow{0x35, 3, 262144},
                          TRow{0x15, 3, 131072}, TRow{0xF5, 3, 8192},
                          // 1024 << 10 is 1 MB: at most BatteryRAM's 256 KB.
                          TRow{0xF5, 10, 262144}, TRow{0xF5, 200, 262144}}) {
    SCOPED_TRACE(testing::Message() << std::hex << int(row.RomType) << " " << int(row.SramByte));
    THeader h;
    h.RomType = row.RomType;
    h.SramSize = row.SramByte;
    Load("ram.sfc", LoRom(0x40000, h));
    EXPECT_EQ(Cart.SramSize, row.SramSize);
    EXPECT_EQ(Cart.SramMask, row.SramSize - 1);
  }
  THeader st010;
  st010.Title = "F1 ROC II";
  Load("st010.sfc", LoRom(0x40000, st010));
  EXPECT_EQ(Cart.SramSize, 4096u);
}

// ---- battery windows ----

TEST_F(BrovelLoader, LoRomBatteryWindows) {
  THeader h;
  h.RomType = 0x02;
  h.SramSize = 3;
  Load("sram.sfc", LoRom(0x40000, h));
  EXPECT_EQ(ReadHandler(0x700000), &Cart_ReadSramLo);
  EXPECT_EQ(ReadHandler(0xF00000), &Cart_ReadSramLo);  // copied to $80-$FF
  EXPECT_EQ(ReadHandler(0x400000), &OpenBusRead);      // no chip: low halves open
  BUS_WriteByte(0x70, 0x0001, 0x5C);
  EXPECT_EQ(BatteryRAM[1], 0x5C);
  EXPECT_EQ(Peek(0x702001), 0x5C);  // 8 KB mask
  // A 128 KB RAM (size byte 7) shows 32 KB a bank by bank and 3.
  h.SramSize = 7;
  Load("sram7.sfc", LoRom(0x40000, h));
  BUS_WriteByte(0x73, 0x0002, 0x77);
  EXPECT_EQ(BatteryRAM[0x18002], 0x77);
  // The next load starts from one base again.
  h.SramSize = 3;
  Load("sram3.sfc", LoRom(0x40000, h));
  BUS_WriteByte(0x73, 0x0002, 0x66);
  EXPECT_EQ(BatteryRAM[2], 0x66);
}

TEST_F(BrovelLoader, HiRomBatteryWindows) {
  THeader h;
  h.RomType = 0x02;
  h.SramSize = 1;
  Load("hisram.sfc", HiRom(0x100000, h));
  EXPECT_EQ(WindowHandler(0x20), &Cart_ReadSramHi);
  EXPECT_EQ(WindowHandler(0xB0), &Cart_ReadSramHi);
  EXPECT_EQ(WindowHandler(0x40), &OpenBusRead);
  BUS_WriteByte(0x21, 0x6005, 0x42);
  // (bank x $2000 + address - $6000) and the 2 KB mask.
  EXPECT_EQ(BatteryRAM[(0x21 * 0x2000 + 5) & 0x7FF], 0x42);
  EXPECT_EQ(Peek(0xA16005), 0x42);
}

TEST_F(BrovelLoader, SramLoKeepsItsOffsetInsideBatteryRam) {
  THeader h;
  h.RomType = 0x02;
  Load("sram.sfc", LoRom(0x40000, h));
  // A base near the end of BatteryRAM: the offset wraps inside it.
  Cart.SramBankBase[3] = kBatteryRAMSize - 0x10;
  Cart.SramMask = 0xFFFF;
  BUS_WriteByte(0x73, 0x0020, 0x99);
  EXPECT_EQ(BatteryRAM[0x10], 0x99);
}

TEST_F(BrovelLoader, SpecialTitles) {
  THeader xband;
  xband.Title = "XBAND VIDEOGAME MODEM";
  xband.RomType = 0x02;
  Load("xband.sfc", LoRom(0x40000, xband));
  EXPECT_EQ(Cart.SramSize, 65536u);
  EXPECT_EQ(ReadHandler(0xE00000), &Cart_ReadSramLo);
  EXPECT_EQ(Peek(0xFBC1B2), 0x46);
  EXPECT_EQ(Peek(0xFBC1BC), 0x08);
  EXPECT_EQ(Peek(0xFB0000), 0x00);

  THeader bsx;
  bsx.Title = "Satellaview BS-X";
  Load("bsx.sfc", LoRom(0x40000, bsx));
  EXPECT_EQ(Cart.BsxBaseUnit, 1);
  EXPECT_EQ(Peek(0xC01234), 0x80);
  EXPECT_EQ(Peek(0xC09234), 0x80);
}

TEST_F(BrovelLoader, SpecialImagesByCrcAndSize) {
  // 128 KB of CRC $0D7F770A: pages $60-$7F are the 8 KB RAM window.
  std::vector<uint8_t> image = LoRom(0x20000);
  ForgeCrc(image, 0x100, 0x0D7F770A);
  Load("crc.sfc", image);
  EXPECT_EQ(Cart.RomCrc32, 0x0D7F770Au);
  EXPECT_EQ(ReadHandler(0x006000), &SFX_ReadRAM8K);
  // The same CRC at another size is another image.
  image.resize(0x28000, 0x10);
  ForgeCrc(image, 0x100, 0x0D7F770A);
  Load("crc2.sfc", image);
  EXPECT_EQ(ReadHandler(0x006000), &Cart_ChipWindowRead);
}

// ---- faults of the previous cartridge's values ----

TEST_F(BrovelLoader, EveryLoadStartsFromItsOwnValues) {
  Load("big.sfc", LoRom(0x400000));
  EXPECT_EQ(Cart.CartLastBank, 127u);
  // A tiny image: only its first bank placed.
  Load("tiny.sfc", std::vector<uint8_t>(16, 0));
  EXPECT_EQ(Cart.CartLastBank, 0u);
  EXPECT_EQ(Cart.CartSizeClass, 0u);
  // A known board stays with its image: an NES image after it shows no
  // board name, and a Game Doctor image after an NES image is no NES image.
  const std::vector<uint8_t> board = LoRom(0x40000);
  WriteDatabase({{0x40000, Crc(board), 4u << 24, "Boarded"}});
  Load("boarded.sfc", board);
  EXPECT_EQ(CartInfo.Type, "SHVC-1A3B");
  Load("after.nes", Ines(1, 0));
  EXPECT_EQ(Cart.CartBoardId, 0);
  EXPECT_EQ(CartInfo.Type, "ROM");
  std::vector<uint8_t> gd3(512 + 0x8000, 0x42);
  std::fill_n(gd3.begin(), 512, 0);
  for (int i = 0; i < 16; i++) gd3[i] = static_cast<uint8_t>("GAME DOCTOR SF 3"[i]);
  gd3[17] = 0x20;
  Load("SF1AFTEA.058", gd3);
  EXPECT_EQ(Cart.NesMode, 0);
  EXPECT_EQ(CartInfo.Type, "LOROM");
  EXPECT_EQ(CartInfo.Checksum, "BAD");
}

TEST_F(BrovelLoader, InterleavedThirteenMegabyteImageStopsAtSlot127) {
  THeader h;
  h.Map = 0x21;
  h.RomSize = 12;
  h.FixChecksum = false;
  std::vector<uint8_t> image = LoRom(13u << 20, h);
  image[0x40FFFC] = image[0x40FFFD] = 0;  // no extended HiROM header
  Load("huge.sfc", image);
  EXPECT_EQ(Cart.CartHiRom, 1);
  EXPECT_EQ(Cart.CartLastBank, 127u);
  EXPECT_EQ(Cart.CartSizeClass, 7u);
  // Slot 127's upper half is the file's 128th piece.
  EXPECT_EQ(RomImage[127 * 0x10000 + 0x8000], PieceByte(127 * 0x8000));
  EXPECT_EQ(RomImage[127 * 0x10000], PieceByte(255 * 0x8000));
}

TEST_F(BrovelLoader, LongPathsKeepTheirLength) {
  std::string folder = Temp.Root();
  while (folder.size() < 300) folder += "/a-rather-long-folder-name";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/game.sfc";
  testing_support::WriteFile(path, LoRom(0x40000));
  Cart_Load(path);
  EXPECT_EQ(Settings.LastDirectory, folder);
  EXPECT_EQ(Settings.RecentFiles[0], path);
}

}  // namespace
}  // namespace brovel_cart_test
