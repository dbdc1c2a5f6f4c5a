// APU: Super Brovel's sound unit around its SPC700: the processor's
// registers and flag bytes, the 64 KB sound RAM, the boot program at
// $FFC0-$FFFF (the suite's own SMPBootROM), the sixteen I/O registers at
// $F0-$FF, the three timers and the four ports to the S-CPU ($2140-$217F).
//
// The unit has no event of its own: after every S-CPU step the line runner
// runs APU_StepInstruction while ApuClock (FrameLoop.ApuClock) is behind
// LineClock, so the sound CPU runs on the line scale, 8 line units a cycle;
// at each line end the enabled timers take the line's sound time
// (ApuLineTime). The instruction handlers (brovel/core/spc700.cpp) are one
// 256-entry table; each charges its cycle count from the cost table.
//
// Memory as the sound CPU sees it: data reads of $00F0-$00FF reach the I/O
// registers, the rest RAM, and $FFC0-$FFFF the boot program while CONTROL
// bit 7 is set; code is always fetched from RAM (or the boot program), never
// from the I/O registers; writes to $00F0-$00FF reach the registers and
// leave RAM alone, every other write goes to RAM (under the boot program
// too). The two routines with the boot program and the two without are
// swapped as a pair when CONTROL bit 7 changes, so no access tests it.
#pragma once

#include <cstdint>

namespace brovel {

using TApuRead = uint8_t (*)(uint16_t address);

struct TApuState {
  // Registers. SP keeps the stack's low byte; the stack lives at
  // $0100-$01FF.
  uint8_t A, X, Y, SP;
  uint16_t PC;
  // Flags, 0 or 1 each; PSW is packed only for states and the inspector.
  // P is also the direct page's high byte.
  uint8_t C, Z, I, H, B, P, V, N;
  // Line units spent since the last line end or CONTROL write.
  uint16_t LineTime;
  // $F4-$F7 as written by the sound CPU, read by the S-CPU.
  uint8_t OutPort[4];
  // The I/O bytes of $F0-$FF: $F1 CONTROL, $F4-$F7 the input ports (the
  // S-CPU's writes), $FA-$FC the timer targets, $FD-$FF the 4-bit
  // counters; the bytes of $F2, $F3, $F8 and $F9 stay 0.
  uint8_t Io[16];
  // Per timer: line units gathered, and the units per count.
  int32_t TimerAccumulator[3];
  int32_t TimerPeriod[3];
  // The pair in force (with or without the boot program).
  TApuRead ReadData;
  TApuRead FetchCode;
  uint8_t Ram[65536];
};
extern TApuState Apu;

// One instruction: its cost (8 line units a cycle) goes to ApuClock and
// LineTime.
void APU_StepInstruction();
// Power-on and console reset of the whole unit, the DSP included: RAM in
// runs of 32 bytes $00/$FF, the I/O bytes 0, timers at their longest
// period, DSP_Reset, then APU_ResetCore. ApuClock and LineTime stay.
void APU_Reset();
// The processor from the boot program: registers and flags 0, SP $FF,
// ports 0, CONTROL $80, counters 15. RAM, timer periods and DSP stay.
void APU_ResetCore();
// Line end: one timer takes LineTime (timers 0 and 1 count at most once a
// line, timer 2 as often as the time allows).
void APU_TickTimer0();
void APU_TickTimer1();
void APU_TickTimer2();

uint8_t APU_PackPSW();
void APU_UnpackPSW(uint8_t psw);

// The handlers' memory routines.
inline uint8_t APU_ReadData(uint16_t address) { return Apu.ReadData(address); }
inline uint8_t APU_FetchCode(uint16_t address) { return Apu.FetchCode(address); }
void APU_WriteData(uint16_t address, uint8_t value);
// $F1.
void APU_WriteControl(uint8_t value);

// The S-CPU's side: port (address & 3).
uint8_t APU_HostReadPort(uint8_t bank, uint16_t address);
void APU_HostWritePort(uint8_t bank, uint16_t address, uint8_t value);

// The instruction handlers, by opcode; each runs one instruction from PC
// and returns its cycle count.
using TApuHandler = uint8_t (*)();
extern const TApuHandler kApuHandlers[256];
// Cycle counts, branches not taken (a taken branch adds 2; BRA's 4 is
// its count taken).
// clang-format off
inline constexpr uint8_t kApuCycles[256] = {
  // 0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
     2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 5, 5, 6, 4, 6, 8,   // 0
     2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 6, 6, 2, 2, 4, 6,   // 1
     2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 5, 5, 6, 4, 5, 4,   // 2
     2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 6, 6, 2, 2, 3, 8,   // 3
     2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 4, 5, 6, 4, 6, 6,   // 4
     2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 4, 6, 2, 2, 4, 4,   // 5
     2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 4, 5, 6, 4, 5, 5,   // 6
     2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 5, 6, 2, 2, 3, 6,   // 7
     2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 5, 5, 6, 2, 4, 5,   // 8
     2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 5, 6, 2, 2,12, 5,   // 9
     3, 8, 4, 5, 4, 4, 3, 6, 2, 6, 4, 5, 6, 2, 4, 5,   // A
     2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 4, 6, 2, 2, 3, 4,   // B
     3, 8, 4, 5, 4, 5, 4, 7, 2, 5, 5, 4, 5, 2, 4, 9,   // C
     2, 8, 4, 5, 5, 6, 6, 7, 4, 5, 5, 5, 2, 2, 6, 3,   // D
     2, 8, 4, 5, 3, 4, 3, 6, 2, 4, 5, 3, 4, 3, 4, 3,   // E
     2, 8, 4, 5, 4, 5, 5, 6, 3, 4, 6, 4, 2, 2, 4, 3,   // F
};
// clang-format on
// Line units per cycle count.
constexpr uint16_t kApuCycleUnits = 8;

// "SAPU": A, X, Y, SP, PC, PSW, the output ports, the I/O bytes, RAM.
// Loading it takes PSW apart, sets the accumulators and LineTime to 0, the
// periods from the targets and the memory routines from CONTROL bit 7.
constexpr uint32_t kSAPUChunkBody = 65563;
void APU_SaveState(uint8_t* out);
void APU_LoadState(const uint8_t* body);
// "SAPX": what the fixed chunk leaves out, so the timers go on counting
// where they stood: the three accumulators (4 bytes each) and LineTime
// (2). A file without it keeps them 0 (as "SAPU" sets them). The check
// refuses an accumulator below 0 or at its timer's period or above, the
// period from the targets of the file's "SAPU" body (nullptr: the unit's).
constexpr uint32_t kSAPXChunkBody = 14;
void APU_SaveExtra(uint8_t* out);
const char* APU_CheckExtra(const uint8_t* body, const uint8_t* sapu);
void APU_LoadExtra(const uint8_t* body);

// Program start: the port handlers in the B-bus map ($2140-$217F), the
// line runner's sound hooks and the loader's resets.
void APU_Init();

}  // namespace brovel
