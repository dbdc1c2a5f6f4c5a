#include "systems/gb/dmg_cart.h"

#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/common.h"
#include "frame/image.h"
#include "frame/sram.h"
#include "systems/gb/dmg.h"
#include "systems/gb/dmg_header.h"
#include "systems/gb/dmg_mbc.h"

namespace {
// The one place where the cartridge RAM size is decided: the header's size
// (DMG_RAMBytes), limited to the battery store (SRAMBuffer, 256 KB); code 5
// (512 KB) and anything larger get the whole store. SRAMSize and SRAMMask
// follow from it.
uint32_t DMG_CartRAMBytes(uint8_t code);
}  // namespace

uint32_t DMGPageBank[256];
std::string DMGControllerFile;
uint8_t DMGBatteryFlag = 0;
uint8_t DMGBootImage[256];

namespace {
void NoRAMRead(uint32_t) {}
void NoRAMWrite(uint32_t) {}

uint32_t DMG_CartRAMBytes(uint8_t code) {
  const uint32_t bytes = DMG_RAMBytes(code);
  return bytes > kSRAMBufferSize ? kSRAMBufferSize : bytes;
}
}  // namespace

void DMG_Header_Refresh() {
  const uint8_t* block = ImageBase + (CartImage.Mask & 0x3F8000);
  if (DMG_Header_LogoOK(block)) DMG_Header_Copy(block);
}

void DMG_MapROMPages(uint32_t offset, uint8_t firstPage, uint32_t count) {
  for (uint32_t p = firstPage; p < firstPage + count && p < 256; p++) {
    if (p != 0 || ReadHandlers[0] != DMG_BootPageRead) {
      ReadHandlers[p] = DMG_ROMPageFill;
      DMGReadPages[p] = nullptr;
    }
    DMGPageBank[p] = offset;
    offset += 256;
  }
}

void DMG_ROMPageFill(uint32_t address) {
  const uint32_t page = (address >> 8) & 0xFF;
  ReadHandlers[page] = DMG_ROMPageRead;
  DMGReadPages[page] = PageWindow + page * 256;
  const uint32_t start = DMGPageBank[page] & CartImage.Mask;
  // An image smaller than a page (never a real cartridge) wraps byte by byte.
  for (uint32_t i = 0; i < 256; i++)
    PageWindow[page * 256 + i] = CartImage.Data[(start + i) & CartImage.Mask];
  DMG_ROMPageRead(address);
}

void DMG_ROMPageRead(uint32_t address) { DataBus = PageWindow[address & 0xFFFF]; }

void DMG_BootPageRead(uint32_t address) { DataBus = DMGBootImage[address & 0xFF]; }

const uint8_t* DMG_HostAddress(uint16_t address) {
  return CartImage.Data + ((DMGPageBank[address >> 8] + (address & 0xFF)) & CartImage.Mask);
}

void DMG_AttachCartridge() {
  SRAMReadHandler = NoRAMRead;
  SRAMWriteHandler = NoRAMWrite;
  DMG_Header_Refresh();
  const uint32_t bytes = DMG_CartRAMBytes(DMGHeader.RAMSize);
  SRAMSize = static_cast<int32_t>(bytes);
  SRAMMask = bytes - 1;
  DMGBatteryFlag = DMG_HasBattery(DMGHeader.CartType) ? 1 : 0;
  RAMFile.Enabled = DMG_HasRAM(DMGHeader.CartType) && DMGBatteryFlag;
  if (DMG_HasRAM(DMGHeader.CartType)) Chip_Attach(DMGRAMChip);
  DMGControllerFile = Common_ChangeExt(RAMFile.Name, ".mbc");
  DMG_MapROMPages(0, 0x00, 128);
  if (TChipRecord* controller = DMG_ControllerFor(DMGHeader.CartType)) Chip_Attach(*controller);
}
