/*
 * Maps the work-RAM buffer onto the bus through direct handlers for the 8 KB low mirror and the
 * two full banks, and through a B-bus data port whose address is set a byte at a time and advances
 * after each access. Each direct handler sets AccessClass to SFC_CLASS_WRAM. The port and address
 * handlers do nothing while that class is set. SFC_WRAM_Attach zeroes the port address, installs
 * every handler and registers the buffer for save states.
 */
#include "sfc/sfc_wram.h"

#include "frame/bus.h"
#include "frame/state.h"
#include "sfc/sfc_bus.h"

uint32_t WRAMPortAddress = 0;

namespace {

constinit TStateBlock wramBlock = State_Block("WRAM", WorkRAM, kSFCWorkRAMSize);

// Only the low 17 bits index the buffer, so the port wraps: after $1FFFF the increment gives
// $20000, which selects byte 0 again.
inline uint8_t& PortByte() { return WorkRAM[WRAMPortAddress & 0x1FFFF]; }

template <int Byte>
void WriteWRAMAddress(uint32_t) {
  if (AccessClass == SFC_CLASS_WRAM) return;
  // Replaces one byte lane and keeps the others. For Byte 1 and data $34, bits 8-15 become $34.
  WRAMPortAddress = (WRAMPortAddress & ~(0xFFu << (8 * Byte))) | (static_cast<uint32_t>(DataBus) << (8 * Byte));
}

}  // namespace

void SFC_WRAMReadLow(uint32_t address) {
  DataBus = SFC_WRAMLowByte(address);
  AccessClass = SFC_CLASS_WRAM;
}
void SFC_WRAMWriteLow(uint32_t address) {
  SFC_WRAMLowByte(address) = DataBus;
  AccessClass = SFC_CLASS_WRAM;
}
void SFC_WRAMReadBank(uint32_t address) {
  DataBus = SFC_WRAMBankByte(address);
  AccessClass = SFC_CLASS_WRAM;
}
void SFC_WRAMWriteBank(uint32_t address) {
  SFC_WRAMBankByte(address) = DataBus;
  AccessClass = SFC_CLASS_WRAM;
}

// A DMA whose other side is work RAM leaves AccessClass at 2: the port then
// neither reads nor writes and its address stays.
void SFC_ReadWRAMData(uint32_t) {
  if (AccessClass == SFC_CLASS_WRAM) return;
  DataBus = PortByte();
  WRAMPortAddress++;
}
void SFC_WriteWRAMData(uint32_t) {
  if (AccessClass == SFC_CLASS_WRAM) return;
  PortByte() = DataBus;
  WRAMPortAddress++;
}

uint8_t SFC_WRAM_PeekPort() { return PortByte(); }

void SFC_WRAM_Attach() {
  WRAMPortAddress = 0;
  Bus_SetHandlers(0x00, 0x1F, SFC_WRAMReadLow, SFC_WRAMWriteLow);
  Bus_SetHandlers(kSFCBankHalfBase + 0x7E * 2, kSFCBankHalfBase + 0x7F * 2 + 1, SFC_WRAMReadBank,
                  SFC_WRAMWriteBank);
  SFCBBusWriteTable[0x80] = SFC_WriteWRAMData;
  SFCBBusWriteTable[0x81] = WriteWRAMAddress<0>;
  SFCBBusWriteTable[0x82] = WriteWRAMAddress<1>;
  SFCBBusWriteTable[0x83] = WriteWRAMAddress<2>;
  SFCBBusReadTable[0x80] = SFC_ReadWRAMData;
  State_RegisterBlock(wramBlock);
}
