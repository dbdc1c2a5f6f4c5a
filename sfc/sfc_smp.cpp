/*
 * The sound CPU's side of the sound unit: its memory view routes $F0-$FF to the register routines,
 * $FFC0-$FFFF to the boot program while Control bit 7 is set, and the rest to APURAM. The three
 * timers count only through the exported tick functions, and the S-CPU reaches the four port
 * latches through B-bus handlers that Start installs. SFC_SMP_PackState is the single field list
 * behind packing, unpacking and the load check of block "SMP2". Start must run before Reset, which
 * leaves the boot program visible.
 */
#include "sfc/sfc_smp.h"

#include "frame/common.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "sfc/sfc_apu.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_cpu.h"
#include "sfc/sfc_dsp.h"
#include "sfc/sfc_state.h"

TSPC700State SMPCore;
constinit TTraceHook SMP_TraceHook = Dbg_NoTrace;
constinit uint32_t SMPCycleCounter = 0;
TSMPIO SMPIO;
uint8_t SMPBlock[kSMPBlockSize];
TChipHook SMPResetFollowUp = Chip_NoHook;

constinit TChipRecord SFCSMPChip = Chip_Record("SFC-SMP", SFC_SMP_Start, nullptr, SFC_SMP_Reset);

namespace {

// SFC_SMP_CheckBlock looks at a loaded block before it is unpacked into the live records.
constinit TStateBlock SMPStateBlock = State_Checked(
    State_Block("SMP2", SMPBlock, kSMPBlockSize, SFC_SMP_UnpackBlock, SFC_SMP_PackBlock), SFC_SMP_CheckBlock);

// ---- $F0-$FF ----

uint8_t ReadIO(uint8_t reg) {
  // reg is the address's low nibble. A read of $FD-$FF returns the count and then zeroes it.
  switch (reg) {
    case 0x2: return SFC_DSP_ReadAddress();
    case 0x3: return SFC_DSP_ReadRegister();
    case 0x4: case 0x5: case 0x6: case 0x7:
      SFCSMPPollHint = true;
      return SMPIO.PortIn[reg - 4];
    case 0x8: case 0x9: return SMPIO.Aux[reg - 8];
    case 0xD: case 0xE: case 0xF: {
      const uint8_t v = SMPIO.TimerOutput[reg - 0xD];
      SMPIO.TimerOutput[reg - 0xD] = 0;
      return v;
    }
    default: return 0;  // $F0, $F1, $FA-$FC read 0
  }
}

// $FD-$FF are read without being zeroed, and the DSP data register goes through its peek. Every
// other register shares ReadIO.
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

// Stage is 8 bits, so Target 0 matches only after 256 ticks. With Target 4, the output rises every
// fourth tick and wraps from 15 to 0.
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
  // The register page is checked first. The boot program covers RAM only while Control bit 7 is
  // set.
  if ((address & 0xFFF0) == 0x00F0) return ReadIO(address & 15);
  if (address >= 0xFFC0 && (SMPIO.Control & 0x80)) return SMPBootROM[address & 0x3F];
  return APURAM[address];
}

bool SFCSMPPollHint = false;

bool SFC_SMP_AtPortLoop(uint16_t pc) {
  // At pc $FFD0 the bytes are 78 CC F4 D0 FB: CMP $F4,#$CC, then BNE -5 back to the CMP. With pc
  // at most $FFFB, b[4] stays inside the 64 bytes.
  if (!(SMPIO.Control & 0x80) || pc < 0xFFC0 || pc > 0xFFFB || SMPCore.P) return false;
  const uint8_t* b = &SMPBootROM[pc & 0x3F];
  return b[0] == 0x78 && (b[2] & 0xFC) == 0xF4 && b[3] == 0xD0 && b[4] == 0xFB &&
         SMP_TraceHook == Dbg_NoTrace;
}

uint8_t SFC_SMP_PeekByte(uint16_t address) {
  if ((address & 0xFFF0) == 0x00F0) return PeekIO(address & 15);
  if (address >= 0xFFC0 && (SMPIO.Control & 0x80)) return SMPBootROM[address & 0x3F];
  return APURAM[address];
}

void SFC_SMP_WriteByte(uint16_t address, uint8_t value) {
  // Every write reaches RAM, including $F0-$FF and the RAM under the boot program.
  APURAM[address] = value;
  if ((address & 0xFFF0) == 0x00F0) WriteIO(address & 15, value);
}

void SFC_SMP_DebugRead(uint32_t address) {
  DataBus = SFC_SMP_PeekByte(static_cast<uint16_t>(address));
}

// Only a timer whose enable goes from 0 to 1 restarts its stage and output. A timer left enabled
// keeps counting.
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
  // The sound unit is first run up to the current time, so the S-CPU reads the latest port values.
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
  // Packing stores the flags as one PSW byte. Unpacking spreads that byte back into the flags
  // after all fields are read, and masks each timer output to 4 bits.
  TSPC700State& s = SMPCore;
  TSMPIO& io = SMPIO;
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
  CPU_SPC700_UnpackPSW(s, psw);
  for (uint8_t& output : io.TimerOutput) output &= 15;
}

void SFC_SMP_PackBlock() {
  State_RunPack(SMPBlock, kSMPBlockSize, false, SFC_SMP_PackState);
}

void SFC_SMP_UnpackBlock() {
  State_RunPack(SMPBlock, kSMPBlockSize, true, SFC_SMP_PackState);
}

// A step index past the table would call outside it.
const char* SFC_SMP_CheckBlock(const uint8_t* data, uint32_t size) {
  // The block is unpacked into SMPCore and SMPIO, its step index is tested, and both records get
  // their earlier bytes back.
  return SFC_CheckUnpacked(
      data, size, SFC_SMP_PackState,
      [] { return SMPCore.StepIndex < SPC700StepCount ? nullptr : "step index out of range"; }, SMPCore,
      SMPIO);
}

// ---- module ----

void SFC_SMP_Start() {
  // Init is given this file's read and write routines. Aux then reads $FF and each timer output
  // reads 15 until first enabled. Low bytes $40-$7F all reach the ports, so each port repeats
  // every four addresses.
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
  // Control $80 shows the boot program and stops all three timers. The input ports keep their
  // values, and the follow-up hook runs last.
  SMPCore.StepIndex = SPC700_STEP_RESET;
  SMPIO.Test = 0x0A;
  SMPIO.PortOut[0] = SMPIO.PortOut[1] = 0;
  SMPIO.Control = 0x80;
  SMPResetFollowUp();
}
