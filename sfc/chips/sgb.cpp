#include "sfc/chips/sgb.h"

#include <cstddef>

#include "frame/bus.h"
#include "frame/log.h"
#include "frame/rom.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_state.h"

constinit TChipRecord SGBChip = Chip_Record("SFC-SGB", SGB_Attach);
constinit TSGBState SGB{};

namespace {

constexpr uint32_t kBlockSize = 544;
constexpr uint32_t kExtraSize = 4;
uint8_t extraData[kExtraSize];

void PackExtra() { State_RunPack(extraData, kExtraSize, false, SGB_PackExtraBlock); }
void AfterLoadExtra() { State_RunPack(extraData, kExtraSize, true, SGB_PackExtraBlock); }

// The header has kSGBHeaderSize bytes to send.
const char* CheckExtra(const uint8_t* data, uint32_t size) {
  return SFC_CheckUnpacked(
      data, size, SGB_PackExtraBlock,
      [] { return SGB.Position > kSGBHeaderSize ? "header position out of range" : nullptr; }, SGB.Position);
}

// The packet block is the record's first 544 bytes, all of them bytes.
static_assert(offsetof(TSGBState, Characters) + sizeof(TSGBState::Characters) == kBlockSize);
constinit TStateBlock sgbBlock = State_Block("SGB1", &SGB, kBlockSize);
constinit TStateBlock extraBlock =
    State_Checked(State_Block("SGBP", extraData, kExtraSize, AfterLoadExtra, PackExtra), CheckExtra);

// $6000-$67FF, decoded by address bits 0-3.
void ReadControl(uint32_t address) {
  const uint32_t r = address & 0xF;
  if (r >= 8) {
    DataBus = 0x21;  // version
  } else if (r == 0 || r == 4) {
    DataBus = 0;
  } else if (r == 2 || r == 6) {
    DataBus = SFCPeeking ? (SGB.Position < kSGBHeaderSize ? 1 : 0) : SGB_FetchPacket();
  }
  // 1, 3, 5, 7: open bus
}

void WriteControl(uint32_t address) {
  if ((address & 0xF) == 4 && DataBus == 0xFF) {
    SGB.Packet[0] = 0xEF;
    SGB.Position = 0;
  }
}

void ReadPacket(uint32_t address) { DataBus = SGB.Packet[address & 0xF]; }
void ReadCharacters(uint32_t address) { DataBus = SGB.Characters[address & 0x1FF]; }

// Pages $60-$7F: the three register ranges of 2 KB, the fourth unmapped.
void ReadPage(uint32_t address) {
  switch ((address >> 11) & 3) {
    case 0: ReadControl(address); break;
    case 2: ReadPacket(address); break;
    case 3: ReadCharacters(address); break;
    default: break;  // $6800-$6FFF: open bus
  }
}

void WritePage(uint32_t address) {
  if (((address >> 11) & 3) == 0) WriteControl(address);
}

}  // namespace

void SGB_PackExtraBlock(TStatePack& p) { p.Field(SGB.Position); }

uint8_t SGB_FetchPacket() {
  if (SGB.Position >= kSGBHeaderSize) return 0;
  // The header comes from the arena, where a shorter file leaves the
  // loader's fill pattern.
  static_assert(kSGBHeaderOffset + kSGBHeaderSize <= kRomArenaSize);
  const uint8_t* header = ImageBase + kSGBHeaderOffset;
  uint32_t sum = 0;
  for (int i = 0; i < 14; i++) {
    uint8_t b = 0;
    if (SGB.Position < kSGBHeaderSize) b = header[SGB.Position++];
    SGB.Packet[2 + i] = b;
    sum += b;
  }
  SGB.Packet[0] = static_cast<uint8_t>(SGB.Packet[0] + 2);
  SGB.Packet[1] = static_cast<uint8_t>(sum);
  return 1;
}

void SGB_Attach() {
  Bus_SetHandlers(0x60, 0x7F, ReadPage, WritePage);
  State_RegisterBlock(sgbBlock);
  State_RegisterBlock(extraBlock);
}
