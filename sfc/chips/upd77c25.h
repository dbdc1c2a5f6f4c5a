// µPD77C25 DSP board glue: the module "UPD77C25", the scheduler event that
// runs the DSP one instruction at a time, its data and status port handlers,
// the port maps of the DSP board layouts, and the firmware images the user
// supplies (packed, or plain dumps known by their size), which the machine's
// attach step reads once per load.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/chip.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "sfc/chips/upd77c25_core.h"

extern TChipRecord UPD77C25Chip;
// The one scheduler event of whichever DSP board is attached.
extern TSchedEvent DSPEvent;

constexpr uint32_t kUPD77C25Period = 11552;  // ticks per instruction
constexpr uint32_t kUPD77C25BlockSize = 560;

void UPD77C25_Attach();
void UPD77C25_Event();
// Takes DSPEvent out of the event list and registers "DSPX" and "DSPE".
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

// The cartridge set-up's firmware choice: each names the image (1-5) that
// the machine's attach step reads when the board has the DSP.
void UPD77C25_LoadFirmware1();
void UPD77C25_LoadFirmware2();
void UPD77C25_LoadFirmware3();
void UPD77C25_LoadFirmware4();
void UPD77C25_LoadFirmware5();
// The firmware image last chosen (1-5; 0 before the first).
extern uint8_t UPD77C25FirmwareImage;
// Clears both ROMs and reads the chosen image, "sfc/upd77c25-<n>.bin" from
// the data folders. A missing file is logged "file not found: ", one that
// cannot be read or is malformed with a colour-12 line naming it; the ROMs
// then stay zero.
void UPD77C25_ReadFirmware();

// The packed image into the program and data ROMs. Every read is checked
// against the image and every write against the ROMs; false (with the
// reason) on the first violation, the ROMs then hold whatever came before it.
bool UPD77C25_UnpackFirmware(const uint8_t* image, size_t size, const char*& reason);
// A plain dump: programWords 3-byte words, then dataWords 2-byte words,
// little-endian; size must be exactly that.
bool UPD77C25_ReadDump(const uint8_t* image, size_t size, uint32_t programWords, uint32_t dataWords);

// What both boards share: the firmware file of a board (relative name in the
// data folders), read as a dump of the variant's sizes when it has exactly
// that size, else through the board's unpacker.
using TDSPUnpacker = bool (*)(const uint8_t* image, size_t size, const char*& reason);
void DSP_ReadFirmwareFile(const char* relative, uint32_t programWords, uint32_t dataWords, TDSPUnpacker unpack);
// Registers "DSPE" (the ticks until the DSP's next instruction, so a load
// goes on at the same moment); a time past the period refuses the file.
void DSP_RegisterEventBlock();

// The block "DSPX" (560 bytes): packed before a save, unpacked after a load.
extern uint8_t UPD77C25Block[kUPD77C25BlockSize];
void UPD77C25_BeforeSave();
void UPD77C25_AfterLoad();
