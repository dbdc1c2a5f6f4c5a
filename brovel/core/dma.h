// DMA: the eight DMA channels of Super Brovel's S-CPU: their registers
// $4300-$437F, general DMA started by MDMAEN ($420B) and HDMA enabled by
// HDMAEN ($420C).
//
// General DMA is a resumable machine: the $420B write only stores MDMAEN,
// and while MDMAEN is not 0 the line runner (brovel/core/frameloop.h)
// calls DmaContinuation in place of an S-CPU instruction, which moves one
// transfer unit (1, 2 or 4 bytes) and returns; so the sound CPU, the SA-1
// and the line's events keep their timing during a long transfer. Every
// byte costs 4 line units and a finished channel 4 more. After each unit
// the channel's working address and count are written back to A1T and
// DAS, and a finished channel's MDMAEN bit is cleared, so the registers
// always say where the transfer stands: a state saved in the middle of a
// transfer goes on from there when it is loaded, and a finished channel is
// never run again.
//
// HDMA runs once a line at the H-blank point, one unit per active channel.
// The transfer routines come from two 256-entry tables by the whole DMAP
// byte, so nothing tests the mode or the step per byte.
#pragma once

#include <cstdint>

namespace brovel {

using TDmaStep = void (*)();

struct TDMAState {
  // $4300-$437F: 16 cells a channel. +0 DMAP, +1 BBAD, +2/+3 A1T, +4 A1B,
  // +5/+6 DAS, +7 DASB, +8/+9 A2A, +10 NLTR, +11 the spare cell (also at
  // +15); +12-+14 are open bus.
  uint8_t DmaRegs[128];
  // The general DMA at work: its channel, address, bank, count and routine.
  uint8_t Channel;
  uint16_t Address;
  uint8_t AddressBank;
  uint16_t Count;
  TDmaStep Unit;
  // What the line runner calls while MDMAEN is not 0: DMA_Run when no
  // transfer is in progress, else the resume point of the channel.
  TDmaStep DmaContinuation;
  // HDMA: the channels still running this frame; $80 while HDMA_RunLine
  // runs (the video-memory ports read it); the B-bus register of its unit.
  uint8_t HdmaActive;
  uint8_t HdmaRunning;
  uint8_t HdmaRegister;
};
extern TDMAState DMA;

// The S-DD1's part in general DMA, empty routines until its unit installs
// its own: a channel starts (its enable bit for the channel decides), a
// channel ends (the decompressed output off), the transfer ends ($4801 := 0).
struct TDMAChipHooks {
  void (*ChannelStart)(uint8_t channel);
  void (*ChannelEnd)();
  void (*TransferEnd)();
};
extern TDMAChipHooks DMAChip;

// Page $43 handlers: the cells, $43xF the cell of $43xB, the rest open bus.
uint8_t DMA_ReadPage(uint8_t bank, uint16_t address);
void DMA_WritePage(uint8_t bank, uint16_t address, uint8_t value);
// Register $4300 + reg through the page's table (the real-time save reader).
void DMA_WriteReg(uint8_t reg, uint8_t value);

// Starts the channels set in MDMAEN: pages $21 and $43 read open bus and
// write nothing while they run (so A-bus addresses there move nothing),
// then the first unit of the first channel.
void DMA_Run();
// DmaContinuation := DMA_Run, the page $43 handlers, the guard 0. The
// reset command calls it too, abandoning a transfer (the registers stay).
void DMA_InstallHandlers();
// Registers and the real-time save's DMA image $FF, then DMA_InstallHandlers.
void DMA_PowerOn();

// Frame start (when HDMAEN is not 0): HDMA takes the enabled channels from
// general DMA (a transfer at work on one of them ends where it stands, its
// registers saying so, and their MDMAEN bits clear, so waiting ones never
// start; when none is left the transfer is over); then NLTR := 0 and
// A2A := A1T for each enabled channel; HdmaActive := HDMAEN.
void HDMA_FrameStart();
// One line of every active channel.
void HDMA_RunLine();

// The "SDMA" chunk: header (tag, length 128), the 128 registers.
constexpr uint32_t kSDMAChunkBody = 128;
constexpr uint32_t kSDMAChunkSize = 8 + kSDMAChunkBody;
void DMA_SaveState(uint8_t* out);
// The registers, then DMA_InstallHandlers.
void DMA_LoadState(const uint8_t* body);

// Program start: the S-CPU's HDMA hooks (brovel/core/io.h), empty chip hooks.
void DMA_Init();

}  // namespace brovel
