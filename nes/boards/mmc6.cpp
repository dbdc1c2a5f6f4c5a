#include "nes/boards/mmc6.h"

#include "frame/bus.h"
#include "nes/boards/boards.h"
#include "frame/sram.h"

namespace {
// Chip part of the board's attach: power-on values, A12 watch, mirroring,
// 1 KB battery RAM, the "MMC6" block.
void MMC6_Attach();
void MMC6_RAMRead(uint32_t address);
void MMC6_RAMWrite(uint32_t address);
}  // namespace

constinit TStateBlock MMC6Block = State_Block("MMC6", &MMC3Regs, 14);

namespace {

// RAM control bits: 7 upper read, 6 upper write, 5 lower read, 4 lower write.
bool UpperHalf(uint32_t address) { return (address & 0x200) != 0; }

void MMC6_Attach() {
  MMC3_PowerOn();
  MMC3Regs.Select = 0;
  MMC3Regs.RAMProtect = 0;
  NESPPUAddressHook = MMC3_A12Watch;
  NESMirrorHook = MMC3_Mirror;
  SRAM_SetSize(0);
  MMC6Block.AfterLoad = nullptr;
  State_RegisterBlock(MMC6Block);
  MMC3_RegisterHistoryBlock();
}

void MMC6_RAMRead(uint32_t address) {
  uint8_t control = MMC3Regs.RAMProtect;
  if ((MMC3Regs.Select & 0x20) == 0) {
    Bus_OpenBusRead(address);
    return;
  }
  uint8_t own = UpperHalf(address) ? 0x80 : 0x20;
  uint8_t other = UpperHalf(address) ? 0x20 : 0x80;
  if (control & own)
    SRAMReadHandler(address & 0x3FF);  // the 1 KB repeats through $7000-$7FFF
  else if (control & other)
    DataBus = 0;
  else
    Bus_OpenBusRead(address);
}

void MMC6_RAMWrite(uint32_t address) {
  if ((MMC3Regs.Select & 0x20) == 0) return;
  uint8_t need = UpperHalf(address) ? 0xC0 : 0x30;
  if ((MMC3Regs.RAMProtect & need) == need) SRAMWriteHandler(address & 0x3FF);
}
}  // namespace

// ---- HKROM: the MMC6 board ("Nintendo MMC6") ----

namespace {

const TMMC3Board kHKROMBoard = {nullptr, false, false};

void HKROMAttach() {
  MMC6_Attach();
  MMC3_InstallBoard(kHKROMBoard);
  Bus_SetHandlers(0x70, 0x7F, MMC6_RAMRead, MMC6_RAMWrite);
  MMC6Block.AfterLoad = MMC3_AfterLoad;
}

}  // namespace

constinit TChipRecord MMC6Chip = Chip_Record("Nintendo MMC6", HKROMAttach, nullptr, MMC3_ApplyAll);
