/*
 * Emulates the MMC3. Four register pairs on $8000-$FFFF, told apart by address bit 0, set the bank
 * registers, mirroring, RAM protection and the IRQ counter. MMC3_ApplyPRG and MMC3_ApplyCHR map
 * from MMC3Regs, with CHR going through the attached TMMC3Board's window routine when it has one.
 * MMC3_A12Watch, installed as the PPU address hook, clocks the counter. MMC3_AttachBoard runs
 * MMC3_Attach before setting the after-load action, which MMC3_Attach clears.
 */
#include "nes/boards/mmc3.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "nes/boards/boards.h"

namespace {
void MMC3_WriteBank(uint32_t address);       // $8000-$9FFF
void MMC3_WriteMirror(uint32_t address);     // $A000-$BFFF
void MMC3_WriteIRQLatch(uint32_t address);   // $C000-$DFFF
void MMC3_WriteIRQEnable(uint32_t address);  // $E000-$FFFF
void MMC3_ClockCounter();
// The $6000-$7FFF battery RAM guarded by RAMProtect (TKEPROM, TKSROM).
void MMC3_RAMRead(uint32_t address);
void MMC3_RAMWrite(uint32_t address);
}  // namespace

TMMC3Regs MMC3Regs;
constinit TStateBlock MMC3Block = State_Block("MMC3", &MMC3Regs, 14);

namespace {

// The A12 watch's history of the last dots, "MC3X"; a file without it finds
// A12 low all along, as after power-on (MMC3_AfterLoad).
uint8_t historyData[2];
// The 16-bit history travels as two little-endian bytes, packed before saving and unpacked after
// loading.
void HistoryBeforeSave() { Common_PutLE16(historyData, MMC3Regs.A12History); }
void HistoryAfterLoad() { MMC3Regs.A12History = Common_GetLE16(historyData); }
constinit TStateBlock HistoryBlock =
    State_ExtraBlock("MC3X", historyData, sizeof(historyData), HistoryAfterLoad, HistoryBeforeSave);

}  // namespace

void MMC3_RegisterHistoryBlock() { State_RegisterBlock(HistoryBlock); }

void MMC3_AfterLoad() {
  MMC3Regs.A12History = 0;
  MMC3_ApplyAll();
}

namespace {

const TMMC3Board* Board = nullptr;

void MapWindow(uint32_t bank, uint32_t window) {
  if (Board && Board->MapCHRWindow)
    Board->MapCHRWindow(bank, window);
  else
    NES_MapCHR(bank * 1024u, window, 1);
}

}  // namespace

void MMC3_PowerOn() {
  for (uint8_t& r : MMC3Regs.R) r = 0xFF;
  MMC3Regs.Select = 0x80;
  MMC3Regs.Mirror = 0;
  // RAMProtect $40 leaves bit 7 clear, so the guarded RAM reads as open bus and ignores writes
  // until bit 7 is set.
  MMC3Regs.RAMProtect = 0x40;
  MMC3Regs.Counter = 0;
  MMC3Regs.IRQEnable = 0;
  MMC3Regs.Latch = 0;
  MMC3Regs.A12History = 0;
}

void MMC3_Attach() {
  MMC3_PowerOn();
  NESMirrorHook = MMC3_Mirror;
  NESPPUAddressHook = MMC3_A12Watch;
  MMC3Block.AfterLoad = nullptr;
  State_RegisterBlock(MMC3Block);
  MMC3_RegisterHistoryBlock();
}

void MMC3_InstallBoard(const TMMC3Board& board) {
  Board = &board;
  NESPPUAddressHook = MMC3_A12Watch;
  Bus_SetHandlers(0x80, 0x9F, nullptr, MMC3_WriteBank);
  Bus_SetHandlers(0xA0, 0xBF, nullptr, MMC3_WriteMirror);
  Bus_SetHandlers(0xC0, 0xDF, nullptr, MMC3_WriteIRQLatch);
  Bus_SetHandlers(0xE0, 0xFF, nullptr, MMC3_WriteIRQEnable);
}

void MMC3_AttachBoard(const TMMC3Board& board) {
  MMC3_Attach();
  MMC3_InstallBoard(board);
  MMC3Block.AfterLoad = MMC3_AfterLoad;
}

void MMC3_ApplyAll() {
  MMC3_ApplyPRG();
  MMC3_ApplyCHR();
  NESMirrorHook();
}

void MMC3_ApplyPRG() {
  uint32_t r6 = MMC3Regs.R[6] & 0x3F;
  uint32_t r7 = MMC3Regs.R[7] & 0x3F;
  uint32_t lo = r6, hi = 0x3E;
  // Select bit 6 swaps $8000 and $C000: with R6 at 5 and R7 at 9, a clear bit gives banks 5, 9,
  // $3E, $3F, and a set bit gives $3E, 9, 5, $3F.
  if (MMC3Regs.Select & 0x40) {
    lo = 0x3E;
    hi = r6;
  }
  NES_MapPRG(lo * 0x2000u, 0x80, 0x20);
  NES_MapPRG(r7 * 0x2000u, 0xA0, 0x20);
  NES_MapPRG(hi * 0x2000u, 0xC0, 0x20);
  NES_MapPRG(0x3Fu * 0x2000u, 0xE0, 0x20);
}

void MMC3_ApplyCHR() {
  // Select bit 7 moves the two 2 KB banks into windows 4-7 and the four 1 KB banks into windows
  // 0-3; R0 $13 fills its pair with $12 and $13.
  uint32_t x = (MMC3Regs.Select & 0x80) ? 4 : 0;
  MapWindow(MMC3Regs.R[0] & 0xFE, 0 ^ x);
  MapWindow(MMC3Regs.R[0] | 0x01, 1 ^ x);
  MapWindow(MMC3Regs.R[1] & 0xFE, 2 ^ x);
  MapWindow(MMC3Regs.R[1] | 0x01, 3 ^ x);
  for (uint32_t i = 0; i < 4; i++) MapWindow(MMC3Regs.R[2 + i], (4 + i) ^ x);
}

void MMC3_Mirror() {
  if (MMC3Regs.Mirror & 1)
    NES_MirrorHorizontal();
  else
    NES_MirrorVertical();
}

void MMC3_A12Watch() {
  MMC3Regs.A12History =
      static_cast<uint16_t>((MMC3Regs.A12History << 1) | ((NESPPUBusAddress >> 12) & 1));
  // A12 high on exactly the last three dots after at least thirteen low ones.
  if (MMC3Regs.A12History == 0x0007) MMC3_ClockCounter();
}

namespace {
void MMC3_ClockCounter() {
  // A zero counter reloads instead of decrementing, and the IRQ is raised whenever the result is
  // zero with IRQEnable bit 0 set. With latch 2 the clocks take the counter from 0 to 2, 2 to 1,
  // then 1 to 0, raising it on the third clock; latch 0 raises it on every clock.
  if (MMC3Regs.Counter == 0)
    MMC3Regs.Counter = MMC3Regs.Latch;
  else
    MMC3Regs.Counter--;
  if (MMC3Regs.Counter == 0) NESIRQLine |= MMC3Regs.IRQEnable & 1;
}

void MMC3_WriteBank(uint32_t address) {
  uint8_t value = DataBus;
  if ((address & 1) == 0) {
    // Only bits 6 and 7 change any mapping; bits 2-0 just choose which R register the next odd
    // write fills.
    uint8_t changed = value ^ MMC3Regs.Select;
    MMC3Regs.Select = value;
    if (changed & 0x40) MMC3_ApplyPRG();
    if (changed & 0x80) MMC3_ApplyCHR();
  } else {
    uint32_t r = MMC3Regs.Select & 7;
    MMC3Regs.R[r] = value;
    if (r >= 6)
      MMC3_ApplyPRG();
    else
      MMC3_ApplyCHR();
  }
  if (Board && Board->BankWritesMirror) NESMirrorHook();
}

void MMC3_WriteMirror(uint32_t address) {
  if ((address & 1) == 0) {
    MMC3Regs.Mirror = DataBus;
    if (!(Board && Board->OwnNametables)) NESMirrorHook();
  } else {
    MMC3Regs.RAMProtect = DataBus;
  }
}

// An odd address clears the counter, so the next clock reloads it from Latch.
void MMC3_WriteIRQLatch(uint32_t address) {
  if ((address & 1) == 0)
    MMC3Regs.Latch = DataBus;
  else
    MMC3Regs.Counter = 0;
}

void MMC3_WriteIRQEnable(uint32_t address) {
  // Even addresses disable and odd addresses enable; both clear the pending IRQ in bit 0 of
  // NESIRQLine.
  MMC3Regs.IRQEnable = address & 1;
  NESIRQLine &= 0xFE;
}

void MMC3_RAMRead(uint32_t address) {
  if (MMC3Regs.RAMProtect & 0x80)
    NES_SRAMRead8K(address);
  else
    Bus_OpenBusRead(address);
}

void MMC3_RAMWrite(uint32_t address) {
  // Writes need bit 7 set and bit 6 clear; reads need only bit 7.
  if ((MMC3Regs.RAMProtect & 0xC0) == 0x80) NES_SRAMWrite8K(address);
}
}  // namespace

void MMC3_InstallRAM() {
  Bus_SetHandlers(0x60, 0x7F, MMC3_RAMRead, MMC3_RAMWrite);
}

// ---- TKEPROM: the generic board with battery RAM ("Nintendo MMC3") ----

namespace {

const TMMC3Board kTKEPROMBoard = {nullptr, false, false};

void TKEPROMAttach() {
  MMC3_AttachBoard(kTKEPROMBoard);
  MMC3_InstallRAM();
}

}  // namespace

constinit TChipRecord MMC3Chip = Chip_Record("Nintendo MMC3", TKEPROMAttach, nullptr, MMC3_ApplyAll);
