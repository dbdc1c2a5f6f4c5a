/*
 * Models the two DMA controllers as register files behind the port tables. Each port routine turns
 * its port into a register number 0-15, and ReadRegister or WriteRegister acts on that
 * controller's fields. The 16-bit address and count registers move a byte at a time, with the
 * controller's FlipFlop choosing the byte. Attach installs the ports and registers a 62-byte
 * block, which MoveState fills from the struct before a save and unpacks into it after a load.
 */
#include "systems/ibmpc/ibm_dma.h"

#include "frame/state.h"
#include "systems/ibmpc/ibm_bus.h"

TIBMDMA IBMDMA[2];
constinit TChipRecord IBMDMA1Chip = Chip_Record("IBM-DMA", IBM_DMA1_Init, nullptr, IBM_DMA1_Reset);
constinit TChipRecord IBMDMA2Chip = Chip_Record("IBM-DMA", IBM_DMA2_Init, nullptr, IBM_DMA2_Reset);

namespace {

uint8_t blockData[2][kIBMDMABlockSize];
TStateBlock blocks[2];

void MoveState(TIBMDMA& d, TIBMBlockCursor c) {
  for (TIBMDMAChannel& ch : d.Channel) {
    c.Word(ch.BaseAddress);
    c.Word(ch.BaseCount);
    c.Word(ch.CurrentAddress);
    c.Word(ch.CurrentCount);
  }
  // Four zero bytes follow the 32 bytes of channel words; with the eight single bytes, the four
  // mode bytes and the 16 page bytes the block comes to 62.
  c.Skip(4);
  c.Byte(d.Status);
  c.Byte(d.Command);
  c.Bytes(d.Mode, 4);
  c.Byte(d.Temporary);
  c.Byte(d.Mask);
  c.Byte(d.Request);
  c.Byte(d.FlipFlop);
  c.Bytes(d.Page, 16);
}

template <int Unit>
void AfterLoad() {
  MoveState(IBMDMA[Unit], {blockData[Unit], false});
}
template <int Unit>
void BeforeSave() {
  MoveState(IBMDMA[Unit], {blockData[Unit], true});
}

void MasterClear(TIBMDMA& d) {
  d.Command = 0;
  d.Status = 0;
  d.Request = 0;
  d.Temporary = 0;
  d.FlipFlop = 0;
  d.Mask = 0x0F;
}

// The byte of a 16-bit register the flip-flop selects; every access moves it on.
uint8_t ReadFlipFlop(TIBMDMA& d, uint16_t v) {
  // Bit 0 picks the byte: FlipFlop 0 reads the low byte, 1 the high, 2 the low again; since 256 is
  // even, the wrap at 256 keeps the alternation.
  const uint8_t b = static_cast<uint8_t>((d.FlipFlop & 1) ? v >> 8 : v);
  d.FlipFlop++;
  return b;
}
void WriteFlipFlop(TIBMDMA& d, uint16_t& a, uint16_t& b, uint8_t value) {
  const bool high = d.FlipFlop & 1;
  // The byte goes into both the base and the current register, so a programmed address or count
  // reads back at once through ReadRegister.
  for (uint16_t* w : {&a, &b})
    *w = high ? static_cast<uint16_t>((*w & 0x00FF) | value << 8) : static_cast<uint16_t>((*w & 0xFF00) | value);
  d.FlipFlop++;
}

void SetBit(uint8_t& bits, uint8_t value) {
  // Value bits 1-0 name the channel and bit 2 sets or clears its bit: $06 sets bit 2, $02 clears
  // it.
  const uint8_t bit = static_cast<uint8_t>(1 << (value & 3));
  bits = (value & 4) ? (bits | bit) : (bits & ~bit);
}

// Register r (0-15) of the controller.
uint8_t ReadRegister(TIBMDMA& d, int r) {
  if (r < 8) {
    // Registers 0-7 pair up per channel, even for the address and odd for the count, so register 5
    // is channel 2's count.
    TIBMDMAChannel& ch = d.Channel[r >> 1];
    return ReadFlipFlop(d, (r & 1) ? ch.CurrentCount : ch.CurrentAddress);
  }
  if (r == 8) {
    const uint8_t s = d.Status;
    d.Status = 0;
    return s;
  }
  return r == 13 ? d.Temporary : 0;
}

void WriteRegister(TIBMDMA& d, int r, uint8_t value) {
  if (r < 8) {
    TIBMDMAChannel& ch = d.Channel[r >> 1];
    if (r & 1)
      WriteFlipFlop(d, ch.BaseCount, ch.CurrentCount, value);
    else
      WriteFlipFlop(d, ch.BaseAddress, ch.CurrentAddress, value);
    return;
  }
  switch (r) {
    case 8: d.Command = value; break;
    case 9: SetBit(d.Request, value); break;
    case 10: SetBit(d.Mask, value); break;
    // Bits 1-0 pick the channel and the rest is stored, so $4A puts $12 in Mode[2].
    case 11: d.Mode[value & 3] = static_cast<uint8_t>(value >> 2); break;
    case 12: d.FlipFlop = 0; break;
    case 13: MasterClear(d); break;
    case 14: d.Mask = 0; break;
    default: d.Mask = value; break;  // 15
  }
}

// The first controller's register is the port's low nibble, the second's
// (port - $C0) / 2.
uint8_t Read1(uint16_t port) { return ReadRegister(IBMDMA[0], port & 15); }
void Write1(uint16_t port, uint8_t value) { WriteRegister(IBMDMA[0], port & 15, value); }
// Ports $C0, $C2 ... $DE give registers 0-15; for example, $D4 gives $14 >> 1 = 10, the mask-bit
// register.
uint8_t Read2(uint16_t port) { return ReadRegister(IBMDMA[1], ((port - 0xC0) >> 1) & 15); }
void Write2(uint16_t port, uint8_t value) { WriteRegister(IBMDMA[1], ((port - 0xC0) >> 1) & 15, value); }
// The page registers at $80-$8F belong to the first controller only.
uint8_t ReadPage(uint16_t port) { return IBMDMA[0].Page[port & 15]; }
void WritePage(uint16_t port, uint8_t value) { IBMDMA[0].Page[port & 15] = value; }

// Registers without a read (9-12, 14, 15) keep the machine's read of 0.
bool Readable(int r) { return r < 9 || r == 13; }

template <int Unit>
void Attach() {
  // The whole record is zeroed here, including channel words and page bytes that a master clear
  // leaves alone; the mask starts at 0 until a reset sets it to $0F.
  IBMDMA[Unit] = TIBMDMA{};
  for (int r = 0; r < 16; r++) {
    // The first controller's register r sits on port r, the second's on $C0 + 2r.
    const uint16_t port = static_cast<uint16_t>(Unit == 0 ? r : 0xC0 + 2 * r);
    IBM_SetPortWrite(port, Unit == 0 ? Write1 : Write2);
    if (Readable(r)) IBM_SetPortRead(port, Unit == 0 ? Read1 : Read2);
    if (Unit == 0) {
      IBM_SetPortRead(static_cast<uint16_t>(0x80 + r), ReadPage);
      IBM_SetPortWrite(static_cast<uint16_t>(0x80 + r), WritePage);
    }
  }
  State_InitBlock(blocks[Unit], Unit == 0 ? "DMA1" : "DMA2", blockData[Unit], kIBMDMABlockSize,
                  AfterLoad<Unit>, BeforeSave<Unit>);
  State_RegisterBlock(blocks[Unit]);
}

}  // namespace

void IBM_DMA1_Init() { Attach<0>(); }
void IBM_DMA2_Init() { Attach<1>(); }
void IBM_DMA1_Reset() { MasterClear(IBMDMA[0]); }
void IBM_DMA2_Reset() { MasterClear(IBMDMA[1]); }
