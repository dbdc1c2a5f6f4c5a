#include "brovel/core/pcb.h"

#include <algorithm>

#include "brovel/core/battery.h"
#include "brovel/core/bsx.h"
#include "brovel/core/cx4.h"
#include "brovel/core/dsp_if.h"
#include "brovel/core/extra_ram.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/obc1.h"
#include "brovel/core/sa1.h"
#include "brovel/core/sdd1.h"
#include "brovel/core/settings.h"
#include "brovel/core/sgb.h"
#include "brovel/core/spc7110.h"
#include "brovel/core/st010.h"
#include "brovel/core/superfx.h"
#include "platform/host.h"

namespace brovel {

namespace {

// ---- chip units' wiring that this unit does itself ----

// The DSP-n ports: $6000-$7FFF of banks $00-$1F and $80-$9F on HiROM
// boards; on LoROM boards by the ROM size. The DSP unit picks its status
// select from the map ($10 HiROM, $40 LoROM) in its reset.
void WireDspPorts() {
  const TChipRow& row = kChipRows[kChipDsp];
  if (!row.PortRead) return;
  if (Cart.CartHiRom) {
    for (uint32_t group : {0x0, 0x1, 0x8, 0x9}) {
      Bus.ChipWindowRead[group] = row.PortRead;
      Bus.ChipWindowWrite[group] = row.PortWrite;
    }
    return;
  }
  switch (Cart.CartHeader[kHdrRomSize]) {
    case 9:
      Cart_SetBanks(0x30, 0x3F, false, true, row.PortRead, row.PortWrite);
      Cart_SetBanks(0xB0, 0xBF, false, true, row.PortRead, row.PortWrite);
      break;
    case 10:
      Cart_SetBanks(0x20, 0x3F, false, true, row.PortRead, row.PortWrite);
      Cart_SetBanks(0xA0, 0xBF, false, true, row.PortRead, row.PortWrite);
      break;
    case 11:
      Cart_SetBanks(0x60, 0x6F, true, false, row.PortRead, row.PortWrite);
      Cart_SetBanks(0xE0, 0xEF, true, false, row.PortRead, row.PortWrite);
      break;
    default:
      break;  // no ports; the command loop still starts
  }
}

// The Super FX's register and cache pages ($30-$34, its unit's), then the
// cartridge RAM: the 8 KB window of pages $60-$7F, banks $60-$7F open but
// for the bank-linear RAM of $70 and $71.
void WireSuperFxRam() {
  SFX_Wire();
  Cart_SetPages(0x60, 0x7F, SFX_ReadRAM8K, SFX_WriteRAM8K);
  Cart_SetBanks(0x60, 0x7F, true, true, OpenBusRead, nullptr);
  Cart_SetBanks(0x70, 0x71, true, true, SFX_ReadRAMBank, SFX_WriteRAMBank);
}

}  // namespace

// Rows by chip code. The routines left nullptr belong to the chip units
// still to come; the comment of each row says what its unit installs.
constinit const TChipRow kChipRows[kChipCodeCount] = {
    // 0: none.
    {"", kSramKeep, 0, -1, false, nullptr, nullptr, nullptr, nullptr, nullptr},
    // 1: Satellaview memory pack: wired by the Satellaview steps.
    {" + BSX", kSramKeep, 0, -1, false, nullptr, nullptr, nullptr, nullptr, nullptr},
    // 2: Cx4: pages $60-$6B and $70-$7B its RAM, page $7F its registers.
    {" + CX4", kSramKeep, 0, -1, false, CX4_Wire, nullptr, nullptr, nullptr, nullptr},
    // 3: DSP-n: the ports (PortRead/PortWrite) by map and ROM size; Reset
    // calls the command loop of DspVariant once.
    {" + DSP", kSramKeep, 0, -1, false, WireDspPorts, DSP_CartReset, nullptr, DSP_ReadPort, DSP_WritePort},
    // 4: OBC1: pages $78-$7F its RAM, page $7F its registers, the low
    // halves of banks $70, $71, $F0, $F1 its bank window; Reset OBC1_Reset.
    {" + OBC1", kSramKeep, 0, 1, false, OBC1_Wire, OBC1_Reset, nullptr, nullptr, nullptr},
    // 5: SA-1: its memory map before the copy (Wire) and the S-CPU's and
    // the SA-1's views apart after it (AfterCopy); Reset SA1_Reset.
    {" + SA1", kSramFixed, 256 * 1024, -1, false, SA1_Wire, SA1_Reset, SA1_AfterCopy, nullptr, nullptr},
    // 6: S-DD1, before the battery windows: all 512 CartBankRead entries its
    // ROM read, page $48 its registers; Reset SDD1_Reset.
    {" + SDD1", kSramKeep, 0, -1, true, SDD1_Wire, SDD1_Reset, nullptr, nullptr, nullptr},
    // 7: Super FX: its register and cache pages $30-$34 (reads on all
    // five, writes on $30-$32) and the RAM windows; Reset SFX_Reset; after
    // the copy the peek of its register pages.
    {" + SUPER-FX", kSramFixed, 128 * 1024, -1, false, WireSuperFxRam, SFX_Reset, SFX_AfterCopy, nullptr, nullptr},
    // 8: SPC7110: pages $60-$7F its RAM window, page $48 its registers;
    // Reset SPC7110_Reset; AfterCopy the register page's peek.
    {" + SPC7110", kSramByHeader, 0, 1, false, SPC7110_Wire, SPC7110_Reset, SPC7110_AfterCopy, nullptr, nullptr},
    // 9: S-RTC (never detected).
    {" + SRTC", kSramKeep, 0, -1, false, nullptr, nullptr, nullptr, nullptr, nullptr},
    // 10: ST010: the low halves of banks $68-$6F and $E8-$EF.
    {" + ST010", kSramFixed, 4 * 1024, 1, false, ST010_Wire, nullptr, nullptr, nullptr, nullptr},
    // 11: ST011: nothing wired.
    {" + ST011", kSramKeep, 0, -1, false, nullptr, nullptr, nullptr, nullptr, nullptr},
    // 12: ST018: page $38.
    {" + ST018", kSramKeep, 0, -1, false, ST018_Wire, nullptr, nullptr, nullptr, nullptr},
};

constinit const TCartExtraUnits kCartExtraUnits = {
    BSX_ReadPsram, BSX_WritePsram, BSX_MapperRead, BSX_MapperWrite, BSX_ReadRegister, BSX_WriteRegister, BSX_Reset,
    ExtraRam_Read, ExtraRam_Write, Gameboy_InstallHandlers,
};

// ---- detection ----

namespace {
constexpr uint8_t kListCx4[] = {1, 0xF3};
constexpr uint8_t kListDsp[] = {2, 0x03, 0x05};
constexpr uint8_t kListSa1[] = {3, 0x32, 0x34, 0x35};
constexpr uint8_t kListSuperFx[] = {4, 0x13, 0x14, 0x15, 0x1A};
constexpr uint8_t kListObc1[] = {1, 0x25};
constexpr uint8_t kListSdd1[] = {2, 0x43, 0x45};
constexpr uint8_t kListSpc7110[] = {2, 0xF5, 0xF9};

struct TTypeList {
  uint8_t Code;
  const uint8_t* List;
};
// In the order they are tested.
constexpr TTypeList kTypeLists[] = {
    {kChipCx4, kListCx4},         {kChipDsp, kListDsp},   {kChipSa1, kListSa1},         {kChipSuperFx, kListSuperFx},
    {kChipObc1, kListObc1},       {kChipSdd1, kListSdd1}, {kChipSpc7110, kListSpc7110},
};

constexpr char kDspGxTitle[] = {'S', 'D', '\xB6', '\xDE', '\xDD', '\xC0', '\xDE', '\xD1', 'G', 'X'};

bool TitleIs(const char* text) { return Cart.CartTitle == text; }
}  // namespace

constinit const uint8_t kBatteryList[9] = {8, 0x02, 0x05, 0x15, 0x1A, 0x25, 0x35, 0x45, 0x55};

void Cart_DetectChip() {
  uint8_t* h = Cart.CartHeader;
  uint8_t code = kChipNone;
  for (const TTypeList& list : kTypeLists)
    if (Cart_ByteInList(list.List, h[kHdrRomType])) {
      code = list.Code;
      break;
    }
  if (Cart.CartGd3 && code != kChipDsp) code = kChipNone;
  if (TitleIs("F1 ROC II") || TitleIs("EXHAUST HEAT2"))
    code = kChipSt010;
  else if (TitleIs("2DAN MORITA SHOUGI"))
    code = kChipSt011;
  else if (TitleIs("NIDAN MORITASHOGI2"))
    code = kChipSt018;
  if (code == kChipSa1 || code == kChipSpc7110) Cart.CartHiRom = 1;
  CartUnits.Sa1Stop();
  Cart.BsxBaseUnit = 0;

  if (TitleIs("DUNGEON MASTER"))
    Cart.DspVariant = 2;
  else if (Cart.CartTitle == std::string_view(kDspGxTitle, sizeof(kDspGxTitle)))
    Cart.DspVariant = 3;
  else if (TitleIs("PLANETS CHAMP TG3000") || TitleIs("TOP GEAR 3000"))
    Cart.DspVariant = 4;
  else
    Cart.DspVariant = 1;

  // A memory-pack image keeps its map byte at $FFD8.
  const uint8_t packMap = h[kHdrSramSize];
  if ((packMap == 0x20 || packMap == 0x21 || packMap == 0x30 || packMap == 0x31) &&
      (Cart_HeaderWord(kHdrChecksum) ^ Cart_HeaderWord(kHdrComplement)) == 0xFFFF) {
    h[kHdrMap] = packMap;
    h[kHdrRomType] = 0;
    h[kHdrRomSize] = 10;
    h[kHdrSramSize] = 0;
    h[kHdrCountry] = 0;
    h[kHdrVersion] = 0;
    code = kChipBsxPack;
  }
  Cart.CartChipType = code;
  Cart.CartBattery = Cart_ByteInList(kBatteryList, h[kHdrRomType]) ? 1 : 0;
}

// ---- wiring ----

namespace {
void ApplyChipRow(const TChipRow& row) {
  if (row.SramRule == kSramFixed) Cart.SramSize = row.SramBytes;
  if (row.SramRule == kSramByHeader) {
    // Computed without overflow; the loader bounds it to BatteryRAM.
    const uint8_t shift = Cart.CartHeader[kHdrSramSize];
    Cart.SramSize = shift >= 22 ? 0xFFFFFFFFu : 1024u << shift;
  }
  if (row.Battery >= 0) Cart.CartBattery = static_cast<uint8_t>(row.Battery);
  if (row.Wire) row.Wire();
  if (row.Reset) row.Reset();
}
}  // namespace

void Cart_WireEarlyChip() {
  const TChipRow& row = kChipRows[Cart.CartChipType];
  if (row.Early) ApplyChipRow(row);
}

void Cart_WireChip() {
  const TChipRow& row = kChipRows[Cart.CartChipType];
  if (!row.Early) ApplyChipRow(row);
}

namespace {

struct TSpecialImage {
  uint32_t Crc32, Size;
  uint8_t FirstPage, LastPage;
  bool ExtraRam;  // else the Super FX RAM window
};
constexpr TSpecialImage kSpecialImages[] = {
    {0x0D7F770A, 131072, 0x60, 0x7F, false}, {0x81A67556, 32768, 0x61, 0x61, true},
    {0x83B1D39E, 32768, 0x61, 0x61, true},   {0x70D6B036, 32768, 0x61, 0x61, true},
    {0x5F75CE9E, 32768, 0x2C, 0x2F, true},
};

void WireSatellaview() {
  const TCartExtraUnits& units = kCartExtraUnits;
  if (TitleIs("Satellaview BS-X")) {
    Cart_SetBanks(0xC0, 0xC0, true, true, Cart_ReadConst80, nullptr);
    Cart_SetBanks(0x70, 0x7F, true, true, units.BsxRamRead, units.BsxRamWrite);
    Cart_SetPages(0x50, 0x5F, units.BsxMapperRead, units.BsxMapperWrite);
    Cart.BsxBaseUnit = 1;
  }
  if (Cart.CartChipType == kChipBsxPack) {
    // The memory-pack header area does not count.
    uint32_t sum = 0;
    for (uint32_t i = 0xFFB0; i <= 0xFFDF; i++) sum += RomImage[i];
    Cart.CartChecksum = static_cast<uint16_t>(Cart.CartChecksum - sum);
    Cart_SetBanks(0x70, 0x77, true, true, units.BsxRamRead, units.BsxRamWrite);
    const std::string path = Settings_ProgramFolder() + "BS-X.SFC";
    size_t got = 0;
    if (Host_ReadFile(path, RomImage + kBsxRomOffset, 1u << 20, got) == HOST_READ_FAILED)
      Host_LogFileFailure(HOST_FILE_READ, "Unable to read Satellaview base unit", path);
    Cart_SetPages(0x50, 0x5F, units.BsxMapperRead, units.BsxMapperWrite);
    for (uint32_t r = 0x84; r <= 0x9F; r++) {
      if (units.BsxRegRead) Bus.BBusRead[r] = units.BsxRegRead;
      if (units.BsxRegWrite) Bus.BBusWrite[r] = units.BsxRegWrite;
    }
    Cart.BsxBaseUnit = 1;
    if (units.BsxReset) units.BsxReset();
  }
  if (Cart.BsxBaseUnit) Cart_LoadBsxSram();
}

}  // namespace

void Cart_WireSpecialTitles() {
  WireSatellaview();
  const TCartExtraUnits& units = kCartExtraUnits;
  if (TitleIs("XBAND VIDEOGAME MODEM") || TitleIs("XBAND JAPANESE MODEM")) {
    Cart.SramSize = 64 * 1024;
    Cart_SetBanks(0xE0, 0xE0, true, true, Cart_ReadSramLo, Cart_WriteSramLo);
    Cart_SetBanks(0xFB, 0xFB, true, true, Cart_ReadXbandStatus, Cart_IgnoreWrite);
  }
  for (const TSpecialImage& image : kSpecialImages) {
    if (image.Crc32 != Cart.RomCrc32 || image.Size != Cart.ImageSize) continue;
    if (image.ExtraRam)
      Cart_SetPages(image.FirstPage, image.LastPage, units.ExtraRamRead, units.ExtraRamWrite);
    else
      Cart_SetPages(image.FirstPage, image.LastPage, SFX_ReadRAM8K, SFX_WriteRAM8K);
  }
  if (TitleIs("SUPER UFO PRO-8 1995")) Cart_SetPages(0x3D, 0x3D, units.ExtraRamRead, units.ExtraRamWrite);
  if ((TitleIs("Super GAMEBOY") || TitleIs("Super GAMEBOY2")) && units.GameboyInstallHandlers)
    units.GameboyInstallHandlers();
}

// ---- boards ----

namespace {

enum TBoardMap : uint8_t {
  kBoardNoMap,      // name (and RAM) only
  kBoardRomOnly,    // every read ROM, writes and pages open
  kBoardLoRom,      // low halves open, ROM / DSP / RAM entries, repeated 128
  kBoardSplitRom,   // ROM in the high halves of $00-$3F and $80-$BF
  kBoardHighHalves, // ROM in every high half
  kBoardSfxRam,     // Super FX RAM boards
  kBoardHiRom,      // ROM everywhere, battery RAM in chip windows
  kBoardHiRomSmall, // ROM in $00-$1F repeated 64, battery RAM in chip windows
};

// How a board sets the battery RAM.
enum : uint8_t { kRamKeep, kRamBattery, kRamWork, kRamNoBattery };

// By-size ROM range of the LoROM boards.
constexpr uint8_t kRomBySize = 0xFF;

struct TBoardRow {
  uint8_t Number;
  const char* Name;
  TBoardMap Map;
  uint8_t Ram;       // kRam...
  uint32_t RamBytes;
  // Map parameters: LoROM boards: last ROM bank (kRomBySize), first DSP bank
  // (0 none), battery RAM in $70-$7F. Super FX boards: last ROM bank, the
  // RAM banks, the repetition. HiROM boards: the chip-window groups of the
  // battery RAM (a mask of groups).
  uint8_t RomLast;
  uint8_t DspFirst;
  uint8_t RamFirst, RamLast;
  uint16_t Period;
  uint16_t RamGroups;
};

constexpr uint16_t kEvenGroups = 0xCCCC;  // groups $2, $3, $6, $7, $A, $B, $E, $F
constexpr uint16_t kOddGroups = 0xAAAA;   // groups $1, $3, ... $F

constexpr TBoardRow kBoards[] = {
    {1, "SHVC-1A0N", kBoardRomOnly, kRamNoBattery, 0, 0, 0, 0, 0, 0, 0},
    {2, "SHVC-1A1B", kBoardLoRom, kRamBattery, 2048, kRomBySize, 0, 0x70, 0x7F, 128, 0},
    {3, "SHVC-1A1M", kBoardHighHalves, kRamBattery, 2048, 0, 0, 0, 0, 0, 0},
    {4, "SHVC-1A3B", kBoardLoRom, kRamBattery, 8192, kRomBySize, 0, 0x70, 0x7F, 128, 0},
    {5, "SHVC-1A3M", kBoardHighHalves, kRamBattery, 8192, 0, 0, 0, 0, 0, 0},
    {6, "SHVC-1A5B", kBoardNoMap, kRamKeep, 0, 0, 0, 0, 0, 0, 0},
    {7, "SHVC-1A5M", kBoardHighHalves, kRamBattery, 32768, 0, 0, 0, 0, 0, 0},
    {8, "SHVC-2A0N", kBoardRomOnly, kRamNoBattery, 0, 0, 0, 0, 0, 0, 0},
    {9, "SHVC-2A3B", kBoardSplitRom, kRamBattery, 8192, 0, 0, 0, 0, 0, 0},
    {10, "SHVC-2A3M", kBoardHighHalves, kRamBattery, 8192, 0, 0, 0, 0, 0, 0},
    {11, "SHVC-BA3M", kBoardHighHalves, kRamBattery, 8192, 0, 0, 0, 0, 0, 0},
    {13, "SHVC-1B0N", kBoardLoRom, kRamNoBattery, 0, 0x1F, 0x30, 0, 0, 128, 0},
    {14, "SHVC-1B3B", kBoardLoRom, kRamBattery, 8192, 0x1F, 0x20, 0x70, 0x7F, 128, 0},
    {15, "SHVC-1B5B", kBoardLoRom, kRamBattery, 32768, 0x1F, 0x20, 0x70, 0x7F, 128, 0},
    {16, "SHVC-1C0N5S", kBoardSfxRam, kRamWork, 32768, 0x1F, 0, 0x60, 0x7F, 128, 0},
    {17, "SHVC-1CA0N5S", kBoardSfxRam, kRamWork, 32768, 0x5F, 0, 0x70, 0x71, 128, 0},
    {18, nullptr, kBoardNoMap, kRamWork, 65536, 0, 0, 0, 0, 0, 0},
    {19, "SHVC-1CA6B", kBoardSfxRam, kRamWork, 65536, 0x5F, 0, 0x70, 0x71, 128, 0},
    {20, "SHVC-1CB0N7S", kBoardSfxRam, kRamWork, 65536, 0x5F, 0, 0x70, 0x71, 256, 0},
    {21, "SHVC-1CB5B", kBoardSfxRam, kRamBattery, 32768, 0x5F, 0, 0x70, 0x71, 256, 0},
    {22, "SHVC-1CB7B", kBoardSfxRam, kRamBattery, 65536, 0x5F, 0, 0x70, 0x71, 256, 0},
    {26, "SHVC-1J0N", kBoardRomOnly, kRamNoBattery, 0, 0, 0, 0, 0, 0, 0},
    {27, "SHVC-1J1M", kBoardHiRom, kRamBattery, 2048, 0, 0, 0, 0, 0, kEvenGroups},
    {28, "SHVC-1J3B", kBoardHiRom, kRamBattery, 8192, 0, 0, 0, 0, 0, kEvenGroups},
    {29, "SHVC-1J3M", kBoardHiRom, kRamBattery, 8192, 0, 0, 0, 0, 0, kEvenGroups},
    {30, "SHVC-1J5M", kBoardHiRom, kRamBattery, 32768, 0, 0, 0, 0, 0, kEvenGroups},
    {31, "SHVC-2J0N", kBoardRomOnly, kRamNoBattery, 0, 0, 0, 0, 0, 0, 0},
    {32, "SHVC-2J3B", kBoardHiRom, kRamBattery, 8192, 0, 0, 0, 0, 0, kEvenGroups},
    {33, "SHVC-2J3M", kBoardHiRom, kRamBattery, 8192, 0, 0, 0, 0, 0, kOddGroups},
    {34, "SHVC-BJ0N", kBoardRomOnly, kRamNoBattery, 0, 0, 0, 0, 0, 0, 0},
    {35, "SHVC-BJ1M", kBoardHiRom, kRamBattery, 2048, 0, 0, 0, 0, 0, kEvenGroups},
    {36, "SHVC-BJ3M", kBoardHiRom, kRamBattery, 8192, 0, 0, 0, 0, 0, kEvenGroups},
    {38, "SHVC-1K0N", kBoardHiRom, kRamNoBattery, 0, 0, 0, 0, 0, 0, kEvenGroups},
    {39, "SHVC-1K1B", kBoardHiRom, kRamBattery, 2048, 0, 0, 0, 0, 0, kEvenGroups},
    {40, "SHVC-1K1X", kBoardHiRomSmall, kRamBattery, 2048, 0x1F, 0, 0, 0, 64, kEvenGroups},
    {41, "SHVC-2K1X", kBoardHiRom, kRamBattery, 2048, 0, 0, 0, 0, 0, kOddGroups},
    {42, "SHVC-1L3B", kBoardNoMap, kRamBattery, 8192, 0, 0, 0, 0, 0, 0},
    {43, "SHVC-1L5B", kBoardNoMap, kRamBattery, 32768, 0, 0, 0, 0, 0, 0},
    {44, "SHVC-1L8B", kBoardNoMap, kRamBattery, 262144, 0, 0, 0, 0, 0, 0},
    {128, "SHVC-4PV5B", kBoardNoMap, kRamKeep, 0, 0, 0, 0, 0, 0, 0},
    {129, "SHVC-8PV5B", kBoardNoMap, kRamKeep, 0, 0, 0, 0, 0, 0, 0},
};

const TBoardRow* FindBoard(uint8_t number) {
  for (const TBoardRow& row : kBoards)
    if (row.Number == number) return &row;
  return nullptr;
}

void OpenAll(uint32_t readEntries) {
  Common_FillPointers(Bus.CartBankRead, &OpenBusRead, readEntries);
  Common_FillPointers(Bus.CartBankWrite, &OpenBusWrite, 512);
}
void OpenPages(uint32_t first, uint32_t last) { Cart_SetPages(first, last, OpenBusRead, OpenBusWrite); }
// Entries 0 to period - 1 of both tables repeated over all 512.
void RepeatBanks(uint32_t period) {
  Common_RepeatPointers(Bus.CartBankRead, period, 512);
  Common_RepeatPointers(Bus.CartBankWrite, period, 512);
}
void BatteryWindows(uint16_t groups) {
  for (uint32_t g = 0; g < 16; g++) {
    const bool ram = (groups >> g) & 1;
    Bus.ChipWindowRead[g] = ram ? Cart_ReadSramHi : OpenBusRead;
    Bus.ChipWindowWrite[g] = ram ? Cart_WriteSramHi : OpenBusWrite;
  }
}

void InstallMap(const TBoardRow& row) {
  switch (row.Map) {
    case kBoardNoMap:
      break;
    case kBoardRomOnly:
      Common_FillPointers(Bus.CartBankRead, &Cart_ReadROM, 512);
      Common_FillPointers(Bus.CartBankWrite, &OpenBusWrite, 512);
      OpenPages(0x00, 0x7F);
      break;
    case kBoardLoRom: {
      Common_FillPointers(Bus.CartBankRead, &OpenBusRead, 128);
      Common_FillPointers(Bus.CartBankWrite, &OpenBusWrite, 128);
      OpenPages(0x00, 0x7F);
      const uint8_t romLast = row.RomLast != kRomBySize ? row.RomLast
                              : Cart.CartHeader[kHdrRomSize] > 10 ? 0x3F
                                                                  : 0x1F;
      Cart_SetBanks(0x00, romLast, true, false, Cart_ReadROM, nullptr);
      const TChipRow& dsp = kChipRows[kChipDsp];
      if (row.DspFirst) Cart_SetBanks(row.DspFirst, 0x3F, true, false, dsp.PortRead, dsp.PortWrite);
      if (row.RamFirst) Cart_SetBanks(row.RamFirst, row.RamLast, true, false, Cart_ReadSramLo, Cart_WriteSramLo);
      RepeatBanks(row.Period);
      break;
    }
    case kBoardSplitRom:
      OpenAll(512);
      OpenPages(0x00, 0x7F);
      Cart_SetBanks(0x00, 0x3F, false, true, Cart_ReadROM, nullptr);
      Cart_SetBanks(0x80, 0xBF, false, true, Cart_ReadROM, nullptr);
      Cart_SetBanks(0x70, 0x7F, true, false, Cart_ReadSramLo, Cart_WriteSramLo);
      Cart_SetBanks(0xF0, 0xFF, true, false, Cart_ReadSramLo, Cart_WriteSramLo);
      break;
    case kBoardHighHalves:
      Common_FillPointers(Bus.CartBankRead, &OpenBusRead, 256);
      Common_FillPointers(Bus.CartBankRead + 256, &Cart_ReadROM, 256);
      Common_FillPointers(Bus.CartBankWrite, &OpenBusWrite, 512);
      OpenPages(0x00, 0x7F);
      Cart_SetBanks(0x70, 0x7F, true, false, Cart_ReadSramLo, Cart_WriteSramLo);
      Cart_SetBanks(0xF0, 0xFF, true, false, Cart_ReadSramLo, Cart_WriteSramLo);
      break;
    case kBoardSfxRam:
      Common_FillPointers(Bus.CartBankWrite, &OpenBusWrite, 512);
      Common_FillPointers(Bus.CartBankRead, &OpenBusRead, row.Period == 256 ? 256 : 128);
      Cart_SetBanks(0x00, row.RomLast, true, false, Cart_ReadROM, nullptr);
      Cart_SetBanks(row.RamFirst, row.RamLast, true, false, SFX_ReadRAMBank, SFX_WriteRAMBank);
      if (row.RamFirst == 0x60) OpenPages(0x60, 0x7F);
      RepeatBanks(row.Period);
      break;
    case kBoardHiRom:
    case kBoardHiRomSmall:
      Common_FillPointers(Bus.CartBankRead, &Cart_ReadROM, 512);
      Common_FillPointers(Bus.CartBankWrite, &OpenBusWrite, 512);
      if (row.Map == kBoardHiRomSmall) {
        Cart_SetBanks(0x20, 0x3F, true, false, OpenBusRead, nullptr);
        RepeatBanks(row.Period);
      }
      OpenPages(0x00, 0x5F);
      Cart_SetPages(0x60, 0x7F, Cart_ChipWindowRead, Cart_ChipWindowWrite);
      BatteryWindows(row.RamGroups);
      break;
  }
}

}  // namespace

void PCB_InstallBoardMap(uint8_t board) {
  const TBoardRow* row = FindBoard(board);
  if (!row) return;
  InstallMap(*row);
  switch (row->Ram) {
    case kRamBattery:
      Cart.SramSize = row->RamBytes;
      Cart.CartBattery = 1;
      break;
    case kRamWork:
      Cart.SramSize = row->RamBytes;
      Cart.CartBattery = 0;
      break;
    case kRamNoBattery:
      Cart.CartBattery = 0;
      break;
    default:
      break;
  }
}

void PCB_GetBoardName(uint8_t board, TShortStr& out) {
  const TBoardRow* row = FindBoard(board);
  if (row && row->Name) out = TShortStr(row->Name);
}

void PCB_GetCopierHeader(uint8_t board, uint8_t* h) {
  auto copyMaps = [h] { Common_MoveBytes(h + 25, h + 17, 8); };
  switch (board) {
    case 2:
    case 4:
    case 6:
      if (Cart.CartHeader[kHdrRomSize] < 11) h[19] = h[20] = 0;
      h[21] = h[22] = h[23] = 0;
      h[24] = 0x40;
      copyMaps();
      break;
    case 9:
      Common_ZeroBytes(h + 21, 4);
      copyMaps();
      break;
    case 13:
      h[19] = 0;
      h[20] = 0x60;
      Common_ZeroBytes(h + 21, 4);
      copyMaps();
      Common_ZeroBytes(h + 33, 8);
      break;
    case 14:
    case 15:
      h[19] = h[20] = 0x60;
      h[21] = h[22] = h[23] = 0;
      h[24] = 0x40;
      h[33] = h[34] = h[35] = 0;
      h[36] = 0x40;
      copyMaps();
      Common_MoveBytes(h + 37, h + 33, 4);
      break;
    default:
      break;
  }
}

}  // namespace brovel
