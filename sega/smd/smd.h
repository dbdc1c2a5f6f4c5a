// The Mega Drive: the whole-machine module "SMD", the 68000's memory map,
// work RAM, the machine's own save block and the frame routine.
//
// The 68000's 24-bit space is 256 pages of 64 KB (address bits 23-16) in the
// shared handler tables:
//   $00-$3F  the cartridge image, mirrored by its power-of-two mask (writes
//            ignored)
//   $A0      the sound processor's space ("SMD-APU", sega/smd/smd_apu.h)
//   $A1      I/O: version, pad 1, bus request and reset (sega/smd/smd_io.h)
//   $C0-$DF  the video chip's ports ("SMD-PPU", sega/smd/smd_vdp.h)
//   $E0-$FF  work RAM, 64 KB mirrored on every page
// Reads of every other page give $00; writes there are ignored.
//
// "SMDM", the machine's own block (8208 bytes, little-endian): byte 0 the
// layout version (1); 1-4 the I/O bytes (version, data port 1, bus request,
// reset); 5 bit 0 set when the video chip's event is queued ahead of the
// processor's; 6-9 and 10-13 the due times of the processor's and the video
// chip's events minus SchedTime; 14-15 the video chip's read buffer; then
// the 8 KB of sound RAM. A file without it still loads (those values stay
// as they were, the video chip's next dot one dot ahead); a record of
// another size, layout version or with an event time out of range refuses
// the file. A video event that does not fall on the next acting dot after
// the loaded H counter (which only the two records together show) is set
// from the counter instead, with a log line.
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/state.h"

extern TChipRecord SMDMachine;

// Installs the cartridge ROM read handler on the 68000's pages $00-$3F
// (address bits 23-16) and the reads of $00 on the unmapped pages.
void SMD_MapMemory();
void SMD_ROMRead(uint32_t address);

// The 68000's bus: AddressBus := address, then the handler of the page
// (address bits 23-16) answers. A read returns the byte the handler left in
// DataBus; a write passes the 16-bit value in SMDWriteValue (its low byte
// also in DataBus) with BusCycle giving the lanes: 0 word, 1 odd (low)
// byte, 2 even (high) byte, a byte standing in both halves. The address of a
// write is even. SMD_ReadByte is also the disassembler's and the debugger's
// byte read.
uint8_t SMD_ReadByte(uint32_t address, uint8_t page);
// The debugger's memory views (DebugReadHook): SMD_ReadByte, except that the
// video chip's data port is read without moving its address.
void SMD_DebugRead(uint32_t address);
void SMD_WriteByte(uint32_t address, uint8_t page, uint16_t value);
extern uint16_t SMDWriteValue;

// Work RAM on pages $E0-$FF: WorkRAM[address and $FFFF], the even address
// holding a word's high byte; a write stores the lanes BusCycle names.
void SMD_WRAMRead(uint32_t address);
void SMD_WRAMWrite(uint32_t address);
constexpr uint32_t kSMDWorkRAMSize = 0x10000;

// Attach hook of "SMD", in this order: the I/O page, "SMD-CPU", work RAM
// ("smd/wram.bin", pages $E0-$FF, "WRAM"), "SMD-PPU", video RAM
// ("smd/vram.bin", "VRAM"), "SMD-APU", then "SMDM".
void SMD_AttachMachine();

constexpr uint32_t kSMDMachineStateSize = 16 + 0x2000;
extern uint8_t SMDMachineStateData[kSMDMachineStateSize];
void SMD_Machine_BeforeSave();
void SMD_Machine_AfterLoad();
// What of an "SMDM" record the machine cannot take (nullptr: all of it).
const char* SMD_Machine_CheckState(const uint8_t* data, uint32_t size);

// 68000 steps per 1/60 second.
constexpr int32_t kSMDStepsPerFrame = 127833;

// The Mega Drive as the loader and the frame loop see it.
struct TMachineRecord;
extern const TMachineRecord SMDMachineRecord;
