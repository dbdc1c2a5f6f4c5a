/*
 * Holds work RAM in one array reached two ways: bank handlers index it directly (bank $7F offset
 * by $10000, the system pages sharing bank $7E's handlers), and the $2180-$2183 port steps WMADD
 * through it. Each bank access flips the guard that the port checks. Save and load move WMADD's
 * low three bytes and the whole array.
 */
#include "brovel/core/wram.h"

#include "brovel/core/bus.h"
#include "brovel/core/cpu.h"
#include "frame/common.h"

namespace brovel {

TWRAMState WRAM{};

namespace {

inline uint8_t Read(uint32_t index) {
  WRAM.WramDmaGuard = static_cast<uint8_t>(-WRAM.WramDmaGuard);
  LineClock += 1;
  const uint8_t value = WRAM.WorkRAM[index];
  Bus.OpenBusValue = value;
  return value;
}

inline void Write(uint32_t index, uint8_t value) {
  WRAM.WramDmaGuard = static_cast<uint8_t>(-WRAM.WramDmaGuard);
  LineClock += 1;
  WRAM.WorkRAM[index] = value;
}

// Bit 7 is set only while the guard holds $FF, that is, just after a bank access that followed the
// DMA setting it to 1.
inline bool Refused() { return WRAM.WramDmaGuard & 0x80; }

}  // namespace

uint8_t WRAM_ReadLow(uint8_t, uint16_t address) { return Read(address); }
void WRAM_WriteLow(uint8_t, uint16_t address, uint8_t value) { Write(address, value); }
uint8_t WRAM_ReadHigh(uint8_t, uint16_t address) { return Read(0x10000u + address); }
void WRAM_WriteHigh(uint8_t, uint16_t address, uint8_t value) { Write(0x10000u + address, value); }

uint8_t WRAM_ReadData(uint8_t, uint16_t) {
  if (Refused()) return Bus.OpenBusValue;
  // Masking to 17 bits wraps the port from $1FFFF back to 0, while WMADD itself keeps counting
  // upward.
  const uint8_t value = WRAM.WorkRAM[WRAM.WMADD & 0x1FFFF];
  WRAM.WMADD++;
  Bus.OpenBusValue = value;
  return value;
}

void WRAM_WriteData(uint8_t, uint16_t, uint8_t value) {
  if (Refused()) return;
  WRAM.WorkRAM[WRAM.WMADD & 0x1FFFF] = value;
  WRAM.WMADD++;
}

void WRAM_WriteAddress(uint8_t, uint16_t address, uint8_t value) {
  if (Refused()) return;
  // $2181 gives shift 0, $2182 shift 8 and $2183 shift 16; each write replaces one whole byte and
  // the other bytes of WMADD keep their bits.
  const int shift = 8 * (((address & 0xFF) - 0x81) & 3);
  WRAM.WMADD = (WRAM.WMADD & ~(0xFFu << shift)) | (static_cast<uint32_t>(value) << shift);
}

void WRAM_InstallHandlers() {
  BankLoRead[0x7E] = BankHiRead[0x7E] = WRAM_ReadLow;
  BankLoWrite[0x7E] = BankHiWrite[0x7E] = WRAM_WriteLow;
  BankLoRead[0x7F] = BankHiRead[0x7F] = WRAM_ReadHigh;
  BankLoWrite[0x7F] = BankHiWrite[0x7F] = WRAM_WriteHigh;
  // The first $20 system-page entries reuse the bank $7E handlers, so those addresses alias the
  // start of work RAM; their peek entries are cleared to null.
  Common_FillPointers(Bus.SysPageRead, &WRAM_ReadLow, 0x20);
  Common_FillPointers(Bus.SysPageWrite, &WRAM_WriteLow, 0x20);
  Common_FillPointers(Bus.SysPagePeek, static_cast<TBusReadHandler>(nullptr), 0x20);
}

void WRAM_Init(uint8_t fill) {
  Common_FillBytes(WRAM.WorkRAM, fill, kWorkRAMSize);
  WRAM_InstallHandlers();
  WRAM.WMADD = 0;
}

void WRAM_SaveState(uint8_t* out) {
  Common_MoveBytes(out, "WRAM", 4);
  Common_PutLE32(out + 4, kWRAMChunkBody);
  out[8] = static_cast<uint8_t>(WRAM.WMADD);
  out[9] = static_cast<uint8_t>(WRAM.WMADD >> 8);
  out[10] = static_cast<uint8_t>(WRAM.WMADD >> 16);
  Common_MoveBytes(out + 11, WRAM.WorkRAM, kWorkRAMSize);
}

void WRAM_LoadState(const uint8_t* body) {
  WRAM.WMADD = (WRAM.WMADD & 0xFF000000u) | body[0] | (body[1] << 8) | (static_cast<uint32_t>(body[2]) << 16);
  Common_MoveBytes(WRAM.WorkRAM, body + 3, kWorkRAMSize);
}

}  // namespace brovel
