// Sunsoft-5 / FME-7: a command register ($8000-$9FFF) and its parameter
// ($A000-$BFFF): eight 1 KB CHR banks, ROM or battery RAM at $6000, three
// 8 KB PRG banks ($E000 fixed to the last), mirroring, and a 16-bit
// down-counter raising the IRQ on each borrow. No expansion sound. Saved as
// "SSF5" (34 bytes).
#include <cstring>

#include "frame/bus.h"
#include "frame/sram.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/sunsoft.h"
#include "nes/nes_mapper.h"

TSunsoft5Regs Sunsoft5Regs;

namespace {

void ApplyAll();

constinit TStateBlock Block = State_Block("SSF5", &Sunsoft5Regs, sizeof(Sunsoft5Regs), ApplyAll);

// The counter lives in Cmd[14] and Cmd[15], so parameter writes to commands 14 and 15 set it
// directly. It counts down every cycle. Only the borrow from 0 to 0xFFFF raises the IRQ, and only
// while Cmd[13] bit 0 is set.
void Count() {
  uint16_t c = static_cast<uint16_t>(Sunsoft5Regs.Cmd[14] | (Sunsoft5Regs.Cmd[15] << 8));
  if (c-- == 0 && (Sunsoft5Regs.Cmd[13] & 1)) NESIRQLine |= 1;
  Sunsoft5Regs.Cmd[14] = static_cast<uint8_t>(c);
  Sunsoft5Regs.Cmd[15] = static_cast<uint8_t>(c >> 8);
}

// Cmd[13] bit 7 starts counting; with it clear the hook becomes NES_NoHook and the counter
// freezes. When enabled, it counts in this cycle too.
void Start() {
  if ((Sunsoft5Regs.Cmd[13] & 0x80) == 0) {
    NESCPUCycleHook = NES_NoHook;
    return;
  }
  NESCPUCycleHook = Count;
  Count();
}

// Bit 6 clear maps a ROM bank at $6000. Set, reads come from battery RAM if bit 7 is set and from
// open bus otherwise. RAMWrite, installed at attach, applies the same bit 7 test to writes.
void Map6000() {
  const uint8_t v = Sunsoft5Regs.Cmd[8];
  if ((v & 0x40) == 0) {
    NES_MapPRG((v & 0x1Fu) * 0x2000u, 0x60, 0x20);
  } else {
    Bus_SetHandlers(0x60, 0x7F, (v & 0x80) ? NES_SRAMRead8K : Bus_OpenBusRead, nullptr);
  }
}

void Mirror() { NES_MirrorVHAB(Sunsoft5Regs.Cmd[12]); }

void ApplyAll() {
  NESCPUCycleHook = Start;
  Map6000();
  for (uint32_t i = 0; i < 3; i++) NES_MapPRG((Sunsoft5Regs.Cmd[9 + i] & 0x1Fu) * 0x2000u, 0x80 + 0x20 * i, 0x20);
  NES_MapPRG(0x1Fu * 0x2000u, 0xE0, 0x20);
  for (uint32_t n = 0; n < 8; n++) NES_MapCHR(Sunsoft5Regs.Cmd[n] * 1024u, n, 1);
  NESMirrorHook();
}

void WriteCommand(uint32_t) { Sunsoft5Regs.Command = DataBus; }

// Commands 0-7 set CHR slots, 8 the $6000 area, 9-11 the PRG windows at $8000, $A000 and $C000, 12
// mirroring. Command 13 clears the line and reinstalls Start so the new enable bits take effect
// next cycle. 14 and 15 are only stored.
void WriteParameter(uint32_t) {
  const uint32_t c = Sunsoft5Regs.Command & 0x0F;
  const uint8_t v = DataBus;
  Sunsoft5Regs.Cmd[c] = v;
  if (c < 8) {
    NES_MapCHR(v * 1024u, c, 1);
  } else if (c == 8) {
    Map6000();
  } else if (c < 12) {
    NES_MapPRG((v & 0x1Fu) * 0x2000u, 0x80 + 0x20 * (c - 9), 0x20);
  } else if (c == 12) {
    NESMirrorHook();
  } else if (c == 13) {
    NESIRQLine &= 0xFE;
    NESCPUCycleHook = Start;
  }
}

void RAMWrite(uint32_t address) {
  // Passes the offset inside the 8 KB area: $6123 becomes 0x0123.
  if (Sunsoft5Regs.Cmd[8] & 0x80) SRAMWriteHandler(address & 0x1FFF);
}

void Attach() {
  std::memset(&Sunsoft5Regs, 0, sizeof(Sunsoft5Regs));
  Bus_SetHandlers(0x60, 0x7F, nullptr, RAMWrite);
  Bus_SetHandlers(0x80, 0x9F, nullptr, WriteCommand);
  Bus_SetHandlers(0xA0, 0xBF, nullptr, WriteParameter);
  NESMirrorHook = Mirror;
  State_RegisterBlock(Block);
}

}  // namespace

// Both names use the same attach and apply routines.
constinit TChipRecord Sunsoft5Chip = Chip_Record("Sunsoft-5", Attach, nullptr, ApplyAll);
constinit TChipRecord FME7Chip = Chip_Record("Sunsoft FME-7", Attach, nullptr, ApplyAll);
