#include "sfc/chips/gsu.h"

#include "frame/bus.h"
#include "frame/sram.h"
#include "sfc/sfc_bus.h"

TChipRecord MARIOChip;
TChipRecord GSU1Chip;
TChipRecord GSU2Chip;

const uint8_t GSUMapMARIO[24] = {0x2F, 0x2F, 0x00, 0x00, 0x00, 0x00, 0x4F, 0x4F,
                                 0x2F, 0x2F, 0x00, 0x00, 0x00, 0x00, 0x4F, 0x4F,
                                 0x00, 0x00, 0x4F, 0x4F, 0x00, 0x00, 0x4F, 0x4F};
const uint8_t GSUMapGSU1[24] = {0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x00, 0x81,
                                0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x00, 0x81,
                                0x2F, 0x2F, 0x00, 0x81, 0x2F, 0x2F, 0x00, 0x81};
const uint8_t GSUMapGSU2[24] = {0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x00, 0x81,
                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0x2F, 0x2F, 0x00, 0x81, 0x00, 0x00, 0x00, 0x00};

namespace {
struct GSUInit {
  GSUInit() {
    Chip_Setup(MARIOChip, "MARIO", SFC_MARIO_Attach);
    Chip_Setup(GSU1Chip, "GSU1", SFC_GSU1_Attach);
    Chip_Setup(GSU2Chip, "GSU2", SFC_GSU2_Attach);
  }
};
GSUInit gsuInit;
}  // namespace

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
