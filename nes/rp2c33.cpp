/*
 * Holds the register state of the disk system's sound chip in RP2C33Regs and wires its handlers
 * into the NES I/O tables. Attach clears the registers and installs handlers for table slots
 * 0x40-0x8A: slots 0x40-0x7F map to the 64-entry wave table, and slots 0x80-0x8A to the other
 * registers, which are only stored. The state is saved as a checked block; Check refuses loaded
 * bytes that break the six-bit limits the write handlers keep.
 */
#include "nes/rp2c33.h"

#include <cstring>

#include "frame/bus.h"
#include "nes/nes_cpu.h"

TRP2C33Regs RP2C33Regs;

namespace {

TRP2C33Regs& R = RP2C33Regs;

// Every wave entry and both gains hold six bits.
const char* Check(const uint8_t* data, uint32_t) {
  // memcpy reads the struct out of raw bytes whatever their alignment.
  TRP2C33Regs r;
  std::memcpy(&r, data, sizeof(r));
  for (uint8_t w : r.Wave)
    if (w > 0x3F) return "wave entry out of range";
  if (r.VolGain > 0x3F || r.ModGain > 0x3F) return "gain out of range";
  return nullptr;
}

}  // namespace

constinit TStateBlock RP2C33Block =
    State_Checked(State_ExtraBlock("2C33", &RP2C33Regs, sizeof(TRP2C33Regs)), Check);

namespace {

void WaveWrite(uint32_t address) {
  // Writes land only while bit 7 of WaveCtl is set. The index takes the low six bits of the
  // address, so slots 0x40-0x7F map to entries 0-63.
  if (R.WaveCtl & 0x80) R.Wave[address & 0x3F] = DataBus & 0x3F;
}
// The bus keeps its top two bits, and the low six bits are replaced by the entry.
void WaveRead(uint32_t address) { DataBus = static_cast<uint8_t>((DataBus & 0xC0) | R.Wave[address & 0x3F]); }
void Write4080(uint32_t) {
  R.VolEnv = DataBus;
  // Masking to six bits keeps the invariant that Check enforces on load.
  R.VolGain = DataBus & 0x3F;
}
void Write4082(uint32_t) { R.FreqLow = DataBus; }
void Write4083(uint32_t) { R.FreqHigh = DataBus; }
void Write4084(uint32_t) {
  R.ModEnv = DataBus;
  R.ModGain = DataBus & 0x3F;
}
void Ignore(uint32_t) {}
void Write4086(uint32_t) { R.ModFreqLow = DataBus; }
void Write4087(uint32_t) { R.ModFreqHigh = DataBus; }
void Write4089(uint32_t) { R.WaveCtl = DataBus; }
void Write408A(uint32_t) { R.EnvSpeed = DataBus; }

void Attach() {
  R = TRP2C33Regs{};
  for (uint32_t i = 0x40; i < 0x80; i++) {
    NESIOWriteTable[i] = WaveWrite;
    NESIOReadTable[i] = WaveRead;
  }
  NESIOWriteTable[0x80] = Write4080;
  NESIOWriteTable[0x82] = Write4082;
  NESIOWriteTable[0x83] = Write4083;
  NESIOWriteTable[0x84] = Write4084;
  // Writes to slots 0x85 and 0x88 are accepted and dropped.
  NESIOWriteTable[0x85] = Ignore;
  NESIOWriteTable[0x86] = Write4086;
  NESIOWriteTable[0x87] = Write4087;
  NESIOWriteTable[0x88] = Ignore;
  NESIOWriteTable[0x89] = Write4089;
  NESIOWriteTable[0x8A] = Write408A;
}

void Reset() {
  // Forces every wave entry back to six bits.
  for (uint8_t& w : R.Wave) w &= 0x3F;
}

}  // namespace

// Registered with Attach and Reset; the second handler slot is left empty.
constinit TChipRecord RP2C33Chip = Chip_Record("RP2C33", Attach, nullptr, Reset);
