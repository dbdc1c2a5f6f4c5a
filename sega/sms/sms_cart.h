// SMS_Cart: what the Master System's memory shows below 0xC000. The boot
// ROM "SMS-ROM" ("sms/boot.rom" with its own paging registers), the Sega
// mapper "CART" (three 16 KB frames, the first kilobyte fixed, 8 KB of
// battery RAM in frame 2), the Codemasters mapper "CodeMasters", the plain
// 32 KB mapping, and the battery RAM "SRAM" with its ".sav" file.
//
// None of them installs anything on attach: the gate's memory control (port
// 0x3E, sega/sms/sms_gate.h) calls the installers when it enables the boot
// ROM or the cartridge slot. Each ROM page is filled lazily: the installer
// notes the page's image offset and puts the fill handler on it; the first
// read copies the 256 bytes into PageWindow and puts the direct read there.
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/rom.h"
#include "frame/state.h"

struct TSMSCartState {
  uint8_t Boot[4];         // "BIOS": control, frames 0-2 (0xFFFC-0xFFFF)
  uint8_t Sega[4];         // "CART" of the Sega mapper: control, frames 0-2
  uint8_t CodeMasters[3];  // "CART" of the Codemasters mapper: frames 0-2
  uint32_t PageOffsets[256];  // image offset of each ROM page shown
  TRomFile BootRom;
  bool BatteryFileFound;   // the ".sav" was there when the machine was assembled
};

extern TSMSCartState SMSCart;
extern TChipRecord SMSBootChip;        // "SMS-ROM"
extern TChipRecord SMSSegaMapperChip;  // "CART"
extern TChipRecord SMSCodeMastersChip; // "CodeMasters"
extern TChipRecord SMSBatteryChip;     // "SRAM"

using TSMSInstaller = void (*)();
// The installer of the cartridge's pages (plain, Sega or Codemasters).
extern TSMSInstaller SMSCartMapHook;

// Installers, run by the memory control after the pages were reset.
void SMS_Plain_Install();
void SMS_Cart_Install();
void CodeMasters_Install();
void SMS_BIOS_Install();

// Page handlers: the fill handlers of the boot ROM and of the cartridge and
// the direct read of a filled page.
void SMS_BootPageFill(uint32_t address);
void SMS_CartPageFill(uint32_t address);
void SMS_PageRead(uint32_t address);
// Battery RAM at address and 0x1FFF (Sega mapper, control bit 3).
void SMS_BatteryRead(uint32_t address);
void SMS_BatteryWrite(uint32_t address);

// True when "sms/boot.rom" was read (its size is not 0).
bool SMS_BootROMPresent();
// The Codemasters test: the words at image offsets 0x7FE6 and 0x7FE8 add up
// to exactly 0x10000.
bool SMS_IsCodeMasters(const TRomFile& image);
