// VRC2: 8 KB PRG banks at $8000 and $A000 (the last two fixed), 1 KB CHR
// banks written a nibble at a time, mirroring, and a one-bit latch at
// $6000-$7FFF in place of RAM. Saved as "VRC2" (12 bytes).
#include "frame/bus.h"
#include "frame/sram.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/vrc.h"
#include "nes/nes_mapper.h"

TVRC2Regs VRC2Regs;

namespace {

uint8_t CHRShift = 0;  // the iNES 22 wiring drops CHR register bit 0

void ApplyAll();

constinit TStateBlock Block = State_Block("VRC2", &VRC2Regs, sizeof(VRC2Regs), ApplyAll);

// With CHRShift 1, register value $15 maps 1 KB bank 10; the other wirings use the full value.
void MapCHR(uint32_t n) { NES_MapCHR((VRC2Regs.CHR[n] >> CHRShift) * 1024u, n, 1); }

void ApplyPRG() {
  NES_MapPRG((VRC2Regs.PRG0 & 0x1Fu) * 0x2000u, 0x80, 0x20);
  NES_MapPRG((VRC2Regs.PRG1 & 0x1Fu) * 0x2000u, 0xA0, 0x20);
  // The last two 8 KB windows stay on banks 30 and 31 whatever the registers hold.
  NES_MapPRG(30u * 0x2000u, 0xC0, 0x20);
  NES_MapPRG(31u * 0x2000u, 0xE0, 0x20);
}

void ApplyAll() {
  ApplyPRG();
  for (uint32_t n = 0; n < 8; n++) MapCHR(n);
  NESMirrorHook();
}

void Mirror() {
  if (VRC2Regs.Mirror & 1)
    NES_MirrorHorizontal();
  else
    NES_MirrorVertical();
}

void WritePRG0(uint32_t) {
  VRC2Regs.PRG0 = DataBus;
  NES_MapPRG((VRC2Regs.PRG0 & 0x1Fu) * 0x2000u, 0x80, 0x20);
}
void WritePRG1(uint32_t) {
  VRC2Regs.PRG1 = DataBus;
  NES_MapPRG((VRC2Regs.PRG1 & 0x1Fu) * 0x2000u, 0xA0, 0x20);
}
void WriteMirror(uint32_t) {
  VRC2Regs.Mirror = DataBus;
  NESMirrorHook();
}

void WriteCHR(uint32_t address) {
  const uint32_t index = VRC_RegisterIndex(address);  // 12-27 for $B000-$EFFF
  // With the Attach23 wiring, $B001 gives index 13 (register 0, high nibble) and $C002 gives 18
  // (register 3, low nibble). An odd index writes the high nibble and an even one the low nibble;
  // the other nibble is kept.
  const uint32_t n = (index - 12) >> 1;
  uint8_t& reg = VRC2Regs.CHR[n & 7];
  if (index & 1)
    reg = static_cast<uint8_t>(((DataBus & 0x0F) << 4) | (reg & 0x0F));
  else
    reg = static_cast<uint8_t>((reg & 0xF0) | (DataBus & 0x0F));
  MapCHR(n & 7);
}

// Only bit 0 of the read comes from the latch; the other bits keep the value DataBus already held.
void LatchRead(uint32_t) { DataBus = static_cast<uint8_t>((DataBus & 0xFE) | VRC2Regs.Latch); }
void LatchWrite(uint32_t) { VRC2Regs.Latch = DataBus & 1; }

void Attach(uint8_t wiring, uint8_t chrShift) {
  VRC2Regs = TVRC2Regs{};
  CHRShift = chrShift;
  VRC_SetWiring(wiring);
  Bus_SetHandlers(0x60, 0x7F, NES_SRAMRead8K, NES_SRAMWrite8K);
  // The read and write handlers are pointed at the latch after the 8 KB SRAM routines are
  // installed, so $6000-$7FFF reaches the one-bit latch instead of RAM.
  SRAMReadHandler = LatchRead;
  SRAMWriteHandler = LatchWrite;
  Bus_SetHandlers(0x80, 0x8F, nullptr, WritePRG0);
  Bus_SetHandlers(0x90, 0x9F, nullptr, WriteMirror);
  Bus_SetHandlers(0xA0, 0xAF, nullptr, WritePRG1);
  Bus_SetHandlers(0xB0, 0xEF, nullptr, WriteCHR);
  NESMirrorHook = Mirror;
  State_RegisterBlock(Block);
}

// A0 on address bit 0, A1 on bit 1, CHR values used in full.
void Attach23() { Attach(0x10, 0); }
// A0 on address bit 1, A1 on bit 0, CHR values halved.
void Attach22() { Attach(0x01, 1); }
// Same pins as the mapper 22 wiring, without the CHR shift.
void AttachNINA2() { Attach(0x01, 0); }

}  // namespace

constinit TChipRecord VRC2Chip23 = Chip_Record("Konami VRCII", Attach23, nullptr, ApplyAll);
constinit TChipRecord VRC2Chip22 = Chip_Record("Konami VRCII", Attach22, nullptr, ApplyAll);
constinit TChipRecord VRC2ChipNINA = Chip_Record("Konami VRCII", AttachNINA2, nullptr, ApplyAll);
