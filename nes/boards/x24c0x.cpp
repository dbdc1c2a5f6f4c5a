// The serial EEPROMs of the Bandai boards: X24C01P (128 bytes, the word
// address follows the start directly) and X24C02P (256 bytes, a device byte
// first). The program drives SCL (bit 5) and SDA (bit 6) through the chip's
// register $xD; the output bit is read on bit 4 at $6000-$7FFF. Bits travel
// least significant first. The memory is the device's own buffer, saved as
// "EEPR" and as the image's battery file.
#include <cstring>

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/sram.h"
#include "frame/state.h"
#include "nes/boards/bandai.h"
#include "nes/boards/boards.h"
#include "nes/nes_mapper.h"

TEEPROM EEPROM;

namespace {


void MemoryAfterLoad();
constinit TStateBlock Block = State_Block("EEPR", EEPROM.Memory, kEEPROMSize, MemoryAfterLoad);

void Idle() {}
void AddressBit();
void AddressAck();
void LoadByte();
void Send();
void ReadAck();
void PrepareReceive();
void Receive();
void Store();
void DeviceBit();
void DeviceAck();
void WordAddressStart();

uint8_t& Cell() { return EEPROM.Memory[EEPROM.Address & (EEPROM.Size - 1)]; }

// Shifts data-in into a register from the top; true once the sentinel bit
// (set at the start) has fallen out, that is after eight bits.
bool ShiftIn(uint8_t& reg) {
  const bool done = reg & 1;
  reg = static_cast<uint8_t>((reg >> 1) | (EEPROM.DataIn << 7));
  return done;
}

void StartX24C01() {
  EEPROM.Address = 0x80;
  EEPROM.Action = AddressBit;
  AddressBit();
}

void AddressBit() {
  if (ShiftIn(EEPROM.Address)) EEPROM.Action = AddressAck;
}

void AddressAck() {
  EEPROM.DataOut = 0;
  if (EEPROM.Address & 0x80) {
    LoadByte();
  } else {
    PrepareReceive();
  }
}

void LoadByte() {
  EEPROM.Data = Cell();
  EEPROM.Address++;
  EEPROM.Mask = 1;
  EEPROM.Action = Send;
}

void Send() {
  EEPROM.DataOut = (EEPROM.Data & EEPROM.Mask) ? 1 : 0;
  EEPROM.Mask = static_cast<uint8_t>(EEPROM.Mask << 1);
  if (EEPROM.Mask == 0) EEPROM.Action = ReadAck;
}

void ReadAck() {
  if (EEPROM.DataIn) LoadByte();
}

void PrepareReceive() {
  EEPROM.DataOut = 0;
  EEPROM.Data = 0;
  EEPROM.Mask = 1;
  EEPROM.Action = Receive;
}

void Receive() {
  if (EEPROM.DataIn) EEPROM.Data |= EEPROM.Mask;
  EEPROM.Mask = static_cast<uint8_t>(EEPROM.Mask << 1);
  if (EEPROM.Mask == 0) EEPROM.Action = Store;
}

void Store() {
  Cell() = EEPROM.Data;
  EEPROM.Address++;
  PrepareReceive();
}

// ---- X24C02P ----
void StartX24C02() {
  EEPROM.Device = 0x80;
  EEPROM.Action = DeviceBit;
  DeviceBit();
}

void DeviceBit() {
  if (ShiftIn(EEPROM.Device)) EEPROM.Action = DeviceAck;
}

void DeviceAck() {
  EEPROM.DataOut = 0;
  if (EEPROM.Device & 0x80)
    LoadByte();
  else
    EEPROM.Action = WordAddressStart;
}

void WordAddressBit();
void WordAddressStart() {
  EEPROM.Address = 0x80;
  EEPROM.Action = WordAddressBit;
  WordAddressBit();
}

void WordAddressBit() {
  if (ShiftIn(EEPROM.Address)) EEPROM.Action = PrepareReceive;
}

void (*StartAction)() = StartX24C01;

void Line(uint8_t v) {
  const uint8_t scl = (v >> 5) & 1;
  const uint8_t sda = (v >> 6) & 1;
  if (!scl) {
    EEPROM.Clock = 0;
    return;
  }
  if (!EEPROM.Clock) {
    EEPROM.Clock = 1;
    EEPROM.DataIn = sda;
    EEPROM.Action();
    return;
  }
  if (EEPROM.DataIn && !sda) {
    EEPROM.Action = StartAction;
    EEPROM.DataIn = 0;
  } else if (!EEPROM.DataIn && sda) {
    EEPROM.Action = Idle;
    EEPROM.DataIn = 1;
  }
}

void OutputRead(uint32_t) { DataBus = static_cast<uint8_t>((DataBus & 0xEF) | (EEPROM.DataOut << 4)); }

void Reset() {
  EEPROM.Action = Idle;
  EEPROM.Clock = 0;
  EEPROM.DataIn = 1;
  EEPROM.DataOut = 1;
}

// ---- "EEPX": the serial transfer under way ----

// A file without "EEPX" finds no transfer, as after power-on.
void MemoryAfterLoad() {
  EEPROM.Address = EEPROM.Data = EEPROM.Mask = EEPROM.Device = 0;
  Reset();
}

const TNESHook kActions[] = {Idle,    StartX24C01, AddressBit,  AddressAck, LoadByte,
                             Send,    ReadAck,     PrepareReceive, Receive, Store,
                             StartX24C02, DeviceBit, DeviceAck, WordAddressStart, WordAddressBit};
constexpr uint8_t kActionCount = sizeof(kActions) / sizeof(kActions[0]);
constexpr uint32_t kLineSize = 8;
uint8_t lineData[kLineSize];

void PackLine(TStatePack& p, TEEPROM& e, uint8_t& action) {
  p.Field(action);
  p.Field(e.Clock);
  p.Field(e.DataIn);
  p.Field(e.DataOut);
  p.Field(e.Address);
  p.Field(e.Data);
  p.Field(e.Mask);
  p.Field(e.Device);
}

void LineBeforeSave() {
  uint8_t action = Common_NumberIn(kActions, EEPROM.Action);
  TStatePack p(lineData, kLineSize, false);
  PackLine(p, EEPROM, action);
}

// The step under way is one of the device's; the lines are single bits.
const char* CheckLine(const uint8_t* data, uint32_t size) {
  TEEPROM e{};
  uint8_t action = 0;
  TStatePack p(const_cast<uint8_t*>(data), size, true);
  PackLine(p, e, action);
  if (action >= kActionCount) return "EEPROM step out of range";
  if (e.Clock > 1 || e.DataIn > 1 || e.DataOut > 1) return "EEPROM line out of range";
  return nullptr;
}

void LineAfterLoad() {
  uint8_t action = 0;
  TStatePack p(lineData, kLineSize, true);
  PackLine(p, EEPROM, action);
  EEPROM.Action = kActions[action];
}

constinit TStateBlock LineBlock =
    State_Checked(State_ExtraBlock("EEPX", lineData, kLineSize, LineAfterLoad, LineBeforeSave), CheckLine);

void Attach(uint32_t size, void (*start)()) {
  std::memset(&EEPROM, 0, sizeof(EEPROM));
  EEPROM.Size = size;
  StartAction = start;
  SRAMData = EEPROM.Memory;
  SRAMSize = static_cast<int32_t>(size);
  SRAMMask = size - 1;
  SRAMReadHandler = OutputRead;
  SRAMWriteHandler = Bus_NoWrite;
  RAMFile.Enabled = true;
  FCG3EEPROMHook = Line;
  Reset();
  State_RegisterBlock(Block);
  State_RegisterBlock(LineBlock);
}

void Attach01() { Attach(128, StartX24C01); }
void Attach02() { Attach(256, StartX24C02); }

}  // namespace

constinit TChipRecord X24C01PChip = Chip_Record("X24C01P", Attach01, nullptr, Reset);
constinit TChipRecord X24C02PChip = Chip_Record("X24C02P", Attach02, nullptr, Reset);
