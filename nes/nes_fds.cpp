/*
 * Emulates the disk drive and RAM adapter from one shared TFDSState, which the register handlers,
 * the drive event and the CPU timer hook all read and change. Attach clears that state, loads the
 * BIOS, maps BIOS and RAM on the bus, fills the $40xx I/O tables and starts the "FDS" event. Each
 * run of FDS_DriveEvent moves the head one cell, reading or writing it according to Control bit 2.
 * Bits pass through a 16-bit shift register and the CRC, and a full byte raises the transfer IRQ.
 * A loaded state is checked by CheckDrive and then rewired to its side buffer by AfterLoad.
 */
#include "nes/nes_fds.h"

#include <cstring>

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/log.h"
#include "nes/nes_cpu.h"
#include "nes/nes_machine.h"
#include "nes/nes_mapper.h"
#include "nes/rp2c33.h"

TFDSState FDSState;
alignas(64) uint8_t FDSBIOS[8192];
alignas(64) uint8_t FDSRAM[kFDSRAMSize];
uint8_t* FDSSides[4] = {nullptr, nullptr, nullptr, nullptr};
bool* FDSSideModified[4] = {nullptr, nullptr, nullptr, nullptr};
uint8_t* FDSSideBuffer = nullptr;
TSchedEvent FDSEvent;
TSchedEvent DiskEvent;

namespace {
void AfterLoad();
const char* CheckDrive(const uint8_t* data, uint32_t size);
}  // namespace

constinit TStateBlock FDSBlock =
    State_Checked(State_Block("TEMP", &FDSState, sizeof(FDSState), AfterLoad), CheckDrive);

namespace {

TFDSState& S = FDSState;
constinit TStateBlock RAMBlock = State_Block("FRAM", FDSRAM, kFDSRAMSize);
bool* SideModified = nullptr;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Set16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The cell under the head, or -1 when the position has none.
int32_t CellIndex(int32_t position) {
  // Widening to 64 bits keeps the subtraction from overflowing for any head position. Position
  // $9C08 gives cell 8, which is bit 0 of byte 1, while negative positions such as kFDSHeadStart
  // give -1.
  const int64_t cell = static_cast<int64_t>(position) - kFDSFirstCell;
  if (cell < 0 || cell >= static_cast<int64_t>(kFDSSideCells) || !FDSSideBuffer) return -1;
  return static_cast<int32_t>(cell);
}

void ByteIRQ() {
  // Control bit 7 enables the IRQ; reading $4030/$4031 or writing $4024 clears bit 0 of the line
  // again.
  if (S.Control & 0x80) NESIRQLine |= 1;
}

// A cell whose level differs from the previous one counts as a change (1). Only every second cell
// produces a bit: the one on which CellPhase toggles back to 0.
void ReadCell(int32_t position) {
  uint8_t change = 0;
  const int32_t cell = CellIndex(position);
  if (cell >= 0) {
    const uint8_t level = (FDSSideBuffer[cell >> 3] >> (cell & 7)) & 1;
    change = level ^ (S.HeadLevel & 1);
    S.HeadLevel = level;
  }
  // With transfer off, the phase copies the change, so the cell after a change is the one that is
  // sampled.
  if ((S.Control & 0x40) == 0) {
    S.CellPhase = change;
    return;
  }
  S.CellPhase ^= 1;
  if (S.CellPhase) return;
  FDS_CRCBit(change);
  // The CRC was zeroed when bit 6 turned on and stays 0 while only 0 bits arrive. The first 1 bit
  // makes it nonzero, which ends the gap and seeds the marker $80.
  if (S.GapWait) {
    if (FDS_CRC() != 0) {
      S.GapWait = 0;
      Set16(S.ShiftReg, 0x80);
    }
    return;
  }
  // Bits enter at bit 15 and move right. After 8 bits the $80 marker falls out of bit 0, and bits
  // 8-15 then hold the byte, with its first bit lowest.
  uint16_t shift = Get16(S.ShiftReg);
  const uint16_t out = shift & 1;
  shift = static_cast<uint16_t>((shift >> 1) | (change << 15));
  if (out) {
    S.ReadData = static_cast<uint8_t>(shift >> 8);
    shift = 0x80;
    if (FDS_CRC() != 0) S.Status |= 0x10;
    S.Status |= 0x02;
    ByteIRQ();
  }
  Set16(S.ShiftReg, shift);
}

// On each phase-0 cell the next bit to send is taken from bit 8. The register is loaded as
// data<<8|$80, so the marker falls out after 8 bits and triggers a reload.
void WriteCell(int32_t position) {
  S.CellPhase ^= 1;
  if (S.CellPhase == 0) {
    uint16_t shift = Get16(S.ShiftReg);
    S.WriteBit = (shift >> 8) & 1;
    FDS_CRCBit(S.WriteBit);
    const uint16_t out = shift & 1;
    shift >>= 1;
    if (out) {
      // Control bit 4 sends the low byte of the running CRC in place of WriteData, without any
      // IRQ.
      if (S.Control & 0x10) {
        shift = static_cast<uint16_t>(((FDS_CRC() & 0xFF) << 8) | 0x80);
      } else {
        shift = static_cast<uint16_t>((S.WriteData << 8) | 0x80);
        S.Status |= 0x02;
        ByteIRQ();
      }
    }
    Set16(S.ShiftReg, shift);
  }
  // Nothing is stored while any of the no-disk, not-ready or write-protected bits is set.
  if ((S.DriveStatus & 7) != 0) return;
  // A cell flips the level when WriteBit differs from the phase. Within one bit's pair of cells
  // exactly one flips, and which one depends on the bit.
  S.HeadLevel = (S.HeadLevel ^ (S.WriteBit ^ S.CellPhase)) & 1;
  const int32_t cell = CellIndex(position);
  if (cell < 0) return;
  uint8_t& byte = FDSSideBuffer[cell >> 3];
  byte = static_cast<uint8_t>((byte & ~(1u << (cell & 7))) | (S.HeadLevel << (cell & 7)));
  if (SideModified) *SideModified = true;
}

// With the motor off, the event only re-inserts itself, keeping its period without moving the
// head.
void IdleEvent() { Sched_InsertEvent(&FDSEvent); }

void DiskReady() { S.DriveStatus = 2; }

void Mirror() {
  if (S.Control & 8)
    NES_MirrorHorizontal();
  else
    NES_MirrorVertical();
}

// ---- registers ----
void WriteTimerLow(uint32_t) { S.TimerReload[0] = DataBus; }
void WriteTimerHigh(uint32_t) { S.TimerReload[1] = DataBus; }
// Ignored unless $4023 bit 0 is set. The hook installed here decides on the next CPU cycle whether
// the timer runs.
void WriteTimerControl(uint32_t) {
  if ((S.IOEnable & 1) == 0) return;
  S.TimerControl = DataBus;
  std::memcpy(S.TimerCounter, S.TimerReload, 2);
  NESCPUCycleHook = FDS_TimerStart;
}
void WriteIOEnable(uint32_t) {
  S.IOEnable = DataBus;
  if ((DataBus & 1) == 0) NESIRQLine &= 0xFE;
}
void WriteData(uint32_t) {
  S.WriteData = DataBus;
  NESIRQLine &= 0xFE;
}
void WriteControl(uint32_t) {
  const uint8_t changed = S.Control ^ DataBus;
  S.Control = DataBus;
  // Writing $4025 with bit 6 toggled restarts the gap wait. Turning bit 6 on also zeroes the CRC,
  // and ShiftReg 1 makes the first write bit time load WriteData and raise the byte IRQ.
  if (changed & 0x40) {
    S.GapWait = 1;
    Set16(S.ShiftReg, 0);
    if (DataBus & 0x40) {
      Set16(S.DiskCRC, 0);
      Set16(S.ShiftReg, 1);
    }
  }
  if (changed & 0x02) S.DriveStatus |= 2;
  // Toggling the motor bit turns an IdleEvent callback back into the real drive event.
  if (changed & 0x01) {
    FDSEvent.Callback = FDS_DriveEvent;
    S.MotorOn = DataBus & 1;
  }
  NESMirrorHook();
}
void WriteExtOut(uint32_t) { S.ExtOut = DataBus; }

void ReadStatus(uint32_t) {
  // Bits $2C come from the open bus. Reading also clears the status and acknowledges the IRQ.
  DataBus = static_cast<uint8_t>((DataBus & 0x2C) | S.Status);
  S.Status = 0;
  NESIRQLine &= 0xFE;
}
void ReadData(uint32_t) {
  DataBus = S.ReadData;
  NESIRQLine &= 0xFE;
}
// $4030 and $4031 without acknowledging the interrupt or clearing the
// status.
void PeekRegisters(uint32_t address) {
  if (address == 0x4030)
    DataBus = static_cast<uint8_t>((DataBus & 0x2C) | S.Status);
  else if (address == 0x4031)
    DataBus = S.ReadData;
  else
    AccessClass = 0;
}
void ReadDriveStatus(uint32_t) { DataBus = static_cast<uint8_t>((DataBus & 0xF8) | S.DriveStatus); }
void ReadExt(uint32_t) { DataBus = S.ExtOut | S.ExtIn; }

void BIOSRead(uint32_t address) { DataBus = FDSBIOS[address & 0x1FFF]; }
// $6000-$DFFF is exactly the 32 KB of RAM, and the mask keeps the index inside it.
void RAMRead(uint32_t address) { DataBus = FDSRAM[(address - 0x6000) & (kFDSRAMSize - 1)]; }
void RAMWrite(uint32_t address) { FDSRAM[(address - 0x6000) & (kFDSRAMSize - 1)] = DataBus; }

void Attach() {
  // The BIOS is loaded before mapping. If it is missing, that is only logged and the drive still
  // attaches.
  std::memset(&S, 0, sizeof(S));
  S.GapWait = 1;
  FDS_SetHeadPos(kFDSHeadStart);
  S.ExtIn = 0x80;
  SideModified = nullptr;
  const std::string bios = Common_DataFile("nes/disksys.rom");
  if (!Common_LoadFile(bios, sizeof(FDSBIOS), FDSBIOS)) Log_FileNotFound(false, bios);
  std::memset(FDSRAM, 0, sizeof(FDSRAM));
  Sched_SetupEvent(FDSEvent, "FDS", 112, FDS_DriveEvent);
  Sched_SetupEvent(DiskEvent, "DISK", 0, DiskReady);
  Sched_AddEvent(FDSEvent);
  Chip_Attach(RP2C33Chip);
  NESMirrorHook = Mirror;
  NESRegisterPeek = PeekRegisters;
  Bus_SetHandlers(0xE0, 0xFF, BIOSRead, Bus_NoWrite);
  Bus_SetHandlers(0x60, 0xDF, RAMRead, RAMWrite);
  NESIOWriteTable[0x20] = WriteTimerLow;
  NESIOWriteTable[0x21] = WriteTimerHigh;
  NESIOWriteTable[0x22] = WriteTimerControl;
  NESIOWriteTable[0x23] = WriteIOEnable;
  NESIOWriteTable[0x24] = WriteData;
  NESIOWriteTable[0x25] = WriteControl;
  NESIOWriteTable[0x26] = WriteExtOut;
  NESIOReadTable[0x30] = ReadStatus;
  NESIOReadTable[0x31] = ReadData;
  NESIOReadTable[0x32] = ReadDriveStatus;
  NESIOReadTable[0x33] = ReadExt;
  State_RegisterBlock(FDSBlock);
  State_RegisterBlock(RAMBlock);
  State_RegisterBlock(RP2C33Block);
}


}  // namespace

constinit TChipRecord FDSChip = Chip_Record("NES-FDS", Attach, nullptr, FDS_Resume);

int32_t FDS_HeadPos() {
  return static_cast<int32_t>(static_cast<uint32_t>(S.HeadPos[0]) | (S.HeadPos[1] << 8) |
                              (S.HeadPos[2] << 16) | (static_cast<uint32_t>(S.HeadPos[3]) << 24));
}

void FDS_SetHeadPos(int32_t position) {
  const uint32_t v = static_cast<uint32_t>(position);
  for (int i = 0; i < 4; i++) S.HeadPos[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t FDS_CRC() { return Get16(S.DiskCRC); }

// Reflected CRC-16: the bit is XORed into bit 0 and shifted out. From 0, bit 1 gives 1, then
// shifts out a 1, giving $8408.
void FDS_CRCBit(uint8_t bit) {
  uint16_t crc = static_cast<uint16_t>(Get16(S.DiskCRC) ^ (bit & 1));
  const bool out = crc & 1;
  crc >>= 1;
  if (out) crc ^= 0x8408;
  Set16(S.DiskCRC, crc);
}

void FDS_DriveEvent() {
  Sched_InsertEvent(&FDSEvent);
  if (!S.MotorOn) {
    FDSEvent.Callback = IdleEvent;
    return;
  }
  // The event re-inserts itself first, so it keeps running once per period whatever path it takes.
  int32_t position = FDS_HeadPos();
  if (S.Control & 4)
    ReadCell(position);
  else
    WriteCell(position);
  position++;
  // Reaching position 0 with a disk present clears not-ready.
  if (position == 0 && (S.DriveStatus & 1) == 0) S.DriveStatus &= ~2;
  // At the end of the side the head returns to start and not-ready is set. Control bit 1 decides
  // whether the motor stops there.
  if (position >= kFDSSideEnd) {
    S.DriveStatus |= 2;
    position = kFDSHeadStart;
    S.MotorOn = (S.Control & 2) ? 0 : 1;
  }
  FDS_SetHeadPos(position);
}

void FDS_TimerTick() {
  // Counts down once per CPU cycle. With reload 3 it fires on the third tick and reloads; a
  // counter of 0 wraps to $FFFF.
  uint16_t counter = static_cast<uint16_t>(Get16(S.TimerCounter) - 1);
  if (counter == 0) {
    counter = Get16(S.TimerReload);
    S.Status |= 1;
    NESIRQLine |= 1;
  }
  Set16(S.TimerCounter, counter);
}

void FDS_TimerStart() {
  if ((S.TimerControl & 2) == 0) {
    NESCPUCycleHook = NES_NoHook;
    return;
  }
  NESCPUCycleHook = FDS_TimerTick;
  FDS_TimerTick();
}

void FDS_Resume() {
  FDSEvent.Callback = FDS_DriveEvent;
  NESCPUCycleHook = FDS_TimerStart;
  NESMirrorHook();
}

bool FDS_DriveIdle() { return FDSEvent.Callback == IdleEvent; }

void FDS_SetDriveIdle(bool idle) { FDSEvent.Callback = idle ? IdleEvent : FDS_DriveEvent; }

namespace {

// The head turns from kFDSHeadStart up to kFDSSideEnd over one of four
// sides; levels and the cell phase are single bits.
const char* CheckDrive(const uint8_t* data, uint32_t) {
  TFDSState s;
  // The raw block bytes are copied into a local struct. The function names the first field it
  // refuses, or returns nullptr.
  std::memcpy(&s, data, sizeof(s));
  const int32_t position = static_cast<int32_t>(Common_GetLE32(s.HeadPos));
  if (position < kFDSHeadStart || position >= kFDSSideEnd) return "disk head position out of range";
  if (s.Side > 3) return "disk side out of range";
  if (s.HeadLevel > 1 || s.CellPhase > 1) return "disk head level out of range";
  return nullptr;
}

// The loaded side goes under the head. The drive's event times come from
// "NCPU"; a file without it finds the drive event one period off and no
// side change under way, and one without "2C33" the sound registers as
// after power-on.
void AfterLoad() {
  // The sound registers go back to power-on values before the drive is rewired to the saved side.
  RP2C33Regs = TRP2C33Regs{};
  FDSSideBuffer = FDSSides[S.Side];
  SideModified = FDSSideModified[S.Side];
  FDS_Resume();
  Sched_CancelEvent(DiskEvent);
  Sched_CancelEvent(FDSEvent);
  Sched_InsertEvent(&FDSEvent);
}

}  // namespace

void NES_FDS_InsertDisk(int side, int32_t delay) {
  if (!Chip_IsAttached(FDSChip)) return;  // keys 1-4 do nothing without a disk drive
  // The side is masked to 0-3. DriveStatus 7 holds the disk out until DiskReady sets 2, after the
  // delay, which is clamped to 0 if negative.
  S.Side = static_cast<uint8_t>(side & 3);
  S.DriveStatus = 7;
  FDSSideBuffer = FDSSides[S.Side];
  SideModified = FDSSideModified[S.Side];
  Sched_CancelEvent(DiskEvent);
  DiskEvent.Delay = static_cast<uint32_t>(delay < 0 ? 0 : delay);
  DiskEvent.Callback = DiskReady;
  Sched_AddEvent(DiskEvent);
}
