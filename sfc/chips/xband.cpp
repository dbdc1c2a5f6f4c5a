/*
 * Installs the XBAND board. Start clears the register record, writes the power-on values and
 * derives SRAMMask from register $7C. It then points the upper halves of banks $20-$3F and
 * $A0-$BF, and all of banks $60-$7F and $E0-$FF, at the battery RAM, and gives the upper half of
 * $FB its own handlers. Writing $7C rebuilds the mask.
 */
#include "sfc/chips/xband.h"

#include "frame/bus.h"
#include "frame/sram.h"
#include "frame/state.h"
#include "sfc/sfc_bus.h"

constinit TChipRecord XBANDChip = Chip_Record("XBAND", XBAND_Start);
constinit TXBANDState XBAND{};

namespace {

// The record is exactly the 256 registers, so the save block covers them and nothing else.
static_assert(sizeof(TXBANDState) == 256, "the record is its block");
// XBAND_UpdateMask is named with the block next to the record it reads.
constinit TStateBlock xbandBlock = State_Block("XBND", &XBAND, sizeof(TXBANDState), XBAND_UpdateMask);

struct TPowerValue {
  uint8_t Reg, Value;
};
// Register index and value pairs written over the cleared registers. $7C starts at 0, so the
// window starts at 32 KB.
constexpr TPowerValue kPowerOn[] = {
    {0x7C, 0x00}, {0x7D, 0x80}, {0x84, 0x07}, {0xA0, 0x02}, {0xB4, 0x2E},
    {0xC4, 0x04}, {0xC5, 0x08}, {0xCE, 0x03}, {0xD2, 0x84}, {0xDF, 0x08},
    {0xE4, 0x04}, {0xE5, 0x08}, {0xEE, 0x03}, {0xF2, 0x84}, {0xFF, 0x08},
};

// The same 32 or 64 KB in every RAM bank: address bits 0-15 masked.
inline uint8_t& RAMByte(uint32_t address) {
  // Tags the access as battery RAM before handing back the byte.
  AccessClass = SFC_CLASS_SRAM;
  // With SRAMMask $7FFF, $FB:9234 gives $9234 & $7FFF = $1234. With $FFFF, the upper half of a
  // bank reaches $8000-$FFFF.
  return SRAMBuffer[(address & 0xFFFF) & SRAMMask & (kSRAMBufferSize - 1)];
}
void RAMRead(uint32_t address) { DataBus = RAMByte(address); }
void RAMWrite(uint32_t address) { RAMByte(address) = DataBus; }

// $FB:8000-$FB:FFFF: RAM to $BFFF, the registers to $FBFF, then the
// one writable register.
void FBRead(uint32_t address) {
  // Reads at $FC00 and above set nothing, so DataBus keeps its value.
  const uint32_t a = address & 0xFFFF;
  if (a < 0xC000) RAMRead(address);
  else if (a < 0xFC00) DataBus = XBAND.Regs[(a >> 1) & 0xFF];
}

void FBWrite(uint32_t address) {
  const uint32_t a = address & 0xFFFF;
  if (a < 0xC000) {
    RAMWrite(address);
  } else if (a >= 0xFC00 && ((a >> 1) & 7) == 1) {
    XBAND.Regs[0x7C] = DataBus & 0x7F;
    XBAND_UpdateMask();
  }
}

}  // namespace

void XBAND_UpdateMask() { SRAMMask = (XBAND.Regs[0x7C] & 1) ? 0xFFFF : 0x7FFF; }

void XBAND_Start() {
  XBAND = TXBANDState{};
  for (const TPowerValue& v : kPowerOn) XBAND.Regs[v.Reg] = v.Value;
  XBAND_UpdateMask();
  SFC_SetBankHalfReads(RAMRead, 0x20 * 2 + 1, 32);
  SFC_SetBankHalfWrites(RAMWrite, 0x20 * 2 + 1, 32);
  SFC_SetBankHalfReads(RAMRead, 0xA0 * 2 + 1, 32);
  SFC_SetBankHalfWrites(RAMWrite, 0xA0 * 2 + 1, 32);
  for (int first : {0x60 * 2, 0xE0 * 2}) {
    for (int i = first; i < first + 64; i++) {
      Bus_SetHandlers(kSFCBankHalfBase + i, kSFCBankHalfBase + i, RAMRead, RAMWrite);
    }
  }
  // Set after the $E0-$FF loop so these handlers replace RAM for the upper half of $FB.
  Bus_SetHandlers(kSFCBankHalfBase + 0xFB * 2 + 1, kSFCBankHalfBase + 0xFB * 2 + 1, FBRead, FBWrite);
  State_RegisterBlock(xbandBlock);
}
