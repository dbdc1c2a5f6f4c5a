#include "sega/sms/sms_gate.h"

#include "frame/bus.h"
#include "frame/log.h"
#include "frame/ports.h"
#include "sega/sms/sms_cart.h"
#include "sega/sms/sms_vdp.h"

TSMSGateState SMSGate;

constinit TChipRecord SMSGateChip = Chip_Record("SMS-ULA", SMS_Gate_PowerOn);

namespace {

uint8_t gateBlock[2];
void GateBeforeSave();

// A page nothing answers: the byte on the data bus (no part of this machine
// drives it), writes ignored.
void DataBusRead(uint32_t) { AccessClass = 0; }
void NoWrite(uint32_t) {}

void PortWriteIgnored(uint32_t) {}

void PackGate(TStatePack& p) {
  p.Field(SMSGate.MemoryControl);
  p.Field(SMSGate.IOControl);
}

void GateBeforeSave() { State_RunPack(gateBlock, sizeof(gateBlock), false, PackGate); }

// Report bits of the NES pad (A, B, Select, Start, Up, Down, Left, Right
// from bit 0) to the machine's pad bits.
uint8_t PadBits(uint8_t report) {
  return static_cast<uint8_t>(((report >> 4) & 0x0F) | (report & 0x03) << 4);
}

uint8_t ReadReport(TPortRead read) {
  uint8_t report = 0;
  for (int i = 0; i < 8; i++) report |= static_cast<uint8_t>((read(0) & 1) << i);
  return report;
}

}  // namespace

constinit TStateBlock SMSGateStateBlock =
    State_Block("GATE", gateBlock, sizeof(gateBlock), SMS_Gate_AfterLoad, GateBeforeSave);

void SMS_WRAM_Read(uint32_t address) { DataBus = WorkRAM[address & 0x1FFF]; }
void SMS_WRAM_Write(uint32_t address) { WorkRAM[address & 0x1FFF] = DataBus; }

void SMS_ApplyMemoryControl() {
  const uint8_t c = SMSGate.MemoryControl;
  Bus_SetHandlers(0x00, 0xFF, DataBusRead, NoWrite);
  if (!(c & 0x10)) Bus_SetHandlers(0xC0, 0xFF, SMS_WRAM_Read, SMS_WRAM_Write);
  if (!(c & 0x40)) SMSCartMapHook();
  if (!(c & 0x08)) SMS_BIOS_Install();
}

void SMS_WriteMemoryControl(uint32_t) {
  SMSGate.MemoryControl = DataBus;
  SMS_ApplyMemoryControl();
}

// A TH line that was an output driven low and becomes an input (or goes
// high) latches the video chip's H counter.
void SMS_WriteIOControl(uint32_t) {
  const uint8_t old = SMSGate.IOControl, v = DataBus;
  SMSGate.IOControl = v;
  if (((old & 0x88) == 0 && (v & 0x08)) || ((old & 0x22) == 0 && (v & 0x02))) SMS_VDP_LatchH();
}

uint8_t SMS_ReadPortC0Value() {
  const uint8_t io = SMSGate.IOControl;
  uint8_t v = static_cast<uint8_t>((SMSGate.Pad[0] & 0x3F) | (SMSGate.Pad[1] & 0x03) << 6);
  if ((io & 0x11) == 0) v |= 0x20;  // port A TR: an output driven low
  return static_cast<uint8_t>(~v);
}

uint8_t SMS_ReadPortC1Value() {
  const uint8_t io = SMSGate.IOControl;
  uint8_t v = static_cast<uint8_t>((SMSGate.Pad[1] >> 2) & 0x0F);
  if ((io & 0x88) == 0) v |= 0x80;  // port B TH
  if ((io & 0x22) == 0) v |= 0x40;  // port A TH
  if ((io & 0x44) == 0) v |= 0x08;  // port B TR
  return static_cast<uint8_t>(~v);
}

void SMS_ReadPortC0(uint32_t) { DataBus = SMS_ReadPortC0Value(); }
void SMS_ReadPortC1(uint32_t) { DataBus = SMS_ReadPortC1Value(); }
void SMS_ReadUnmapped(uint32_t) { DataBus = 0xFF; }

uint8_t SMS_PollPads() {
  const uint8_t latch = PortLatch;
  PortLatch = 1;
  Port1Strobe();
  Port2Strobe();
  PortLatch = 0;
  const uint8_t report1 = ReadReport(Port1Read);
  const uint8_t report2 = ReadReport(Port2Read);
  PortLatch = latch;
  SMSGate.Pad[0] = PadBits(report1);
  SMSGate.Pad[1] = PadBits(report2);
  return report1;
}

// Without a boot ROM the machine starts as the boot program leaves it: the
// work RAM and the cartridge slot on, the boot ROM off.
void SMS_Gate_PowerOn() {
  const bool boot = SMS_BootROMPresent();
  SMSGate = TSMSGateState{};
  SMSGate.MemoryControl = boot ? 0xE3 : 0xAB;
  SMSGate.IOControl = 0xFF;
  if (!boot)
    Log_ColourLine(14, TShortStr("No boot ROM: the cartridge starts at $0000 with the work RAM on ($AB at port $3E)."));
  WriteHandlers[256 + 0x00] = SMS_WriteMemoryControl;
  WriteHandlers[256 + 0x01] = SMS_WriteIOControl;
  ReadHandlers[256 + 0x00] = SMS_ReadUnmapped;
  ReadHandlers[256 + 0x01] = SMS_ReadUnmapped;
  ReadHandlers[256 + 0xC0] = SMS_ReadPortC0;
  ReadHandlers[256 + 0xC1] = SMS_ReadPortC1;
  WriteHandlers[256 + 0xC0] = PortWriteIgnored;
  WriteHandlers[256 + 0xC1] = PortWriteIgnored;
  SMS_ApplyMemoryControl();
  State_RegisterBlock(SMSGateStateBlock);
}

void SMS_Gate_AfterLoad() {
  State_RunPack(gateBlock, sizeof(gateBlock), true, PackGate);
  SMS_ApplyMemoryControl();
}
