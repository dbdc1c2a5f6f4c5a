#include "sfc/chips/upd77c25.h"

#include "frame/bus.h"
#include "sfc/sfc_bus.h"

constinit TChipRecord UPD77C25Chip = Chip_Record("UPD77C25");
TSchedEvent DSPEvent;
uint8_t UPD77C25FirmwareImage = 0;
uint8_t UPD77C25Block[kUPD77C25BlockSize];

namespace {

constinit TStateBlock DSPXBlock =
    State_Block("DSPX", UPD77C25Block, kUPD77C25BlockSize, UPD77C25_AfterLoad, UPD77C25_BeforeSave);

void PackBlock(TStatePack& p) {
  UPD77C25_PackRegisters(p, true);
  p.Bytes(UPD77C25.RAM, sizeof(UPD77C25.RAM));
}

inline void PortRead(uint32_t address, uint32_t selectBit) {
  DataBus = (address & selectBit) ? UPD77C25_ReadStatus() : UPD77C25_ReadData();
  AccessClass = SFC_CLASS_PORT;
}

inline void PortWrite(uint32_t address, uint32_t selectBit) {
  if (!(address & selectBit)) UPD77C25_WriteData(DataBus);
}

void MapPorts(int first, int count, bool a12) {
  SFC_SetBankHalfReads(a12 ? UPD77C25_PortReadA12 : UPD77C25_PortReadA14, first, count);
  SFC_SetBankHalfWrites(a12 ? UPD77C25_PortWriteA12 : UPD77C25_PortWriteA14, first, count);
}
}  // namespace

void UPD77C25_RegisterState() {
  Sched_CancelEvent(DSPEvent);
  State_RegisterBlock(DSPXBlock);
}

void UPD77C25_BeforeSave() { State_RunPack(UPD77C25Block, kUPD77C25BlockSize, false, PackBlock); }
// Every field is masked where the core uses it, so nothing loaded can be out
// of range.
void UPD77C25_AfterLoad() { State_RunPack(UPD77C25Block, kUPD77C25BlockSize, true, PackBlock); }

void UPD77C25_PortReadA14(uint32_t address) { PortRead(address, 0x4000); }
void UPD77C25_PortWriteA14(uint32_t address) { PortWrite(address, 0x4000); }
void UPD77C25_PortReadA12(uint32_t address) { PortRead(address, 0x1000); }
void UPD77C25_PortWriteA12(uint32_t address) { PortWrite(address, 0x1000); }

void UPD77C25_MapBanks30() {
  MapPorts(0x30 * 2 + 1, 16, false);
  MapPorts(0xB0 * 2 + 1, 16, false);
}

void UPD77C25_MapBanks20() {
  MapPorts(0x20 * 2 + 1, 32, false);
  MapPorts(0xA0 * 2 + 1, 32, false);
}

void UPD77C25_MapBanks60() {
  MapPorts(0x60 * 2, 16, false);
  MapPorts(0xE0 * 2, 16, false);
}

void UPD77C25_MapBanks00() {
  SFC_ForwardPages6000();
  MapPorts(0x00 * 2, 32, true);
  MapPorts(0x80 * 2, 32, true);
}

void UPD77C25_MapBanks00And20() {
  SFC_ForwardPages6000();
  MapPorts(0x00 * 2, 16, true);
  MapPorts(0x20 * 2, 16, true);
  MapPorts(0x80 * 2, 16, true);
  MapPorts(0xA0 * 2, 16, true);
}

void UPD77C25_LoadFirmware1() { UPD77C25FirmwareImage = 1; }
void UPD77C25_LoadFirmware2() { UPD77C25FirmwareImage = 2; }
void UPD77C25_LoadFirmware3() { UPD77C25FirmwareImage = 3; }
void UPD77C25_LoadFirmware4() { UPD77C25FirmwareImage = 4; }
void UPD77C25_LoadFirmware5() { UPD77C25FirmwareImage = 5; }
