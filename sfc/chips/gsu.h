// Super FX cartridges: the graphics coprocessor and the modules "MARIO",
// "GSU1" and "GSU2" that carry it.
//
// The chip is not clocked. Its scheduler event "GSU-2" comes once a line
// and, while GO and RON are set, runs a batch of 300 steps (600 with CLSR
// bit 0): a step is one dispatched opcode byte (an instruction with all its
// operand bytes, or a prefix) or one reload of the ROM buffer. Code comes
// through a 512-byte cache when it lies within $200 bytes above CBR, else
// straight from the ROM through SFCBankMap; the RAM is the battery-RAM
// store. One byte is always fetched ahead (the pipeline byte), so the byte
// after a jump runs before its target.
//
// Units: gsu.cpp (registers as the S-CPU sees them, memory maps, cache,
// event and batch, reset, state blocks), gsu_ops.cpp (the instruction set
// and its 1024-entry table), gsu_plot.cpp (PLOT, RPIX and the colour
// register).
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "frame/sram.h"
#include "sfc/sfc_bus.h"

extern TChipRecord MARIOChip;
extern TChipRecord GSU1Chip;
extern TChipRecord GSU2Chip;

using TGSUPlotProc = void (*)();
using TGSURpixProc = uint8_t (*)();

// SFR bits.
enum : uint16_t {
  GSU_SFR_Z = 0x0002,
  GSU_SFR_CY = 0x0004,
  GSU_SFR_S = 0x0008,
  GSU_SFR_OV = 0x0010,
  GSU_SFR_GO = 0x0020,
  GSU_SFR_R = 0x0040,
  GSU_SFR_ALT1 = 0x0100,
  GSU_SFR_ALT2 = 0x0200,
  GSU_SFR_B = 0x1000,
  GSU_SFR_IRQ = 0x8000,
};

// The chip: its registers (the 54 bytes of the block "GSU2", in the block's
// order) and its working state beside them.
struct TGSUState {
  // ---- the block "GSU2" ----
  uint16_t R[16] = {};  // R15 the program counter, R14 the ROM-buffer address
  uint16_t SFR = 0;
  uint8_t BRAMR = 0;  // stored only
  uint8_t PBR = 0;    // bank of code fetches and cache fills
  uint8_t ROMBR = 0;  // bank of ROM-buffer reads
  uint8_t CFGR = 0;   // bit 7: STOP raises no interrupt
  uint8_t SCBR = 0;   // screen base / 1024
  uint8_t CLSR = 0;   // bit 0: 600 steps a batch
  uint8_t SCMR = 0;   // colour mode, height, RON (bit 4)
  uint8_t RAMBR = 0;  // RAM bank, 0 or 1
  uint8_t VCR = 0;    // version code
  uint8_t Pipe = 0;   // the code byte fetched ahead
  uint16_t CBR = 0;   // cache base, a multiple of 16
  uint8_t POR = 0;    // plot options
  uint8_t COLR = 0;   // plot colour
  uint16_t RAMAddr = 0;  // address of the last RAM transfer (SBK stores there)
  uint8_t Spare = 0;
  uint8_t ROMBuffer = 0;
  uint16_t Operand = 0;  // immediate of the last IWT or IBT
  // ---- beside the block ----
  uint8_t Cache[512] = {};  // indexed by the code address's bits 0-8
  uint32_t CacheValid = 0;  // bit n: line n of the window above CBR is filled
  uint8_t Sreg = 0, Dreg = 0;  // source and destination register of the next instruction
  uint8_t WriteLatch = 0;      // the S-CPU's last even register write
  int32_t StepBudget = 300;
  int32_t StepsLeft = 0;
  uint16_t HeightRow = 0;  // 32 x the height number of SCMR
  // SFR bits 1-6 while a batch runs, one byte each.
  uint8_t Z = 0, CY = 0, S = 0, OV = 0, GO = 0, RFlag = 0;
  TGSUPlotProc PlotProc = nullptr;
  TGSURpixProc RpixProc = nullptr;
};
extern TGSUState GSUState;

// Size of the block "GSU2", and of the extra block "GSUX" that carries what
// a load needs beside it: the cache with its valid bits, the source and
// destination selections, the write latch and the time to the next batch.
constexpr uint32_t kGSUStateSize = 54;
constexpr uint32_t kGSUExtraSize = 512 + 4 + 3 + 5;
void SFC_GSU_PackBlock(TStatePack& p);
void SFC_GSU_PackExtraBlock(TStatePack& p);

extern TSchedEvent GSUEvent;
// Ticks of one line: the event's period.
constexpr uint32_t kGSUEventDelay = 682u * 8192u;

// Program start: the opcode table (SFC_GSU_BuildOpTable, gsu_ops.cpp).
void SFC_GSU_Init();
void SFC_GSU_BuildOpTable();

void SFC_MARIO_Attach();
void SFC_GSU1_Attach();
void SFC_GSU2_Attach();
// Power-on of the chip with its version code: registers, the S-CPU's
// register and cache pages $30-$33, the state blocks.
void SFC_GSU_Attach(uint8_t version);
void SFC_GSU_ResetHook();
// Banks $40-$7F and $C0-$FF as linear 64 KB banks of the ROM.
void SFC_GSU_MapLinearROM();
// $6000-$7FFF of banks $00-$3F and $80-$BF reach the first 8 KB of the RAM.
void SFC_GSU_InstallRAMWindow();
void SFC_GSU_RAMWindowRead(uint32_t address);
void SFC_GSU_RAMWindowWrite(uint32_t address);

extern const uint8_t GSUMapMARIO[24];
extern const uint8_t GSUMapGSU1[24];
extern const uint8_t GSUMapGSU2[24];

// The event's callback, and one batch of StepBudget steps (the tests call
// it with a budget of their own).
void SFC_GSU_EventProc();
void SFC_GSU_Execute();
// The S-CPU's register pages (handlers of pages $30/$33 and $31/$32).
void SFC_GSU_ReadRegister(uint32_t address);
void SFC_GSU_WriteRegister(uint32_t address);
void SFC_GSU_ReadCache(uint32_t address);
void SFC_GSU_WriteCache(uint32_t address);
// Step budget from CLSR; plot routines and height row from SCMR.
void SFC_GSU_SelectBudget();
void SFC_GSU_SelectPlot();

// ---- for the instruction set and the plotting ----

extern void (*GSUOpTable[1024])();

// The ROM byte at bank:address through the bank map.
inline uint8_t SFC_GSU_ROMByte(uint8_t bank, uint16_t address) {
  return SFCBankMap[((bank << 1) | (address >> 15)) & 0x1FF][address & 0x7FFF];
}

uint8_t SFC_GSU_FillAndRead(uint16_t address);

// The code byte at PBR:address: through the cache inside the window above
// CBR, else from the ROM.
inline uint8_t SFC_GSU_ReadCode(uint16_t address) {
  TGSUState& g = GSUState;
  const uint32_t d = static_cast<uint16_t>(address - g.CBR);
  if (d >= 0x200) return SFC_GSU_ROMByte(g.PBR, address);
  if (!(g.CacheValid & (1u << (d >> 4)))) return SFC_GSU_FillAndRead(address);
  return g.Cache[address & 0x1FF];
}

// The next code byte: reads PBR:R15 into the pipeline and returns the byte
// that stood there. R15 does not move.
inline uint8_t SFC_GSU_Fetch() {
  TGSUState& g = GSUState;
  const uint8_t previous = g.Pipe;
  g.Pipe = SFC_GSU_ReadCode(g.R[15]);
  return previous;
}

// RAM index of a 16-bit address in the bank RAMBR.
inline uint32_t SFC_GSU_RAMIndex(uint16_t address) {
  return ((static_cast<uint32_t>(GSUState.RAMBR) << 16) + address) & SRAMMask;
}

// COLR from a value through POR's nibble options (COLOR and GETC).
void SFC_GSU_SetColor(uint8_t value);

// Byte offsets of 16-byte characters for the four screen layouts (128,
// 160 and 192 lines, and the OBJ layout), by column (x shr 3) and by
// character row (y shr 3); constant data.
struct TGSUCharTables {
  uint16_t Column[4][32];
  uint16_t Row[4][32];
};
extern const TGSUCharTables GSUCharTables;
