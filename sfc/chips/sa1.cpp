/*
 * Models the SA-1's register file, its arithmetic unit, its variable-length bit reader, its
 * interrupt lines and the scheduling of its 65816 core. The maps, DMA and character conversions it
 * starts are the SA1_ bus calls. Each register access carries its side, S-CPU or SA-1, and many
 * registers take writes from one side only. The core runs as a scheduler event that steps until
 * another chip's event is due, and CCNT bit 5 halts it. The block "SA-1" holds the registers and
 * the core state, and "SA1X" holds the working counters and the event's due time.
 */
#include "sfc/chips/sa1.h"

#include <cstring>

#include "frame/rom.h"
#include "frame/sram.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_cpu.h"
#include "sfc/sfc_state.h"

constinit TChipRecord SA1Chip = Chip_Record("SA-1", SA1_Start, nullptr, SA1_ResetChip);
constinit TTraceHook SA1_TraceHook = Dbg_NoTrace;
constinit TSA1State SA1{};
T65816 SA1CPU;
TSchedEvent SA1Event;

namespace {

TSA1State& S = SA1;

uint8_t blockData[kSA1StateSize];
uint8_t extraData[kSA1ExtraSize];
// Ticks from now to the next step, and whether the step is queued (the
// SA-1 runs), as saved in "SA1X".
uint32_t eventDelay = 0;
uint8_t eventQueued = 0;

void BeforeSave();
void AfterLoad();
void ExtraBeforeSave();
void ExtraAfterLoad();
const char* CheckBlock(const uint8_t* data, uint32_t size);
const char* CheckExtra(const uint8_t* data, uint32_t size);

constinit TStateBlock sa1Block =
    State_Checked(State_Block("SA-1", blockData, kSA1StateSize, AfterLoad, BeforeSave), CheckBlock);
constinit TStateBlock extraBlock = State_Checked(
    State_ExtraBlock("SA1X", extraData, kSA1ExtraSize, ExtraAfterLoad, ExtraBeforeSave), CheckExtra);

inline uint8_t Lo(uint16_t v) { return static_cast<uint8_t>(v); }
inline uint8_t Hi(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
inline void SetLo(uint16_t& r, uint8_t v) { r = static_cast<uint16_t>((r & 0xFF00) | v); }
inline void SetHi(uint16_t& r, uint8_t v) { r = static_cast<uint16_t>((r & 0x00FF) | (v << 8)); }
// Byte n (0-2) of a 24-bit register.
inline void SetByte24(uint32_t& r, int n, uint8_t v) {
  // Example: n = 1 with v = $AB turns $123456 into $12AB56.
  r = (r & ~(0xFFu << (8 * n))) | (static_cast<uint32_t>(v) << (8 * n));
}

}  // namespace

// ---- interrupt lines ----

void SA1_UpdateSCPUIRQ() {
  // S-CPU interrupt bits 7 and 5, where enabled, become bits 3 and 1 of SFCIRQLines, and bit 7 of
  // the lines is kept. Example: SFlags and SIE both $80 set bit 3. Any newly raised line wakes a
  // waiting S-CPU.
  const uint8_t m = S.SFlags & S.SIE & 0xA0;
  const uint8_t before = SFCIRQLines;
  SFCIRQLines = static_cast<uint8_t>((SFCIRQLines & 0x80) | (m >> 4));
  if (SFCIRQLines & ~before) SFC_CPU_WakeFromWait();
}

void SA1_UpdateSA1Lines() {
  S.IRQLine = S.CFlags & S.CIE & 0xE0;
  // The NMI is edge-triggered: a pending NMI arises only when the enabled bit 4 goes from clear to
  // set, not while it stays set.
  const uint8_t c = (S.CFlags & S.CIE & 0x10) ? 1 : 0;
  if (c && !S.NMICondition) S.NMIPending = 1;
  S.NMICondition = c;
}

// ---- arithmetic ----

namespace {

void Arithmetic() {
  // MCNT bit 0 divides, else bit 1 accumulates, else the unit multiplies. Each run starts with the
  // overflow flag clear, and a division by 0 leaves MR as it was.
  S.OF = 0;
  const int32_t a = static_cast<int16_t>(S.MA);
  const int32_t b = static_cast<int16_t>(S.MB);
  if (S.MCNT & 1) {
    if (b == 0) {
      S.OF = 0x80;
      return;
    }
    // In 32 bits, so -32768 / -1 gives $8000 with remainder 0.
    const uint32_t q = static_cast<uint16_t>(a / b);
    // The quotient goes in bits 0-15 and the remainder in bits 16-31, with the top byte kept. C++
    // truncation gives -7 / 2 as $FFFD, remainder $FFFF.
    const uint32_t r = static_cast<uint16_t>(a % b);
    S.MR = (S.MR & 0xFF00000000ull) | (static_cast<uint64_t>(r) << 16) | q;
  } else if (S.MCNT & 2) {
    // The 40-bit signed sum: overflow when both operands have one sign and
    // the sum the other.
    const uint64_t p = static_cast<uint64_t>(static_cast<int64_t>(a * b)) & 0xFFFFFFFFFFull;
    const uint64_t sum = (S.MR + p) & 0xFFFFFFFFFFull;
    const uint64_t sign = 1ull << 39;
    if (!((S.MR ^ p) & sign) && ((S.MR ^ sum) & sign)) S.OF = 0x80;
    S.MR = sum;
  } else {
    S.MR = (S.MR & 0xFF00000000ull) | static_cast<uint32_t>(a * b);
  }
}

// ---- bit reader ----

// 32 bits from the ROM at VDA, each byte through the bank map at the next
// 24-bit address.
uint32_t BitWindow() {
  uint32_t v = 0;
  // Each byte's address wraps within 24 bits. A shift by BitPos (at most 16) still leaves 16 valid
  // bits.
  for (uint32_t i = 0; i < 4; i++) v |= static_cast<uint32_t>(*SFC_HostAddress((S.VDA + i) & 0xFFFFFF)) << (8 * i);
  return v >> S.BitPos;
}

void WriteVBD(uint8_t value) {
  S.VBD = value;
  S.BitStep = (value & 15) ? (value & 15) : 16;
  if (value & 0x80) S.BitPos = S.BitStep;
}

void AdvanceBits() {
  // The position moves only in auto-increment mode (VBD bit 7). Example: step 12 at position 8
  // reaches 20, so VDA moves 2 bytes within its bank and the position becomes 4.
  if (!(S.VBD & 0x80)) return;
  S.BitPos = static_cast<uint8_t>(S.BitPos + S.BitStep);
  if (S.BitPos >= 16) {
    S.VDA = (S.VDA & 0xFF0000) | ((S.VDA + 2) & 0xFFFF);
    S.BitPos = static_cast<uint8_t>(S.BitPos - 16);
  }
}

// ---- CCNT ----

void WriteCCNT(uint8_t value) {
  const uint8_t before = S.CCNT;
  S.CCNT = value;
  // Bits 7 and 4 of the value raise the SA-1's IRQ and NMI flags, and a change of bit 5 halts or
  // restarts the core.
  S.CFlags |= value & 0x90;
  SA1_UpdateSA1Lines();
  if ((before ^ value) & 0x20) {
    if (value & 0x20) SA1_Halt();
    else SA1_Run();
  }
}

}  // namespace

// ---- registers ----

void SA1_WriteRegister(uint8_t low, uint8_t value, uint8_t writer) {
  // Writes to $00-$08 and $24 count only from the S-CPU. Writes to $09-$0F, $25, $30, $38, $39 and
  // $3F count only from the SA-1. All other registers take writes from either side.
  const bool cpu = writer == SA1_BY_SCPU;
  const bool sa1 = writer == SA1_BY_SA1;
  switch (low) {
    case 0x00: if (cpu) WriteCCNT(value); break;
    case 0x01: if (cpu) S.SIE = value; break;
    case 0x02:
      if (cpu) {
        S.SFlags &= static_cast<uint8_t>(~value);
        SA1_UpdateSCPUIRQ();
      }
      break;
    case 0x03: if (cpu) SetLo(S.CRV, value); break;
    case 0x04: if (cpu) SetHi(S.CRV, value); break;
    case 0x05: if (cpu) SetLo(S.CNV, value); break;
    case 0x06: if (cpu) SetHi(S.CNV, value); break;
    case 0x07: if (cpu) SetLo(S.CIV, value); break;
    case 0x08: if (cpu) SetHi(S.CIV, value); break;
    case 0x09:
      if (sa1) {
        S.SCNT = value;
        S.SFlags |= value & 0x80;
        SA1_UpdateSCPUIRQ();
      }
      break;
    case 0x0A:
      if (sa1) {
        S.CIE = value;
        SA1_UpdateSA1Lines();
      }
      break;
    case 0x0B:
      if (sa1) {
        S.CFlags &= static_cast<uint8_t>(~value);
        SA1_UpdateSA1Lines();
      }
      break;
    case 0x0C: if (sa1) SetLo(S.SNV, value); break;
    case 0x0D: if (sa1) SetHi(S.SNV, value); break;
    case 0x0E: if (sa1) SetLo(S.SIV, value); break;
    case 0x0F: if (sa1) SetHi(S.SIV, value); break;
    case 0x10: S.TMC = value; break;
    case 0x11: S.CTR = value; break;
    case 0x12: SetLo(S.HCNT, value); break;
    case 0x13: SetHi(S.HCNT, value); break;
    case 0x14: SetLo(S.VCNT, value); break;
    case 0x15: SetHi(S.VCNT, value); break;
    case 0x20: case 0x21: case 0x22: case 0x23:
      // The ROM map is rebuilt only when the value changes.
      if (S.XB[low & 3] != value) {
        S.XB[low & 3] = value;
        SA1_MapROMBanks();
      }
      break;
    case 0x24: if (cpu) S.BMAPS = value; break;
    case 0x25:
      if (sa1) {
        S.BMAP = value;
        SA1_SelectViews();
      }
      break;
    case 0x26: S.SBWE = value; break;
    case 0x27: S.CBWE = value; break;
    case 0x28: S.BWPA = value; break;
    case 0x29: S.SIWP = value; break;
    case 0x2A: S.CIWP = value; break;
    case 0x30: if (sa1) S.DCNT = value; break;
    case 0x31: SA1_ApplyCDMA(value); break;
    case 0x32: case 0x33: case 0x34: SetByte24(S.SDA, low - 0x32, value); break;
    case 0x35: SetByte24(S.DDA, 0, value); break;
    case 0x36:
      SetByte24(S.DDA, 1, value);
      // The middle byte of DDA starts a transfer when DCNT bit 7 is set and no transfer is
      // running. DCNT bits 2 and 5 clear give a normal DMA; bits 4 and 5 set give a type 1
      // conversion.
      if (S.DMARunning || !(S.DCNT & 0x80)) break;
      if ((S.DCNT & 0x24) == 0) SA1_StartDMA(false);
      else if ((S.DCNT & 0x30) == 0x30) SA1_Type1Start();
      break;
    case 0x37:
      SetByte24(S.DDA, 2, value);
      // The top byte of DDA starts only the DMA with DCNT bits 7 and 2 set and bit 5 clear.
      if (!S.DMARunning && (S.DCNT & 0xA4) == 0x84) SA1_StartDMA(true);
      break;
    case 0x38: if (sa1) SetLo(S.DTC, value); break;
    case 0x39: if (sa1) SetHi(S.DTC, value); break;
    case 0x3F:
      if (sa1) {
        S.BBF = value;
        SA1_SelectViews();
      }
      break;
    case 0x50:
      S.MCNT = value;
      if (value & 2) S.MR = 0;
      break;
    case 0x51: SetLo(S.MA, value); break;
    case 0x52: SetHi(S.MA, value); break;
    case 0x53: SetLo(S.MB, value); break;
    case 0x54:
      SetHi(S.MB, value);
      Arithmetic();
      break;
    case 0x58: WriteVBD(value); break;
    case 0x59: case 0x5A: case 0x5B:
      SetByte24(S.VDA, low - 0x59, value);
      S.BitPos = 0;
      break;
    default:
      if (low >= 0x40 && low < 0x50) {
        // $40-$47 and $48-$4F share the same eight row bytes. Writing byte 7 packs a row while
        // DCNT bits 7 and 5 are set and bit 4 is clear.
        S.BRF[low & 7] = value;
        if ((low & 7) == 7 && (S.DCNT & 0xB0) == 0xA0) SA1_Type2Row();
      }
      break;
  }
}

bool SA1_ReadRegister(uint8_t low, uint8_t reader, uint8_t& value) {
  if (reader == SA1_BY_SCPU) {
    // The S-CPU reads only $00 (its flags over SCNT's other bits) and $0E; any other address
    // returns false.
    if (low == 0x00) value = static_cast<uint8_t>((S.SCNT & 0x5F) | S.SFlags);
    else if (low == 0x0E) value = S.VC;
    else return false;
    return true;
  }
  switch (low) {
    case 0x01: value = static_cast<uint8_t>((S.CCNT & 0x0F) | S.CFlags); break;
    case 0x02: value = Lo(S.HCR); break;
    case 0x03: value = Hi(S.HCR); break;
    case 0x04: value = Lo(S.VCR); break;
    case 0x05: value = Hi(S.VCR); break;
    case 0x06: case 0x07: case 0x08: case 0x09: case 0x0A:
      value = static_cast<uint8_t>(S.MR >> (8 * (low - 6)));
      break;
    case 0x0B: value = S.OF; break;
    case 0x0C: value = static_cast<uint8_t>(BitWindow()); break;
    case 0x0D:
      // $0C peeks at the low byte, while $0D gives the high byte and then advances the reader.
      value = static_cast<uint8_t>(BitWindow() >> 8);
      AdvanceBits();
      break;
    default: return false;
  }
  return true;
}

// ---- the processor ----

void SA1_ResetCPU() { CPU_65816_Reset(SA1CPU); }

void SA1_Run() {
  // Cancelling first makes a run while already queued restart its delay at kSA1Ticks.
  Sched_CancelEvent(SA1Event);
  SA1Event.Delay = kSA1Ticks;
  Sched_InsertEvent(&SA1Event);
}

void SA1_Halt() {
  Sched_CancelEvent(SA1Event);
  SA1_ResetCPU();
}

// Marked hot: every micro-step of the SA-1 runs in this loop.
[[gnu::hot]] void SA1_Step() {
  // The steps up to the next event of another chip; at an equal time the
  // other chip's event goes first. A step may bring that event forward (an
  // interrupt that wakes the S-CPU), so the limit is read at every step.
  // A wait of 1 steps now (and stays 1 unless the step waits); a longer one
  // counts down first.
  TSA1State& s = S;
  for (;;) {
    // Accesses that add to Wait (BW-RAM, DMA bytes, an S-CPU ROM read that meets the SA-1 on ROM)
    // make the next iterations count down to 1 before another step. Class is cleared so each step
    // records what it touched.
    if (s.Wait == 1) {
      s.Class = SA1_CLASS_NONE;
      CPU_65816_Step(SA1CPU);
    } else {
      s.Wait--;
    }
    // With no other event queued, the limit is the current time, so one step runs. The signed
    // difference stays correct across a wrap of SchedTime.
    const uint32_t limit = EventList ? EventList->Due : SchedTime;
    if (static_cast<int32_t>(limit - SchedTime) <= static_cast<int32_t>(kSA1Ticks)) break;
    SchedTime += kSA1Ticks;
  }
  Sched_InsertEvent(&SA1Event);
}

// ---- attach, reset, refresh ----

void SA1_Init() {
  // The core gets the addresses of NMIPending and IRQLine, so the line updates reach it without
  // further calls.
  CPU_65816_Init(SA1CPU, SA1_BusRead, SA1_BusWrite, &SA1.NMIPending, &SA1.IRQLine, nullptr, true);
}

namespace {

void PowerOn() {
  S = TSA1State{};
  SA1CPU = T65816{};
  SA1_Init();
  CPU_65816_PowerOn(SA1CPU);
  Sched_SetupEvent(SA1Event, "SA1", kSA1Ticks, SA1_Step);
  SFCTurnEvent = &SA1Event;
}

}  // namespace

void SA1_Start() {
  PowerOn();
  // The handlers are reset first so the S-CPU entries installed next sit over the defaults. The
  // SA-1's own tables start from Nothing in SA1_BuildMaps.
  Bus_ResetHandlers();
  SA1_InstallSCPUMap();
  SA1_BuildMaps();
  State_RegisterBlock(sa1Block);
  State_RegisterBlock(extraBlock);
}

void SA1_ResetChip() {
  // XB 0-3 map each ROM region to itself. CCNT $20 keeps the SA-1 halted until the S-CPU clears
  // bit 5.
  S.XB[0] = 0;
  S.XB[1] = 1;
  S.XB[2] = 2;
  S.XB[3] = 3;
  S.TMC = S.BBF = S.SCNT = S.SIE = S.SIWP = S.BMAPS = S.SBWE = S.CIE = S.DCNT = S.CDMA = S.MCNT = S.CIWP =
      S.BMAP = S.CBWE = 0;
  S.BWPA = 0xFF;
  S.CCNT = 0x20;
  S.Type1 = S.Index = S.CharCounter = 0;
  SA1_Halt();
  SA1_Refresh();
}

void SA1_Refresh() {
  // Recomputes what derives from the registers: the IRQ lines and the NMI level (without making an
  // edge), the ROM map, the conversion values, the bit step, run or halt, and the views. A Wait of
  // 1 lets the next step run at once.
  SA1_UpdateSCPUIRQ();
  S.IRQLine = S.CFlags & S.CIE & 0xE0;
  S.NMICondition = (S.CFlags & S.CIE & 0x10) ? 1 : 0;
  SA1_MapROMBanks();
  SA1_DeriveCDMA();
  S.BitStep = (S.VBD & 15) ? (S.VBD & 15) : 16;
  if (S.CCNT & 0x20) SA1_Halt();
  else SA1_Run();
  S.Wait = 1;
  SA1_SelectViews();
}

// ---- state blocks ----

void SA1_PackBlock(TStatePack& p) {
  T65816& c = SA1CPU;
  const bool unpacking = p.Unpacking();
  // Fields pass through temporaries, assembled back after unpacking: EA as 16 bits plus a bank,
  // and the 24-bit registers and the 40-bit MR as little-endian bytes.
  if (!unpacking) CPU_65816_PackP(c);
  uint16_t ea = static_cast<uint16_t>(c.EA);
  uint8_t bank = static_cast<uint8_t>(c.EA >> 16);
  p.Field(c.Step);
  p.Field(ea);
  p.Field(bank);
  p.Zeros(1);
  for (uint16_t* r : {&c.R.A, &c.R.X, &c.R.Y, &c.R.D, &c.R.S, &c.R.PC}) p.Field(*r);
  for (uint8_t* r : {&c.R.PB, &c.R.DB, &c.R.P, &c.R.E}) p.Field(*r);
  p.Field(c.AA);
  p.Field(c.Data);
  for (uint8_t* r : {&c.Opcode, &c.Selector, &c.Op, &c.Latch, &c.Pending}) p.Field(*r);
  p.Zeros(15);
  p.Bytes(S.IRAM, sizeof(S.IRAM));
  p.Field(S.CCNT);
  p.Field(S.SIE);
  for (uint16_t* r : {&S.CRV, &S.CNV, &S.CIV}) p.Field(*r);
  p.Field(S.SCNT);
  p.Field(S.CIE);
  p.Field(S.SNV);
  p.Field(S.SIV);
  p.Field(S.TMC);
  p.Field(S.CTR);
  p.Field(S.HCNT);
  p.Field(S.VCNT);
  p.Bytes(S.XB, 4);
  for (uint8_t* r : {&S.BMAPS, &S.BMAP, &S.SBWE, &S.CBWE, &S.BWPA, &S.SIWP, &S.CIWP, &S.DCNT, &S.CDMA})
    p.Field(*r);
  for (uint32_t* r : {&S.SDA, &S.DDA}) {
    uint8_t b[3] = {static_cast<uint8_t>(*r), static_cast<uint8_t>(*r >> 8), static_cast<uint8_t>(*r >> 16)};
    p.Bytes(b, 3);
    if (unpacking) *r = b[0] | (b[1] << 8) | (b[2] << 16);
  }
  p.Field(S.DTC);
  p.Field(S.BBF);
  p.Field(S.MCNT);
  p.Field(S.MA);
  p.Field(S.MB);
  uint8_t mr[5];
  for (int i = 0; i < 5; i++) mr[i] = static_cast<uint8_t>(S.MR >> (8 * i));
  p.Bytes(mr, 5);
  p.Field(S.OF);
  p.Field(S.VBD);
  uint8_t vda[3] = {static_cast<uint8_t>(S.VDA), static_cast<uint8_t>(S.VDA >> 8), static_cast<uint8_t>(S.VDA >> 16)};
  p.Bytes(vda, 3);
  p.Bytes(S.BRF, 8);
  p.Field(S.VC);
  p.Field(S.SFlags);
  p.Field(S.CFlags);
  p.Field(S.HCR);
  p.Field(S.VCR);
  if (!unpacking) return;
  c.EA = (static_cast<uint32_t>(bank) << 16) | ea;
  c.R.E = c.R.E ? 1 : 0;
  S.MR = 0;
  for (int i = 0; i < 5; i++) S.MR |= static_cast<uint64_t>(mr[i]) << (8 * i);
  S.VDA = vda[0] | (vda[1] << 8) | (vda[2] << 16);
  CPU_65816_UnpackP(c);
}

void SA1_PackExtraBlock(TStatePack& p) {
  p.Field(S.Wait);
  p.Field(S.Class);
  p.Field(S.NMIPending);
  p.Field(S.BitPos);
  p.Field(S.Type1);
  p.Field(S.CharCounter);
  p.Field(S.Index);
  p.Field(eventDelay);
  p.Field(eventQueued);
  p.Zeros(3);
}

namespace {

void BeforeSave() { State_RunPack(blockData, kSA1StateSize, false, SA1_PackBlock); }

const char* CheckBlock(const uint8_t* data, uint32_t size) {
  return SFC_CheckUnpacked(
      data, size, SA1_PackBlock,
      [] { return CPU_65816_StateValid(SA1CPU) ? nullptr : "65816 step or operation out of range"; }, SA1CPU,
      S);
}

void AfterLoad() {
  State_RunPack(blockData, kSA1StateSize, true, SA1_PackBlock);
  // What "SA1X" restores; a file without it has no conversion under way and
  // the working values of power-on.
  S.Type1 = S.Index = S.CharCounter = 0;
  S.NMIPending = 0;
  S.BitPos = 0;
  S.Class = SA1_CLASS_NONE;
  SA1_Refresh();
}

void ExtraBeforeSave() {
  // The event's remaining delay and whether it is queued are taken before packing.
  Sched_SaveDue(SA1Event, eventDelay, eventQueued);
  State_RunPack(extraData, kSA1ExtraSize, false, SA1_PackExtraBlock);
}

// The read index counts bytes of a character (type 1: at most 64) or rows
// of two bytes (type 2), the counter characters of a line (at most 32); a
// value past what the record "SA-1" sets up ends the character at once.
const char* CheckExtra(const uint8_t* data, uint32_t size) {
  return SFC_CheckUnpacked(
      data, size, SA1_PackExtraBlock,
      []() -> const char* {
        // A wait of 0 would be decremented past zero in SA1_Step and wrap to a long count before
        // any step.
        if (S.Wait == 0) return "wait counter 0";
        if (S.Class > SA1_CLASS_BWRAM || S.NMIPending > 1 || S.BitPos > 16 || S.Type1 > 1)
          return "working value out of range";
        if (S.Index >= 64 || S.CharCounter >= 32) return "conversion index out of range";
        if (eventDelay > kSA1Ticks || eventQueued > 1) return "event time out of range";
        return nullptr;
      },
      S, eventDelay, eventQueued);
}

void ExtraAfterLoad() {
  State_RunPack(extraData, kSA1ExtraSize, true, SA1_PackExtraBlock);
  // The views come first because CpuStreamRead is chosen by Type1, which this block restores.
  SA1_SelectViews();
  // The next step at the time it had, if the SA-1 runs.
  if (eventQueued && Sched_IsPending(SA1Event)) Sched_RequeueIn(SA1Event, eventDelay);
}

}  // namespace

// ---- the debugger ----

void SA1_GetRegisters(T65816Registers& out) { CPU_65816_GetRegisters(SA1CPU, out); }

uint8_t SA1_BusReadUntimed(uint8_t bank, uint16_t address) {
  // A debugger read runs the same handlers, which can raise Wait, set Class and move the bit
  // reader through $0D. Saving and restoring these values keeps the peek from changing the
  // emulation.
  const uint16_t wait = S.Wait;
  const uint8_t cls = S.Class, pos = S.BitPos;
  const uint32_t vda = S.VDA;
  const uint8_t v = SA1_BusRead(bank, address, SA1CPU.Latch);
  S.Wait = wait;
  S.Class = cls;
  S.BitPos = pos;
  S.VDA = vda;
  return v;
}
