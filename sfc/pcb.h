// Cartridge boards: the table of Famicom/NES and Super Famicom boards by
// name, the look-up the loader runs with a database record's board name,
// and the set-up that turns a Super Famicom board into a memory map.
#pragma once

#include <cstdint>

#include "frame/state.h"

// Prefix types of board names.
enum : uint8_t {
  PCB_PREFIX_NONE = 0,
  PCB_PREFIX_HVC = 1,
  PCB_PREFIX_NES = 2,
  PCB_PREFIX_SHVC = 3,
  PCB_PREFIX_SNSP = 4,
  PCB_PREFIX_BSC = 5,
  PCB_PREFIX_SA1 = 6,
  PCB_PREFIX_SGB = 7,
  PCB_PREFIX_EA = 8,
  PCB_PREFIX_MAXI = 9,
  PCB_PREFIX_MJSC = 10,
  PCB_PREFIX_WEI = 11,
};

struct TBoardRecord {
  uint8_t Code;  // Super Famicom 1-126, Famicom/NES 127 and up
  uint16_t Year;
  uint16_t Number;
  char Name[16];  // without prefix, zero-padded
  uint8_t Prefix;
  uint8_t Parts[14];
  uint8_t Reserved[2];
  uint16_t WindowMask;
};

constexpr int kPCBTableRoom = 256;
constexpr int kPCBTableMax = 255;

extern TBoardRecord PCBTable[kPCBTableRoom];
extern int PCBCount;
// The board of the loaded game (cleared by the loader before every load).
extern TBoardRecord CurrentBoard;
// The DRAM of the 256 KB DRAM board.
constexpr uint32_t kSFCDRAMSize = 262144;
extern uint8_t SFCDRAM[kSFCDRAMSize];
extern TStateBlock SFCDRAMBlock;

// Clears the table and adds the 179 boards in their fixed order.
void PCB_BuildTable();
// Appends a record (the name is cut or zero-padded to 16 bytes); the index,
// or the count when the table is full.
int PCB_Add(uint8_t code, const char* name, uint8_t prefix, uint16_t year);
// The first record whose 16 name bytes and prefix type match; prefix types
// 8-11 are searched as 3. The output is untouched when nothing matches.
bool PCB_Find(const char* name16, uint8_t prefix, TBoardRecord& out);
const char* PCB_PrefixText(uint8_t prefix);
uint16_t PCB_AttrValue(uint8_t n);
// The board set-up by board code; revision is the database's board
// revision byte.
void PCB_Setup(uint8_t code, uint8_t revision);
// n: SRAM size code (1 KB shl n).
void PCB_SetBatteryRAM(uint32_t n, bool battery);
void PCB_MapSRAMWindows(uint16_t mask);

void SFC_DRAM_Map();
void SFC_DRAM_Attach();
void SFC_DRAMRead(uint32_t address);
void SFC_DRAMWrite(uint32_t address);
void SFC_BoardSRAMRead(uint32_t address);
void SFC_BoardSRAMWrite(uint32_t address);

// The memory-map strings of the boards (24 raw characters each).
extern const uint8_t PCBMapA[24], PCBMapB[24], PCBMapC[24], PCBMapD[24], PCBMapE[24],
    PCBMapF[24], PCBMapG[24], PCBMapH[24], PCBMapI[24], PCBMapJ[24];
