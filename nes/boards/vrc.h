// VRC: what the Konami VRC boards share. The cartridges wire the chips'
// register-select inputs A0 and A1 to different CPU address lines; one wiring
// setting (the attached board's) lets one register decoder serve every
// variant. The VRC4, VRC6 and VRC7 also share the IRQ counter: a prescaler
// that clocks the 8-bit counter once per scanline (341 dots, 3 per CPU
// cycle) or every CPU cycle.
#pragma once

#include <cstdint>

#include "frame/bus.h"
#include "frame/state.h"
#include "nes/nes_mapper.h"

struct TVRCWiring {
  uint8_t A0Bit;  // CPU address bit that drives A0
  uint8_t A1Bit;  // CPU address bit that drives A1
};
extern TVRCWiring VRCWiring;

// Low nibble: A0's address bit; high nibble: A1's.
void VRC_SetWiring(uint8_t wiring);
// ((X shr 12) and 7) * 4 + 2 * A1 + A0: 0-31.
uint32_t VRC_RegisterIndex(uint32_t address);
// ((X shr 12) and 7) * 2 + A0: 0-15.
uint32_t VRC_RegisterIndexA0(uint32_t address);

// The counter's bytes as they stand in a board's save block: the prescaler
// (signed 16-bit, little-endian), the counter, the control (bit 0 A, bit 1 E,
// bit 2 M: 1 CPU cycles, 0 scanlines) and the latch.
struct TVRCIRQ {
  uint8_t Prescaler[2];
  uint8_t Counter;
  uint8_t Control;
  uint8_t Latch;
};
static_assert(sizeof(TVRCIRQ) == 5);

// The attached board's counter.
extern TVRCIRQ* VRCIRQ;

// What attaching a VRC board with the IRQ counter has in common: irq becomes
// the counter the shared routines use, battery RAM answers at $6000-$7FFF,
// write takes $8000-$FFFF, mirror becomes the mirroring hook, block is
// registered and the pins are wired.
void VRC_AttachBoard(TVRCIRQ& irq, TBusHandler write, TNESHook mirror, TStateBlock& block,
                     uint8_t wiring);

void VRC_IRQWriteControl(uint8_t value);
void VRC_IRQAcknowledge();
// The cycle hook installed after a control or acknowledge write, at reset
// and after a state load: on the next CPU cycle it installs the selected
// mode's tick (and runs it) or the empty hook.
void VRC_IRQArm();
void VRC_IRQScanlineTick();
void VRC_IRQCycleTick();
int16_t VRC_IRQPrescaler();

// ---- the register records, each the data of its board's save block ----

struct TVRC1Regs {
  uint8_t CHR0;
  uint8_t CHR1;
  uint8_t Control;  // bit 0 mirroring, bits 1-2 CHR bank bit 4 of each window
  uint8_t PRG[3];
};
static_assert(sizeof(TVRC1Regs) == 6);
extern TVRC1Regs VRC1Regs;  // "VRC1"

struct TVRC2Regs {
  uint8_t CHR[8];
  uint8_t Mirror;
  uint8_t PRG0;
  uint8_t PRG1;
  uint8_t Latch;  // the $6000-$7FFF bit
};
static_assert(sizeof(TVRC2Regs) == 12);
extern TVRC2Regs VRC2Regs;  // "VRC2"

struct TVRC3Regs {
  uint8_t PRG;
  uint8_t Counter[2];  // little-endian
  uint8_t Control;     // bit 0 A, bit 1 E, bit 2 M (8-bit mode)
  uint8_t Latch[2];    // little-endian
};
static_assert(sizeof(TVRC3Regs) == 6);
extern TVRC3Regs VRC3Regs;  // "VRC3"

struct TVRC4Regs {
  uint8_t CHR[16];  // eight 16-bit registers, little-endian, 9 bits used
  uint8_t Mirror;
  uint8_t PRG0;
  uint8_t PRG1;
  uint8_t PRGMode;  // bit 1
  TVRCIRQ IRQ;
};
static_assert(sizeof(TVRC4Regs) == 25);
extern TVRC4Regs VRC4Regs;  // "VRC4"

struct TVRC6Regs {
  uint8_t CHR[8];
  uint8_t Mirror;  // $B000 r3
  uint8_t PRG16;
  uint8_t PRG8;
  TVRCIRQ IRQ;
  uint8_t Sound[9];  // $9000, $A000, $B000 ranges, r0-r2 each
  uint8_t Reg9003;
};
static_assert(sizeof(TVRC6Regs) == 26);
extern TVRC6Regs VRC6Regs;  // "VRC6"

struct TVRC7Regs {
  uint8_t CHR[8];
  uint8_t Mirror;
  uint8_t PRG[3];
  TVRCIRQ IRQ;
};
static_assert(sizeof(TVRC7Regs) == 17);
extern TVRC7Regs VRC7Regs;  // "VRC7"
