// SA1: the SA-1 chip of SA-1 cartridges beside its processor, which is the
// second instance of the 65816 core (SA1CPU, brovel/core/cpu.h). The unit
// holds the register block ($2200-$22FF written, $2300-$230F read), the
// 2 KB I-RAM with its per-page write protection, the battery RAM as BW-RAM
// with its two windows, linear banks and write protection, the ROM bank
// registers (they rewrite RomBankBase), the interrupt flags between the two
// processors, and the working units: DMA between ROM, BW-RAM and I-RAM,
// character conversion (type 1 during the S-CPU's DMA, type 2 row by row),
// the bitmap views of BW-RAM, the multiply / divide / sum unit and the
// variable-length bit reader. Every unit works at once inside the register
// access that triggers it; only the processor takes time (one line unit a
// cycle, caught up after every S-CPU step by the line runner).
//
// Interrupts keep one flag per source: SfrFlags bits 7 (SCNT) and 5
// (character conversion) towards the S-CPU, CfrFlags bits 7 (CCNT), 5
// (DMA end) and 4 (NMI) towards the SA-1. An event sets its flag whatever
// the enables say (a program may poll it); each processor's request line
// is the OR of its flags under its enable register (SIE, CIE), so
// acknowledging or disabling one source leaves another pending. The lines
// are derived from the flags after every change and after a state load.
// The NMI is an edge: raised by CCNT bit 4 only while CIE bit 4 is set.
#pragma once

#include <cstdint>

namespace brovel {

struct TSA1State {
  uint8_t IRAM[2048];
  // ---- registers, as written ----
  uint8_t CCNT, SIE, SIC, SCNT, CIE, CIC;
  uint16_t CRV, CNV, CIV, SNV, SIV;
  uint8_t TMC, CTR;
  uint16_t HCNT, VCNT;
  uint8_t XB[4];  // CXB, DXB, EXB, FXB
  uint8_t BMAPS, BMAP, SBWE, CBWE, BWPA, SIWP, CIWP;
  uint8_t DCNT, CDMA;
  uint32_t SDA, DDA;  // 24 bits
  uint16_t DTC;
  uint8_t BBF;
  uint8_t BRF[16];
  uint8_t MCNT;
  uint16_t MA, MB;
  uint8_t VBD;
  uint32_t VDA;  // 24 bits
  // ---- flags and results ----
  uint8_t SfrFlags;  // bit 7 IRQ from the SA-1, bit 5 character conversion
  uint8_t CfrFlags;  // bit 7 IRQ from the S-CPU, bit 6 timer (never), bit 5 DMA end, bit 4 NMI
  uint16_t HLatch, VLatch;
  uint64_t MathResult;  // 40 bits
  uint8_t MathOverflow;
  uint8_t Version;
  // ---- derived from the registers (SA1_Apply) ----
  uint8_t VectorsC[16];   // CNV, CRV, CIV at $A, $C, $E
  uint8_t VectorsS[16];   // SNV, SIV at $A, $E
  uint8_t OverrideS[16];  // $FF where the S-CPU reads VectorsS
  uint32_t WindowBaseS, WindowBase;
  uint32_t ProtectLimitS, ProtectLimit;
  uint8_t DmaSource;       // 0 the S-CPU's bus, 1 BW-RAM, 2 I-RAM
  uint8_t Depth;           // 2, 4 or 8 bits per pixel
  uint8_t TileBytes;       // 16, 32 or 64
  uint16_t LineStride;     // bytes per bitmap row
  uint16_t TilesPerLine;
  uint8_t BitStep;         // 1-16
  // ---- working state ("SAX1") ----
  uint8_t ConversionActive;
  uint16_t TileIndex, ByteIndex;
  uint8_t BitPos;  // 0-16
};
extern TSA1State SA1;

// The loader's chip row (code 5): the cartridge view before the copy, the
// reset, and the S-CPU's and the SA-1's views apart after the copy.
void SA1_Wire();
void SA1_Reset();
void SA1_AfterCopy();
// Sa1Running from CCNT, the vector images, the four ROM slots, the window
// bases, the protection limits, the DMA route and conversion settings, the
// request lines.
void SA1_Apply();

// The register pages, for both processors.
uint8_t SA1_ReadRegister(uint8_t bank, uint16_t address);
// Page $23 for the debugger's peek: the same bytes without the latches'
// and the bit reader's steps.
uint8_t SA1_PeekRegister(uint8_t bank, uint16_t address);
void SA1_WriteRegister(uint8_t bank, uint16_t address, uint8_t value);

// The S-CPU's cartridge-chip request from the SA-1 (SfrFlags under SIE).
bool SA1_ChipIrqPending();

// The "SAS1" chunk: header (tag, 2148), the SA-1 instance's 16 register
// bytes, then the 2,132 bytes of the unit (flags, results, registers,
// I-RAM).
// Loading it starts what "SAX1" and "SAX2" hold as after a reset: no
// conversion, the bit position and the counter latches 0, the processor
// running without requests but those its flags make. Interrupt flags of no
// source and an index high byte with an 8-bit index are refused.
constexpr uint32_t kSAS1ChunkBody = 2148;
void SA1_SaveState(uint8_t* out);
const char* SA1_CheckState(const uint8_t* body);
void SA1_LoadState(const uint8_t* body, uint32_t length);
// The "SAX1" chunk, what "SAS1" leaves out:
//   0 conversion active    1 tile index (2)    3 byte index (2)
//   5 bit position         6 SA-1 processor: bit 0 waiting, bit 1 stopped
//   7 SA-1 NMI pending
// The check refuses flags other than 0 and 1, a tile index past the
// widest row, a byte index past the tile CDMA sets up, a bit position past
// 16 and a NMI request without its CFR flag; CDMA and CFR come from the
// file's "SAS1" body (nullptr: the unit's).
constexpr uint32_t kSAX1ChunkBody = 8;
void SA1_SaveExtra(uint8_t* out);
const char* SA1_CheckExtra(const uint8_t* body, const uint8_t* sas1);
void SA1_LoadExtra(const uint8_t* body, uint32_t length);
// The "SAX2" chunk, what "SAS1" and "SAX1" leave out:
//   0 the SA-1 processor's dispatch cells (CPU_PutDispatchCells, 4)
//   4 the H counter latch (2)   6 the V counter latch (2)
// The check refuses what CPU_CheckDispatchCells refuses and, as "SAX1"'s
// does, a NMI request without its CFR flag (CFR from "SAS1", nullptr: the
// unit's).
constexpr uint32_t kSAX2ChunkBody = 8;
void SA1_SaveMore(uint8_t* out);
const char* SA1_CheckMore(const uint8_t* body, const uint8_t* sas1);
void SA1_LoadMore(const uint8_t* body, uint32_t length);

}  // namespace brovel
