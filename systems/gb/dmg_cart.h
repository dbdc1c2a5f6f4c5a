// The Game Boy cartridge slot: RAM size and battery from the header, the
// ROM page mapping of $0000-$7FFF and the host address of a cartridge byte.
#pragma once

#include <cstdint>
#include <string>

extern uint32_t DMGPageBank[256];
extern std::string DMGControllerFile;
extern uint8_t DMGBatteryFlag;

// Sets up the cartridge for the loaded image from its header.
void DMG_AttachCartridge();
// Copies the header of the block the controller shows at reset when that
// block carries the logo.
void DMG_Header_Refresh();
void DMG_MapROMPages(uint32_t offset, uint8_t firstPage, uint32_t count);
void DMG_ROMPageFill(uint32_t address);
void DMG_ROMPageRead(uint32_t address);
// The image byte that the processor sees at address.
const uint8_t* DMG_HostAddress(uint16_t address);
