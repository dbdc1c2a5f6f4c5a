// Plain Super Famicom images: header skip, map modes, coprocessors,
// mirroring, title, firmware choice, region and the memory pack.
#include <algorithm>
#include <string>

#include "frame/rom.h"
#include "sfc/sfc_cartridge.h"
#include "frame/sram.h"
#include "sfc/chips/bsmc.h"
#include "sfc/chips/seta.h"
#include "sfc/chips/upd77c25.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_header.h"
#include "sfc/sfc_machine.h"
#include "tests/loader/loader_fixture.h"

using namespace loader_test;

namespace {

using SFCCartridge = LoaderTest;

// Splits a 24-bit bus address into bank (bits 16-23) and 16-bit offset and reads without timing.
// Expected values in these tests are 32 KB page numbers: the built image holds its page index in
// each page, so reading $1F:8000 in LoROM giving 31 proves the mapping.
uint8_t Read(uint32_t address24) {
  return SFC_BusReadUntimed(static_cast<uint8_t>(address24 >> 16), static_cast<uint16_t>(address24), 0xEE);
}

TEST_F(SFCCartridge, CopierHeaderIsSkippedByFileSize) {
  SFCImage image;
  Load("headed.sfc", WithCopierHeader(image.Build()));
  EXPECT_EQ(ImageSize, 0x100000);
  EXPECT_EQ(CartImage.Data, ImageBase + 512);
  EXPECT_EQ(SFCHeaderCopy.MapMode, 0x20);

  Load("bare.sfc", image.Build());
  EXPECT_EQ(ImageSize, 0x100000);
  EXPECT_EQ(CartImage.Data, ImageBase);
  EXPECT_EQ(CartImage.Size, 0x100000u);
  // Mask is Size minus one, here for a power-of-two span of 1 MB.
  EXPECT_EQ(CartImage.Mask, 0xFFFFFu);
}

// LoROM maps each bank's upper half to one page, so $40:8000 in a 2 MB image (64 pages) wraps to
// page 0. HiROM banks hold two pages, so $00:8000 reads page 1. In the 6 MB ExHiROM image,
// $7D:FFFF would be page 251, past the 192 pages, and reads the mirrored page 187.
TEST_F(SFCCartridge, MapModes) {
  struct Probe {
    uint32_t Address;
    uint8_t Page;
  };
  struct Case {
    const char* What;
    uint32_t Size, HeaderBase;
    uint8_t Map;
    std::vector<Probe> Probes;
  } cases[] = {
      {"LoROM", 0x200000, 0x7FB0, 0x20,
       {{0x008000, 0}, {0x01FFFF, 1}, {0x808000, 0}, {0x1F8000, 31}, {0x208000, 32}, {0x408000, 0}}},
      {"fast LoROM", 0x200000, 0x7FB0, 0x30, {{0x008000, 0}, {0x3F8000, 63}}},
      {"HiROM", 0x200000, 0xFFB0, 0x21,
       {{0xC00000, 0}, {0xC08000, 1}, {0xC10000, 2}, {0x008000, 1}, {0x408000, 1}, {0xDF8000, 63}}},
      {"ExHiROM", 0x600000, 0x40FFB0, 0x25,
       {{0xC00000, 0}, {0xC08000, 1}, {0x400000, 128}, {0x008000, 129}, {0x7DFFFF, 187}}},
      {"unknown map byte, low header", 0x100000, 0x7FB0, 0x3C, {{0x008000, 0}, {0x018000, 1}}},
      {"unknown map byte, high header", 0x100000, 0xFFB0, 0x3C, {{0x400000, 0}, {0x408000, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    SFCImage image;
    image.Size = c.Size;
    image.HeaderBase = c.HeaderBase;
    image.MapMode = c.Map;
    Load("map.sfc", image.Build());
    // HeaderOffset must land where the builder put the header, or every probe below tests the
    // wrong map.
    EXPECT_EQ(HeaderOffset, c.HeaderBase);
    for (const Probe& p : c.Probes) EXPECT_EQ(Read(p.Address), p.Page) << std::hex << p.Address;
  }
}

// Every name in the list below is checked against each case, so a module attached without being
// listed fails as surely as a listed one that is missing. Type $F3 attaches the CX4 only with
// sub-type $10.
TEST_F(SFCCartridge, CoprocessorsByCartridgeType) {
  struct Case {
    uint8_t Map, Type, SubType;
    std::vector<const char*> Modules;
  } cases[] = {
      {0x20, 0x03, 0x00, {"UPD77C25"}},
      {0x20, 0x13, 0x00, {"GSU2"}},
      {0x20, 0x25, 0x00, {"OBC1"}},
      {0x20, 0xF3, 0x10, {"Capcom CX4"}},
      {0x20, 0xF3, 0x00, {}},
      {0x21, 0x03, 0x00, {"UPD77C25"}},
      {0x21, 0x55, 0x00, {"S-RTC"}},
      {0x22, 0x43, 0x00, {"SFC-SDD1"}},
      {0x23, 0x35, 0x00, {"SA-1"}},
      {0x25, 0x55, 0x00, {"S-RTC"}},
      {0x2A, 0xF9, 0x00, {"SPC7110", "RTC-4513"}},
      {0x2A, 0xF5, 0x00, {"SPC7110"}},
  };
  const char* all[] = {"UPD77C25", "GSU2", "OBC1", "Capcom CX4", "S-RTC",
                       "SFC-SDD1", "SA-1", "SPC7110", "RTC-4513"};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.Map) << " " << int(c.Type));
    SFCImage image;
    image.MapMode = c.Map;
    // Bit 0 of the map byte picks the header place: odd maps ($21, $23, $25) put it at $FFB0, even
    // ones at $7FB0.
    image.HeaderBase = (c.Map & 1) ? 0xFFB0 : 0x7FB0;
    image.CartType = c.Type;
    image.SubType = c.SubType;
    Load("chip.sfc", image.Build());
    for (const char* name : all) {
      // Names are compared as strings, not as pointers, since the two arrays hold separate
      // literals.
      bool wanted = std::find_if(c.Modules.begin(), c.Modules.end(),
                                 [&](const char* m) { return std::string(m) == name; }) != c.Modules.end();
      EXPECT_EQ(IsAttached(name), wanted) << name;
    }
  }
}

// Map $2A without the SPC7110's code attaches nothing and maps no ROM.
TEST_F(SFCCartridge, SPC7110MapWithoutTheChipMapsNothing) {
  // SFCBankMap is indexed by bank times two plus half, so entry 1 is bank $00's upper half, image
  // offset $8000 under HiROM. The second load must leave that entry as the first load set it.
  SFCImage image;
  image.Size = 0x40000;
  image.MapMode = 0x21;
  image.HeaderBase = 0xFFB0;
  Load("first.sfc", image.Build());
  EXPECT_EQ(SFCBankMap[1], ImageBase + 0x8000);
  image.MapMode = 0x2A;
  image.CartType = 0x03;
  Load("second.sfc", image.Build());
  EXPECT_EQ(SFCBankMap[1], ImageBase + 0x8000);
  EXPECT_FALSE(IsAttached("SPC7110"));
  EXPECT_FALSE(IsAttached("UPD77C25"));
}

// With expansion RAM 0 in the header, type $13 gets 5 written into the header copy: 1 KB shifted
// left by 5 is the 32768 bytes checked.
TEST_F(SFCCartridge, TypeThirteenGivesTheSuperFXThirtyTwoKilobytes) {
  SFCImage image;
  image.CartType = 0x13;
  image.ExpansionRAM = 0;
  Load("fx.sfc", image.Build());
  EXPECT_EQ(SFCHeaderCopy.ExpansionRAM, 5);
  EXPECT_EQ(SRAMSize, 32768);
  EXPECT_TRUE(IsAttached("GSU2"));
}

// RAM size 3 gives 1 KB shifted left by 3, 8192 bytes. $F0:2005 reads buffer byte 5 because 8 KB
// repeats through the window. The HiROM window starts at $6000, so $30:6001 is byte 1.
TEST_F(SFCCartridge, BatteryRAM) {
  SFCImage image;
  image.CartType = 0x02;
  image.RAMSize = 0x03;
  Load("lorom.sfc", image.Build());
  EXPECT_EQ(SRAMSize, 8192);
  EXPECT_TRUE(RAMFile.Enabled);
  SFC_BusWriteUntimed(0x70, 0x0005, 0x42);
  EXPECT_EQ(SRAMBuffer[5], 0x42);
  EXPECT_EQ(Read(0xF02005), 0x42);  // 8 KB repeats through the 32 KB window

  image.MapMode = 0x21;
  image.HeaderBase = 0xFFB0;
  Load("hirom.sfc", image.Build());
  SFC_BusWriteUntimed(0x30, 0x6001, 0x24);
  EXPECT_EQ(SRAMBuffer[1], 0x24);
  EXPECT_EQ(Read(0x216001), 0x24);
  EXPECT_NE(Read(0x106001), 0x24);  // outside the $0C0C windows

  // Without a battery the RAM keeps its size but no battery file is enabled.
  image.CartType = 0x01;  // RAM without battery
  Load("nobattery.sfc", image.Build());
  EXPECT_FALSE(RAMFile.Enabled);
  EXPECT_EQ(SRAMSize, 8192);
}

// The DSP's ports of LoROM boards: $20-$3F up to 1 MB, $60-$6F above.
TEST_F(SFCCartridge, DSPPortsByROMSize) {
  // The default image is 1 MB, so ROM size $0A keeps the ports in $20-$3F. AccessClass records the
  // class of the last read: $60:0000 is still ROM here.
  SFCImage image;
  image.CartType = 0x03;
  image.ROMSize = 0x0A;
  Load("dsp1.sfc", image.Build());
  UPD77C25.SR = 0x8400;  // RQM and DRC: the status port reads $84
  EXPECT_EQ(Read(0x20C000), 0x84);
  EXPECT_EQ(AccessClass, SFC_CLASS_PORT);
  Read(0x600000);
  EXPECT_EQ(AccessClass, SFC_CLASS_ROM);

  image.Size = 0x200000;
  image.ROMSize = 0x0B;
  Load("dsp2.sfc", image.Build());
  UPD77C25.SR = 0x8400;
  EXPECT_EQ(Read(0x604000), 0x84);
  EXPECT_EQ(AccessClass, SFC_CLASS_PORT);
  EXPECT_EQ(Read(0xE04000), 0x84);
  // With 2 MB the ports move to $60 and $E0, and bank $20's upper half is ROM page 32 again.
  EXPECT_EQ(Read(0x20C000), 32);  // ROM page 32 again
}

TEST_F(SFCCartridge, MirroringToThePowerOfTwoSpan) {
  SFCImage image;
  image.Size = 0x180000;  // 1.5 MB: 1.5-2 MB repeat 1-1.5 MB
  Load("mirror.sfc", image.Build());
  EXPECT_EQ(CartImage.Size, 0x200000u);
  EXPECT_EQ(Read(0x308000), 32);
  EXPECT_EQ(Read(0x3FFFFF), 47);

  image.Size = 0x280000;  // 2.5 MB: three copies of its last 0.5 MB
  Load("mirror.sfc", image.Build());
  for (uint32_t offset : {0x280000u, 0x300000u, 0x380000u, 0x3FFFFFu})
    EXPECT_EQ(CartImage.Data[offset], (offset & 0x7FFFF) / 0x8000 + 64) << std::hex << offset;

  image.Size = 0x4000;  // 16 KB repeats to fill 32 KB
  Bytes small = image.Build();
  small[0] = 0x5A;
  Load("small.sfc", small);
  // Offset $4000 repeats byte 0 of the 16 KB image.
  EXPECT_EQ(CartImage.Data[0x4000], 0x5A);
}

// A 0x1FFFE00-byte file loses 512 header bytes; its span is the whole arena,
// and the mirror copy must stop at the arena's end.
TEST_F(SFCCartridge, NearlyFullArenaStaysInside) {
  // 0x1FFFE00 minus the 512 header bytes gives the 0x1FFFC00 checked; rounding up reaches
  // 0x2000000. The loop checks that every bank's upper half pointer has a full 32 KB readable
  // before the arena ends.
  Bytes big(0x1FFFE00, 0x33);
  Load("huge.sfc", big);
  EXPECT_EQ(ImageSize, 0x1FFFC00);
  EXPECT_EQ(CartImage.Size, 0x2000000u);
  EXPECT_EQ(RomArena[kRomArenaSize - 1], 0x33);
  for (uint32_t bank = 0; bank < 256; bank++) {
    const uint8_t* p = SFCBankMap[bank * 2 + 1];
    EXPECT_GE(Rom_BytesFrom(p), 0x8000u);
  }
}

TEST_F(SFCCartridge, TitleAndFirmwareChoice) {
  struct Case {
    std::string Title;
    const char* Code;
    const char* Clean;
    uint8_t Firmware;
    uint8_t Seta;
  } cases[] = {
      {"PILOTWINGS", "ATSE", "PILOTWINGS", 1, 0},
      {"DUNGEON MASTER", "ATSE", "DUNGEON MASTER", 3, 0},
      {"SD\xB6\xDE\xDD\xC0\xDE\xD1GX", "ATSE", "SD______GX", 4, 0},
      {"SUPER BASEBALL", "A3TJ", "SUPER BASEBALL", 5, 0},
      {"PILOTWINGS", "A3TP", "PILOTWINGS", 5, 0},
      {"2DAN MORITA SHOUGI", "ATSE", "2DAN MORITA SHOUGI", 2, 1},
      {"OTHER\x01GAME", "ATSE", "OTHER_GAME", 2, 0},
  };
  // The game codes A3TJ and A3TP choose firmware 5 whatever the title, as the second PILOTWINGS
  // row shows.
  for (const Case& c : cases) {
    SFCImage image;
    image.Title = c.Title;
    image.GameCode = c.Code;
    Load("title.sfc", image.Build());
    EXPECT_EQ(GameTitle.Str(), c.Clean);
    EXPECT_EQ(UPD77C25FirmwareImage, c.Firmware) << c.Clean;
    EXPECT_EQ(SETAFirmwareSelect, c.Seta) << c.Clean;
  }

  // Cleaning stops at the zero byte, so 'Z' is dropped, and it trims the trailing space. 0x1F and
  // 0x80 each become '_' and the inner space stays: "AB __".
  const uint8_t raw[8] = {'A', 'B', ' ', 0x1F, 0x80, ' ', 0, 'Z'};
  TShortStr clean;
  GamePak_CleanTitle(clean, raw, 8);
  EXPECT_EQ(clean.Str(), "AB __");
}

TEST_F(SFCCartridge, XBANDByGameCode) {
  SFCImage image;
  image.GameCode = "XBND";
  Load("xband.sfc", image.Build());
  EXPECT_TRUE(IsAttached("XBAND"));
}

// Format 2 follows the destination code (1 and 12 NTSC, 2 and 17 PAL); formats 1 and 0 force PAL
// and NTSC whatever the destination. The machine slot's start routine must match the timing
// chosen.
TEST_F(SFCCartridge, RegionAndFormat) {
  struct Case {
    uint8_t Destination;
    int32_t Format;
    bool PAL;
  } cases[] = {{1, 2, false}, {12, 2, false}, {17, 2, true}, {2, 2, true},
               {1, 1, true},  {2, 0, false}};
  for (const Case& c : cases) {
    SFCImage image;
    image.Destination = c.Destination;
    VideoFormat = c.Format;
    Load("region.sfc", image.Build());
    EXPECT_EQ(PALMode, c.PAL) << int(c.Destination) << " " << c.Format;
    EXPECT_EQ(SFCMachineSlot.Attach, c.PAL ? SFC_StartMachinePAL : SFC_StartMachineNTSC);
    EXPECT_TRUE(IsAttached("SFC-CDROM"));
  }
  // Puts back the value SetUp gives, so later loads in this test body see the default format.
  VideoFormat = 2;
}

// A Satellaview memory pack runs on the base cartridge from the program
// folder; the pack goes into the flash image.
TEST_F(SFCCartridge, MemoryPackLoadsTheBaseCartridge) {
  SFCImage pack;
  pack.Title = "MEMORY PACK";
  Bytes packBytes = pack.Build();
  uint8_t* h = packBytes.data() + 0x7FB0;
  h[0x24] = 0x00;
  h[0x25] = 0x80;
  h[0x28] = 0x20;
  h[0x29] = 0x00;
  h[0x2A] = 0x33;

  // Without the base cartridge the pack runs as an ordinary cartridge.
  std::string packPath = Load("pack.bs", packBytes);
  // The line names the first place looked: the user's data folder.
  EXPECT_TRUE(log.Contains("file not found: " + temp.Path("data/morvane/sfc/bsx.sfc")));
  // The base is written here only after the first load, so the first load cannot find it.
  std::string base = temp.Path("program/sfc/bsx.sfc");
  EXPECT_EQ(ImageName, packPath);

  SFCImage baseImage;
  baseImage.Size = 0x80000;
  baseImage.Title = "BASE CARTRIDGE";
  Write("program/sfc/bsx.sfc", baseImage.Build());
  log.Clear();
  // The same pack path now finds the base in the program folder. ImageName, size, title and
  // battery file all follow the base. The pack fills the flash: its title starts at $7FC0 and
  // offset $10000 holds page 2. The recent-files entry stays the pack.
  ASSERT_TRUE(GamePak_Load(packPath));
  EXPECT_EQ(ImageName, base);
  EXPECT_EQ(ImageSize, 0x80000);
  EXPECT_EQ(GameTitle.Str(), "BASE CARTRIDGE");
  EXPECT_EQ(RAMFile.Name, temp.Path("program/sfc/bsx.srm"));
  EXPECT_EQ(BSMCFlash[0x7FC0], 'M');
  EXPECT_EQ(BSMCFlash[0x10000], 2);
  EXPECT_TRUE(IsAttached("BSC-MCC"));
  EXPECT_TRUE(log.Contains("loading \"bsx.sfc\", 524288"));
  EXPECT_EQ(RecentFiles[0], packPath);
}

}  // namespace
