#include "sfc/chips/gsu.h"

#include "frame/bus.h"
#include "frame/sram.h"
#include "sfc/sfc_bus.h"

constinit TChipRecord MARIOChip = Chip_Record("MARIO", SFC_MARIO_Attach);
constinit TChipRecord GSU1Chip = Chip_Record("GSU1", SFC_GSU1_Attach);
constinit TChipRecord GSU2Chip = Chip_Record("GSU2", SFC_GSU2_Attach);

const uint8_t GSUMapMARIO[24] = {0x2F, 0x2F, 0x00, 0x00, 0x00, 0x00, 0x4F, 0x4F,
                                 0x2F, 0x2F, 0x00, 0x00, 0x00, 0x00, 0x4F, 0x4F,
                                 0x00, 0x00, 0x4F, 0x4F, 0x00, 0x00, 0x4F, 0x4F};
const uint8_t GSUMapGSU1[24] = {0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x00, 0x81,
                                0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x00, 0x81,
                                0x2F, 0x2F, 0x00, 0x81, 0x2F, 0x2F, 0x00, 0x81};
const uint8_t GSUMapGSU2[24] = {0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x00, 0x81,
                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0x2F, 0x2F, 0x00, 0x81, 0x00, 0x00, 0x00, 0x00};

void SFC_GSU_MapLinearROM() {
  for (uint32_t k = 0; k < 64; k++) {
    SFCBankMap[(0x40 + k) * 2] = SFC_ROMPage(2 * k);
    SFCBankMap[(0x40 + k) * 2 + 1] = SFC_ROMPage(2 * k + 1);
    SFCBankMap[(0xC0 + k) * 2] = SFC_ROMPage(2 * k);
    SFCBankMap[(0xC0 + k) * 2 + 1] = SFC_ROMPage(2 * k + 1);
  }
}

void SFC_GSU_RAMWindowRead(uint32_t address) {
  DataBus = SRAMBuffer[address & 0x1FFF];
  AccessClass = SFC_CLASS_SRAM;
}

void SFC_GSU_RAMWindowWrite(uint32_t address) { SRAMBuffer[address & 0x1FFF] = DataBus; }

void SFC_GSU_InstallRAMWindow() {
  Bus_SetHandlers(0x60, 0x7F, SFC_GSU_RAMWindowRead, SFC_GSU_RAMWindowWrite);
}

void SFC_MARIO_Attach() {
  SFC_MapROM32K();
  SFC_ApplyMemoryMap(GSUMapMARIO);
}

void SFC_GSU1_Attach() {
  SFC_MapROM32K();
  SFC_GSU_MapLinearROM();
  SFC_ApplyMemoryMap(GSUMapGSU1);
  SFC_GSU_InstallRAMWindow();
}

void SFC_GSU2_Attach() {
  SFC_MapROM32K();
  SFC_GSU_MapLinearROM();
  SFC_ApplyMemoryMap(GSUMapGSU2);
  SFC_GSU_InstallRAMWindow();
}
