// NES_FDS: the Famicom Disk System's RAM adapter and drive at the level of
// single bit cells. The record "NES-FDS" maps the 8 KB BIOS at $E000-$FFFF
// and the adapter's 32 KB RAM at $6000-$DFFF, provides $4020-$4026 and
// $4030-$4033 with the cycle-counted timer IRQ, and moves a head over the
// current side one cell per drive event (112 ticks), reading or writing
// levels, decoding and encoding bits, keeping the CRC and raising the
// byte-transfer IRQ. Expansion sound is the RP2C33 register module only.
//
// A side is a buffer of kFDSSideBytes holding one level per cell (cell n at
// byte n shr 3, bit n and 7); two cells per data bit: a 1 changes the level
// on its first cell, a 0 on its second. Head position p is cell p - $9C00.
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/sched.h"
#include "frame/state.h"

constexpr uint32_t kFDSSideBytes = 0x22000;
constexpr uint32_t kFDSSideCells = kFDSSideBytes * 8;
constexpr int32_t kFDSFirstCell = 0x9C00;      // head position of cell 0
constexpr int32_t kFDSSideEnd = 0x119660;      // the head starts over here
constexpr int32_t kFDSHeadStart = -368640;     // where it starts over
constexpr uint32_t kFDSRAMSize = 32768;
constexpr int32_t kFDSInsertDelay = 32163120;  // ticks a side change keeps the disk out

// The drive's registers and head, saved as "TEMP" (27 bytes). Multi-byte
// fields are little-endian byte arrays.
struct TFDSState {
  uint8_t CellPhase;
  uint8_t IOEnable;        // $4023
  uint8_t MotorOn;
  uint8_t Control;         // $4025
  uint8_t ExtOut;          // $4026
  uint8_t TimerReload[2];  // $4020, $4021
  uint8_t TimerCounter[2];
  uint8_t TimerControl;    // $4022
  uint8_t ReadData;        // $4031
  uint8_t WriteData;       // $4024
  uint8_t Status;          // $4030: bit 0 timer, bit 1 byte, bit 4 CRC not zero
  uint8_t DriveStatus;     // $4032: bit 0 no disk, bit 1 not ready, bit 2 write-protected
  uint8_t HeadLevel;
  uint8_t DiskCRC[2];
  uint8_t GapWait;
  uint8_t ShiftReg[2];
  uint8_t ExtIn;           // $4033 high bits ($80 battery good)
  uint8_t WriteBit;
  uint8_t Side;
  uint8_t HeadPos[4];      // signed
};
static_assert(sizeof(TFDSState) == 27);

extern TFDSState FDSState;
extern uint8_t FDSBIOS[8192];
extern uint8_t FDSRAM[kFDSRAMSize];  // the adapter RAM, saved as "FRAM"
extern uint8_t* FDSSides[4];         // the side buffers (the disk writer's)
extern bool* FDSSideModified[4];     // set when the drive stores a cell of that side
extern uint8_t* FDSSideBuffer;       // the inserted side
extern TSchedEvent FDSEvent;         // "FDS": one cell per run
extern TSchedEvent DiskEvent;        // "DISK": the end of a side change
extern TChipRecord FDSChip;          // "NES-FDS"
extern TStateBlock FDSBlock;         // "TEMP"

int32_t FDS_HeadPos();
void FDS_SetHeadPos(int32_t position);
uint16_t FDS_CRC();
// One bit into the drive's CRC-16 (reflected polynomial $8408).
void FDS_CRCBit(uint8_t bit);
void FDS_DriveEvent();
void FDS_TimerStart();
void FDS_TimerTick();
// Reset hook, and part of the state's after-load: drive event and timer
// re-armed, mirroring applied. The block's check refuses a state whose head
// position, side, head level or cell phase the drive cannot take.
void FDS_Resume();
// Whether the drive event only keeps its place (the motor was off at its
// last run), for the state of the machine's events.
bool FDS_DriveIdle();
void FDS_SetDriveIdle(bool idle);
