/*
 * Connects a cartridge's hardware type to a chip record that puts bank-switching handlers on I/O
 * pages $DE and $DF and registers a "CART" state block. A bank write stores the raw register in
 * C64CartBoard, and SelectBank turns it into one byte offset shared by ROML and ROMH. The block's
 * load callback and the record's reset routine run the same apply routine, so the windows follow
 * the stored register. EasyFlash also keeps a control byte whose low two bits become the cartridge
 * mode, which rebuilds the memory map.
 */
#include "systems/c64/c64_cartboards.h"

#include "frame/bus.h"
#include "frame/state.h"
#include "systems/c64/c64_map.h"

// Shared by every board: the bank boards use only Bank, and EasyFlash uses the whole record.
TC64CartBoard C64CartBoard;

namespace {

void ApplyBank();
void ApplyDinamicBank();
void ApplyEasyFlash();

// The "CART" block of each board: the bank register, or the whole record.
constinit TStateBlock bankBlock = State_Block("CART", &C64CartBoard.Bank, 1, ApplyBank);
// Same byte as bankBlock, but its load callback masks to 4 bits, as the board's own writes do.
constinit TStateBlock dinamicBlock = State_Block("CART", &C64CartBoard.Bank, 1, ApplyDinamicBank);
constinit TStateBlock easyFlashBlock = State_Block("CART", &C64CartBoard, sizeof(TC64CartBoard), ApplyEasyFlash);
// No load callback, so restoring the byte leaves the windows where they are.
constinit TStateBlock zaxxonBlock = State_Block("CART", &C64CartBoard.Bank, 1);

constexpr uint32_t kIOPage1 = 14;  // $DE
constexpr uint32_t kIOPage2 = 15;  // $DF

// Both windows take the same bank number, and the mask drops bits 6-7: a value of $45 selects bank
// 5 in each.
void SelectBank(uint32_t bank) { C64Cart.ROMLBank = C64Cart.ROMHBank = (bank & 0x3F) * kC64BankSize; }

// The read handler also serves peeks, so a debugger read of these pages acts like a processor
// read.
void Install(uint32_t entry, TBusHandler read, TBusHandler write) { C64_InstallIO(entry, entry, read, read, write); }

// ---- Ocean, Domark: the value selects the bank ----

void ApplyBank() { SelectBank(C64CartBoard.Bank); }

// The full byte is stored and only SelectBank masks it, so the saved register keeps bits 6-7.
void ValueBankWrite(uint32_t) {
  C64CartBoard.Bank = DataBus;
  ApplyBank();
}

void AttachOcean() {
  C64CartBoard.Bank = 0;
  Install(kIOPage1, C64_IONoRead, ValueBankWrite);
  Install(kIOPage2, C64_IONoRead, ValueBankWrite);
  State_RegisterBlock(bankBlock);
}

void AttachDomark() {
  C64CartBoard.Bank = 0;
  Install(kIOPage1, C64_IONoRead, ValueBankWrite);
  State_RegisterBlock(bankBlock);
}

// ---- Dinamic: the address selects the bank ----

void ApplyDinamicBank() { SelectBank(C64CartBoard.Bank & 0x0F); }

// Only the address's low byte is kept: a write to $DE0A or $DE1A selects bank 10.
void AddressBankWrite(uint32_t address) {
  C64CartBoard.Bank = static_cast<uint8_t>(address);
  ApplyDinamicBank();
}

void AttachDinamic() {
  C64CartBoard.Bank = 0;
  Install(kIOPage1, C64_IONoRead, AddressBankWrite);
  Install(kIOPage2, C64_IONoRead, AddressBankWrite);
  State_RegisterBlock(dinamicBlock);
}

// ---- EasyFlash: bank and control registers, 256 bytes of RAM ----

void ApplyEasyFlash() {
  SelectBank(C64CartBoard.Bank);
  C64Cart.Mode = C64CartBoard.Control & 3;
  C64_UpdateMemoryMap();
}

// Only offsets $00 and $02 of page $DE respond; every other offset is ignored.
void EasyFlashWrite(uint32_t address) {
  switch (address & 0xFF) {
    case 0x00:
      C64CartBoard.Bank = DataBus;
      SelectBank(DataBus);
      break;
    case 0x02:
      C64CartBoard.Control = DataBus;
      C64Cart.Mode = DataBus & 3;
      C64_UpdateMemoryMap();
      break;
    default: break;
  }
}

// The address's low byte indexes the 256 bytes, so $DF00-$DFFF maps onto them once.
void EasyFlashRAMRead(uint32_t address) { DataBus = C64CartBoard.RAM[address & 0xFF]; }
void EasyFlashRAMWrite(uint32_t address) { C64CartBoard.RAM[address & 0xFF] = DataBus; }

// Bank and Control are left as they were; the record's reset routine, ResetEasyFlash, sets them.
void AttachEasyFlash() {
  Install(kIOPage1, C64_IONoRead, EasyFlashWrite);
  Install(kIOPage2, EasyFlashRAMRead, EasyFlashRAMWrite);
  State_RegisterBlock(easyFlashBlock);
}

// Starts in Ultimax mode on bank 0.
void ResetEasyFlash() {
  C64CartBoard.Bank = 0;
  C64CartBoard.Control = 1;
  ApplyEasyFlash();
}

// ---- Zaxxon: only its block ----

void AttachZaxxon() { State_RegisterBlock(zaxxonBlock); }

}  // namespace

constinit TChipRecord CRTOceanChip = Chip_Record("CRT-005", AttachOcean, nullptr, ApplyBank);
constinit TChipRecord CRTDinamicChip = Chip_Record("CRT-017", AttachDinamic, nullptr, ApplyDinamicBank);
constinit TChipRecord CRTDomarkChip = Chip_Record("CRT-019", AttachDomark, nullptr, ApplyBank);
constinit TChipRecord CRTEasyFlashChip = Chip_Record("CRT-032", AttachEasyFlash, nullptr, ResetEasyFlash);
// Without a reset routine, and with no case in C64_CartBoardFor, this record is attached only by
// name.
constinit TChipRecord CRTZaxxonChip = Chip_Record("CRT-018", AttachZaxxon);

// Type 18 is not listed, so a Zaxxon image gets no board from here.
TChipRecord* C64_CartBoardFor(uint16_t hardwareType) {
  switch (hardwareType) {
    case 5: return &CRTOceanChip;
    case 17: return &CRTDinamicChip;
    case 19: return &CRTDomarkChip;
    case 32: return &CRTEasyFlashChip;
    default: return nullptr;
  }
}
