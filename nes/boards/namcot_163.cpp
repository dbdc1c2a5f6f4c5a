// Namcot 163. Saved as "N163" (146 bytes, the whole state of the board).
// The internal RAM is stored and read back only; no sound is made from it.
#include <cstring>

#include "frame/bus.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/namcot.h"
#include "nes/nes_mapper.h"

TN163Regs N163Regs;

namespace {

void ApplyAll();

constinit TStateBlock Block = State_Block("N163", &N163Regs, sizeof(N163Regs), ApplyAll);

// Slot s (0-15) from register value v; nametable RAM when allowed and v >= $E0.
void MapSlot(uint32_t s, uint8_t v, bool ramAllowed) {
  // Values $E0 and up show console nametable RAM, with bit 0 choosing B, for example $E1 gives B.
  // Other values pick a 1 KB CHR ROM bank, wrapped by NESCHRMask.
  if (ramAllowed && v >= 0xE0) {
    NESCHRPages[s] = (v & 1) ? NESNametableB : NESNametableA;
    NES_PPUPageSetRAM(s);
  } else {
    NESCHRPages[s] = NESCHRBase + ((v * 1024u) & NESCHRMask);
    NES_PPUPageSetROM(s);
  }
}

void MapCHR(uint32_t n) {
  // PRG register 1 bit 6 guards slots 0-3 and bit 7 guards slots 4-7. A set bit keeps ROM even for
  // values $E0 and up.
  const uint8_t guard = n < 4 ? 0x40 : 0x80;
  MapSlot(n, N163Regs.CHR[n], (N163Regs.PRG[1] & guard) == 0);
}

void MapNametables() {
  for (uint32_t q = 0; q < 4; q++) {
    // Nametable quarters always allow RAM, and each one fills both page 8+q and its mirror 12+q.
    MapSlot(8 + q, N163Regs.NT[q], true);
    MapSlot(12 + q, N163Regs.NT[q], true);
  }
}

void MapPRG(uint32_t i) { NES_MapPRG((N163Regs.PRG[i] & 0x3Fu) * 0x2000u, 0x80 + 0x20 * i, 0x20); }

void ApplyAll() {
  for (uint32_t i = 0; i < 3; i++) MapPRG(i);
  NES_MapPRG(0x3Fu * 0x2000u, 0xE0, 0x20);
  for (uint32_t n = 0; n < 8; n++) MapCHR(n);
  NESMirrorHook();
}

uint16_t Counter() { return static_cast<uint16_t>(N163Regs.Counter[0] | (N163Regs.Counter[1] << 8)); }

void Tick() {
  uint16_t c = Counter();
  // The counter runs only while bit 15 is set. Passing $FFFF stores $7FFF, which stops the count
  // and raises the IRQ.
  if ((c & 0x8000) == 0) return;
  if (++c == 0) {
    c = 0x7FFF;
    NESIRQLine |= 1;
  }
  N163Regs.Counter[0] = static_cast<uint8_t>(c);
  N163Regs.Counter[1] = static_cast<uint8_t>(c >> 8);
}

uint8_t& PortByte() {
  uint8_t& b = N163Regs.RAM[N163Regs.Port & 0x7F];
  return b;
}

void Increment() {
  // Only when bit 7 is set. The address wraps from $7F to $00 with bit 7 kept, since $FF + 1
  // becomes $80.
  if (N163Regs.Port & 0x80) N163Regs.Port = static_cast<uint8_t>((N163Regs.Port + 1) | 0x80);
}

void Write(uint32_t address) {
  const uint8_t v = DataBus;
  // Each 2 KB range is one register. Examples: $4800 gives 9, $8000 gives 16, $E000 gives 28 and
  // $F800 gives 31.
  const uint32_t index = (address >> 11) & 31;
  switch (index) {
    case 9:  // $4800
      PortByte() = v;
      Increment();
      break;
    case 10:  // $5000
      N163Regs.Counter[0] = v;
      // Writing either counter byte acknowledges the IRQ.
      NESIRQLine &= 0xFE;
      break;
    case 11:  // $5800
      N163Regs.Counter[1] = v;
      NESIRQLine &= 0xFE;
      break;
    case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 23:
      N163Regs.CHR[index - 16] = v;
      MapCHR(index - 16);
      break;
    case 24: case 25: case 26: case 27:
      N163Regs.NT[index - 24] = v;
      MapSlot(8 + index - 24, v, true);
      MapSlot(12 + index - 24, v, true);
      break;
    case 28:
      N163Regs.PRG[0] = v;
      MapPRG(0);
      break;
    case 29:
      N163Regs.PRG[1] = v;
      MapPRG(1);
      // A new PRG register 1 value also changes the guard bits, so all eight CHR slots are mapped
      // again.
      for (uint32_t n = 0; n < 8; n++) MapCHR(n);
      break;
    case 30:
      N163Regs.PRG[2] = v;
      MapPRG(2);
      break;
    case 31:
      N163Regs.Port = v;
      break;
    default:
      break;
  }
}

void Read(uint32_t address) {
  switch ((address >> 11) & 31) {
    case 9:
      DataBus = PortByte();
      Increment();
      break;
    case 10: DataBus = N163Regs.Counter[0]; break;
    case 11: DataBus = N163Regs.Counter[1]; break;
    default: break;
  }
}

// The sound RAM port's byte without the address step.
void PeekPort(uint32_t address) {
  if (address >= 0x4800 && address < 0x5000)
    DataBus = PortByte();
  else
    AccessClass = 0;
}

void Attach() {
  std::memset(&N163Regs, 0, sizeof(N163Regs));
  NESRegisterPeek = PeekPort;
  Bus_SetHandlers(0x48, 0x5F, Read, Write);
  // $6000-$7FFF is 8 KB of battery RAM with no write guard.
  Bus_SetHandlers(0x60, 0x7F, NES_SRAMRead8K, NES_SRAMWrite8K);
  Bus_SetHandlers(0x80, 0xFF, nullptr, Write);
  NESMirrorHook = MapNametables;
  // Tick runs once per CPU cycle.
  NESCPUCycleHook = Tick;
  State_RegisterBlock(Block);
}

}  // namespace

constinit TChipRecord N163Chip = Chip_Record("Namcot 163", Attach, nullptr, ApplyAll);
