// InspectorPages: the texts of the state inspector's register pages and
// memory grid, built from the cells in which the units keep their
// registers (nothing here goes through the bus or changes a unit). The
// window (brovel/shell/ui/inspector.h) puts these rows into its grids and
// value lists as they stand.
//
// Grids: one row per register, cell 0 the name ("2100 INIDISP"), then the
// value in upper-case hex with no prefix: 2 digits for a byte, 4 for a
// 16-bit value, 6 for a 24-bit one. Value lists are set by key, so a key
// occurs once and keeps its last value when a rule gives no new one.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "brovel/core/cpu.h"
#include "brovel/shell/spc700_listing.h"

namespace brovel {

using TGridRow = std::vector<std::string>;
using TGridRows = std::vector<TGridRow>;
using TValueList = std::vector<std::pair<std::string, std::string>>;

// Sets key to value, appending the key when the list lacks it.
void ValueList_Set(TValueList& list, const std::string& key, const std::string& value);
// The value of key, empty when absent.
std::string ValueList_Get(const TValueList& list, const std::string& key);

// Upper-case hex of the low digits x 4 bits.
std::string Inspector_Hex(uint32_t value, int digits);

// The S-CPU's or the SA-1's 8 rows: A, X, Y, S, D (4 digits), PC (PB and
// PC, 6), DB (2), P (2 digits, " E" and "+" or "-").
TGridRows Inspector_CpuRows(const TCPURegs& r);
// The sound CPU's 6 rows, and its 16 I/O bytes ($00F0-$00FF as stored).
TGridRows Inspector_ApuRows(const TSPC700Regs& r);
TGridRows Inspector_SpcRegRows();
// The SA-1's registers as written (53 rows) and its status registers as
// the S-CPU reads them (12 rows).
TGridRows Inspector_Sa1WriteRows();
TGridRows Inspector_Sa1ReadRows();
// The Super FX's registers.
void Inspector_SfxList(TValueList& list);

// "PPU": $2100-$213F as kept by the picture units (60 rows, "??" where
// nothing is kept), the decoded fields, the 128 sprites.
TGridRows Inspector_Ppu1Rows();
void Inspector_Ppu1Detail(TValueList& list);
TGridRows Inspector_OamRows();
// "CPU": $4200-$421F (30 rows), the DMA registers (16 rows of 8 with the
// row's address first, "XX" in the never-read cells), the decoded fields.
TGridRows Inspector_Ppu2Rows();
TGridRows Inspector_DmaRows();
void Inspector_Ppu2Detail(TValueList& list);
// The NES picture unit: 8 rows, the decoded fields, the 64 sprites.
TGridRows Inspector_NesRows();
void Inspector_NesDetail(TValueList& list);
TGridRows Inspector_SprRows();

// The memory grid: 16 rows of 17 cells, the row's address (6 lower-case
// digits, modulo $1000000) then 16 bytes from (baseRow + r) x 16 read
// through the side-effect-free peek: 2 upper-case digits (hex) or the byte
// as one character; empty where open bus answered.
TGridRows Inspector_MemoryRows(uint32_t baseRow, bool hex);

}  // namespace brovel
