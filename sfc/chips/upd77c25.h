// µPD77C25 DSP board glue: the module "UPD77C25", its data and status port
// handlers, the port maps of the DSP board layouts and the firmware loaders.
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/sched.h"

extern TChipRecord UPD77C25Chip;
// The one scheduler event of whichever DSP board is attached.
extern TSchedEvent DSPEvent;

uint8_t UPD77C25_ReadStatus();
uint8_t UPD77C25_ReadData();
void UPD77C25_WriteData(uint8_t value);

// Port handlers: the select bit chooses status (set) or data (clear).
void UPD77C25_PortReadA14(uint32_t address);
void UPD77C25_PortWriteA14(uint32_t address);
void UPD77C25_PortReadA12(uint32_t address);
void UPD77C25_PortWriteA12(uint32_t address);

void UPD77C25_MapBanks30();
void UPD77C25_MapBanks20();
void UPD77C25_MapBanks60();
void UPD77C25_MapBanks00();
void UPD77C25_MapBanks00And20();

void UPD77C25_LoadFirmware1();
void UPD77C25_LoadFirmware2();
void UPD77C25_LoadFirmware3();
void UPD77C25_LoadFirmware4();
void UPD77C25_LoadFirmware5();
// The firmware image last loaded (1-5; 0 before the first).
extern uint8_t UPD77C25FirmwareImage;
