#include "systems/c64/c64_cartboards.h"

#include "frame/bus.h"
#include "frame/state.h"
#include "systems/c64/c64_map.h"

TC64CartBoard C64CartBoard;

namespace {

TStateBlock stateBlock;

constexpr uint32_t kIOPage1 = 14;  // $DE
constexpr uint32_t kIOPage2 = 15;  // $DF

void SelectBank(uint32_t bank) { C64Cart.ROMLBank = C64Cart.ROMHBank = (bank & 0x3F) * kC64BankSize; }

void Install(uint32_t entry, TBusHandler read, TBusHandler write) {
  C64_IOReadTable[entry] = read;
  C64_IOPeekTable[entry] = read;
  C64_IOWriteTable[entry] = write;
}

void RegisterBlock(uint32_t size, TStateHook afterLoad) {
  State_InitBlock(stateBlock, "CART", &C64CartBoard, size, afterLoad);
  State_RegisterBlock(stateBlock);
}

// ---- Ocean, Domark: the value selects the bank ----

void ApplyBank() { SelectBank(C64CartBoard.Bank); }

void ValueBankWrite(uint32_t) {
  C64CartBoard.Bank = DataBus;
  ApplyBank();
}

void AttachOcean() {
  C64CartBoard.Bank = 0;
  Install(kIOPage1, C64_IONoRead, ValueBankWrite);
  Install(kIOPage2, C64_IONoRead, ValueBankWrite);
  RegisterBlock(1, ApplyBank);
}

void AttachDomark() {
  C64CartBoard.Bank = 0;
  Install(kIOPage1, C64_IONoRead, ValueBankWrite);
  RegisterBlock(1, ApplyBank);
}

// ---- Dinamic: the address selects the bank ----

void ApplyDinamicBank() { SelectBank(C64CartBoard.Bank & 0x0F); }

void AddressBankWrite(uint32_t address) {
  C64CartBoard.Bank = static_cast<uint8_t>(address);
  ApplyDinamicBank();
}

void AttachDinamic() {
  C64CartBoard.Bank = 0;
  Install(kIOPage1, C64_IONoRead, AddressBankWrite);
  Install(kIOPage2, C64_IONoRead, AddressBankWrite);
  RegisterBlock(1, ApplyDinamicBank);
}

// ---- EasyFlash: bank and control registers, 256 bytes of RAM ----

void ApplyEasyFlash() {
  SelectBank(C64CartBoard.Bank);
  C64Cart.Mode = C64CartBoard.Control & 3;
  C64_UpdateMemoryMap();
}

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

void EasyFlashRAMRead(uint32_t address) { DataBus = C64CartBoard.RAM[address & 0xFF]; }
void EasyFlashRAMWrite(uint32_t address) { C64CartBoard.RAM[address & 0xFF] = DataBus; }

void AttachEasyFlash() {
  Install(kIOPage1, C64_IONoRead, EasyFlashWrite);
  Install(kIOPage2, EasyFlashRAMRead, EasyFlashRAMWrite);
  RegisterBlock(sizeof(TC64CartBoard), ApplyEasyFlash);
}

// Starts in Ultimax mode on bank 0.
void ResetEasyFlash() {
  C64CartBoard.Bank = 0;
  C64CartBoard.Control = 1;
  ApplyEasyFlash();
}

// ---- Zaxxon: only its block ----

void AttachZaxxon() { RegisterBlock(1, nullptr); }

}  // namespace

constinit TChipRecord CRTOceanChip = Chip_Record("CRT-005", AttachOcean, nullptr, ApplyBank);
constinit TChipRecord CRTDinamicChip = Chip_Record("CRT-017", AttachDinamic, nullptr, ApplyDinamicBank);
constinit TChipRecord CRTDomarkChip = Chip_Record("CRT-019", AttachDomark, nullptr, ApplyBank);
constinit TChipRecord CRTEasyFlashChip = Chip_Record("CRT-032", AttachEasyFlash, nullptr, ResetEasyFlash);
constinit TChipRecord CRTZaxxonChip = Chip_Record("CRT-018", AttachZaxxon);

TChipRecord* C64_CartBoardFor(uint16_t hardwareType) {
  switch (hardwareType) {
    case 5: return &CRTOceanChip;
    case 17: return &CRTDinamicChip;
    case 19: return &CRTDomarkChip;
    case 32: return &CRTEasyFlashChip;
    default: return nullptr;
  }
}
