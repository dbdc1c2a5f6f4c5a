#include "sfc/chips/obc1.h"

#include <cstddef>

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/sram.h"
#include "frame/state.h"
#include "sfc/sfc_bus.h"

constinit TChipRecord OBC1Chip = Chip_Record("OBC1", OBC1_Attach, nullptr, OBC1_Reset);
TOBC1State OBC1;

namespace {

// ROM in the upper halves of banks $00-$3F and $80-$BF, the rest open bus.
const uint8_t kOBC1Map[24] = {'/', '/', '/', '/', 0, 0, 0, 0, '/', '/', '/', '/',
                              0,   0,   0,   0,   0, 0, 0, 0, 0,   0,   0,   0};

constexpr uint32_t kControl = 0x1FF5;

// Window routines by address bits 15-8 (only $60-$7F are reached).
TBusHandler WindowRead[128];
TBusHandler WindowWrite[128];

uint8_t& RAM(uint32_t address) { return SRAMBuffer[address & 0x1FFF]; }
void RAMRead(uint32_t address) { DataBus = RAM(address); }
void RAMWrite(uint32_t address) { RAM(address) = DataBus; }

uint32_t Base() { return OBC1.BaseSelect ? 0x1C00u : 0x1800u; }
uint32_t RecordByte(uint32_t k) { return Base() + 4u * OBC1.Index + k; }
uint32_t FieldByte() { return Base() + 0x200u + OBC1.Index / 4u; }

void RegisterRead(uint32_t address) {
  const uint32_t low = address & 0xFF;
  if (low >= 0xF0 && low <= 0xF3) {
    DataBus = SRAMBuffer[RecordByte(low - 0xF0)];
  } else if (low == 0xF4) {
    DataBus = SRAMBuffer[FieldByte()];
  } else if (low == 0xF6) {
    Bus_OpenBusRead(address);
  } else {
    RAMRead(address);
  }
}

void RegisterWrite(uint32_t address) {
  const uint32_t low = address & 0xFF;
  const uint8_t value = DataBus;
  RAMWrite(address);
  if (low >= 0xF0 && low <= 0xF3) {
    SRAMBuffer[RecordByte(low - 0xF0)] = value;
  } else if (low == 0xF4) {
    const int shift = 2 * (OBC1.Index & 3);
    uint8_t& field = SRAMBuffer[FieldByte()];
    field = static_cast<uint8_t>((field & ~(3 << shift)) | ((value & 3) << shift));
  } else if (low == 0xF5) {
    OBC1.BaseSelect = (value & 1) == 0;
    OBC1_UpdateWindow();
  } else if (low == 0xF6) {
    OBC1.Index = value & 0x7F;
  }
}

// The extra block "OBCX": the selected record and base, which the battery
// RAM does not hold. Its load is noted for OBC1_SettleLoad.
bool blockLoaded = false;
void AfterLoad() { blockLoaded = true; }
const char* Check(const uint8_t* data, uint32_t) {
  return data[0] > 0x7F || data[1] > 1 ? "record index or base out of range" : nullptr;
}
static_assert(sizeof(TOBC1State) == 2 && offsetof(TOBC1State, BaseSelect) == 1, "the record is its own block");
constinit TStateBlock OBC1Block =
    State_Checked(State_ExtraBlock("OBCX", &OBC1, sizeof(TOBC1State), AfterLoad), Check);


// The plain-RAM view of $6000-$77FF asks the control byte on every access,
// so it follows $1FF5 whatever changed it: a register write, the reset, or a
// state load that brought the battery RAM back (older files without "OBCX"
// included).
bool WindowOpen() { return (SRAMBuffer[kControl] & 0xA0) != 0; }
void GatedRead(uint32_t address) {
  if (WindowOpen())
    RAMRead(address);
  else
    Bus_OpenBusRead(address);
}
void GatedWrite(uint32_t address) {
  if (WindowOpen()) RAMWrite(address);
}

}  // namespace

void OBC1_UpdateWindow() {
  for (uint32_t page = 0x60; page <= 0x77; page++) {
    WindowRead[page] = GatedRead;
    WindowWrite[page] = GatedWrite;
  }
}

void OBC1_BuildWindow() {
  Common_FillPointers<TBusHandler>(WindowRead, Bus_OpenBusRead, 128);
  Common_FillPointers<TBusHandler>(WindowWrite, Bus_NoWrite, 128);
  for (uint32_t page = 0x78; page <= 0x7E; page++) {
    WindowRead[page] = RAMRead;
    WindowWrite[page] = RAMWrite;
  }
  WindowRead[0x7F] = RegisterRead;
  WindowWrite[0x7F] = RegisterWrite;
  OBC1_UpdateWindow();
}

void OBC1_WindowRead(uint32_t address) { WindowRead[(address >> 8) & 0x7F](address); }
void OBC1_WindowWrite(uint32_t address) { WindowWrite[(address >> 8) & 0x7F](address); }

void OBC1_MapWindow() {
  Bus_SetHandlers(0x60, 0x7F, OBC1_WindowRead, OBC1_WindowWrite);
  SFC_SetBankHalfReads(OBC1_WindowRead, 0x70 * 2, 1);
  SFC_SetBankHalfWrites(OBC1_WindowWrite, 0x70 * 2, 1);
  SFC_SetBankHalfReads(OBC1_WindowRead, 0x71 * 2, 1);
  SFC_SetBankHalfWrites(OBC1_WindowWrite, 0x71 * 2, 1);
}

void OBC1_Attach() {
  OBC1 = TOBC1State{};
  blockLoaded = false;
  SFC_MapROM32K();
  SFC_ApplyMemoryMap(kOBC1Map);
  OBC1_BuildWindow();
  OBC1_MapWindow();
  State_RegisterBlock(OBC1Block);
}

void OBC1_SettleLoad() {
  // A file without "OBCX" (saved before it existed): the index and base the
  // registers' last writes left in the battery RAM.
  if (!blockLoaded) {
    OBC1.Index = SRAMBuffer[0x1FF6] & 0x7F;
    OBC1.BaseSelect = (SRAMBuffer[kControl] & 1) == 0;
  }
  blockLoaded = false;
}

void OBC1_Reset() {
  SRAMBuffer[kControl] = 0;
  OBC1_UpdateWindow();
}
