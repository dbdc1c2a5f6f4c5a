// SA-1 cartridges: a second 65816 beside the S-CPU with 2 KB of internal
// RAM (I-RAM), the cartridge's battery RAM (BW-RAM) with bitmap views, a
// multiply/divide/sum unit, a bit reader over the ROM, ROM bank mapping, a
// DMA and character-conversion unit, and the message and interrupt
// registers between the two processors. The module "SA-1".
//
// The SA-1's processor is a second instance of the 65816 core (SA1CPU) on
// its own handler tables (SA1ReadHandlers, SA1WriteHandlers, indexed as the
// S-CPU's), with no access lengths: its event "SA1" runs one micro-step per
// S-CPU clock (8192 ticks), and each access to BW-RAM, each DMA byte and
// each S-CPU ROM read made while the SA-1 reads ROM delays the next
// micro-step by one period (the wait counter). The event runs the steps due
// before the next event of another chip at once, as they would come one by
// one: nothing the other chips see moves between two of their events.
//
// Units: sa1.cpp (registers with their writer and reader rules, interrupt
// lines, arithmetic, bit reader, processor, event, state blocks) and
// sa1_bus.cpp (both memory maps, ROM banks, BW-RAM and bitmap views, DMA,
// character conversion).
#pragma once

#include <cstdint>

#include "cpu/cpu_65816.h"
#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "frame/trace.h"

extern TChipRecord SA1Chip;
extern T65816 SA1CPU;
extern TSchedEvent SA1Event;
extern TBusHandler SA1ReadHandlers[kHandlerCount];
extern TBusHandler SA1WriteHandlers[kHandlerCount];
// The SA-1's trace slot (frame/trace.h) for the debugger; no step of its
// core calls it.
extern TTraceHook SA1_TraceHook;

// Ticks of one SA-1 event period (two master clocks).
constexpr uint32_t kSA1Ticks = 8192;

// Access class of the SA-1's current micro-step.
enum : uint8_t { SA1_CLASS_NONE = 0, SA1_CLASS_ROM = 1, SA1_CLASS_IRAM = 2, SA1_CLASS_BWRAM = 3 };

// Which processor writes or reads a register.
enum : uint8_t { SA1_BY_SCPU = 1, SA1_BY_SA1 = 2 };

// The chip (the core's registers live in SA1CPU).
struct TSA1State {
  uint8_t IRAM[2048] = {};
  // ---- registers ----
  uint8_t CCNT = 0, SIE = 0;
  uint16_t CRV = 0, CNV = 0, CIV = 0;  // the SA-1's reset, NMI and IRQ vectors
  uint8_t SCNT = 0, CIE = 0;
  uint16_t SNV = 0, SIV = 0;  // the S-CPU's substitute NMI and IRQ vectors
  uint8_t TMC = 0, CTR = 0;
  uint16_t HCNT = 0, VCNT = 0;
  uint8_t XB[4] = {0, 1, 2, 3};  // CXB, DXB, EXB, FXB
  uint8_t BMAPS = 0, BMAP = 0, SBWE = 0, CBWE = 0, BWPA = 0, SIWP = 0, CIWP = 0;
  uint8_t DCNT = 0, CDMA = 0;
  uint32_t SDA = 0, DDA = 0;  // 24 bits
  uint16_t DTC = 0;
  uint8_t BBF = 0, MCNT = 0;
  uint16_t MA = 0, MB = 0;
  uint64_t MR = 0;  // 40 bits
  uint8_t OF = 0, VBD = 0;
  uint32_t VDA = 0;  // 24 bits
  uint8_t BRF[8] = {};
  uint8_t VC = 0x10;
  uint8_t SFlags = 0;  // S-CPU side: bit 7 IRQ from the SA-1, bit 5 character conversion
  uint8_t CFlags = 0;  // SA-1 side: bit 7 IRQ from the S-CPU, bit 5 DMA end, bit 4 NMI
  uint16_t HCR = 0, VCR = 0;
  // ---- working state ----
  uint16_t Wait = 1;    // event periods until the next micro-step
  uint8_t Class = 0;    // SA1_CLASS_... of the current micro-step
  uint8_t IRQLine = 0;  // the SA-1 core's IRQ lines
  uint8_t NMIPending = 0, NMICondition = 0;
  uint8_t BitPos = 0, BitStep = 16;
  // Character conversion: type 1 under way, the character counter within
  // the line, the read index (type 1) or row index (type 2), and what CDMA
  // selects.
  uint8_t Type1 = 0, CharCounter = 0, Index = 0;
  uint8_t CharsPerLine = 1, CharSize = 64, RowBytes = 8, Depth = 8;
  uint16_t Stride = 8;
  uint8_t DMARunning = 0;   // a normal DMA is under way (its writes start nothing)
  uint8_t BWRAMMapped = 0;  // SA1_UpdateMaps has installed the BW-RAM regions
};
extern TSA1State SA1;

// The block "SA-1" (2168 bytes) and the extra block "SA1X": the wait
// counter, access class, NMI-pending flag, bit position, the type-1 flag,
// character counter and read/row index, and the time to the next step.
constexpr uint32_t kSA1StateSize = 2168;
constexpr uint32_t kSA1ExtraSize = 16;
void SA1_PackBlock(TStatePack& p);
void SA1_PackExtraBlock(TStatePack& p);

// Program start: the processor's wiring.
void SA1_Init();
// Attach hook: the record cleared, both maps but the BW-RAM views, the
// state blocks. Reset hook: the registers' reset values, the SA-1 stopped.
void SA1_Start();
void SA1_ResetChip();
// Installs the BW-RAM regions on both sides once the cartridge has battery
// RAM (the loader calls it after attaching the module).
void SA1_UpdateMaps();
// Interrupt lines, ROM banks, conversion settings, running or stopped by
// CCNT bit 5, wait counter 1.
void SA1_Refresh();

// The processor: the event's callback, start and stop.
void SA1_Step();
void SA1_Run();
void SA1_Halt();
void SA1_ResetCPU();

// Registers ($2200-$22FF written, $2300-$23FF read) for the processor named.
void SA1_WriteRegister(uint8_t low, uint8_t value, uint8_t writer);
// False when the register does not answer that reader (the bus keeps its byte).
bool SA1_ReadRegister(uint8_t low, uint8_t reader, uint8_t& value);
void SA1_UpdateSCPUIRQ();
void SA1_UpdateSA1Lines();

// ---- sa1_bus.cpp ----
void SA1_BuildMaps();
void SA1_InstallSCPUMap();
void SA1_MapROMBanks();
// The handlers that follow BMAP, BBF and the type-1 flag.
void SA1_SelectViews();
// CDMA written: the settings, the read/row index and counter from 0.
void SA1_ApplyCDMA(uint8_t value);
// The settings from CDMA as it stands (bit 7 ends type 1).
void SA1_DeriveCDMA();
void SA1_StartDMA(bool toBWRAM);
void SA1_Type1Start();
void SA1_Type2Row();
uint8_t SA1_BusRead(uint8_t bank, uint16_t address, uint8_t data);
void SA1_BusWrite(uint8_t bank, uint16_t address, uint8_t data);

// ---- the debugger ----
void SA1_GetRegisters(T65816Registers& out);
// A read through the SA-1's map that neither waits nor moves the bit reader.
uint8_t SA1_BusReadUntimed(uint8_t bank, uint16_t address);
