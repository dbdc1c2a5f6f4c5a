/*
 * Puts the S-CPU's registers on pages $40 and $42 through tables of read, write and peek routines,
 * one table per page, indexed by the address's low byte and built at compile time; IO_Restore
 * installs the page dispatchers into Bus. Writes store into IO and then re-derive what depends on
 * a cell: the multiply or divide result, the timer target, the ROM access time, or a hook call.
 * Reads combine cells with open-bus bits, clear the flags that reading clears, and pass the result
 * through Drive. The serial ports shift JoyShift1/JoyShift2 one bit per read, and a rising $4016
 * strobe reloads them from the joypad reports.
 */
#include "brovel/core/io.h"

#include "brovel/core/bus.h"
#include "brovel/core/cpu.h"
#include "brovel/core/joypad.h"
#include "frame/common.h"

namespace brovel {

TIOState IO{};

namespace {

void NoHook() {}
void NoHdmaHook(uint8_t) {}

}  // namespace

void (*IO_CounterLatchHook)() = NoHook;
void (*IO_HdmaEnableHook)(uint8_t) = NoHdmaHook;
void (*IO_HdmaResetHook)() = NoHook;
void (*IO_RtsImageResetHook)() = NoHook;

namespace {

inline uint8_t Low(uint16_t v) { return static_cast<uint8_t>(v); }
inline uint8_t High(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
inline void SetLowByte(uint16_t& r, uint8_t v) { r = static_cast<uint16_t>((r & 0xFF00) | v); }
inline void SetHighByte(uint16_t& r, uint8_t v) { r = static_cast<uint16_t>((r & 0x00FF) | (v << 8)); }

// Every register read returns through here, so the open-bus bits of a later $4016/$4017 or
// $4210-$4212 read come from the byte read last.
inline uint8_t Drive(uint8_t value) {
  Bus.OpenBusValue = value;
  return value;
}

// ---- page $40 ----

uint8_t Peek4016() { return static_cast<uint8_t>((Bus.OpenBusValue & 0xFC) | (IO.JoyShift1 >> 15)); }
// Bits 2-4 always read 1 and bits 5-7 come from open bus, e.g. OpenBusValue $40 with bit 15 of the
// shift register set gives $5D.
uint8_t Peek4017() { return static_cast<uint8_t>((Bus.OpenBusValue & 0xE0) | 0x1C | (IO.JoyShift2 >> 15)); }

// The bit is taken before the shift, so the first read after a strobe returns bit 15. Each read
// feeds JoyFill1 bit 0 in from the bottom, so after 16 reads a pad port returns ones and an empty
// port zeros.
uint8_t Read4016(uint8_t, uint16_t) {
  const uint8_t value = Peek4016();
  IO.JoyShift1 = static_cast<uint16_t>((IO.JoyShift1 << 1) | (IO.JoyFill1 & 1));
  return Drive(value);
}
uint8_t Read4017(uint8_t, uint16_t) {
  const uint8_t value = Peek4017();
  IO.JoyShift2 = static_cast<uint16_t>((IO.JoyShift2 << 1) | (IO.JoyFill2 & 1));
  return Drive(value);
}
// A rising strobe latches both ports' devices and reloads the shift
// registers with the first 16 bits of their reports.
void Write4016(uint8_t, uint16_t, uint8_t value) {
  // Only a 0-to-1 change latches; writing 1 again while the strobe is already 1 does not reload
  // the shift registers.
  const uint8_t old = IO.JoyStrobe;
  IO.JoyStrobe = value & 1;
  if (old || !IO.JoyStrobe) return;
  Joypad.PortLatch1();
  Joypad.PortLatch2();
  IO.JoyShift1 = Joypad_FirstWord(Joypad.PortReport1);
  IO.JoyShift2 = Joypad_FirstWord(Joypad.PortReport2);
}
void Write4017(uint8_t, uint16_t, uint8_t) {}

// ---- page $42: writes ----

void WriteNMITIMEN(uint8_t v) {
  // Enabling NMI while it was off and the RDNMI flag is already set raises the NMI at once.
  if (!(IO.NMITIMEN & 0x80) && (IO.RDNMI & 0x80) && (v & 0x80)) CPU_RaiseNMI();
  // A change to either timer enable (bits 4-5) drops the pending timer flag and request and
  // re-arms; any other write only stores the value.
  if ((IO.NMITIMEN ^ v) & 0x30) {
    IO.NMITIMEN = v;
    // Only the timer's own request goes: a cartridge chip's request stays
    // pending until that chip acknowledges it.
    SCPU.IrqSources &= static_cast<uint8_t>(~1);
    IO.TIMEUP = 0;
    IO_UpdateTimerIRQ();
  } else {
    IO.NMITIMEN = v;
  }
}
void WriteWRIO(uint8_t v) {
  // The counter latch fires on the falling edge of bit 7 only; RDIO mirrors every write.
  if ((IO.WRIO & 0x80) && !(v & 0x80)) IO_CounterLatchHook();
  IO.WRIO = v;
  IO.RDIO = v;
}
void WriteWRMPYB(uint8_t v) {
  IO.WRMPYB = v;
  // Uses WRMPYA as it stands at this write, e.g. $12 * $34 = $03A8.
  IO.RDMPY = static_cast<uint16_t>(IO.WRMPYA * v);
}
void WriteWRDIVB(uint8_t v) {
  IO.WRDIVB = v;
  // Dividing by zero gives quotient $FFFF with the dividend as remainder; otherwise, e.g., 1000 /
  // 7 gives RDDIV 142 and RDMPY 6.
  if (v == 0) {
    IO.RDDIV = 0xFFFF;
    IO.RDMPY = IO.WRDIV;
  } else {
    IO.RDDIV = static_cast<uint16_t>(IO.WRDIV / v);
    IO.RDMPY = static_cast<uint16_t>(IO.WRDIV % v);
  }
}
void WriteTimerLow(uint16_t& timer, uint8_t v) {
  // Rewriting the same byte does not re-arm the timer.
  if (v == Low(timer)) return;
  SetLowByte(timer, v);
  IO_UpdateTimerIRQ();
}
void WriteTimerHigh(uint16_t& timer, uint8_t v) {
  // Only bit 0 is kept, so the timer positions stay within 9 bits.
  v &= 1;
  if (v == High(timer)) return;
  SetHighByte(timer, v);
  IO_UpdateTimerIRQ();
}
void WriteHDMAEN(uint8_t v) {
  // The hook runs only on a changed value and only while HVBJOY bit 7 (V-blank) is clear; the cell
  // is stored either way.
  if (v != IO.HDMAEN && !(IO.HVBJOY & 0x80)) IO_HdmaEnableHook(v);
  IO.HDMAEN = v;
}

// ---- page $42: reads ----

uint8_t Peek42(uint8_t low) {
  const uint8_t ob = Bus.OpenBusValue;
  switch (low) {
    // Open-bus bits are 4-6 for $4210, 0-6 for $4211 and 1-5 for $4212.
    case 0x10: return static_cast<uint8_t>((ob & 0x70) | IO.RDNMI);
    case 0x11: return static_cast<uint8_t>((ob & 0x7F) | IO.TIMEUP);
    case 0x12: return static_cast<uint8_t>((ob & 0x3E) | IO.HVBJOY);
    case 0x13: return IO.RDIO;
    case 0x14: return Low(IO.RDDIV);
    case 0x15: return High(IO.RDDIV);
    case 0x16: return Low(IO.RDMPY);
    case 0x17: return High(IO.RDMPY);
    default: {
      // Reached only for $18-$1F: (low - $18) >> 1 picks JOY 0-3 and an odd address its high byte,
      // e.g. $1B gives the high byte of JOY[1].
      const uint16_t joy = IO.JOY[(low - 0x18) >> 1];
      return (low & 1) ? High(joy) : Low(joy);
    }
  }
}

// The register routines of the two pages by the address's low byte.
uint8_t RegisterRead42(uint8_t, uint16_t address) {
  const uint8_t low = static_cast<uint8_t>(address);
  const uint8_t value = Peek42(low);
  // The value is read before the clear, so the read itself still sees the flag. Reading $4211
  // keeps IrqSources bits 1-6, dropping the timer's request in bit 0.
  if (low == 0x10) {
    IO.RDNMI &= 0x7F;
  } else if (low == 0x11) {
    SCPU.IrqSources &= 0x7E;
    IO.TIMEUP &= 0x7F;
  }
  return Drive(value);
}
uint8_t RegisterPeek42(uint8_t, uint16_t address) { return Peek42(static_cast<uint8_t>(address)); }
uint8_t RegisterPeek40(uint8_t, uint16_t address) { return (address & 0xFF) == 0x16 ? Peek4016() : Peek4017(); }

void RegisterWrite42(uint8_t, uint16_t address, uint8_t v) {
  // Only $00-$0D are installed with this routine, so no other low byte arrives here.
  switch (address & 0xFF) {
    case 0x00: WriteNMITIMEN(v); break;
    case 0x01: WriteWRIO(v); break;
    case 0x02: IO.WRMPYA = v; break;
    case 0x03: WriteWRMPYB(v); break;
    case 0x04: SetLowByte(IO.WRDIV, v); break;
    case 0x05: SetHighByte(IO.WRDIV, v); break;
    case 0x06: WriteWRDIVB(v); break;
    case 0x07: WriteTimerLow(IO.HTIME, v); break;
    case 0x08: WriteTimerHigh(IO.HTIME, v); break;
    case 0x09: WriteTimerLow(IO.VTIME, v); break;
    case 0x0A: WriteTimerHigh(IO.VTIME, v); break;
    case 0x0B: IO.MDMAEN = v; break;
    case 0x0C: WriteHDMAEN(v); break;
    case 0x0D:
      IO.MEMSEL = v;
      IO_UpdateRomSpeed();
      break;
  }
}

// One page's routines by low byte; the peek table answers without side effects.
struct TPageTables {
  TBusReadHandler Read[256];
  TBusWriteHandler Write[256];
  TBusReadHandler Peek[256];
};

// A page whose every address is open bus; the registers go in on top.
constexpr TPageTables OpenPage() {
  TPageTables t{};
  for (int i = 0; i < 256; i++) {
    t.Read[i] = OpenBusRead;
    t.Write[i] = OpenBusWrite;
    t.Peek[i] = OpenBusRead;
  }
  return t;
}
constexpr TPageTables Page40() {
  TPageTables t = OpenPage();
  t.Read[0x16] = Read4016;
  t.Read[0x17] = Read4017;
  t.Peek[0x16] = t.Peek[0x17] = RegisterPeek40;
  t.Write[0x16] = Write4016;
  t.Write[0x17] = Write4017;
  return t;
}
// Only $4210-$421F read as registers and only $4200-$420D write as them; every other address,
// including reads of $4200-$420F, stays open bus.
constexpr TPageTables Page42() {
  TPageTables t = OpenPage();
  for (int i = 0x10; i <= 0x1F; i++) {
    t.Read[i] = RegisterRead42;
    t.Peek[i] = RegisterPeek42;
  }
  for (int i = 0x00; i <= 0x0D; i++) t.Write[i] = RegisterWrite42;
  return t;
}
constexpr TPageTables kPage40 = Page40();
constexpr TPageTables kPage42 = Page42();

}  // namespace

uint8_t IO_ReadPage40(uint8_t bank, uint16_t address) { return kPage40.Read[address & 0xFF](bank, address); }
void IO_WritePage40(uint8_t bank, uint16_t address, uint8_t value) {
  kPage40.Write[address & 0xFF](bank, address, value);
}
uint8_t IO_ReadPage42(uint8_t bank, uint16_t address) { return kPage42.Read[address & 0xFF](bank, address); }
void IO_Write42xx(uint8_t bank, uint16_t address, uint8_t value) {
  kPage42.Write[address & 0xFF](bank, address, value);
}
uint8_t IO_PeekPage40(uint8_t bank, uint16_t address) { return kPage40.Peek[address & 0xFF](bank, address); }
uint8_t IO_PeekPage42(uint8_t bank, uint16_t address) { return kPage42.Peek[address & 0xFF](bank, address); }

// Clears the target first, so every early return leaves no H target. V enabled: nothing unless
// VCounter equals VTIME, then with H disabled the IRQ fires now, and with H enabled the H target
// is armed. H only: armed on every line. Neither: nothing.
void IO_UpdateTimerIRQ() {
  IO.IrqTarget = 0x7FFF;
  if (IO.NMITIMEN & 0x20) {
    if (IO.VTIME != Bus.VCounter) return;
    if (!(IO.NMITIMEN & 0x10)) {
      IO.TIMEUP = 0x80;
      CPU_RaiseTimerIRQ();
      return;
    }
  } else if (!(IO.NMITIMEN & 0x10)) {
    return;
  }
  // A target this line has already passed is not armed again.
  const uint16_t target = static_cast<uint16_t>(IO.HTIME * 2);
  if (static_cast<int16_t>(target) > static_cast<int16_t>(LineClock)) IO.IrqTarget = target;
}

void IO_UpdateRomSpeed() {
  // Only banks $80-$FF change; the lower banks keep their access time.
  const uint16_t time = (IO.MEMSEL & 1) ? 0 : 1;
  for (int bank = 0x80; bank < 0x100; bank++) Bus.BankAccessTime[bank] = time;
}

void IO_Reset() {
  // HVBJOY, the JOY results, the serial registers and fill bits and IrqTarget survive the reset;
  // every other cell returns to zero or its power-on value.
  const TIOState kept = IO;
  IO = TIOState{};
  IO.WRIO = 0xFF;
  IO.RDNMI = 2;
  IO.RDIO = 0xFF;
  IO.HVBJOY = kept.HVBJOY;
  for (int i = 0; i < 4; i++) IO.JOY[i] = kept.JOY[i];
  IO.JoyShift1 = kept.JoyShift1;
  IO.JoyShift2 = kept.JoyShift2;
  IO.JoyFill1 = kept.JoyFill1;
  IO.JoyFill2 = kept.JoyFill2;
  IO.IrqTarget = kept.IrqTarget;
  LineClock = 0;
  Bus.VCounter = 0;
  IO_HdmaResetHook();
  IO_RtsImageResetHook();
  IO_Restore();
}

void IO_Restore() {
  // Keeps only the NMI flag and sets the version to 2, e.g. a loaded $8F becomes $82.
  IO.RDNMI = static_cast<uint8_t>((IO.RDNMI & 0x80) + 2);
  // The timer's request follows its flag; the chip's (bit 1) belongs to
  // the chip units, which restore it from their own flags.
  SCPU.IrqSources = static_cast<uint8_t>((SCPU.IrqSources & ~1) | (IO.TIMEUP >> 7));
  IO_UpdateRomSpeed();
  // Reinstalled on every restore, so a reset or state load leaves the pages pointing here.
  Bus.SysPageRead[0x40] = IO_ReadPage40;
  Bus.SysPageWrite[0x40] = IO_WritePage40;
  Bus.SysPagePeek[0x40] = IO_PeekPage40;
  Bus.SysPageRead[0x42] = IO_ReadPage42;
  Bus.SysPageWrite[0x42] = IO_Write42xx;
  Bus.SysPagePeek[0x42] = IO_PeekPage42;
}

void IO_SaveState(uint8_t* out) {
  // 16-bit cells sit at offsets 4, 7, 9, 18, 20 and 22-29, giving kIOStateSize bytes; the fields
  // after JOY are not written.
  out[0] = IO.NMITIMEN;
  out[1] = IO.WRIO;
  out[2] = IO.WRMPYA;
  out[3] = IO.WRMPYB;
  Common_PutLE16(out + 4, IO.WRDIV);
  out[6] = IO.WRDIVB;
  Common_PutLE16(out + 7, IO.HTIME);
  Common_PutLE16(out + 9, IO.VTIME);
  out[11] = IO.MDMAEN;
  out[12] = IO.HDMAEN;
  out[13] = IO.MEMSEL;
  out[14] = IO.RDNMI;
  out[15] = IO.TIMEUP;
  out[16] = IO.HVBJOY;
  out[17] = IO.RDIO;
  Common_PutLE16(out + 18, IO.RDDIV);
  Common_PutLE16(out + 20, IO.RDMPY);
  for (int i = 0; i < 4; i++) Common_PutLE16(out + 22 + 2 * i, IO.JOY[i]);
}

void IO_LoadState(const uint8_t* in) {
  IO.NMITIMEN = in[0];
  IO.WRIO = in[1];
  IO.WRMPYA = in[2];
  IO.WRMPYB = in[3];
  IO.WRDIV = Common_GetLE16(in + 4);
  IO.WRDIVB = in[6];
  IO.HTIME = Common_GetLE16(in + 7);
  IO.VTIME = Common_GetLE16(in + 9);
  IO.MDMAEN = in[11];
  IO.HDMAEN = in[12];
  IO.MEMSEL = in[13];
  IO.RDNMI = in[14];
  IO.TIMEUP = in[15];
  IO.HVBJOY = in[16];
  IO.RDIO = in[17];
  IO.RDDIV = Common_GetLE16(in + 18);
  IO.RDMPY = Common_GetLE16(in + 20);
  for (int i = 0; i < 4; i++) IO.JOY[i] = Common_GetLE16(in + 22 + 2 * i);
  IO_Restore();
}

}  // namespace brovel
