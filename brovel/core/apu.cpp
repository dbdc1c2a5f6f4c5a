/*
 * Holds the sound unit's one shared state, Apu, and routes the sound CPU's memory accesses.
 * $00F0-$00FF go through two 16-entry I/O handler tables and other addresses go to RAM, with
 * $FFC0-$FFFF served from the boot program while CONTROL bit 7 is set. InstallMemory picks the
 * read and fetch pair from that bit, so reset, CONTROL writes and state loads each call it.
 * APU_StepInstruction charges each instruction's cost to ApuClock and LineTime, and LineEnd hands
 * LineTime to the enabled timers and then clears it.
 */
#include "brovel/core/apu.h"

#include "brovel/core/bus.h"
#include "brovel/core/dsp.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "frame/common.h"
#include "sfc/sfc_smp_boot.h"

namespace brovel {

TApuState Apu;

namespace {

constexpr uint8_t kControl = 0x1;
// Line units per count step. A target of 0 counts as 256, so timer 0's longest period is 256 ×
// 1280 = 327,680 units.
constexpr int32_t kTimerUnits[3] = {1280, 1280, 160};

// ---- $F0-$FF ----

uint8_t ReadIO(uint16_t address) { return Apu.Io[address & 15]; }
uint8_t ReadDsp(uint16_t address) { return (address & 1) ? DSP_ReadData() : DSP_ReadAddress(); }
uint8_t ReadRam(uint16_t address) { return Apu.Ram[address]; }
// Returns the 4-bit count and clears it, so each read reports only the counts since the previous
// read.
uint8_t ReadCounter(uint16_t address) {
  uint8_t& counter = Apu.Io[address & 15];
  const uint8_t value = counter;
  counter = 0;
  return value;
}

void WriteIO(uint16_t address, uint8_t value) { Apu.Io[address & 15] = value; }
void WriteControl(uint16_t, uint8_t value) { APU_WriteControl(value); }
void WriteDsp(uint16_t address, uint8_t value) {
  if (address & 1)
    DSP_WriteData(value);
  else
    DSP_WriteAddress(value);
}
void WriteOutPort(uint16_t address, uint8_t value) { Apu.OutPort[address & 3] = value; }
void WriteRam(uint16_t address, uint8_t value) { Apu.Ram[address] = value; }
// Example: timer 2 with target 10 gives 10 × 160 = 1600 units per count.
int32_t Period(int timer, uint8_t target) { return (target ? target : 256) * kTimerUnits[timer]; }
void UpdatePeriod(int timer) { Apu.TimerPeriod[timer] = Period(timer, Apu.Io[0xA + timer]); }
// $FA-$FC map to timers 0-2. The period changes at once, but the accumulator keeps what it has
// gathered.
void WriteTarget(uint16_t address, uint8_t value) {
  Apu.Io[address & 15] = value;
  UpdatePeriod((address & 15) - 0xA);
}

using TIoRead = uint8_t (*)(uint16_t address);
using TIoWrite = void (*)(uint16_t address, uint8_t value);
// Indexed by address & 15. Writes to $F4-$F7 reach OutPort and not Io, so the input bytes the
// S-CPU wrote stay readable at the same addresses. $F8 and $F9 read and write RAM.
constinit const TIoRead kIoRead[16] = {
    ReadIO,  ReadIO,  ReadDsp, ReadDsp, ReadIO,      ReadIO,      ReadIO,     ReadIO,
    ReadRam, ReadRam, ReadIO,  ReadIO,  ReadIO,      ReadCounter, ReadCounter, ReadCounter};
constinit const TIoWrite kIoWrite[16] = {
    WriteIO,  WriteControl, WriteDsp,    WriteDsp,    WriteOutPort, WriteOutPort, WriteOutPort, WriteOutPort,
    WriteRam, WriteRam,     WriteTarget, WriteTarget, WriteTarget,  WriteIO,      WriteIO,      WriteIO};

// ---- the two pairs of memory routines ----

uint8_t ReadPlain(uint16_t address) {
  // The mask keeps bits 4-15, so only $00F0-$00FF match; $01F0, for example, falls through to RAM.
  if ((address & 0xFFF0) == 0x00F0) return kIoRead[address & 15](address);
  return Apu.Ram[address];
}
uint8_t ReadWithBoot(uint16_t address) {
  if (address >= 0xFFC0) return SMPBootROM[address & 0x3F];
  return ReadPlain(address);
}
uint8_t FetchPlain(uint16_t address) { return Apu.Ram[address]; }
uint8_t FetchWithBoot(uint16_t address) {
  if (address >= 0xFFC0) return SMPBootROM[address & 0x3F];
  return Apu.Ram[address];
}

void InstallMemory() {
  const bool boot = Apu.Io[kControl] & 0x80;
  Apu.ReadData = boot ? ReadWithBoot : ReadPlain;
  Apu.FetchCode = boot ? FetchWithBoot : FetchPlain;
}

void Restore() {
  // Periods are rebuilt from the target bytes, which a state load may have replaced.
  for (int t = 0; t < 3; t++) {
    Apu.TimerAccumulator[t] = 0;
    UpdatePeriod(t);
  }
  InstallMemory();
}

// A timer with repeat false counts at most once per call and carries the rest. With period 1280
// and 3000 units gathered, it counts once and keeps 1720; timer 2 counts twice and keeps 440.
// Counters wrap from 15 to 0.
void Tick(int timer, bool repeat) {
  Apu.TimerAccumulator[timer] += Apu.LineTime;
  uint8_t& counter = Apu.Io[0xD + timer];
  while (Apu.TimerAccumulator[timer] >= Apu.TimerPeriod[timer]) {
    counter = static_cast<uint8_t>((counter + 1) & 15);
    Apu.TimerAccumulator[timer] -= Apu.TimerPeriod[timer];
    if (!repeat) break;
  }
}

// The line runner's hooks.
void LineEnd() {
  // CONTROL bits 0-2 enable timers 0-2. Clearing LineTime starts the next line's time from 0.
  const uint8_t control = Apu.Io[kControl];
  if (control & 1) APU_TickTimer0();
  if (control & 2) APU_TickTimer1();
  if (control & 4) APU_TickTimer2();
  Apu.LineTime = 0;
}

}  // namespace

void APU_StepInstruction() {
  // Clearing bits 4 and 5 ends APU_HostWritePort's block on the input ports at the sound CPU's
  // next instruction.
  Apu.Io[kControl] &= 0xCF;
  const uint8_t opcode = Apu.FetchCode(Apu.PC);
  // A 5-cycle handler adds 40 units. Both sums wrap at 16 bits.
  const uint16_t cost = static_cast<uint16_t>(kApuHandlers[opcode]() * kApuCycleUnits);
  FrameLoop.ApuClock = static_cast<uint16_t>(FrameLoop.ApuClock + cost);
  Apu.LineTime = static_cast<uint16_t>(Apu.LineTime + cost);
}

void APU_WriteData(uint16_t address, uint8_t value) {
  if ((address & 0xFFF0) == 0x00F0)
    kIoWrite[address & 15](address, value);
  else
    Apu.Ram[address] = value;
}

// Restarting the accumulators and LineTime drops any time gathered before the write, so the timers
// count only from here. Bits 4 and 5 clear input ports 0-1 and 2-3.
void APU_WriteControl(uint8_t value) {
  Apu.Io[kControl] = value;
  Apu.LineTime = 0;
  for (int32_t& a : Apu.TimerAccumulator) a = 0;
  if (value & 0x10) Apu.Io[4] = Apu.Io[5] = 0;
  if (value & 0x20) Apu.Io[6] = Apu.Io[7] = 0;
  InstallMemory();
}

void APU_TickTimer0() { Tick(0, false); }
void APU_TickTimer1() { Tick(1, false); }
void APU_TickTimer2() { Tick(2, true); }

uint8_t APU_PackPSW() {
  return static_cast<uint8_t>(Apu.C | (Apu.Z << 1) | (Apu.I << 2) | (Apu.H << 3) | (Apu.B << 4) | (Apu.P << 5) |
                              (Apu.V << 6) | (Apu.N << 7));
}

void APU_UnpackPSW(uint8_t psw) {
  Apu.C = psw & 1;
  Apu.Z = (psw >> 1) & 1;
  Apu.I = (psw >> 2) & 1;
  Apu.H = (psw >> 3) & 1;
  Apu.B = (psw >> 4) & 1;
  Apu.P = (psw >> 5) & 1;
  Apu.V = (psw >> 6) & 1;
  Apu.N = (psw >> 7) & 1;
}

void APU_Reset() {
  // LineTime is carried across the wipe of the whole state.
  const uint16_t lineTime = Apu.LineTime;
  Apu = TApuState{};
  Apu.LineTime = lineTime;
  for (uint32_t i = 0; i < 65536; i++) Apu.Ram[i] = ((i >> 5) & 1) ? 0xFF : 0x00;
  Restore();
  DSP_Reset();
  APU_ResetCore();
}

void APU_ResetCore() {
  Apu.A = Apu.X = Apu.Y = 0;
  APU_UnpackPSW(0);
  Apu.SP = 0xFF;
  for (int i = 0; i < 4; i++) Apu.OutPort[i] = Apu.Io[4 + i] = 0;
  Apu.Io[kControl] = 0x80;
  Apu.Io[0xD] = Apu.Io[0xE] = Apu.Io[0xF] = 15;
  InstallMemory();
  // The start address is the boot program's last two bytes, low byte first.
  Apu.PC = static_cast<uint16_t>(SMPBootROM[0x3E] | (SMPBootROM[0x3F] << 8));
}

uint8_t APU_HostReadPort(uint8_t, uint16_t address) {
  const uint8_t value = Apu.OutPort[address & 3];
  Bus.OpenBusValue = value;
  return value;
}

void APU_HostWritePort(uint8_t, uint16_t address, uint8_t value) {
  const uint8_t port = address & 3;
  const uint8_t control = Apu.Io[kControl];
  // The S-CPU's writes are dropped for ports 0-1 while CONTROL bit 4 is set and for ports 2-3
  // while bit 5 is set.
  if ((port < 2 && (control & 0x10)) || (port >= 2 && (control & 0x20))) return;
  Apu.Io[4 + port] = value;
}

void APU_SaveState(uint8_t* out) {
  Common_MoveBytes(out, "SAPU", 4);
  Common_PutLE32(out + 4, kSAPUChunkBody);
  uint8_t* p = out + 8;
  p[0] = Apu.A;
  p[1] = Apu.X;
  p[2] = Apu.Y;
  p[3] = Apu.SP;
  Common_PutLE16(p + 4, Apu.PC);
  p[6] = APU_PackPSW();
  Common_MoveBytes(p + 7, Apu.OutPort, 4);
  Common_MoveBytes(p + 11, Apu.Io, 16);
  // The body ends at 27 + 65536 = 65563 bytes, matching kSAPUChunkBody.
  Common_MoveBytes(p + 27, Apu.Ram, 65536);
}

void APU_LoadState(const uint8_t* p) {
  Apu.A = p[0];
  Apu.X = p[1];
  Apu.Y = p[2];
  Apu.SP = p[3];
  Apu.PC = Common_GetLE16(p + 4);
  APU_UnpackPSW(p[6]);
  Common_MoveBytes(Apu.OutPort, p + 7, 4);
  Common_MoveBytes(Apu.Io, p + 11, 16);
  Common_MoveBytes(Apu.Ram, p + 27, 65536);
  Apu.LineTime = 0;
  Restore();
}

void APU_SaveExtra(uint8_t* out) {
  Common_MoveBytes(out, "SAPX", 4);
  Common_PutLE32(out + 4, kSAPXChunkBody);
  uint8_t* p = out + 8;
  for (int t = 0; t < 3; t++) Common_PutLE32(p + 4 * t, static_cast<uint32_t>(Apu.TimerAccumulator[t]));
  Common_PutLE16(p + 12, Apu.LineTime);
}

const char* APU_CheckExtra(const uint8_t* p, const uint8_t* sapu) {
  for (int t = 0; t < 3; t++) {
    const int32_t a = static_cast<int32_t>(Common_GetLE32(p + 4 * t));
    // Offset 11 in the "SAPU" body is Io, so 11 + $A + t is timer t's target.
    const int32_t period = sapu ? Period(t, sapu[11 + 0xA + t]) : Apu.TimerPeriod[t];
    if (a < 0 || a >= period) return "timer count past its period";
  }
  return nullptr;
}

void APU_LoadExtra(const uint8_t* p) {
  for (int t = 0; t < 3; t++) Apu.TimerAccumulator[t] = static_cast<int32_t>(Common_GetLE32(p + 4 * t));
  Apu.LineTime = Common_GetLE16(p + 12);
}

void APU_Init() {
  Apu = TApuState{};
  // B-bus $40-$7F is $2140-$217F. The handlers use address & 3, so the four ports repeat through
  // all 64 addresses.
  for (int i = 0x40; i < 0x80; i++) {
    Bus.BBusRead[i] = APU_HostReadPort;
    Bus.BBusWrite[i] = APU_HostWritePort;
  }
  LineUnits.ApuStep = APU_StepInstruction;
  LineUnits.ApuLineEnd = LineEnd;
  CartUnits.ApuReset = APU_Reset;
  CartUnits.ApuResetCore = APU_ResetCore;
  Restore();
  DSP_Init();
}

}  // namespace brovel
