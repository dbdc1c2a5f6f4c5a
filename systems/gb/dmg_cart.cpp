#include "systems/gb/dmg_cart.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/image.h"
#include "frame/sram.h"
#include "systems/gb/dmg_header.h"

uint32_t DMGPageBank[256];
std::string DMGControllerFile;
uint8_t DMGBatteryFlag = 0;

namespace {
void NoRAMRead(uint32_t) {}
void NoRAMWrite(uint32_t) {}
}  // namespace

void DMG_Header_Refresh() {
  const uint8_t* block = ImageBase + (CartImage.Mask & 0x3F8000);
  if (DMG_Header_LogoOK(block)) DMG_Header_Copy(block);
}

void DMG_MapROMPages(uint32_t offset, uint8_t firstPage, uint32_t count) {
  for (uint32_t p = firstPage; p < firstPage + count && p < 256; p++) {
    ReadHandlers[p] = DMG_ROMPageFill;
    DMGPageBank[p] = offset;
    offset += 256;
  }
}

void DMG_ROMPageFill(uint32_t address) {
  uint32_t page = (address >> 8) & 0xFF;
  ReadHandlers[page] = DMG_ROMPageRead;
  const uint8_t* source = CartImage.Data + (DMGPageBank[page] & CartImage.Mask);
  Common_MoveBytes(PageWindow + page * 256, source, 256);
  DMG_ROMPageRead(address);
}

void DMG_ROMPageRead(uint32_t address) { DataBus = PageWindow[address & 0xFFFF]; }

const uint8_t* DMG_HostAddress(uint16_t address) {
  return CartImage.Data + ((DMGPageBank[address >> 8] + (address & 0xFF)) & CartImage.Mask);
}

void DMG_AttachCartridge() {
  SRAMReadHandler = NoRAMRead;
  SRAMWriteHandler = NoRAMWrite;
  DMG_Header_Refresh();
  // Code 5 asks for 512 KB, more than the battery store holds.
  uint32_t bytes = DMG_RAMBytes(DMGHeader.RAMSize);
  if (bytes > kSRAMBufferSize) bytes = kSRAMBufferSize;
  SRAMSize = static_cast<int32_t>(bytes);
  SRAMMask = bytes - 1;
  DMGBatteryFlag = DMG_HasBattery(DMGHeader.CartType) ? 1 : 0;
  RAMFile.Enabled = DMG_HasRAM(DMGHeader.CartType) && DMGBatteryFlag;
  DMGControllerFile = Common_ChangeExt(RAMFile.Name, ".mbc");
  DMG_MapROMPages(0, 0x00, 128);
}
