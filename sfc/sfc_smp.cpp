#include "sfc/sfc_smp.h"

#include "frame/common.h"
#include "frame/log.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "sfc/sfc_apu.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_cpu.h"
#include "sfc/sfc_dsp.h"

TSPC700State SMPCore;
constinit TTraceHook SMP_TraceHook = Dbg_NoTrace;
constinit uint32_t SMPCycleCounter = 0;
TSMPIO SMPIO;
uint8_t SMPBlock[kSMPBlockSize];
TChipHook SMPResetFollowUp = Chip_NoHook;

constinit TChipRecord SFCSMPChip = Chip_Record("SFC-SMP", SFC_SMP_Start, nullptr, SFC_SMP_Reset);

// The boot program. It clears $0000-$00EF, sets SP to $EF, shows $AA $BB on
// ports 0 and 1 and waits for $CC on port 0. Each block then follows: the
// S-CPU puts the destination on ports 2-3 and a command on port 1 and writes
// a kick value to port 0, which the program echoes. Command 0 jumps to the
// destination with A = X = Y = 0, SP = $EF and C clear; any other command
// receives bytes: the S-CPU writes byte n to port 1 and n (mod 256, from 0)
// to port 0 and waits for the echo of n. A port-0 value that is neither the
// expected index nor below it (the last index + 2 or more) starts the next
// block. The last two bytes are the reset vector.
const uint8_t SMPBootROM[64] = {
    0xCD, 0xEF,        // FFC0        mov   x,#$EF
    0xBD,              // FFC2        mov   sp,x
    0xE8, 0x00,        // FFC3        mov   a,#0
    0xC6,              // FFC5 clear: mov   (x),a
    0x1D,              // FFC6        dec   x
    0xD0, 0xFC,        // FFC7        bne   clear
    0xC6,              // FFC9        mov   (x),a          ; $0000 as well
    0x8F, 0xAA, 0xF4,  // FFCA        mov   $F4,#$AA
    0x8F, 0xBB, 0xF5,  // FFCD        mov   $F5,#$BB
    0x78, 0xCC, 0xF4,  // FFD0 ready: cmp   $F4,#$CC
    0xD0, 0xFB,        // FFD3        bne   ready
    0xBA, 0xF6,        // FFD5 block: movw  ya,$F6         ; destination
    0xDA, 0x00,        // FFD7        movw  $00,ya
    0xBA, 0xF4,        // FFD9        movw  ya,$F4         ; A = kick, Y = command
    0xC4, 0xF4,        // FFDB        mov   $F4,a          ; echo the kick
    0xDD,              // FFDD        mov   a,y
    0x5D,              // FFDE        mov   x,a
    0xF0, 0x19,        // FFDF        beq   start          ; command 0: jump
    0x8D, 0x00,        // FFE1        mov   y,#0
    0x7E, 0xF4,        // FFE3 first: cmp   y,$F4          ; the first byte has index 0
    0xD0, 0xFC,        // FFE5        bne   first
    0xE4, 0xF5,        // FFE7 byte:  mov   a,$F5
    0xD7, 0x00,        // FFE9        mov   [$00]+y,a
    0xCB, 0xF4,        // FFEB        mov   $F4,y          ; echo the index
    0xFC,              // FFED        inc   y
    0xD0, 0x02,        // FFEE        bne   next
    0xAB, 0x01,        // FFF0        inc   $01            ; next 256 bytes
    0x7E, 0xF4,        // FFF2 next:  cmp   y,$F4
    0xF0, 0xF1,        // FFF4        beq   byte
    0x10, 0xFA,        // FFF6        bpl   next           ; still the last index
    0x2F, 0xDB,        // FFF8        bra   block          ; a kick: next block
    0x60,              // FFFA start: clrc
    0x1F, 0x00, 0x00,  // FFFB        jmp   [$0000+x]
    0xC0, 0xFF,        // FFFE        reset vector $FFC0
};

namespace {

constinit TStateBlock SMPStateBlock =
    State_Block("SMP2", SMPBlock, kSMPBlockSize, SFC_SMP_UnpackBlock, SFC_SMP_PackBlock);

// ---- $F0-$FF ----

uint8_t ReadIO(uint8_t reg) {
  switch (reg) {
    case 0x2: return SFC_DSP_ReadAddress();
    case 0x3: return SFC_DSP_ReadRegister();
    case 0x4: case 0x5: case 0x6: case 0x7: return SMPIO.PortIn[reg - 4];
    case 0x8: case 0x9: return SMPIO.Aux[reg - 8];
    case 0xD: case 0xE: case 0xF: {
      const uint8_t v = SMPIO.TimerOutput[reg - 0xD];
      SMPIO.TimerOutput[reg - 0xD] = 0;
      return v;
    }
    default: return 0;  // $F0, $F1, $FA-$FC read 0
  }
}

uint8_t PeekIO(uint8_t reg) {
  if (reg >= 0xD) return SMPIO.TimerOutput[reg - 0xD];
  if (reg == 0x3) return SFC_DSP_PeekRegister();
  return ReadIO(reg);
}

void WriteIO(uint8_t reg, uint8_t value) {
  switch (reg) {
    case 0x1: SFC_SMP_WriteControl(value); break;
    case 0x2: SFC_DSP_WriteAddress(value); break;
    case 0x3: SFC_DSP_WriteRegister(value); break;
    case 0x4: case 0x5: case 0x6: case 0x7: SMPIO.PortOut[reg - 4] = value; break;
    case 0x8: case 0x9: SMPIO.Aux[reg - 8] = value; break;
    case 0xA: case 0xB: case 0xC: SMPIO.Target[reg - 0xA] = value; break;
    default: break;  // $F0 and $FD-$FF
  }
}

inline void TickTimer(int n) {
  if (!(SMPIO.Control & (1 << n))) return;
  SMPIO.TimerStage[n]++;
  if (SMPIO.TimerStage[n] == SMPIO.Target[n]) {
    SMPIO.TimerOutput[n] = (SMPIO.TimerOutput[n] + 1) & 15;
    SMPIO.TimerStage[n] = 0;
  }
}

}  // namespace

// ---- memory ----

uint8_t SFC_SMP_ReadByte(uint16_t address) {
  if ((address & 0xFFF0) == 0x00F0) return ReadIO(address & 15);
  if (address >= 0xFFC0 && (SMPIO.Control & 0x80)) return SMPBootROM[address & 0x3F];
  return APURAM[address];
}

uint8_t SFC_SMP_PeekByte(uint16_t address) {
  if ((address & 0xFFF0) == 0x00F0) return PeekIO(address & 15);
  if (address >= 0xFFC0 && (SMPIO.Control & 0x80)) return SMPBootROM[address & 0x3F];
  return APURAM[address];
}

void SFC_SMP_WriteByte(uint16_t address, uint8_t value) {
  APURAM[address] = value;
  if ((address & 0xFFF0) == 0x00F0) WriteIO(address & 15, value);
}

void SFC_SMP_DebugRead(uint32_t address) {
  DataBus = SFC_SMP_PeekByte(static_cast<uint16_t>(address));
}

void SFC_SMP_WriteControl(uint8_t value) {
  for (int n = 0; n < 3; n++) {
    if (!(SMPIO.Control & (1 << n)) && (value & (1 << n))) {
      SMPIO.TimerStage[n] = 0;
      SMPIO.TimerOutput[n] = 0;
    }
  }
  if (value & 0x10) SMPIO.PortIn[0] = SMPIO.PortIn[1] = 0;
  if (value & 0x20) SMPIO.PortIn[2] = SMPIO.PortIn[3] = 0;
  SMPIO.Control = value;
}

void SFC_SMP_TickTimer0() { TickTimer(0); }
void SFC_SMP_TickTimer1() { TickTimer(1); }
void SFC_SMP_TickTimer2() { TickTimer(2); }

// ---- registers ----

void SFC_SMP_GetRegisters(TSPC700Registers& out) { CPU_SPC700_GetRegisters(SMPCore, out); }
void SFC_SMP_SetRegisters(const TSPC700Registers& in) { CPU_SPC700_SetRegisters(SMPCore, in); }

// ---- ports ----

uint8_t SFC_APU_ReadPort(uint8_t port) { return SMPIO.PortOut[port & 3]; }
void SFC_APU_WritePort(uint8_t port, uint8_t value) { SMPIO.PortIn[port & 3] = value; }
void SFC_APU_PortRead(uint32_t address) {
  if (SFCAPUBlocks) SFC_APU_CatchUp(SchedTime, SFCCPURunStart);
  DataBus = SFC_APU_ReadPort(static_cast<uint8_t>(address));
  AccessClass = SFC_CLASS_PORT;
}
void SFC_APU_PortWrite(uint32_t address) {
  if (SFCAPUBlocks) SFC_APU_CatchUp(SchedTime, SFCCPURunStart);
  SFC_APU_WritePort(static_cast<uint8_t>(address), DataBus);
}

// ---- save block ----

void SFC_SMP_PackState(TStatePack& p) {
  // Unpacked into copies first: a step index out of range changes nothing
  // but resets the processor.
  TSPC700State s = SMPCore;
  TSMPIO io = SMPIO;
  uint8_t psw = CPU_SPC700_PackPSW(s);
  p.Field(s.StepIndex);
  for (uint8_t* r : {&s.A, &s.Y, &s.X, &s.SP}) p.Field(*r);
  p.Field(s.PC);
  p.Field(psw);
  p.Field(s.Opcode);
  p.Field(s.Address);
  p.Field(s.Data);
  p.Zeros(5);
  p.Field(io.Test);
  p.Field(io.Control);
  p.Bytes(io.PortOut, sizeof(io.PortOut));
  p.Bytes(io.Aux, sizeof(io.Aux));
  p.Bytes(io.PortIn, sizeof(io.PortIn));
  for (int n = 0; n < 3; n++) {
    p.Field(io.TimerStage[n]);
    p.Field(io.TimerOutput[n]);
  }
  p.Bytes(io.Target, sizeof(io.Target));
  if (!p.Unpacking()) return;
  if (s.StepIndex >= SPC700StepCount) {
    Log_ColourLine(12, TShortStr("SMP2 block: step index out of range; the SPC700 is reset."));
    SFC_SMP_Reset();
    return;
  }
  CPU_SPC700_UnpackPSW(s, psw);
  for (uint8_t& output : io.TimerOutput) output &= 15;
  SMPCore = s;
  SMPIO = io;
}

void SFC_SMP_PackBlock() {
  State_RunPack(SMPBlock, kSMPBlockSize, false, SFC_SMP_PackState);
}

void SFC_SMP_UnpackBlock() {
  State_RunPack(SMPBlock, kSMPBlockSize, true, SFC_SMP_PackState);
}

// ---- module ----

void SFC_SMP_Start() {
  CPU_SPC700_Init(SMPCore, SFC_SMP_ReadByte, SFC_SMP_WriteByte, &SMP_TraceHook);
  SMPResetFollowUp = Chip_NoHook;
  SMP_TraceHook = Dbg_NoTrace;
  SMPIO = TSMPIO{};
  SMPIO.Aux[0] = SMPIO.Aux[1] = 0xFF;
  for (int n = 0; n < 3; n++) SMPIO.TimerOutput[n] = 15;
  for (int low = 0x40; low < 0x80; low++) {
    SFCBBusReadTable[low] = SFC_APU_PortRead;
    SFCBBusWriteTable[low] = SFC_APU_PortWrite;
  }
  State_RegisterBlock(SMPStateBlock);
}

void SFC_SMP_Reset() {
  SMPCore.StepIndex = SPC700_STEP_RESET;
  SMPIO.Test = 0x0A;
  SMPIO.PortOut[0] = SMPIO.PortOut[1] = 0;
  SMPIO.Control = 0x80;
  SMPResetFollowUp();
}
