#include "nes/nes_machine.h"

#include <cstring>

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/image.h"
#include "frame/log.h"
#include "frame/rom.h"
#include "frame/sram.h"
#include "nes/boards/boards.h"
#include "nes/disk_writer.h"
#include "nes/nes_apu.h"
#include "nes/nes_cpu.h"
#include "nes/nes_fds.h"
#include "nes/nes_mapper.h"
#include "nes/nes_ppu.h"

namespace {
// The board records that iNES mapper number n attaches, in attach order
// (count 0: mapper 0 or a number without a board unit; the result is false
// for a number that has no board unit).
bool NES_INESBoards(int mapper, TChipRecord** first, TChipRecord** second);
// The same for a NINA header's class (byte 38 bits 4-7), board code (byte 15)
// and subtype (byte 14). False when the entry names a board without a unit.
bool NES_NINABoards(int boardClass, int code, int sub, TChipRecord** first,
                    TChipRecord** second);
}  // namespace

constinit TChipRecord NESMachineNTSC = Chip_Record("NES", NES_AttachMachineNTSC);
constinit TChipRecord NESMachinePAL = Chip_Record("NES", NES_AttachMachinePAL);
TINESHeader INESHeader;
TNINAHeader NINAHeader;
TFDSFILE FDSFile;
int16_t INESMapperNumber = -1;

namespace {

// ---------------------------------------------------------------- tables

// One row of the iNES mapper-number table: the records attached, in order.
// A record that is still nullptr belongs to a board without a unit yet; the
// number is then reported as unsupported and nothing is attached.
struct TINESRow {
  uint8_t Mapper;
  uint8_t Count;
  TChipRecord* First;
  TChipRecord* Second;
};

// clang-format off
const TINESRow INESMapperTable[] = {
  {1, 1, &MMC1Chip, nullptr},       // "Nintendo MMC1"
  {2, 1, &UOROMChip, nullptr},      // "UOROM"
  {3, 1, &CNROMChip, nullptr},      // "CNROM"
  {4, 1, &MMC3Chip, nullptr},       // "Nintendo MMC3"
  {5, 1, &MMC5Chip, nullptr},       // "Nintendo MMC5"
  {7, 1, &AOROMChip, nullptr},      // "AOROM"
  {9, 1, &PNROMChip, nullptr},      // "PNROM"
  {10, 1, &MMC4Chip, nullptr},      // "Nintendo MMC4"
  {11, 1, &ColorDreamsChip, nullptr},// "CDI_REVA"
  {13, 1, &CPROMChip, nullptr},     // "CPROM"
  {16, 1, &FCG2Chip, nullptr},      // "Bandai FCG-2"
  {18, 1, &SS88006Chip, nullptr},   // "Jaleco SS88006"
  {19, 1, &N163Chip, nullptr},      // "Namcot 163"
  {21, 1, &VRC4Chip21, nullptr},    // "Konami VRCIV"
  {22, 1, &VRC2Chip22, nullptr},    // "Konami VRCII"
  {23, 1, &VRC2Chip23, nullptr},    // "Konami VRCII"
  {24, 1, &VRC6Chip24, nullptr},    // "Konami VRCVI"
  {25, 1, &VRC4Chip25, nullptr},    // "Konami VRCIV"
  {26, 1, &VRC6Chip26, nullptr},    // "Konami VRCVI"
  {27, 1, &VRC4Chip27, nullptr},    // "Konami VRCIV"
  {32, 1, &G101Chip, nullptr},      // "Irem G-101"
  {33, 1, &TC0190Chip, nullptr},    // "Taito TC0190"
  {34, 1, &BNROMChip, nullptr},     // "BNROM"
  {38, 1, &LS161_138Chip, nullptr}, // "74*161/138"
  {46, 1, &RumbleChip, nullptr},    // "Rumble Station"
  {47, 2, &MMC3Chip, &M47Chip},     // "Nintendo MMC3", then "74161"
  {48, 1, &TC0350Chip, nullptr},    // "Taito TC0350"
  {64, 1, &Rambo1Chip, nullptr},    // "Tengen Rambo-1"
  {65, 1, &H3001Chip, nullptr},     // "Irem H-3001"
  {66, 1, &GNROMChip, nullptr},     // "GNROM"
  {67, 1, &Sunsoft3Chip, nullptr},  // "Sunsoft-3"
  {68, 1, &Sunsoft4Chip, nullptr},  // "Sunsoft-4"
  {69, 1, &Sunsoft5Chip, nullptr},  // "Sunsoft-5"
  {70, 1, &M152Chip70, nullptr},    // "74*161/161/32"
  {71, 1, &BF9093Chip, nullptr},    // "Camerica BF9093"
  {72, 1, &JF17Chip, nullptr},      // "Jaleco JF-17"
  {73, 1, &VRC3Chip, nullptr},      // "Konami VRCIII"
  {75, 1, &VRC1Chip, nullptr},      // "Konami VRC"
  {76, 1, &N108Chip76, nullptr},    // "Namcot 108"
  {77, 1, &IF09Chip, nullptr},      // "Irem IF-09"
  {78, 1, &IF12Chip, nullptr},      // "Irem IF-12"
  {79, 1, &AVEChip79, nullptr},     // "74*174/138"
  {80, 1, &X1005Chip80, nullptr},   // "Taito X1-005"
  {82, 1, &X1017Chip, nullptr},     // "Taito X1-017"
  {85, 1, &VRC7Chip85, nullptr},    // "Konami VRCVII"
  {86, 1, &JF13Chip, nullptr},      // "Jaleco JF-13"
  {87, 1, &LS139Chip, nullptr},     // "74*139/74"
  {88, 1, &N108Chip88, nullptr},    // "Namcot 108"
  {89, 1, &Sunsoft2Chip, nullptr},  // "Sunsoft-2"
  {92, 1, &JF19Chip, nullptr},      // "Jaleco JF-19"
  {93, 1, &Sunsoft2Chip, nullptr},  // "Sunsoft-2" (the mapper 89 record)
  {94, 1, &UN1ROMChip, nullptr},    // "UN1ROM"
  {95, 1, &N108Chip95, nullptr},    // "Namcot 108"
  {96, 1, &OekaKidsChip, nullptr},  // "Bandai OEKAKIDS"
  {97, 1, &TAMS1Chip, nullptr},     // "Irem TAM-S1"
  {105, 1, &NESEventChip, nullptr}, // "NES-EVENT"
  {112, 1, &M112Chip, nullptr},     // "Mapper 112"
  {113, 1, &AVEChip113, nullptr},   // "74*174/138"
  {118, 1, &TKSROMChip, nullptr},   // "TKSROM"
  {140, 1, &JF11Chip, nullptr},     // "Jaleco JF-11"
  {152, 1, &M152Chip152, nullptr},  // "74*161/161/32"
  {153, 1, &JUMP2Chip, nullptr},    // "Bandai LZ93D50"
  {154, 1, &N108Chip154, nullptr},  // "Namcot 108"
  {157, 2, &DATACHChip, &X24C02PChip},  // "Bandai DATACH", then "X24C02P"
  {159, 2, &LZ93D50Chip, &X24C01PChip},  // "Bandai LZ93D50", then "X24C01P"
  {180, 1, &M180Chip, nullptr},     // "UNROM" (the discrete-logic latch board)
  {184, 1, &Sunsoft1CChip, nullptr},// "Sunsoft-1"
  {189, 1, &PT8154Chip, nullptr},   // "PT8154"
  {193, 1, &TC112Chip, nullptr},    // "TC-112"
  {206, 1, &N108Chip206, nullptr},  // "Namcot 108"
  {207, 1, &X1005Chip207, nullptr}, // "Taito X1-005"
  {210, 1, &N340Chip, nullptr},     // "Namcot 340"
  {228, 1, &Action52Chip, nullptr}, // "ACTION 52"
  {232, 1, &BF9096Chip, nullptr},   // "Camerica BF9096"
  {240, 1, &M240Chip, nullptr},     // "Mapper 240"
  {246, 1, &M246Chip, nullptr},     // "Mapper 246"
};
// clang-format on
static_assert(sizeof(INESMapperTable) / sizeof(INESMapperTable[0]) == 76,
              "the iNES table has 76 mapper numbers");

bool Built(uint8_t count, TChipRecord* first, TChipRecord* second) {
  return first != nullptr && (count < 2 || second != nullptr);
}

// NINA class 14 (custom boards): board code and subtype (-1: any) to the
// records attached. A row whose first record is still nullptr names a board
// without a unit: the image runs with no board.
struct TNINACustomRow {
  uint8_t Code;
  int8_t Sub;
  TChipRecord* First;
  TChipRecord* Second;
};

// clang-format off
const TNINACustomRow NINACustomTable[] = {
  {0x10, 0, &N108Chip206, nullptr}, {0x10, 1, &N108Chip95, nullptr}, {0x10, 2, &N108Chip76, nullptr},
  {0x10, 3, &N108ChipFourScreen, nullptr}, {0x10, 4, &N108Chip154, nullptr},                 // "Namcot 108"
  {0x11, -1, &N163Chip, nullptr},                                             // "Namcot 163"
  {0x12, -1, &N175Chip, nullptr},                                             // "Namcot 175"
  {0x13, -1, &N340Chip, nullptr},                                             // "Namcot 340"
  {0x20, -1, &JF11Chip, nullptr},                                             // "Jaleco JF-11"
  {0x21, -1, &JF13Chip, nullptr},                                             // "Jaleco JF-13"
  {0x22, -1, &JF16Chip, nullptr},                                             // "Jaleco JF-16"
  {0x23, -1, &JF17Chip, nullptr},                                             // "Jaleco JF-17"
  {0x24, -1, &JF19Chip, nullptr},                                             // "Jaleco JF-19"
  {0x25, -1, &SS88006Chip, nullptr},                                             // "Jaleco SS88006"
  {0x30, 0, &X1005Chip80, nullptr}, {0x30, 1, &X1005Chip207, nullptr},                 // "Taito X1-005"
  {0x31, 1, &TC0190Chip, &PAL16R4Chip}, {0x31, -1, &TC0190Chip, nullptr},                // "Taito TC0190" (+ "PAL16R4" on sub 1)
  {0x32, -1, &X1017Chip, nullptr},                                             // "Taito X1-017"
  {0x33, -1, &TC0350Chip, nullptr},                                             // "Taito TC0350"
  {0x34, -1, &TC0690Chip, nullptr},                                             // "Taito TC0690"
  {0x40, -1, &VRC1Chip, nullptr},                                           // "Konami VRC"
  {0x41, 0, &VRC2Chip23, nullptr}, {0x41, 1, &VRC2Chip22, nullptr},
  {0x41, 2, &VRC2ChipNINA, nullptr},                                        // "Konami VRCII"
  {0x42, -1, &VRC3Chip, nullptr},                                           // "Konami VRCIII"
  {0x43, 0, &VRC4Chip25, nullptr}, {0x43, 1, &VRC4ChipNINA1, nullptr},
  {0x43, 2, &VRC4Chip27, nullptr}, {0x43, 3, &VRC4Chip21, nullptr},
  {0x43, 4, &VRC4ChipNINA4, nullptr},                                       // "Konami VRCIV"
  {0x45, 0, &VRC6Chip24, nullptr}, {0x45, 1, &VRC6Chip26, nullptr},         // "Konami VRCVI"
  {0x46, 0, &VRC7Chip85, nullptr}, {0x46, 1, &VRC7ChipNINA1, nullptr},      // "Konami VRCVII"
  {0x50, -1, &TAMS1Chip, nullptr},                                             // "Irem TAM-S1"
  {0x51, -1, &IF09Chip, nullptr},                                             // "Irem IF-09"
  {0x52, -1, &IF12Chip, nullptr},                                             // "Irem IF-12"
  {0x53, -1, &G101Chip, nullptr},                                             // "Irem G-101"
  {0x54, -1, &H3001Chip, nullptr},                                             // "Irem H-3001"
  {0x60, -1, &Sunsoft1CChip, nullptr},                                             // "Sunsoft-1"
  {0x61, -1, &Sunsoft1PChip, nullptr},                                             // "Sunsoft-1" (NINA)
  {0x62, -1, &Sunsoft2Chip, nullptr},                                             // "Sunsoft-2"
  {0x63, -1, &Sunsoft3Chip, nullptr},                                             // "Sunsoft-3"
  {0x64, -1, &Sunsoft4Chip, nullptr},                                             // "Sunsoft-4"
  {0x65, -1, &Sunsoft5Chip, nullptr},                                             // "Sunsoft-5"
  {0x66, -1, &FME7Chip, nullptr},                                             // "Sunsoft FME-7"
  {0x70, -1, &FCG2Chip, nullptr},                                             // "Bandai FCG-2"
  {0x71, 1, &LZ93D50Chip, &X24C01PChip}, {0x71, 2, &LZ93D50Chip, &X24C02PChip},
  {0x71, -1, &LZ93D50Chip, nullptr},                                             // "Bandai LZ93D50" (+ EEPROM on subs 1, 2)
  {0x72, -1, &JUMP2Chip, nullptr},                                             // "Bandai LZ93D50"
  {0x73, -1, &DATACHChip, &X24C02PChip},                                             // "Bandai DATACH", "X24C02P"
  {0x74, -1, &OekaKidsChip, nullptr},                                             // "Bandai OEKAKIDS"
  {0x80, -1, &ColorDreamsChip, nullptr},                                             // "CDI_REVA"
  {0x82, -1, &Rambo1Chip, nullptr},                                             // "Tengen Rambo-1"
  {0x83, -1, &BF9093Chip, nullptr},                                             // "Camerica BF9093"
  {0x84, -1, &BF9096Chip, nullptr},                                             // "Camerica BF9096"
  {0x85, -1, &BF9097Chip, nullptr},                                             // "Camerica BF9097"
  {0x86, -1, &TC112Chip, nullptr},                                             // "TC-112"
  {0xF0, -1, &LS139Chip, nullptr},                                             // "74*139/74"
  {0xF1, -1, &LS161_32Chip, nullptr},                                             // "74*161/32"
  {0xF2, -1, &LS161_138Chip, nullptr},                                             // "74*161/138"
  {0xF3, -1, &M152Chip152, nullptr},                                             // "74*161/161/32"
  {0xF4, -1, &AVEChip113, nullptr},                                             // "74*174/138"
};
// clang-format on

// ---------------------------------------------------------------- helpers

// Bytes of image data the loader left behind the header, limited to what
// the arena holds from CartImage.Data on.
uint64_t ImageBytes() {
  uint64_t size = ImageSize > 0 ? static_cast<uint64_t>(ImageSize) : 0;
  uint64_t room = Rom_BytesFrom(CartImage.Data);
  return size < room ? size : room;
}

bool RefuseSizes(const char* what, uint64_t announced, uint64_t present) {
  TShortStr line(what);
  Common_PStrAppendPChar(line, ": the header announces ");
  Common_PStrAppendDecimal(line, static_cast<int64_t>(announced));
  Common_PStrAppendPChar(line, " bytes of ROM, the image holds ");
  Common_PStrAppendDecimal(line, static_cast<int64_t>(present));
  Common_PStrAppendPChar(line, ".");
  Log_Refusal(line);
  return false;
}

// Leaves the machine without any cartridge mapping after a refused image.
bool Refuse() {
  NES_ResetMapper();
  NES_DefaultIOHandlers();
  INESMapperNumber = -1;
  RAMFile.Enabled = false;
  return false;
}

void AttachMachine(bool pal) {
  NESWRAM_Attach();
  NES_RegisterVRAMBlock();
  NES_PPU_SetupRenderer();
  Chip_Attach(pal ? NESCPUChip2A07 : NESCPUChip2A03);
  Chip_Attach(pal ? NESPPUChipPAL : NESPPUChipNTSC);
  NES_CPU_RegisterCycleBlock();
}

}  // namespace

// ---------------------------------------------------------------- board tables

namespace {
bool NES_INESBoards(int mapper, TChipRecord** first, TChipRecord** second) {
  *first = nullptr;
  *second = nullptr;
  if (mapper == 0) return true;
  for (const TINESRow& row : INESMapperTable) {
    if (row.Mapper != mapper) continue;
    if (!Built(row.Count, row.First, row.Second)) return false;
    *first = row.First;
    *second = row.Second;
    return true;
  }
  return false;
}

bool NES_NINABoards(int boardClass, int code, int sub, TChipRecord** first,
                    TChipRecord** second) {
  *first = nullptr;
  *second = nullptr;
  TChipRecord* r = nullptr;
  switch (boardClass) {
    case 0: r = &NROMChip; break;
    case 1: r = code == 0x10 ? &CPROMChip : &CNROMChip; break;
    case 2:
      if (code == 0x0E) {
        r = sub == 1 ? &M180Chip : &UNROMChip;
      } else {
        r = code == 0x2E ? &UN1ROMChip : &UOROMChip;
      }
      break;
    case 3: r = &BNROMChip; break;
    case 4: r = &GNROMChip; break;
    case 5:
      switch (code) {
        case 0x0D: r = &AMROMChip; break;
        case 0x0E: r = &ANROMChip; break;
        case 0x2E: r = &AN1ROMChip; break;
        default: r = &AOROMChip; break;
      }
      break;
    case 6: r = code == 0x12 ? &N108ChipFourScreen : &N108Chip206; break;
    case 7:
      switch (code) {
        case 0x05: r = &SEROMChip; break;
        case 0x08: r = &SHROMChip; break;
        case 0x0E: r = &SNROMChip; break;
        case 0x0F: r = &SOROMChip; break;
        case 0x15: r = &SUROMChip; break;
        case 0x18: r = &SXROMChip; break;
        case 0x1A: r = &SZROMChip; break;
        default:
          r = sub == 1 ? &MMC1Chip : sub == 2 ? &MMC1RAMEnableChip : &MMC1NINAChip;
          break;
      }
      break;
    case 8: r = &PNROMChip; break;
    case 9:
      switch (code) {
        case 0x11: r = &TQROMChip; break;
        case 0x16: r = &TVROMChip; break;
        case 0x32: r = &TR1ROMChip; break;
        case 0x8B: r = &TKSROMChip; break;
        case 0x8C: r = &TLSROMChip; break;
        default: r = &MMC3Chip; break;
      }
      break;
    case 10: r = &MMC4Chip; break;
    case 11: r = &MMC5Chip; break;
    case 12: r = &MMC6Chip; break;
    case 13: r = &FME7Chip; break;
    case 14:
      for (const TNINACustomRow& row : NINACustomTable) {
        if (row.Code != code || (row.Sub >= 0 && row.Sub != sub)) continue;
        if (!Built(row.Second ? 2 : 1, row.First, row.Second)) return false;
        *first = row.First;
        *second = row.Second;
        return true;
      }
      return true;  // no entry: nothing is attached
    default: return true;  // class 15: nothing
  }
  *first = r;
  return true;
}
}  // namespace

// ---------------------------------------------------------------- loaders

void NES_DefaultIOHandlers() {
  NESCPUCycleHook = NES_NoHook;
  NESPPUAddressHook = NES_NoHook;
  NESPPUMemWrite = NES_PPUWrite;
  NESPPUMemRead = NES_PPURead;
  Common_FillPointers<TBusHandler>(NESIOWriteTable, Bus_NoWrite, 256);
  Common_FillPointers<TBusHandler>(NESIOReadTable, Bus_DefaultRead, 256);
}

bool NES_INESFits(const uint8_t* header, uint64_t present) {
  const uint64_t prgSize = header[4] * 16384ull;
  const uint64_t chrSize = header[5] * 8192ull;
  if (prgSize == 0) {
    Log_Refusal(TShortStr("iNES image refused: the header gives no PRG ROM."));
    return false;
  }
  if (prgSize + chrSize > present) return RefuseSizes("iNES image refused", prgSize + chrSize, present);
  return true;
}

bool NES_NINAFits(const uint8_t* header, uint64_t present, uint64_t room) {
  const uint32_t prgCode = header[39] & 15;
  const uint32_t chrCode = header[39] >> 4;
  const uint64_t prgSize = 1024ull << prgCode;
  const uint64_t chrSize = chrCode ? (1024ull << chrCode) : 0;
  if (prgSize + chrSize > present) return RefuseSizes("NINA image refused", prgSize + chrSize, present);
  // A small CHR ROM is spread over a 32 KB space behind the PRG ROM.
  if ((chrCode == 3 || chrCode == 4) && room < prgSize + 32768)
    return RefuseSizes("NINA image refused", prgSize + 32768, room);
  return true;
}

bool NES_DiskBIOSPresent() {
  const std::string bios = Common_DataFile("nes/disksys.rom");
  uint8_t probe;
  if (Common_ReadFile(bios, 1, &probe) != 0) return true;
  Log_FileNotFound(false, bios);
  return false;
}

bool NES_LoadINES() {
  const uint8_t* h = INESHeader.Bytes;
  NES_ResetMapper();
  INESMapperNumber = -1;
  if (!NES_INESFits(h, ImageBytes())) return Refuse();

  uint64_t prgSize = h[4] * 16384ull;
  uint64_t chrSize = h[5] * 8192ull;

  NESPRGBase = CartImage.Data;
  NESPRGSize = static_cast<uint32_t>(prgSize);
  if (chrSize > 0) {
    NES_SetPPUPageKinds(0x00FF);
    NESCHRBase = NESPRGBase + NESPRGSize;
    NESCHRSize = static_cast<uint32_t>(chrSize);
  } else {
    NES_SetPPUPageKinds(0);
    NESCHRBase = NES_InitCHRRAM();
    NESCHRSize = kNESCHRRAMSize;
  }
  NESPRGMask = NESPRGSize - 1;
  NESCHRMask = NESCHRSize - 1;
  NES_DefaultIOHandlers();
  NESMirrorHook = (h[6] & 1) ? NES_MirrorVertical : NES_MirrorHorizontal;
  NES_MapCHR(0, 0, 8);
  NES_MapPRG(0, 0x80, 0x80);
  SRAM_SetSize(3);
  RAMFile.Enabled = (h[6] & 2) != 0;

  int mapper = (h[7] & 0xF0) + (h[6] >> 4);
  TChipRecord* first;
  TChipRecord* second;
  if (NES_INESBoards(mapper, &first, &second)) {
    INESMapperNumber = static_cast<int16_t>(mapper);
    if (first) Chip_Attach(*first);
    if (second) Chip_Attach(*second);
  }
  if (h[6] & 8) {
    NES_InitFourScreenRAM();
    NESMirrorHook = NES_MirrorFourScreen;
  }
  NESMirrorHook();
  return true;
}

uint32_t NES_PlaceNINACHR(uint32_t size) {
  static uint8_t saved[16384];
  if (size > sizeof(saved)) size = sizeof(saved);
  uint8_t vram = NINAHeader.Bytes[37];
  uint32_t offset = 0;
  if (vram & 8) offset += (size + 8192) & 16384;
  if (vram & 4) offset += size & 8192;
  std::memcpy(saved, NESCHRBase, size);
  std::memset(NESCHRBase, 0xFF, 32768);
  std::memcpy(NESCHRBase + offset, saved, size);
  return 32768;
}

bool NES_LoadNINA() {
  const uint8_t* h = NINAHeader.Bytes;
  NES_ResetMapper();
  INESMapperNumber = -1;

  if (!NES_NINAFits(h, ImageBytes(), Rom_BytesFrom(CartImage.Data))) return Refuse();
  uint32_t prgCode = h[39] & 15;
  uint32_t chrCode = h[39] >> 4;
  uint64_t prgSize = 1024ull << prgCode;
  uint64_t chrSize = chrCode ? (1024ull << chrCode) : 0;

  NESPRGBase = CartImage.Data;
  NESPRGSize = static_cast<uint32_t>(prgSize);
  NESCHRBase = NESPRGBase + NESPRGSize;
  NESCHRSize = static_cast<uint32_t>(chrSize);
  NES_SetPPUPageKinds(0x00FF);
  if (chrCode == 0) {
    NESCHRBase = NES_InitCHRRAM();
    NESCHRSize = kNESCHRRAMSize;
    NES_SetPPUPageKinds(0);
  } else if (chrCode == 3 || chrCode == 4) {
    NESCHRSize = NES_PlaceNINACHR(NESCHRSize);
  }
  NESPRGMask = NESPRGSize - 1;
  NESCHRMask = NESCHRSize - 1;
  NES_DefaultIOHandlers();
  NES_MapCHR(0, 0, 8);
  NES_MapPRG(0, 0x80, 0x80);
  RAMFile.Enabled = (h[38] & 2) != 0;
  NESMirrorHook = NES_MirrorVertical;

  TChipRecord* first;
  TChipRecord* second;
  if (NES_NINABoards(h[38] >> 4, h[15], h[14], &first, &second)) {
    INESMapperNumber = 0;  // a NINA image has no mapper number; 0 means "runs"
    if (first) Chip_Attach(*first);
    if (second) Chip_Attach(*second);
  }

  if (h[40] & 15) SRAM_SetSize(h[40] & 15);
  if (h[40] >> 4) NES_SetCartRAM(h[40] >> 4);
  switch (h[37] & 0x83) {
    case 0: NESMirrorHook = NES_MirrorVertical; break;
    case 1: NESMirrorHook = NES_MirrorHorizontal; break;
    case 2: NESMirrorHook = NES_MirrorSingleA; break;
    case 3: NESMirrorHook = NES_MirrorSingleB; break;
    default: break;  // set by the board
  }
  NESMirrorHook();
  return true;
}

bool NES_LoadFDS() {
  NES_ResetMapper();
  INESMapperNumber = -1;
  if (!NES_DiskBIOSPresent()) return Refuse();
  NESCHRBase = NES_InitCHRRAM();
  NESCHRSize = kNESCHRRAMSize;
  NESCHRMask = kNESCHRRAMSize - 1;
  NES_SetPPUPageKinds(0);
  NES_DefaultIOHandlers();
  NES_MapCHR(0, 0, 8);
  RAMFile.Enabled = false;
  // The adapter's 32 KB of RAM is the drive's own memory ("FRAM"), not the
  // battery store.
  Chip_Attach(DiskWriterChip);
  Chip_Attach(FDSChip);
  NES_FDS_InsertDisk(0, 0);
  INESMapperNumber = 0;
  return true;
}

// ---------------------------------------------------------------- machine

void NES_AttachMachineNTSC() { AttachMachine(false); }

void NES_AttachMachinePAL() { AttachMachine(true); }

void NES_Init() {
  NESAPU_Init();
  NES_CPU_Init();
  NES_PPU_Init();
  NES_ResetMapper();
}
