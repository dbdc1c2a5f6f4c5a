// SuperFX: the Super FX coprocessor of Super FX cartridges (the GSU core)
// and its host side (SFX: the S-CPU's register window $3000-$303F, the
// cache window $3100-$32FF). The core has no cycle timing: at the end of
// every scanline, while GO (SFR bit 5) and RON (SCMR bit 4) are set, it runs
// one burst of a fixed number of instructions (300, or 600 while CLSR bit 0
// is set). Code and the ROM buffer come through RomBankBase (bounded: an
// address outside the image reads 0), RAM and the screen from BatteryRAM;
// none of its accesses cost the S-CPU time. Instructions are never fetched
// from the cache RAM: CACHE only fills it, the host reads and writes it.
//
// Dispatch is one jump through a 1,024-entry table indexed by the prefix
// mode (ALT1 + 2 x ALT2) x 256 + opcode; every register form has its own
// handler with the register built in. The pipeline byte holds the opcode
// fetched ahead: a handler starts with R15 on the byte after its opcode and
// that byte in the pipe, so a change of R15 takes effect one byte later.
//
// STOP raises the S-CPU's cartridge-chip request (IrqSources bit 1) unless
// CFGR bit 7 is set; the host acknowledges by reading SFR's high byte. The
// state goes into the "SGSU" chunk: a program runs across frames.
#pragma once

#include <array>
#include <cstdint>

namespace brovel {

struct TGSUState {
  uint16_t R[16];
  uint16_t SFR;
  uint8_t PBR, ROMBR, RAMBR, CFGR, SCBR, CLSR, SCMR, BRAMR, POR, COLR;
  uint16_t CBR;
  uint8_t Pipe;        // the opcode fetched ahead
  uint8_t RomBuffer;   // the byte at ROMBR:R14
  uint8_t Cache[512];
  uint8_t WriteLatch;  // the host's low byte of a register write
  uint8_t From, To;    // source and destination register numbers
  // SFR's low-byte flags while a burst runs, 0 or 1.
  uint8_t FlagZ, FlagCY, FlagS, FlagOV, FlagGO, FlagR;
  uint16_t Budget;     // 300 or 600
  int16_t Counter;     // instructions left in the burst
  uint16_t ColourMode;  // SCMR bits 0-1, when the host writes SCMR
  uint16_t HeightMode;  // 0, 32, 64, 96
  uint32_t ScreenBase;  // BatteryRAM offset, SCBR x 1024 when the host writes SCBR
  uint32_t RamBase;     // BatteryRAM offset of the RAM bank, 0 or 65536
  uint32_t LastRamAddress;  // BatteryRAM offset of the last RAM load or store
  // Derived from PBR and ROMBR through RomBankBase.
  uintptr_t CodeBase, RomBase;
};
extern TGSUState GSU;

// Register values of the core's reset (the loader and the Reset command).
void GSU_Reset();
// One burst (the line end, while GO and RON are set).
void GSU_RunLine();
// Opcode table: 4 x 256 handlers.
using TGsuHandler = void (*)();
extern const std::array<TGsuHandler, 1024> GsuOpcodeTable;

// The S-CPU's cartridge-chip request from the core (SFR bit 15).
bool GSU_ChipIrqPending();

// ---- host side ----

// The loader's chip row (code 7): the register and cache pages beside the
// RAM windows, and the reset.
void SFX_Wire();
void SFX_Reset();
uint8_t SFX_ReadRegister(uint8_t bank, uint16_t address);
// The debugger's peek of the register pages ($30, $33, $34), installed
// after the view's copy: reading SFR's high byte acknowledges nothing.
uint8_t SFX_PeekRegister(uint8_t bank, uint16_t address);
void SFX_AfterCopy();
void SFX_WriteRegister(uint8_t bank, uint16_t address, uint8_t value);
uint8_t SFX_ReadCache(uint8_t bank, uint16_t address);
void SFX_WriteCache(uint8_t bank, uint16_t address, uint8_t value);
// The line runner's line end: a burst when GO and RON are set.
void SFX_LineEnd();

// The "SGSU" chunk: header (tag, length) and the body
//   0 R0-R15 (32)      32 SFR (2)        34 PBR  35 ROMBR  36 RAMBR  37 CFGR
//  38 SCBR  39 CLSR    40 SCMR  41 BRAMR  42 POR  43 COLR   44 CBR (2)
//  46 pipe  47 ROM buffer  48 write latch  49 from  50 to
//  51 colour mode  52 height mode  53 screen base (4)  57 last RAM offset (4)
//  61 cache (512)
// The flags live in SFR between bursts; the bases are derived again from
// PBR, ROMBR and RAMBR. Out-of-range values (a register number above 15, a
// colour mode above 3, a height mode other than 0/32/64/96, an offset past
// BatteryRAM) are refused (GSU_CheckState says why).
constexpr uint32_t kSGSUChunkBody = 573;
void GSU_SaveState(uint8_t* out);
const char* GSU_CheckState(const uint8_t* body);
void GSU_LoadState(const uint8_t* body, uint32_t length);

}  // namespace brovel
