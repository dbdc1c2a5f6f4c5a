// C64_CPU: the 6510 of the Commodore 64, module "C64-CPU". An instance of
// the 6502 core (cpu/cpu_6502) with decimal mode on, its processor port at
// $0000/$0001 (data direction and data; bits 0-2 select the memory
// configuration, c64_map), the machine's interrupt lines and the processor
// event that runs one bus cycle together with one SID and one cycle of each
// CIA.
//
// Time: 32 scheduler ticks per processor cycle; the frame loop gives a host
// frame 16421 cycles, counted down by the processor event.
//
// Save block "6510" (9 bytes): A, X, Y, stack pointer, PC (low byte first),
// P, then the port's data direction and data registers; "CPUW" (13 bytes)
// the instruction in progress and the bus (the core's progress bytes,
// cpu/cpu_6502.h), so that a state saved between any two cycles goes on
// from that cycle. A file without "CPUW" was saved at an opcode fetch: the
// fetch is made again, no interrupt waiting and the bus holding 0.
#pragma once

#include <cstdint>

#include "cpu/cpu_6502.h"
#include "frame/chip.h"
#include "frame/state.h"

constexpr uint32_t kC64CycleTicks = 32;
constexpr int32_t kC64FrameCycles = 16421;

// Interrupt sources: bits of IRQLines and NMILines.
enum : uint8_t {
  C64_IRQ_CIA1 = 0x01,
  C64_IRQ_VIC = 0x02,
  C64_NMI_CIA2 = 0x01,
  C64_NMI_RESTORE = 0x02,
};

struct TC64CPU {
  T6502State Core;     // the core instance; its lines point at the bytes below
  uint8_t PortDDR;     // $0000
  uint8_t PortData;    // $0001
  uint8_t IRQLines;    // any bit set asserts IRQ (level)
  uint8_t NMILines;    // the NMI sources that are active
  uint8_t NMIPending;  // the edge latch: set when a source rises while none was active
};
extern TC64CPU C64CPU;

// The processor's trace slot, called at every opcode fetch.
extern TTraceHook C64_TraceHook;

extern TChipRecord C64CPUChip;

constexpr uint32_t kC64CPUStateSize = 9;
// The "6510" block's fields: the registers as they stand and the port.
// Every byte is a valid value.
void C64_CPU_PackState(TStatePack& p);

// The port's value as the processor and the memory map see it: data bits
// where the direction is output, 1 where it is input; bits 6 and 7 read 1.
inline uint8_t C64_PortValue() {
  return static_cast<uint8_t>(C64CPU.PortData | ~(C64CPU.PortDDR & 0x3F));
}

// An interrupt source's output: IRQ sources are levels; raising an NMI
// source latches an edge when no NMI source was active, and a latched edge
// stays until the processor takes it.
void C64_SetIRQ(uint8_t source, bool active);
void C64_SetNMI(uint8_t source, bool active);

// The processor event: one bus cycle (CPUEvent's callback).
void C64_CPU_Event();

void C64_CPU_GetRegisters(T6502Registers& out);
void C64_CPU_SetRegisters(const T6502Registers& in);
// Runs scheduler events until the cycle just run was an opcode fetch (at
// most 4096 events); nothing when already there.
void C64_CPU_SyncInstruction();
