// µPD77C25 DSP board glue: the module "UPD77C25", its data and status port
// handlers, the port maps of the DSP board layouts and the firmware loaders.
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "sfc/chips/upd77c25_core.h"

extern TChipRecord UPD77C25Chip;
// The one scheduler event of whichever DSP board is attached.
extern TSchedEvent DSPEvent;

constexpr uint32_t kUPD77C25BlockSize = 560;

// Takes DSPEvent out of the event list and registers "DSPX".
void UPD77C25_RegisterState();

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

// The block "DSPX" (560 bytes): packed before a save, unpacked after a load.
extern uint8_t UPD77C25Block[kUPD77C25BlockSize];
void UPD77C25_BeforeSave();
void UPD77C25_AfterLoad();
