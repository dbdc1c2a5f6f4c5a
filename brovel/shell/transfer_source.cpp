#include "brovel/shell/transfer_source.h"

#include <algorithm>
#include <cstring>

#include "brovel/core/gamepak.h"
#include "brovel/core/pcb.h"
#include "sfc/copier.h"
#include "shell/transfer.h"

namespace brovel {

namespace {

// What the battery RAM looks like to the copier: BatteryRAM repeated over
// 32 KB when smaller.
uint8_t BatteryCopy[kBatteryTransferSize];

constexpr uint32_t kHalf = 0x8000;

bool HiRomMap(uint8_t map) { return (map & 0x01) != 0; }

// Where byte offset of the image file sits in RomImage, by the layout the
// loader placed it in: Game Doctor images in the copier's bank order, the
// 6 MB extended LoROM in the order the loader read its four quarters,
// HiROM (and the S-DD1's linear slots) one 64 KB slot after the other,
// LoROM one 32 KB bank in the lower half of each slot. A HiROM file that
// held its upper halves first goes as the loader put it right: in the
// order of the ROM, which is what the copier's map expects.
const uint8_t* FileByte(uint32_t offset) {
  const uint8_t map = Cart.CartHeader[kHdrMap];
  if (Cart.CartGd3) {
    const bool hirom = HiRomMap(map);
    const uint32_t bank = offset / (hirom ? 0x10000 : kHalf), within = offset % (hirom ? 0x10000 : kHalf);
    const uint16_t address = static_cast<uint16_t>(hirom ? within : kHalf + within);
    return Cart.RomAddressOf(Cart.Gd3BankOrder[bank & 0xFF], address);
  }
  const uint32_t piece = offset / kHalf, within = offset % kHalf;
  if (Cart.CartHeader[kHdrRomSize] == 13 && !HiRomMap(map) && Cart.CartChipType != kChipSdd1) {
    static constexpr struct { uint32_t FirstSlot, Half; } kQuarters[4] = {{64, kHalf}, {64, 0}, {0, kHalf}, {0, 0}};
    const uint32_t quarter = piece < 64 ? piece / 32 : 2 + (piece - 64) / 64;
    const uint32_t index = piece < 64 ? piece % 32 : (piece - 64) % 64;
    return RomImage + (kQuarters[quarter].FirstSlot + index) * kSlotSize + kQuarters[quarter].Half + within;
  }
  if (Cart.CartHiRom || Cart.CartChipType == kChipSdd1) return RomImage + offset;
  return RomImage + piece * kSlotSize + within;
}

// Battery-RAM bits of the Super Wildcard mode byte and the Game Doctor's
// RAM-type byte by the battery RAM's size.
uint8_t SwcRamBits(uint32_t size) {
  switch (size) {
    case 0x800: return 0x08;
    case 0x2000: return 0x04;
    case 0x8000: return 0x00;
    default: return 0x2C;
  }
}
uint8_t Gd3RamType(uint32_t size) {
  switch (size) {
    case 0x800: return 0x82;
    case 0x2000: return 0x81;
    default: return 0x80;
  }
}

uint32_t BatteryBytes() { return Cart.CartBattery ? std::min(Cart.SramSize, kBatteryRAMSize) : 0; }

void BuildHeaders() {
  const uint32_t battery = BatteryBytes();
  std::memset(SWCHeader, 0, kCopierHeaderSize);
  SWCHeader[0] = static_cast<uint8_t>(BlockCount);
  SWCHeader[1] = static_cast<uint8_t>(BlockCount >> 8);
  SWCHeader[2] = static_cast<uint8_t>((HiRomMap(Cart.CartHeader[kHdrMap]) ? 0x30 : 0x00) | SwcRamBits(battery));
  SWCHeader[8] = 0xAA;
  SWCHeader[9] = 0xBB;
  SWCHeader[10] = 4;

  // An image that came with a Game Doctor header keeps its own map bytes.
  if (Cart.CartGd3)
    std::memcpy(GD3Header, CopierHeader, kCopierHeaderSize);
  else
    std::memset(GD3Header, 0, kCopierHeaderSize);
  std::memcpy(GD3Header, "GAME DOCTOR SF 3", 16);
  if (battery > 0) GD3Header[kGD3RAMTypeOffset] = Gd3RamType(battery);
  PCB_GetCopierHeader(Cart.CartBoardId, GD3Header);
}

void CopyBattery() {
  const uint32_t size = BatteryBytes();
  std::memset(BatteryCopy, 0, sizeof(BatteryCopy));
  for (uint32_t at = 0; size > 0 && at < kBatteryTransferSize; at += size)
    std::memcpy(BatteryCopy + at, BatteryRAM, std::min(size, kBatteryTransferSize - at));
  TransferBattery.Data = BatteryCopy;
  TransferBattery.Present = size > 0;
}

}  // namespace

int32_t BrovelTransfer_DeviceCode(uint8_t transferDevice) { return transferDevice == 1 ? COPIER_GD3 : COPIER_SWC; }

bool BrovelTransfer_Prepare(std::string& refusal) {
  refusal.clear();
  BlockCount = 0;
  FileIndex = 0;
  std::memset(SplitEnd, 0, sizeof(SplitEnd));
  CopyBattery();
  if (!Cart.GameLoaded || Cart.NesMode || Cart.ImageSize == 0) return true;
  const uint32_t blocks = (Cart.ImageSize + kTransferBlockSize - 1) / kTransferBlockSize;
  if (blocks > static_cast<uint32_t>(kBlockListSize)) {
    refusal = "The image needs more than the copier's 1024 blocks of 8 KB; nothing is transferred.";
    return false;
  }
  for (uint32_t i = 0; i < blocks; i++) BlockList[BlockCount++] = FileByte(i * kTransferBlockSize);
  for (int32_t i = 0; i < kSplitEntries; i++) SplitEnd[i] = std::min((i + 1) * kGD3FileBlocks, BlockCount);
  BuildHeaders();
  return true;
}

}  // namespace brovel
