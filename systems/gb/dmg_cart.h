// The Game Boy cartridge slot: RAM size and battery from the
// header, the controller module chosen by the cartridge type, the ROM page
// mapping of $0000-$7FFF, the boot buffer that page $00 shows until the boot
// ROM is switched off, and the host address of a cartridge byte.
#pragma once

#include <cstdint>
#include <string>

extern uint32_t DMGPageBank[256];
extern std::string DMGControllerFile;
extern uint8_t DMGBatteryFlag;
// The 256-byte boot image ("dmg/boot.rom", loaded by the processor's
// power-on); zero at program start.
extern uint8_t DMGBootImage[256];

// Sets up the cartridge for the loaded image from its header.
void DMG_AttachCartridge();
// Copies the header of the block the controller shows at reset when that
// block carries the logo.
void DMG_Header_Refresh();
// Maps count pages from firstPage on to consecutive 256-byte pieces of the
// image from offset (wrapped by the image mask on first read). While the
// boot page is on, page $00 keeps the boot reader and only its bank offset
// changes.
void DMG_MapROMPages(uint32_t offset, uint8_t firstPage, uint32_t count);
void DMG_ROMPageFill(uint32_t address);
void DMG_ROMPageRead(uint32_t address);
void DMG_BootPageRead(uint32_t address);
// The image byte that the processor sees at address.
const uint8_t* DMG_HostAddress(uint16_t address);
