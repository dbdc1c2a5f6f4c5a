/*
 * Builds the NROM and one-latch board records from one shared table. Each record's attach picks a
 * table row and installs Latch_Write on $8000-$FFFF. A write decodes the byte into LatchRegister,
 * after any bus conflict, and then calls Latch_Apply. Latch_Apply maps PRG, CHR and single-screen
 * mirroring from that register through the row's fields. The register, its "CART" block and the
 * Board pointer are shared by every row, so they describe only the most recently attached board.
 */
#include "nes/boards/discrete.h"

#include <cstring>

#include "frame/bus.h"
#include "nes/boards/boards.h"

namespace {
// The attach of a latch board: register 0, write handler on pages $80-$FF,
// mirroring hook (when the board has one), "CART" block.
void Latch_Attach(const TLatchBoard& board);
// Reset hook and after-load action: applies the register as it stands.
void Latch_Apply();
// Writes to $8000-$FFFF land here through the handler that Latch_Attach installs.
void Latch_Write(uint32_t address);
// Single-screen mirroring from register bit 4 (the AxROM boards).
void Latch_MirrorAxROM();
}  // namespace

// The decoded register. Latch_Attach sets it to 0, and Latch_Apply reads it for every mapping.
uint8_t LatchRegister = 0;
alignas(64) uint8_t CPROMRAM[kCPROMRAMSize];

// clang-format off
const TLatchBoard LatchBoards[kLatchBoardCount] = {
  //  conflict low   high  PRG          shift mask last CHR             mask  single
  {true,  0x07, 0x00, kLatchPRG16,   0, 0x07, 7,  kLatchCHRFixed, 0x00, false},  // UNROM
  {true,  0x0F, 0x00, kLatchPRG16,   0, 0x0F, 15, kLatchCHRFixed, 0x00, false},  // UOROM
  {true,  0x00, 0x07, kLatchPRG16,   0, 0x07, 7,  kLatchCHRFixed, 0x00, false},  // UN1ROM: bits 4-2
  {true,  0x03, 0x0C, kLatchPRGFixed, 0, 0x00, 0, kLatchCHR8,     0x03, false},  // CNROM: bits 5-4 kept
  {true,  0x03, 0x00, kLatchPRGFixed, 0, 0x00, 0, kLatchCHRCPROM, 0x03, false},  // CPROM
  {true,  0x07, 0x00, kLatchPRG32,   0, 0x07, 0,  kLatchCHRFixed, 0x00, false},  // BNROM
  {false, 0x03, 0x0C, kLatchPRG32,   2, 0x03, 0,  kLatchCHR8,     0x03, false},  // GNROM: PRG bits 5-4
  {false, 0x17, 0x00, kLatchPRG32,   0, 0x07, 0,  kLatchCHRFixed, 0x00, true},   // AOROM
  {true,  0x13, 0x00, kLatchPRG32,   0, 0x03, 0,  kLatchCHRFixed, 0x00, true},   // AMROM
  {false, 0x13, 0x00, kLatchPRG32,   0, 0x03, 0,  kLatchCHRFixed, 0x00, true},   // ANROM
  {false, 0x11, 0x00, kLatchPRG32,   0, 0x01, 0,  kLatchCHRFixed, 0x00, true},   // AN1ROM
};
// clang-format on

namespace {

// Set by Latch_Attach to a row of LatchBoards. While it is null, Latch_Apply and Latch_Write
// return without doing anything.
const TLatchBoard* Board = nullptr;

}  // namespace

// After a load, Latch_Apply rebuilds the mappings from the restored byte.
constinit TStateBlock LatchBlock = State_Block("CART", &LatchRegister, 1, Latch_Apply);

namespace {
constinit TStateBlock CPROMBlock = State_Block("CPRM", CPROMRAM, kCPROMRAMSize);

void MapCPROM(uint8_t bank) {
  uint32_t slot = 0;
  uint8_t* p = CPROMRAM;
  for (int i = 0; i < 4; i++) NES_SetCHRPagePointer(slot, p);
  p = CPROMRAM + bank * 4096u;
  for (int i = 0; i < 4; i++) NES_SetCHRPagePointer(slot, p);
}

// The template bakes the row into a function with no arguments, which Chip_Record can take at
// compile time. Only the CPROM row clears and registers the CHR RAM block.
template <uint8_t Row>
void AttachRow() {
  if (LatchBoards[Row].CHRKind == kLatchCHRCPROM) {
    std::memset(CPROMRAM, 0, sizeof(CPROMRAM));
    State_RegisterBlock(CPROMBlock);
  }
  Latch_Attach(LatchBoards[Row]);
}

template <uint8_t Row>
constexpr TChipRecord LatchRecord(const char* name) {
  return Chip_Record(name, AttachRow<Row>, nullptr, Latch_Apply);
}

// NROM maps only the battery RAM at $6000-$7FFF and installs no register handler.
void NROMAttach() { Bus_SetHandlers(0x60, 0x7F, NES_SRAMRead8K, NES_SRAMWrite8K); }

}  // namespace

constinit TChipRecord NROMChip = Chip_Record("NROM", NROMAttach);
constinit TChipRecord UNROMChip = LatchRecord<kLatchUNROM>("UNROM");
constinit TChipRecord UOROMChip = LatchRecord<kLatchUOROM>("UOROM");
constinit TChipRecord UN1ROMChip = LatchRecord<kLatchUN1ROM>("UN1ROM");
constinit TChipRecord CNROMChip = LatchRecord<kLatchCNROM>("CNROM");
constinit TChipRecord CPROMChip = LatchRecord<kLatchCPROM>("CPROM");
constinit TChipRecord BNROMChip = LatchRecord<kLatchBNROM>("BNROM");
constinit TChipRecord GNROMChip = LatchRecord<kLatchGNROM>("GNROM");
constinit TChipRecord AOROMChip = LatchRecord<kLatchAOROM>("AOROM");
constinit TChipRecord AMROMChip = LatchRecord<kLatchAMROM>("AMROM");
constinit TChipRecord ANROMChip = LatchRecord<kLatchANROM>("ANROM");
constinit TChipRecord AN1ROMChip = LatchRecord<kLatchAN1ROM>("AN1ROM");

namespace {
// Boards without single-screen mirroring leave NESMirrorHook as it was, so a board that has it
// must set it here for Latch_Apply to call.
void Latch_Attach(const TLatchBoard& board) {
  Board = &board;
  LatchRegister = 0;
  Bus_SetHandlers(0x80, 0xFF, nullptr, Latch_Write);
  if (board.SingleScreen) NESMirrorHook = Latch_MirrorAxROM;
  State_RegisterBlock(LatchBlock);
}

// Doubles as reset hook and after-load action. The mapping is rebuilt wholly from LatchRegister,
// and kLatchPRGFixed or kLatchCHRFixed rows map nothing.
void Latch_Apply() {
  if (!Board) return;
  const uint8_t reg = LatchRegister;
  const uint32_t bank = (reg >> Board->PRGShift) & Board->PRGMask;
  switch (Board->PRGKind) {
    case kLatchPRG16:
      // UNROM with register 3 maps 3 * 0x4000 = 0xC000 at $8000, and then bank 7 (0x1C000) at
      // $C000.
      NES_MapPRG(bank * 0x4000u, 0x80, 0x40);
      NES_MapPRG(Board->PRGLast * 0x4000u, 0xC0, 0x40);
      break;
    case kLatchPRG32:
      NES_MapPRG(bank * 0x8000u, 0x80, 0x80);
      break;
    default:
      break;
  }
  switch (Board->CHRKind) {
    case kLatchCHR8:
      NES_MapCHR((reg & Board->CHRMask) * 0x2000u, 0, 8);
      break;
    case kLatchCHRCPROM:
      MapCPROM(reg & Board->CHRMask);
      break;
    default:
      break;
  }
  if (Board->SingleScreen) NESMirrorHook();
}
}  // namespace

// The page's read handler puts the ROM byte on DataBus. The written byte is restored afterwards,
// and the AND of the two is returned: a write of 0x07 over ROM byte 0x05 yields 0x05.
uint8_t Latch_ConflictValue(uint32_t address) {
  uint8_t value = DataBus;
  ReadHandlers[(address >> 8) & 0xFF](address);
  uint8_t rom = DataBus;
  DataBus = value;
  return value & rom;
}

namespace {
void Latch_Write(uint32_t address) {
  if (!Board) return;
  uint8_t value = Board->BusConflict ? Latch_ConflictValue(address) : DataBus;
  uint8_t reg = static_cast<uint8_t>((value & Board->LowMask) | ((value >> 2) & Board->HighMask));
  // An unchanged register skips the remap.
  if (reg == LatchRegister) return;
  LatchRegister = reg;
  Latch_Apply();
}

// Bit 4 clear selects nametable page A, and bit 4 set selects page B.
void Latch_MirrorAxROM() {
  if (LatchRegister & 0x10)
    NES_MirrorSingleB();
  else
    NES_MirrorSingleA();
}
}  // namespace
