/*
 * Builds the table of known boards from the row list, finds a board by prefix and padded 16-byte
 * name, and sets up the memory map, battery RAM and chips for a board code. PCB_BuildTable has to
 * run before PCB_Find, which sees only the first PCBCount records. PCB_Setup works from the code
 * alone, and from the revision for code 7. The DRAM board maps its own DRAM and an 8 KB
 * battery-RAM window, and registers the DRAM for save states.
 */
#include "sfc/pcb.h"

#include <cstring>

#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/common.h"
#include "frame/sram.h"
#include "sfc/chips/bscmcc.h"
#include "sfc/chips/gsu.h"
#include "sfc/chips/obc1.h"
#include "sfc/chips/seta.h"
#include "sfc/chips/sgb.h"
#include "sfc/chips/srtc.h"
#include "sfc/chips/upd77c25.h"
#include "sfc/sfc_bus.h"

// Only the first PCBCount records are in use, and PCB_Add never fills past kPCBTableMax.
TBoardRecord PCBTable[kPCBTableRoom];
int PCBCount = 0;
TBoardRecord CurrentBoard;
alignas(64) uint8_t SFCDRAM[kSFCDRAMSize];
// Registered only by SFC_DRAM_Attach, so the DRAM is part of a save state only on that board.
constinit TStateBlock SFCDRAMBlock = State_Block("DRAM", SFCDRAM, kSFCDRAMSize);

namespace {
constexpr uint8_t R = '/';  // ROM, 16 banks
constexpr uint8_t S = 'O';  // battery RAM through the 32 KB windows, 16 banks
constexpr uint8_t N = 'o';  // nothing, 16 banks
}  // namespace

// Each map holds 24 region codes for SFC_ApplyMemoryMap. PCB_Setup picks one per board code; code
// 7, for example, takes C from revision $20 up and B below it.
const uint8_t PCBMapA[24] = {R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R};
const uint8_t PCBMapB[24] = {R, R, 0, 0, 0, 0, 0, S, R, R, 0, 0, 0, 0, 0, S, 0, 0, 0, S, 0, 0, 0, S};
const uint8_t PCBMapC[24] = {R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, 0, 0, 0, S, 0, 0, 0, S};
const uint8_t PCBMapD[24] = {R, R, R, R, 0, 0, 0, 0, R, R, R, R, 0, 0, 0, 0, 0, 0, 0, S, 0, 0, 0, S};
const uint8_t PCBMapE[24] = {R, R, 0, 0, R, R, 0, 0, R, R, 0, 0, R, R, 0, 0, R, R, 0, 0, R, R, 0, 0};
const uint8_t PCBMapF[24] = {R, R, 0, 0, R, R, 0, S, R, R, 0, 0, R, R, 0, S, R, R, 0, S, R, R, 0, S};
const uint8_t PCBMapG[24] = {R, R, 0, 0, 0, 0, 0, 0, R, R, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t PCBMapH[24] = {R, R, 0, 0, R, R, S, S, R, R, 0, 0, R, R, S, S, R, R, S, S, R, R, S, S};
const uint8_t PCBMapI[24] = {R, R, 0, N, 0, 0, 0, S, R, R, 0, N, 0, 0, 0, S, 0, 0, 0, S, 0, 0, 0, S};
const uint8_t PCBMapJ[24] = {R, R, R, R, R, R, R, R, 0, 0, 0, 0, 0, 0, 0, 0, R, R, R, R, 0, 0, 0, 0};

namespace {
// One row per board. Code picks the PCB_Setup case, and several names share one code; 1C0N5S and
// 1C0N both give 32. The same name may appear under different prefixes.
struct TBoardRow {
  uint8_t Prefix;
  const char* Name;
  uint8_t Code;
  uint16_t Year;
};

// Short aliases so the rows stay readable.
constexpr uint8_t HVC = PCB_PREFIX_HVC, NES = PCB_PREFIX_NES, SHVC = PCB_PREFIX_SHVC,
                  SNSP = PCB_PREFIX_SNSP, BSC = PCB_PREFIX_BSC, SGB = PCB_PREFIX_SGB;

// The boards in table order.
const TBoardRow kBoardRows[] = {
    // Famicom / NES
    {HVC, "RROM", 127, 1984}, {HVC, "SROM", 127, 1984}, {HVC, "NROM", 127, 1984},
    {HVC, "NROM-256K", 127, 1984}, {HVC, "CNROM", 131, 1984}, {HVC, "CNROM-256K", 131, 1984},
    {HVC, "UNROM", 173, 1984}, {NES, "RROM-128", 127, 1985}, {NES, "NROM-128", 127, 1986},
    {NES, "NROM-256", 127, 1986}, {NES, "BNROM", 130, 1986}, {NES, "CNROM", 131, 1986},
    {NES, "CNROM-256", 131, 1986}, {NES, "GNROM", 141, 1986}, {NES, "UNROM", 173, 1986},
    {NES, "ANROM", 128, 1987}, {NES, "AN1ROM", 128, 1987}, {NES, "DEROM", 133, 1987},
    {NES, "DE1ROM", 133, 1987}, {NES, "MHROM", 159, 1987}, {NES, "PEEOROM", 159, 1987},
    {NES, "PNROM", 159, 1987}, {NES, "SEROM", 147, 1987}, {NES, "SFROM", 148, 1987},
    {NES, "SGROM", 149, 1987}, {HVC, "SKROM", 153, 1987}, {NES, "SKROM", 153, 1987},
    {NES, "SLROM", 154, 1987}, {HVC, "SMROM", 155, 1987}, {NES, "SNROM", 156, 1987},
    {HVC, "SNROM", 156, 1987}, {NES, "AOROM", 129, 1988}, {NES, "DRROM", 134, 1988},
    {NES, "SBROM", 145, 1988}, {NES, "SCROM", 146, 1988}, {NES, "SC1ROM", 146, 1988},
    {NES, "SFEXPROM", 148, 1988}, {NES, "TEROM", 161, 1988}, {NES, "TFROM", 162, 1988},
    {HVC, "TKROM", 164, 1988}, {HVC, "TLROM", 166, 1988}, {HVC, "TSROM", 171, 1988},
    {NES, "TSROM", 171, 1988}, {NES, "UOROM", 173, 1988}, {HVC, "EKROM", 136, 1989},
    {HVC, "ETROM", 137, 1989}, {NES, "SAROM", 144, 1989}, {NES, "SF1ROM", 148, 1989},
    {NES, "SHROM", 150, 1989}, {HVC, "SIROM", 151, 1989}, {NES, "SJROM", 152, 1989},
    {NES, "SOROM", 157, 1989}, {NES, "TKROM", 164, 1989}, {NES, "TLROM", 166, 1989},
    {NES, "TL1ROM", 166, 1989}, {NES, "TLSROM", 167, 1989}, {NES, "TQROM", 169, 1989},
    {NES, "AMROM", 129, 1990}, {HVC, "ELROM", 135, 1990}, {NES, "ELROM", 135, 1990},
    {NES, "ETROM", 137, 1990}, {HVC, "EWROM", 138, 1990}, {HVC, "FJROM", 139, 1990},
    {HVC, "FKROM", 140, 1990}, {NES, "HKROM", 142, 1990}, {HVC, "TBROM", 160, 1990},
    {HVC, "TGROM", 163, 1990}, {NES, "TGROM", 163, 1990}, {NES, "TVROM", 172, 1990},
    {NES, "CPROM", 132, 1991}, {NES, "EWROM", 138, 1991}, {HVC, "SLRROM", 154, 1991},
    {NES, "SLRROM", 154, 1991}, {NES, "SUROM", 158, 1991}, {NES, "TBROM", 160, 1991},
    {HVC, "TLSROM", 167, 1991}, {NES, "EKROM", 136, 1992}, {HVC, "TFROM", 162, 1992},
    {NES, "JLROM", 143, 1993},
    // Super Famicom
    {SHVC, "1A0N", 1, 1990}, {SHVC, "1A1B", 5, 1990}, {SHVC, "1A3B", 7, 1990},
    {SHVC, "1B0N", 25, 1990}, {SHVC, "1A5B", 9, 1991}, {SHVC, "1B5B", 30, 1991},
    {SHVC, "1J0N", 52, 1992}, {SHVC, "2A0N", 2, 1992}, {SHVC, "2J0N", 53, 1992},
    {SHVC, "2J3B", 60, 1992}, {SHVC, "2J5B", 62, 1992}, {SHVC, "BJ0N", 55, 1992},
    {SHVC, "1J3B", 59, 1992}, {SHVC, "2A3B", 8, 1992}, {SHVC, "2A5B", 10, 1992},
    {SHVC, "1K1B", 81, 1992}, {SHVC, "1C0N5S", 32, 1992}, {SHVC, "1DS0B", 50, 1992},
    {SHVC, "YA0N", 4, 1993}, {SHVC, "BA0N", 3, 1993}, {SHVC, "YJ0N", 56, 1993},
    {SHVC, "3J0N", 54, 1993}, {SHVC, "1A1M", 11, 1993}, {SHVC, "1J1M", 63, 1993},
    {SHVC, "1A3M", 14, 1993}, {SHVC, "1J3M", 68, 1993}, {SHVC, "1A5M", 17, 1993},
    {SHVC, "1J5M", 73, 1993}, {SHVC, "2A1M", 12, 1993}, {SHVC, "2A3M", 15, 1993},
    {SHVC, "2A5M", 18, 1993}, {SHVC, "2J3M", 69, 1993}, {SHVC, "BA3M", 16, 1993},
    {SHVC, "1C0N", 32, 1993}, {SHVC, "2E3M", 51, 1993}, {SHVC, "2B3B", 29, 1993},
    {SHVC, "1K0N", 79, 1993}, {SHVC, "1K1X", 84, 1993}, {SHVC, "2K1X", 85, 1993},
    {SNSP, "1C0N5S", 32, 1993}, {SHVC, "1A7M", 20, 1994}, {SHVC, "BA1M", 13, 1994},
    {SHVC, "BA5M", 19, 1994}, {SHVC, "BJ1M", 66, 1994}, {SHVC, "BJ3M", 71, 1994},
    {SHVC, "BJ5M", 76, 1994}, {SHVC, "3J3M", 70, 1994}, {SHVC, "1B3B", 28, 1994},
    {SHVC, "2K3X", 87, 1994}, {SHVC, "1CA0N5S", 33, 1994}, {SHVC, "1CA6B", 37, 1994},
    {SHVC, "2DC0N", 46, 1994}, {SGB, "N", 101, 1994}, {SGB, "R", 102, 1994},
    {SHVC, "1CA0N6S", 34, 1995}, {SHVC, "1CB0N7S", 41, 1995}, {SHVC, "1CB5B", 42, 1995},
    {SHVC, "LJ3M", 72, 1995}, {SHVC, "2K0N", 80, 1995}, {SHVC, "1L0N3S", 90, 1995},
    {SHVC, "1L0B", 91, 1995}, {SNSP, "1L3B", 92, 1995}, {SHVC, "1L5B", 93, 1995},
    {SHVC, "1L8B", 94, 1995}, {SHVC, "1DC0N", 45, 1995}, {SHVC, "1DE3B", 47, 1995},
    {SHVC, "LDH3C", 49, 1995}, {SHVC, "1A9F", 24, 1996}, {SHVC, "1CB7B", 44, 1996},
    {SHVC, "LJ3R", 78, 1996}, {SHVC, "1L3B", 92, 1996}, {SHVC, "1N0N", 98, 1996},
    {SNSP, "1N0N", 98, 1996}, {SHVC, "LN3B", 99, 1996}, {SHVC, "BDH3B", 48, 1996},
    {SHVC, "MMS", 118, 1997}, {SHVC, "SGB2", 100, 1998}, {SHVC, "1A8F", 23, 1999},
    {SHVC, "2J5M", 74, 0}, {SHVC, "1P0N", 103, 1990}, {SHVC, "2P3B", 104, 1990},
    {SHVC, "2Q5B", 106, 1991}, {SHVC, "4P5B", 107, 1991}, {SHVC, "4PV5B", 108, 1992},
    {SHVC, "8PV5B", 112, 1993}, {SHVC, "1RA3B6S", 111, 1993}, {SHVC, "8X7B", 114, 1994},
    {BSC, "1A5B9P", 119, 1995}, {BSC, "1A5M", 121, 1995}, {BSC, "1A7M", 122, 1995},
    {BSC, "1J3M", 124, 1995}, {BSC, "1J5M", 125, 1996}, {BSC, "1L3B", 126, 1996},
    {SHVC, "2Q0N", 105, 1990}, {SHVC, "4PV7B", 115, 0}, {SHVC, "1R0N", 109, 1992},
    {SHVC, "2QW5B", 110, 1992}, {SHVC, "4QW5B", 113, 1993}, {SHVC, "4RB3B7S-RE", 116, 1993},
    {PCB_PREFIX_NONE, "K-PE1-945", 117, 1991},
};
// PCB_Add drops any rows past kPCBTableMax, so this count is what the table can hold at most.
static_assert(sizeof(kBoardRows) / sizeof(kBoardRows[0]) == 179, "the board table has 179 rows");

// Matched to a row by both prefix and name. Shorter Parts lists are zero-padded to 14 bytes.
struct TBoardExtra {
  uint8_t Prefix;
  const char* Name;
  uint16_t Number;
  uint8_t Parts[14];
  uint16_t WindowMask;
};

// Stored with some rows; no operation reads these fields.
const TBoardExtra kBoardExtras[] = {
    {HVC, "NROM", 0, {2, 3}, 0},
    {NES, "SNROM", 0, {2, 4, 1, 35, 7}, 0x0010},
    {SHVC, "1A0N", 22536, {}, 0},
    {SHVC, "1A1B", 22537, {}, 0},
    {SHVC, "1A3B", 22538, {6, 7, 17, 1}, 0x0002},
    {SHVC, "1B0N", 22540, {}, 0},
    {SHVC, "1A5B", 24439, {}, 0},
    {SHVC, "1B5B", 24468, {}, 0},
    {SHVC, "1P0N", 21945, {}, 0},
    {SHVC, "2P3B", 22427, {}, 0},
    {SHVC, "2Q5B", 24470, {}, 0},
    {SHVC, "4PV5B", 25474, {}, 0},
    {SHVC, "8PV5B", 28626, {5, 5, 5, 5, 5, 5, 5, 5, 7, 46, 32, 32, 18, 1}, 0x0100},
    {SHVC, "1RA3B6S", 28625, {}, 0},
    {SHVC, "8X7B", 32321, {}, 0},
    {SHVC, "4PV7B", 33366, {}, 0},
    {SHVC, "2QW5B", 26011, {}, 0},
    {SHVC, "4QW5B", 28760, {}, 0},
    {SGB, "N", 0, {27, 28, 7, 7, 6, 1}, 0},
};

// Zero-pads to 16 bytes and cuts longer names, with no terminator at exactly 16: "1A0N" becomes
// four letters and twelve zeros. PCB_Find compares all 16 bytes, so its names must be padded the
// same way.
void Name16(const char* name, char (&out)[16]) {
  std::memset(out, 0, sizeof(out));
  size_t n = std::strlen(name);
  std::memcpy(out, name, n > sizeof(out) ? sizeof(out) : n);
}

// The port map runs before the chip is attached.
void DSPBoard(void (*portMap)()) {
  portMap();
  Chip_Attach(UPD77C25Chip);
}
}  // namespace

// Clears the table and the count first, so a second call rebuilds it from scratch rather than
// appending.
void PCB_BuildTable() {
  std::memset(PCBTable, 0, sizeof(PCBTable));
  PCBCount = 0;
  for (const TBoardRow& row : kBoardRows) {
    int index = PCB_Add(row.Code, row.Name, row.Prefix, row.Year);
    // PCB_Add returns PCBCount when the table is full; such a row was not added and gets no
    // extras.
    if (index >= PCBCount) continue;
    // There is no break, so every matching extra is applied in turn and the last one's fields
    // stand.
    for (const TBoardExtra& extra : kBoardExtras) {
      if (extra.Prefix != row.Prefix || std::strcmp(extra.Name, row.Name) != 0) continue;
      PCBTable[index].Number = extra.Number;
      std::memcpy(PCBTable[index].Parts, extra.Parts, sizeof(extra.Parts));
      PCBTable[index].WindowMask = extra.WindowMask;
    }
  }
}

// When full, returns PCBCount unchanged and writes nothing. Otherwise it zeroes the next record,
// so Number, Parts and WindowMask start at 0, and returns its index.
int PCB_Add(uint8_t code, const char* name, uint8_t prefix, uint16_t year) {
  if (PCBCount >= kPCBTableMax) return PCBCount;
  TBoardRecord& r = PCBTable[PCBCount];
  std::memset(&r, 0, sizeof(r));
  r.Code = code;
  Name16(name, r.Name);
  r.Prefix = prefix;
  r.Year = year;
  return PCBCount++;
}

bool PCB_Find(const char* name16, uint8_t prefix, TBoardRecord& out) {
  // Every prefix from EA to WEI is looked up as SHVC.
  if (prefix >= PCB_PREFIX_EA && prefix <= PCB_PREFIX_WEI) prefix = PCB_PREFIX_SHVC;
  // The first match in table order wins; out is left as it was when nothing matches.
  for (int i = 0; i < PCBCount; i++) {
    const TBoardRecord& r = PCBTable[i];
    if (r.Prefix == prefix && std::memcmp(r.Name, name16, 16) == 0) {
      out = r;
      return true;
    }
  }
  return false;
}

const char* PCB_PrefixText(uint8_t prefix) {
  static const char* const kTexts[12] = {"",    "HVC", "NES", "SHVC", "SNSP", "BSC",
                                         "SA1", "SGB", "EA",  "MAXI", "MJSC", "WEI"};
  // The index into the list is what ties a prefix to its text; 12 and above give an empty string.
  return prefix < 12 ? kTexts[prefix] : "";
}

// Only the low four bits count: n = 17 gives 1 << 1 = 2.
uint16_t PCB_AttrValue(uint8_t n) { return static_cast<uint16_t>(1u << (n & 15)); }

// Sets the battery-RAM size code and whether the battery file is used; false keeps the RAM but not
// its file.
void PCB_SetBatteryRAM(uint32_t n, bool battery) {
  SRAM_SetSize(n);
  RAMFile.Enabled = battery;
}

void PCB_MapSRAMWindows(uint16_t mask) {
  // The $6000 pages are forwarded even when no window bit is set.
  SFC_ForwardPages6000();
  // Only bits 0-3 and 8-11 can map a window.
  mask &= 0x0F0F;
  for (int n = 0; n < 16; n++) {
    if (!(mask & (1u << n))) continue;
    // Bit n starts at bank-half index n*32 and covers 16 entries. 0x0C0C keeps bits 2, 3, 10 and
    // 11, so the starts are 64, 96, 320 and 352.
    SFC_SetBankHalfReads(SFC_SRAMRead8K, n * 32, 16);
    SFC_SetBankHalfWrites(SFC_SRAMWrite8K, n * 32, 16);
  }
}

// An unlisted code leaves the map as the loader set it. Within a case, PCB_MapSRAMWindows and the
// DSP port maps come after SFC_ApplyMemoryMap, so they set those bank halves last.
void PCB_Setup(uint8_t code, uint8_t revision) {
  // Size codes for SRAM_SetSize: each step doubles, from 1 for 2 KB to 7 for 128 KB.
  constexpr uint32_t k2K = 1, k4K = 2, k8K = 3, k32K = 5, k64K = 6, k128K = 7;
  switch (code) {
    case 1: case 2: case 4:
      SFC_MapROM32K(); SFC_ApplyMemoryMap(PCBMapA); break;
    case 5:
      SFC_MapROM32K(); PCB_SetBatteryRAM(k2K, true); SFC_ApplyMemoryMap(PCBMapB); break;
    case 7:
      SFC_MapROM32K(); PCB_SetBatteryRAM(k8K, true);
      SFC_ApplyMemoryMap(revision >= 0x20 ? PCBMapC : PCBMapB);
      break;
    case 8:
      SFC_MapROM32K(); PCB_SetBatteryRAM(k8K, true); SFC_ApplyMemoryMap(PCBMapD); break;
    case 9:
      SFC_MapROM32K(); PCB_SetBatteryRAM(k32K, true); SFC_ApplyMemoryMap(PCBMapB); break;
    case 11: case 12: case 13:
      SFC_MapROM32K(); PCB_SetBatteryRAM(k2K, true); SFC_ApplyMemoryMap(PCBMapC); break;
    case 14: case 15: case 16:
      SFC_MapROM32K(); PCB_SetBatteryRAM(k8K, true); SFC_ApplyMemoryMap(PCBMapC); break;
    case 17:
      SFC_MapROM32K(); PCB_SetBatteryRAM(k32K, true); SFC_ApplyMemoryMap(PCBMapC); break;
    case 20:
      SFC_MapROM32K(); PCB_SetBatteryRAM(k128K, true); SFC_ApplyMemoryMap(PCBMapC); break;
    case 25:
      // Map G with a DSP at banks $30 and no battery RAM.
      SFC_MapROM32K(); SFC_ApplyMemoryMap(PCBMapG); DSPBoard(UPD77C25_MapBanks30); break;
    case 28: case 30:
      // Code 28 gets 8 KB and code 30 gets 32 KB; otherwise the two share the layout.
      SFC_MapROM32K(); PCB_SetBatteryRAM(code == 28 ? k8K : k32K, true);
      SFC_ApplyMemoryMap(PCBMapB); DSPBoard(UPD77C25_MapBanks20);
      break;
    case 29:
      SFC_MapROM32K(); PCB_SetBatteryRAM(k8K, true); SFC_ApplyMemoryMap(PCBMapD);
      DSPBoard(UPD77C25_MapBanks60);
      break;
    case 32:
      // These chip cases call no SFC_MapROM function and no SFC_ApplyMemoryMap. The false keeps
      // the RAM size but uses no battery file.
      PCB_SetBatteryRAM(k32K, false); Chip_Attach(MARIOChip); break;
    case 33:
      PCB_SetBatteryRAM(k32K, false); Chip_Attach(GSU1Chip); break;
    case 34:
      PCB_SetBatteryRAM(k64K, false); Chip_Attach(GSU1Chip); break;
    case 37:
      PCB_SetBatteryRAM(k64K, true); Chip_Attach(GSU1Chip); break;
    case 41: case 44:
      // No battery-RAM size is set for these two codes.
      Chip_Attach(GSU2Chip); break;
    case 42:
      PCB_SetBatteryRAM(k32K, true); Chip_Attach(GSU2Chip); break;
    case 47:
      SFC_MapROM32K(); PCB_SetBatteryRAM(k8K, true); SFC_ApplyMemoryMap(PCBMapH); break;
    case 50:
      PCB_SetBatteryRAM(k4K, true); Chip_Attach(SETADSPChip); break;
    case 51:
      PCB_SetBatteryRAM(k8K, true); Chip_Attach(OBC1Chip); break;
    case 52: case 53: case 54: case 55: case 56:
      SFC_MapROM64K(); SFC_ApplyMemoryMap(PCBMapA); break;
    case 59: case 60: case 68: case 71:
      SFC_MapROM64K(); PCB_SetBatteryRAM(k8K, true); SFC_ApplyMemoryMap(PCBMapA);
      PCB_MapSRAMWindows(0x0C0C);
      break;
    case 63: case 66:
      SFC_MapROM64K(); PCB_SetBatteryRAM(k2K, true); SFC_ApplyMemoryMap(PCBMapA);
      PCB_MapSRAMWindows(0x0C0C);
      break;
    case 69:
      SFC_MapROM64K(); PCB_SetBatteryRAM(k8K, true); SFC_ApplyMemoryMap(PCBMapA);
      PCB_MapSRAMWindows(0x0A0A);
      break;
    case 72:
      SFC_MapROM64KExt(); PCB_SetBatteryRAM(k8K, true); SFC_ApplyMemoryMap(PCBMapA);
      PCB_MapSRAMWindows(0x0F00);
      break;
    case 73: case 76:
      SFC_MapROM64K(); PCB_SetBatteryRAM(k32K, true); SFC_ApplyMemoryMap(PCBMapA);
      PCB_MapSRAMWindows(0x0C0C);
      break;
    case 78:
      SFC_MapROM64KExt(); PCB_SetBatteryRAM(k8K, true); SFC_ApplyMemoryMap(PCBMapA);
      Chip_Attach(SRTCChip); PCB_MapSRAMWindows(0x0F00);
      break;
    case 79:
      SFC_MapROM64K(); SFC_ApplyMemoryMap(PCBMapA); DSPBoard(UPD77C25_MapBanks00); break;
    case 80:
      SFC_MapROM64K(); SFC_ApplyMemoryMap(PCBMapA); DSPBoard(UPD77C25_MapBanks00And20); break;
    case 81:
      SFC_MapROM64K(); PCB_SetBatteryRAM(k2K, true); SFC_ApplyMemoryMap(PCBMapA);
      DSPBoard(UPD77C25_MapBanks00); PCB_MapSRAMWindows(0x0C0C);
      break;
    case 84:
      SFC_MapROM64K(); PCB_SetBatteryRAM(k2K, true); SFC_ApplyMemoryMap(PCBMapE);
      DSPBoard(UPD77C25_MapBanks00); PCB_MapSRAMWindows(0x0C0C);
      break;
    case 85:
      SFC_MapROM64K(); PCB_SetBatteryRAM(k2K, true); SFC_ApplyMemoryMap(PCBMapA);
      DSPBoard(UPD77C25_MapBanks00And20); PCB_MapSRAMWindows(0x0A0A);
      break;
    case 87:
      SFC_MapROM64K(); PCB_SetBatteryRAM(k8K, true); SFC_ApplyMemoryMap(PCBMapA);
      DSPBoard(UPD77C25_MapBanks00And20); PCB_MapSRAMWindows(0x0A0A);
      break;
    case 92:
      // Codes 92 and 93 set only the battery RAM; the loader's map stays.
      PCB_SetBatteryRAM(k8K, true); break;
    case 93:
      PCB_SetBatteryRAM(k32K, true); break;
    case 101: case 102:
      Chip_Attach(SGBChip); break;
    case 104:
      SFC_MapROM32K(); PCB_SetBatteryRAM(k8K, true); SFC_ApplyMemoryMap(PCBMapF); break;
    case 106:
      // The chip is attached before the map here, and UPD77C25_MapBanks20 is called directly
      // rather than through DSPBoard.
      Chip_Attach(UPD77C25Chip); SFC_MapROM32K(); PCB_SetBatteryRAM(k32K, true);
      SFC_ApplyMemoryMap(PCBMapI); UPD77C25_MapBanks20();
      break;
    case 117:
      SFC_MapROM32K(); SFC_ApplyMemoryMap(PCBMapJ); PCB_SetBatteryRAM(k8K, true);
      // Attached after the memory map and battery RAM are set, so the DRAM and board-RAM handlers
      // are written last.
      SFC_DRAM_Attach();
      break;
    case 119:
      SFC_MapROM32K(); PCB_SetBatteryRAM(k32K, true); Chip_Attach(BSCMCCChip); break;
    case 121: case 122:
      // No battery RAM is set for these codes.
      SFC_MapROM32KAlt(); SFC_ApplyMemoryMap(PCBMapD); break;
    case 124:
      SFC_MapROM64K(); PCB_SetBatteryRAM(k8K, true); SFC_ApplyMemoryMap(PCBMapA);
      PCB_MapSRAMWindows(0x0C0C);
      break;
    default:
      break;  // the loader's map stays
  }
}

// ---- DRAM board ----

void SFC_DRAMRead(uint32_t address) {
  // The low four bank bits select a 32 KB slice: $83:9ABC gives (3 << 15) | $1ABC = $19ABC.
  DataBus = SFCDRAM[(((address >> 16) & 15) << 15) | (address & 0x7FFF)];
}

void SFC_DRAMWrite(uint32_t address) {
  SFCDRAM[(((address >> 16) & 15) << 15) | (address & 0x7FFF)] = DataBus;
}

// Masks with $1FFF itself, so only the first 8 KB of SRAMBuffer is reached, whatever SRAMMask
// holds.
void SFC_BoardSRAMRead(uint32_t address) { DataBus = SRAMBuffer[address & 0x1FFF]; }

void SFC_BoardSRAMWrite(uint32_t address) { SRAMBuffer[address & 0x1FFF] = DataBus; }

void SFC_DRAM_Map() {
  // Eight bank halves from index $80*2+1 for the DRAM, and eight from $90*2+1 for the 8 KB battery
  // RAM.
  SFC_SetBankHalfReads(SFC_DRAMRead, 0x80 * 2 + 1, 8);
  SFC_SetBankHalfWrites(SFC_DRAMWrite, 0x80 * 2 + 1, 8);
  SFC_SetBankHalfReads(SFC_BoardSRAMRead, 0x90 * 2 + 1, 8);
  SFC_SetBankHalfWrites(SFC_BoardSRAMWrite, 0x90 * 2 + 1, 8);
}

void SFC_DRAM_Attach() {
  // Maps first, then registers the DRAM block so it goes into save states.
  SFC_DRAM_Map();
  State_RegisterBlock(SFCDRAMBlock);
}
