/*
 * Emulates the MMC1 serial interface and the generic SKEPROM boards built on it. Each write to
 * $8000-$FFFF goes through SerialWrite, which feeds one bit into MMC1Regs.Shift and, on the fifth,
 * calls the store routine for that address range. The store routines update MMC1Regs and re-map
 * through the attached TMMC1Board's hooks and NESMirrorHook. MMC1_CycleWatch, run as the CPU cycle
 * hook, fills the history that SerialWrite checks to drop back-to-back writes. MMC1_AttachBoard
 * sets Board, runs MMC1_Attach, then installs the four handlers and the after-load action that
 * MMC1_Attach clears.
 */
#include "nes/boards/mmc1.h"

#include "frame/bus.h"
#include "nes/boards/boards.h"

namespace {
void MMC1_WriteControl(uint32_t address);
void MMC1_WriteCHR0(uint32_t address);
void MMC1_WriteCHR1(uint32_t address);
void MMC1_WritePRG(uint32_t address);
}  // namespace

TMMC1Regs MMC1Regs;

namespace {

// A shift register holds its end marker at bit 4 or below with only zeros
// under it.
const char* CheckShift(const uint8_t* data, uint32_t size) {
  if (size != 5) return nullptr;
  const uint8_t s = data[4];
  // s & -s is the lowest set bit, taken as the end marker: $10 and $88 pass, while 0 and $20 are
  // refused.
  if (s == 0 || (s & static_cast<uint8_t>(-s)) > 0x10) return "shift register out of range";
  return nullptr;
}

// The cycle watch's history of the last cycles, "MC1X"; a file without it
// finds no write among them, as after power-on.
constinit TStateBlock HistoryBlock = State_ExtraBlock("MC1X", &MMC1Regs.History, 1);

}  // namespace

constinit TStateBlock MMC1Block = State_Checked(State_Block("MMC1", &MMC1Regs.Control, 5), CheckShift);

namespace {

const TMMC1Board* Board = nullptr;

void AfterLoad() {
  // All ones records no write among the last cycles, so the first write after loading is not
  // dropped.
  MMC1Regs.History = 0xFF;
  MMC1_ApplyAll();
}

void ApplyPRG() {
  if (Board) Board->ApplyPRG();
}

void ApplyCHR() {
  if (Board) Board->ApplyCHR();
}

// Shifts value bit 0 in; on the fifth bit delivers the five bits to store.
void SerialWrite(void (*store)(uint8_t)) {
  // Two writes on consecutive cycles (read-modify-write instructions): the
  // second is not seen.
  if ((MMC1Regs.History & 0x40) == 0) return;
  uint8_t value = DataBus;
  // Bit 7 set empties the shift register and forces Control bits 3-2 on ($C000 fixed to the last
  // bank); since that changes only PRG banking, only PRG is re-applied.
  if (value & 0x80) {
    MMC1Regs.Shift = 0x10;
    MMC1Regs.Control |= 0x0C;
    ApplyPRG();
    return;
  }
  uint8_t out = MMC1Regs.Shift & 1;
  // New bits enter at bit 7 and the marker moves down one place per write; it drops out on the
  // fifth, when bits 7-3 hold the five data bits with the first write lowest, so bits 1, 0, 1, 1,
  // 0 in that order deliver $0D.
  MMC1Regs.Shift = static_cast<uint8_t>((MMC1Regs.Shift >> 1) | ((value & 1) << 7));
  if (!out) return;
  uint8_t delivered = MMC1Regs.Shift >> 3;
  MMC1Regs.Shift = 0x10;
  store(delivered);
}

void StoreControl(uint8_t v) {
  MMC1Regs.Control = v;
  ApplyPRG();
  ApplyCHR();
  NESMirrorHook();
}

void StoreCHR0(uint8_t v) {
  MMC1Regs.CHR0 = v;
  ApplyCHR();
  // Boards whose PRG banking reads CHR register bits need PRG re-mapped after a CHR write.
  if (Board && Board->CHRWritesApplyPRG) ApplyPRG();
}

void StoreCHR1(uint8_t v) {
  MMC1Regs.CHR1 = v;
  ApplyCHR();
  if (Board && Board->CHRWritesApplyPRG) ApplyPRG();
}

void StorePRG(uint8_t v) {
  MMC1Regs.PRG = v;
  ApplyPRG();
}

}  // namespace

void MMC1_Attach() {
  MMC1Regs.History = 0xFF;
  MMC1Regs.Control = 0x0C;
  MMC1Regs.CHR0 = 0;
  MMC1Regs.CHR1 = 0;
  MMC1Regs.PRG = 0;
  MMC1Regs.Shift = 0x10;
  NESMirrorHook = MMC1_Mirror;
  NESCPUCycleHook = MMC1_CycleWatch;
  // Cleared here so that a board attaching the chip without MMC1_AttachBoard gets no after-load
  // action; MMC1_AttachBoard sets it afterwards.
  MMC1Block.AfterLoad = nullptr;
  State_RegisterBlock(MMC1Block);
  State_RegisterBlock(HistoryBlock);
}

void MMC1_AttachBoard(const TMMC1Board& board) {
  Board = &board;
  MMC1_Attach();
  Bus_SetHandlers(0x80, 0x9F, nullptr, MMC1_WriteControl);
  Bus_SetHandlers(0xA0, 0xBF, nullptr, MMC1_WriteCHR0);
  Bus_SetHandlers(0xC0, 0xDF, nullptr, MMC1_WriteCHR1);
  Bus_SetHandlers(0xE0, 0xFF, nullptr, MMC1_WritePRG);
  MMC1Block.AfterLoad = AfterLoad;
}

void MMC1_ApplyAll() {
  ApplyPRG();
  ApplyCHR();
  NESMirrorHook();
}

void MMC1_CycleWatch() {
  MMC1Regs.History = static_cast<uint8_t>((MMC1Regs.History >> 1) | ((BusCycle & 1) << 7));
}

void MMC1_Mirror() {
  switch (MMC1Regs.Control & 3) {
    case 0: NES_MirrorSingleA(); break;
    case 1: NES_MirrorSingleB(); break;
    case 2: NES_MirrorVertical(); break;
    default: NES_MirrorHorizontal(); break;
  }
}

namespace {
void MMC1_WriteControl(uint32_t) { SerialWrite(StoreControl); }
void MMC1_WriteCHR0(uint32_t) { SerialWrite(StoreCHR0); }
void MMC1_WriteCHR1(uint32_t) { SerialWrite(StoreCHR1); }
void MMC1_WritePRG(uint32_t) { SerialWrite(StorePRG); }
}  // namespace

void MMC1_GenericPRG(uint32_t outer) {
  uint32_t lo, hi;
  uint8_t prg = MMC1Regs.PRG;
  // Example: PRG 5 in 32 KB mode maps banks 4 and 5; with Control $0C it maps 5 and 15; with $08
  // it maps 0 and 5. Outer 16 with PRG 3 and Control $0C gives banks 19 and 31.
  if ((MMC1Regs.Control & 0x08) == 0) {  // 32 KB mode
    lo = prg & 0x0E;
    hi = (prg | 1) & 0x0F;
  } else if (MMC1Regs.Control & 0x04) {  // $8000 switchable, $C000 fixed last
    lo = prg & 0x0F;
    hi = 15;
  } else {  // $8000 fixed first, $C000 switchable
    lo = 0;
    hi = prg & 0x0F;
  }
  NES_MapPRG((lo + outer) * 0x4000u, 0x80, 0x40);
  NES_MapPRG((hi + outer) * 0x4000u, 0xC0, 0x40);
}

void MMC1_GenericCHR(uint8_t mask) {
  uint32_t lo, hi;
  if (MMC1Regs.Control & 0x10) {  // two 4 KB banks
    lo = MMC1Regs.CHR0 & mask;
    hi = MMC1Regs.CHR1 & mask;
  } else {  // one 8 KB bank
    // In 8 KB mode bit 0 of CHR0 is ignored: CHR0 $07 maps 4 KB banks 6 and 7.
    lo = MMC1Regs.CHR0 & mask & 0x1E;
    hi = (MMC1Regs.CHR0 | 1) & mask;
  }
  NES_MapCHR(lo * 0x1000u, 0, 4);
  NES_MapCHR(hi * 0x1000u, 4, 4);
}

void MMC1_SplitRAMRead(uint32_t address, uint8_t select) {
  if (MMC1_PRGRAMOff())
    Bus_OpenBusRead(address);
  else if (MMC1Regs.CHR0 & select)
    NES_SRAMRead8K(address);
  else
    NESCartRAMRead(address);
}

void MMC1_SplitRAMWrite(uint32_t address, uint8_t select) {
  if (MMC1_PRGRAMOff()) return;
  if (MMC1Regs.CHR0 & select)
    NES_SRAMWrite8K(address);
  else
    NESCartRAMWrite(address);
}

// ---- SKEPROM: the generic board (the "Nintendo MMC1" records) ----

namespace {

void PlainPRG() { MMC1_GenericPRG(0); }
void PlainCHR() { MMC1_GenericCHR(0x1F); }

const TMMC1Board kPlainBoard = {PlainPRG, PlainCHR, false};

void InstallRAM(TBusHandler read, TBusHandler write) {
  Bus_SetHandlers(0x60, 0x7F, read, write);
}

void PlainAttach() {
  MMC1_AttachBoard(kPlainBoard);
  InstallRAM(NES_SRAMRead8K, NES_SRAMWrite8K);
}

void GuardedRead(uint32_t address) {
  if (MMC1_PRGRAMOff())
    Bus_OpenBusRead(address);
  else
    NES_SRAMRead8K(address);
}

void GuardedWrite(uint32_t address) {
  if (!MMC1_PRGRAMOff()) NES_SRAMWrite8K(address);
}

// Same banking as the plain board, but the $6000-$7FFF RAM follows PRG bit 4, reading as open bus
// and ignoring writes while that bit is set.
void AttachRAMEnable() {
  MMC1_AttachBoard(kPlainBoard);
  InstallRAM(GuardedRead, GuardedWrite);
}

}  // namespace

constinit TChipRecord MMC1Chip = Chip_Record("Nintendo MMC1", PlainAttach, nullptr, MMC1_ApplyAll);
constinit TChipRecord MMC1RAMEnableChip = Chip_Record("Nintendo MMC1", AttachRAMEnable, nullptr, MMC1_ApplyAll);
// The NINA loader's own record with the same values as MMC1Chip.
constinit TChipRecord MMC1NINAChip = Chip_Record("Nintendo MMC1", PlainAttach, nullptr, MMC1_ApplyAll);

