// DSP interface: the two byte ports of the cartridge DSP (the data
// register and the status register) and the plumbing its command programs
// run on. The chip is not run instruction by instruction: each program
// variant (DSP-1 to DSP-4, brovel/core/dsp1.h ... dsp4.h) is written for
// the host and advances by exactly one step per completed transfer.
//
// A transfer completes on every data access in 8-bit mode (status bit 2
// set), and on the high byte in 16-bit mode (bit 4, the byte phase, says
// which byte comes next). The port handler then calls DSP_Resume, which
// runs the routine in DspResumePoint. A program never sees whether the
// host read or wrote: a step waiting for input takes whatever DspData
// holds, and an output stays in DspData until the program stores another.
//
// The programs have no stack: every step is a routine that does its work,
// stores the routine of the next step into DspResumePoint (DspWaitWord) and
// returns; what must survive a wait lives in static cells. Each command is
// a small state machine: its step counter and scratch cells are here or in
// its variant's state.
//
// Nothing of the chip goes into state files: after a state load the chip
// goes on where it was.
#pragma once

#include <cstdint>

namespace brovel {

using TDspStep = void (*)();

enum : uint8_t {
  kDspStatusRqm = 0x80,    // request for master: set in every stored value
  kDspStatusUser = 0x40,   // DSP-3's bit reader waits for input
  kDspStatusPhase = 0x10,  // 16-bit transfers: the high byte comes next
  kDspStatusByte = 0x04,   // 8-bit transfers
  kDspWaitCommand = 0x84,  // waiting for a command byte
  kDspWords = 0x80,        // 16-bit transfers
  kDspWaitBits = 0xC0,     // DSP-3's bitstream input
};

// A command of fixed shape: Inputs words taken one per transfer into
// DSP.In, then Compute, then Outputs words delivered one per transfer (from
// DSP.Out, or from wherever Compute points DSP.Outputs and DSP.OutCount).
struct TDspFixedCommand {
  uint8_t Inputs;
  uint8_t Outputs;
  void (*Compute)();
};

struct TDspState {
  uint16_t DspData;         // the data register
  uint8_t DspStatus;        // the status register
  uint8_t DspStatusSelect;  // high address bits that select the status register
  TDspStep DspResumePoint;  // runs at the next completed transfer
  TDspStep DspStartRoutine; // the loaded variant's command loop
  // The running command: its code and step counter.
  uint16_t Code;
  uint32_t Step;
  // Fixed-shape commands (DSP_BeginFixed).
  const TDspFixedCommand* Fixed;
  uint16_t In[8];
  uint16_t Out[4];
  const uint16_t* Outputs;
  uint32_t OutCount;
  uint32_t OutIndex;
};
extern TDspState DSP;

// The port handlers (no access time of their own).
uint8_t DSP_ReadPort(uint8_t bank, uint16_t address);
void DSP_WritePort(uint8_t bank, uint16_t address, uint8_t value);

// Runs the program from DspResumePoint (one step).
void DSP_Resume();
// The program's wait: the step that runs at the next completed transfer.
inline void DspWaitWord(TDspStep next) { DSP.DspResumePoint = next; }
// DspStartRoutine := loop, then runs it up to its first wait.
void DSP_Start(TDspStep loop);
// A command that delivered its last output: the transfer that consumes it
// restarts the command loop.
inline void DSP_FinishAfterOutput() { DSP.DspResumePoint = DSP.DspStartRoutine; }
// A command without (further) output: the loop restarts at once.
inline void DSP_FinishNow() { DSP.DspStartRoutine(); }
// Stores an output word and waits for it to be consumed.
inline void DSP_Output(uint16_t value, TDspStep next) {
  DSP.DspData = value;
  DspWaitWord(next);
}

// Starts a fixed-shape command: its first input arrives at the next
// completed transfer. The status is the caller's.
void DSP_BeginFixed(const TDspFixedCommand& command, uint16_t code);

// The chip row's reset (cartridge load and the Reset command): the status
// select from the map ($10 HiROM: $7000-$7FFF of the window; $40 LoROM:
// the upper half of each window), then the command loop of DspVariant.
void DSP_CartReset();

// Program start: the interface cells and the cells of the four programs
// (matrices, view, buffers, board size) zero.
void DSP_PowerOn();

}  // namespace brovel
