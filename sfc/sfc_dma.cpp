#include "sfc/sfc_dma.h"

#include "frame/bus.h"
#include "sfc/chips/sdd1.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_cpu.h"
#include "sfc/sfc_ppu.h"
#include "sfc/sfc_wram.h"

#include <algorithm>
#include <cstring>

constinit TSFCDMAState SFCDMAState{};

// B-bus offset of each byte of a unit in bits 1-0, bit 7 on the unit's last.
const uint8_t DMAPatternTable[8][4] = {
    {0x80, 0x80, 0x80, 0x80}, {0x00, 0x81, 0x00, 0x81}, {0x00, 0x80, 0x00, 0x80},
    {0x00, 0x00, 0x01, 0x81}, {0x00, 0x01, 0x02, 0x83}, {0x00, 0x01, 0x00, 0x81},
    {0x00, 0x80, 0x00, 0x80}, {0x00, 0x00, 0x01, 0x81},
};

namespace {

using TTransfer = void (*)(uint8_t e);

uint8_t* Ch = DMARegs;  // the current channel's registers
TTransfer Transfer;  // an HDMA channel's
const uint8_t* Pattern = DMAPatternTable[0];

inline uint16_t Word(int at) { return static_cast<uint16_t>(Ch[at] | (Ch[at + 1] << 8)); }
inline void SetWord(int at, uint16_t v) {
  Ch[at] = static_cast<uint8_t>(v);
  Ch[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline uint8_t BAddress(uint8_t e) { return static_cast<uint8_t>(Ch[1] + (e & 3)); }
inline uint8_t& Latch() { return SFCCPU.Latch; }

// Whether the general channel's read through the handler `read` takes the
// S-DD1's next decoded byte.
inline bool TakesDecodedBytes(TBusHandler read) {
  return read == SFC_SDD1_ReadROM && SDD1.Active && SDD1.Channel == DMAChannel;
}

// The byte of plain memory behind the handler `read` at the full address
// (ROM, an S-DD1 ROM half not giving decoded bytes, work RAM), with
// AccessClass set as that handler sets it; nullptr for any other handler.
inline const uint8_t* PlainByte(TBusHandler read, uint32_t full) {
  if (read == SFC_ROMRead || read == SFC_SDD1_ReadROM) {
    AccessClass = SFC_CLASS_ROM;
    return &SFC_ROMByte(full);
  }
  if (read == SFC_WRAMReadBank) {
    AccessClass = SFC_CLASS_WRAM;
    return &SFC_WRAMBankByte(full);
  }
  if (read == SFC_WRAMReadLow) {
    AccessClass = SFC_CLASS_WRAM;
    return &SFC_WRAMLowByte(full);
  }
  return nullptr;
}

// The A-bus read of a general transfer's byte, as SFC_BusReadUntimed makes it: the
// handlers of plain memory are taken here directly, with the byte and
// access class they give; any other handler (I/O, a chip's registers,
// battery RAM) runs as on the bus.
inline uint8_t ABusRead(uint8_t bank, uint16_t address, uint8_t data) {
  const uint32_t full = (static_cast<uint32_t>(bank) << 16) | address;
  const TBusHandler read = SFC_ReadHandlerAt(full);
  uint8_t v;
  if (TakesDecodedBytes(read)) {
    AccessClass = SFC_CLASS_ROM;
    v = SFC_SDD1_TakeDecodedByte();
  } else if (const uint8_t* p = PlainByte(read, full)) {
    v = *p;
  } else {
    AccessClass = 0;
    DataBus = data;
    read(full);
    return DataBus;
  }
  DataBus = v;
  return v;
}

// General DMA: A-bus address in bytes 2-3 (bank 4), stepped by Step.
template <int Step>
void GeneralAToB(uint8_t e) {
  uint16_t a = Word(2);
  const uint8_t v = Latch() = ABusRead(Ch[4], a, Latch());
  SetWord(2, static_cast<uint16_t>(a + Step));
  SFC_BBusWrite(BAddress(e), v);
}
template <int Step>
void GeneralBToA(uint8_t e) {
  uint16_t a = Word(2);
  SFC_DMAClassify(Ch[4], a);
  Latch() = SFC_BBusRead(BAddress(e), Latch());
  SFC_BusWriteUntimed(Ch[4], a, Latch());
  SetWord(2, static_cast<uint16_t>(a + Step));
}
// HDMA: the table address (bytes 8-9, bank 4) or the indirect address
// (bytes 5-6, bank 7), incremented after each byte.
template <int AddrAt, int BankAt>
void HDMAAToB(uint8_t e) {
  uint16_t a = Word(AddrAt);
  Latch() = SFC_BusReadUntimed(Ch[BankAt], a, Latch());
  SetWord(AddrAt, static_cast<uint16_t>(a + 1));
  SFC_BBusWrite(BAddress(e), Latch());
}
template <int AddrAt, int BankAt>
void HDMABToA(uint8_t e) {
  uint16_t a = Word(AddrAt);
  SFC_DMAClassify(Ch[BankAt], a);
  Latch() = SFC_BBusRead(BAddress(e), Latch());
  SFC_BusWriteUntimed(Ch[BankAt], a, Latch());
  SetWord(AddrAt, static_cast<uint16_t>(a + 1));
}

// The general channel's last byte moved: its MDMAEN bit clears, the S-DD1
// stops giving decoded bytes, the machine goes on to the next channel.
inline void EndGeneralChannel() {
  MDMAEN &= static_cast<uint8_t>(~DMAChannelBit);
  SFCSDD1Active = 0;
  DMAState = 0;
}

// A general transfer's slot (state 1) with its transfer routine T.
template <TTransfer T>
void State1() {
  uint8_t e = Pattern[DMAUnitIndex & 3];
  T(e);
  uint16_t count = static_cast<uint16_t>(Word(5) - 1);
  SetWord(5, count);
  if (count == 0) {
    EndGeneralChannel();
    return;
  }
  DMAUnitIndex++;
  if ((e & 0x80) && HDMAActiveMask) DMAState = 0;
}

using TStateProc = void (*)();

// Indexed by control bits 7, 4, 3.
constexpr TStateProc GeneralSlots[8] = {
    State1<GeneralAToB<1>>, State1<GeneralAToB<0>>, State1<GeneralAToB<-1>>, State1<GeneralAToB<0>>,
    State1<GeneralBToA<1>>, State1<GeneralBToA<0>>, State1<GeneralBToA<-1>>, State1<GeneralBToA<0>>,
};

constinit TStateProc GeneralSlot = GeneralSlots[0];  // the general channel's state 1

// Indexed by control bits 7, 6.
const TTransfer HDMATransfers[4] = {HDMAAToB<8, 4>, HDMAAToB<5, 7>, HDMABToA<8, 4>, HDMABToA<5, 7>};

// The lowest channel of a mask; channel 0 for an empty one, so that no
// mask can select a channel outside DMARegs.
inline int Lowest(uint8_t mask) { return mask ? __builtin_ctz(mask) : 0; }
inline int LowestFrom(uint8_t mask, int from) {
  uint32_t m = static_cast<uint32_t>(mask) & (0xFFu << from);
  return m ? __builtin_ctz(m) : -1;
}

// The control byte the current channel's routines were chosen with (a
// write to it during the transfer changes them only at the next selection).
uint8_t selectedControl = 0xFF;

inline TStateProc GeneralSlotFor(uint8_t control) { return GeneralSlots[((control >> 5) & 4) | ((control >> 3) & 3)]; }
inline TTransfer TransferFor(uint8_t control) { return HDMATransfers[((control >> 6) & 2) | ((control >> 6) & 1)]; }

// The channel and the unit's B-bus pattern; a general transfer's selection
// chooses its state 1 besides, an HDMA channel's its transfer.
void Select(int n) {
  DMAChannel = static_cast<uint8_t>(n);
  DMAChannelBit = static_cast<uint8_t>(1 << n);
  DMAUnitIndex = 0;
  Ch = DMARegs + 16 * n;
  selectedControl = Ch[0];
  Pattern = DMAPatternTable[selectedControl & 7];
}
void SelectGeneral(int n) {
  Select(n);
  GeneralSlot = GeneralSlotFor(selectedControl);
}
void SelectHDMA(int n) {
  Select(n);
  Transfer = TransferFor(selectedControl);
}

// Every routine of the current channel chosen with the control byte (after
// a load, where the state says which of them runs next).
void ChooseRoutines(uint8_t control) {
  selectedControl = control;
  Pattern = DMAPatternTable[control & 7];
  GeneralSlot = GeneralSlotFor(control);
  Transfer = TransferFor(control);
}

void BeginLineCounters() {
  DMAState = 3;
  SelectHDMA(Lowest(HDMAActiveMask));
}

// After a channel's line-counter step: the next active channel, or back to
// the general DMA that the pass interrupted, or the end.
void NextCounterChannel() {
  if (HDMAActiveMask) {
    SelectHDMA(Lowest(HDMAActiveMask));
    DMAState = 3;
  } else {
    DMAState = MDMAEN ? 0 : 6;
  }
}

void State0() {
  if (HDMAActiveMask) {
    DMAState = 2;
    DMAChannel = 0;
    uint8_t m = HDMADoTransfer & HDMAActiveMask;
    if (m) SelectHDMA(Lowest(m));
    else BeginLineCounters();
    return;
  }
  if (MDMAEN) {
    SelectGeneral(Lowest(MDMAEN));
    // A channel the S-DD1 watches has its source block decoded first.
    if (SFCSDD1Registers[1] & DMAChannelBit)
      SFC_SDD1_StartDecompression(Word(2), Ch[4], Word(5), DMAChannel);
    DMAState = 1;
  } else {
    DMAState = 6;
  }
}

void State2() {
  uint8_t e = Pattern[DMAUnitIndex & 3];
  Transfer(e);
  if (!(e & 0x80)) {
    DMAUnitIndex++;
    return;
  }
  int next = LowestFrom(HDMADoTransfer & HDMAActiveMask, DMAChannel + 1);
  if (next >= 0) SelectHDMA(next);
  else BeginLineCounters();
}

void State3() {
  uint8_t b = DMAChannelBit;
  uint16_t table = Word(8);
  uint8_t byte = Latch() = SFC_BusReadUntimed(Ch[4], table, Latch());
  Ch[10] = static_cast<uint8_t>(Ch[10] - 1);
  HDMADoTransfer = static_cast<uint8_t>((HDMADoTransfer & ~b) | ((Ch[10] & 0x80) ? b : 0));
  HDMAActiveMask &= static_cast<uint8_t>(~b);
  if (Ch[10] & 0x7F) {
    NextCounterChannel();
    return;
  }
  Ch[10] = byte;
  SetWord(8, static_cast<uint16_t>(table + 1));
  HDMADoTransfer |= b;
  if (byte == 0) HDMAEnabledMask &= static_cast<uint8_t>(~b);
  if (Ch[0] & 0x40) {
    if ((HDMAEnabledMask & b) || HDMAActiveMask) {
      DMAState = 4;
    } else {
      Ch[5] = 0;
      DMAState = 5;
    }
    return;
  }
  NextCounterChannel();
}

uint8_t TableByte() {
  uint16_t table = Word(8);
  Latch() = SFC_BusReadUntimed(Ch[4], table, Latch());
  SetWord(8, static_cast<uint16_t>(table + 1));
  return Latch();
}
void State4() {
  Ch[5] = TableByte();
  DMAState = 5;
}
void State5() {
  Ch[6] = TableByte();
  NextCounterChannel();
}

// State 1 is the current channel's GeneralSlot.
const TStateProc States[7] = {State0, nullptr, State2, State3, State4, State5, SFC_DMA_End};

inline void NextState() {
  if (DMAState == 1) GeneralSlot();
  else States[DMAState]();
}


// $43n0-$43nB and $43nF (byte 11); the rest is open bus.
inline int RegisterIndex(uint32_t low) {
  uint32_t n = (low >> 4) & 0x0F, r = low & 0x0F;
  if (n > 7 || (r >= 12 && r != 15)) return -1;
  return static_cast<int>(16 * n + (r == 15 ? 11 : r));
}
}  // namespace

void SFC_DMA_PowerOn() {
  SFCDMAState = TSFCDMAState{};
  std::memset(DMARegs, 0xFF, sizeof(DMARegs));
  Select(0);
  ChooseRoutines(Ch[0]);
}

void SFC_DMA_Align() {
  if (SFCClockCounter & 3) return;
  DMAState = 0;
  SFCDMACountdown = 1;
  SFC_SetHook(kSFCClockHook, SFC_DMA_Clock);
}

void SFC_DMA_Begin() {
  SFC_SetHook(kSFCStepProc, SFC_DMA_Stall);
  SFC_SetHook(kSFCClockHook, SFC_DMA_Align);
  SFCAccessCountdown = 4;
}

void SFC_HDMA_Check() {
  if (HDMAActiveMask && !SFCDMAActive) SFC_SetHook(kSFCStepProc, SFC_DMA_Request);
  SFC_SetHook(kSFCHDMAHook, SFC_CPU_Idle);
}

// One slot of 4 S-CPU clocks, aligned to the clock counter.
void SFC_DMA_Clock() {
  if (--SFCDMACountdown) return;
  SFCDMACountdown = 4;
  NextState();
}

void SFC_DMA_Slot() { NextState(); }

uint32_t SFC_DMA_ClockFreeSlots(uint32_t most) {
  if (DMAState != 1 || (Ch[0] & 0x80) || HDMAActiveMask || SFCPeeking) return 0;
  // The unit's B-bus writes, looked up once: none of them changes a table.
  // All four go to the VRAM data ports (the plane of each in planes) or all
  // to the work-RAM port.
  uint8_t lows[4];
  TBusHandler writes[4];
  uint32_t planes = 0, kinds = 0;
  for (int j = 0; j < 4; j++) {
    lows[j] = BAddress(Pattern[j]);
    writes[j] = SFCBBusWriteTable[lows[j]];
    const int plane = SFC_PPU_VRAMDataPlane(writes[j]);
    kinds |= plane >= 0 ? 1 : writes[j] == SFC_WriteWRAMData ? 2 : 4;
    planes |= static_cast<uint32_t>(plane > 0) << j;
  }
  if (kinds != 1 && kinds != 2) return 0;
  const bool vram = kinds == 1;
  const int step = (Ch[0] & 0x08) ? 0 : (Ch[0] & 0x10) ? -1 : 1;
  const uint32_t bank = static_cast<uint32_t>(Ch[4]) << 16;
  const uint32_t left = Word(5) ? Word(5) : 0x10000;
  const uint32_t n = most < left ? most : left;
  uint16_t a = Word(2);
  uint8_t unit = DMAUnitIndex, v = Latch();
  // A piece of count bytes from p on, p moving by step.
  const auto piece = [&](const uint8_t* p, int by, uint32_t count) {
    if (vram) {
      SFC_PPU_WriteVRAMDataRow(p, by, count, planes, unit);
      unit = static_cast<uint8_t>(unit + count);
      DataBus = v = p[static_cast<int>(count - 1) * by];
      return;
    }
    for (uint32_t i = 0; i < count; i++, unit++, p += by) {
      DataBus = v = *p;
      writes[unit & 3](lows[unit & 3]);
    }
  };
  uint32_t done = 0;
  // In pieces that stay inside one bank half (one page below $8000 in the
  // banks whose handlers go by page), whose bytes lie in a row.
  while (done < n) {
    const uint32_t full = bank | a, half = (full >> 15) & 0x1FF;
    const TBusHandler read = SFC_ReadHandlerAt(full);
    const uint32_t span = (half & 0x81) ? 0x8000 : 0x100, offset = a & (span - 1);
    uint32_t count = n - done;
    if (step > 0 && span - offset < count) count = span - offset;
    if (step < 0 && offset + 1 < count) count = offset + 1;
    if (TakesDecodedBytes(read)) {
      AccessClass = SFC_CLASS_ROM;
      // The read pointer wraps at the buffer's end.
      for (uint32_t taken = 0; taken < count;) {
        const uint32_t next = SDD1.ReadPointer, run = std::min(count - taken, kSDD1BufferSize - next);
        piece(&SDD1.Buffer[next], 1, run);
        SDD1.ReadPointer = static_cast<uint16_t>(next + run);
        taken += run;
      }
    } else {
      const uint8_t* p = PlainByte(read, full);
      if (!p) break;
      if (read == SFC_WRAMReadLow) {
        // The piece stays inside the 8 KB the mirror wraps in.
        const uint32_t in = full & 0x1FFF;
        if (step > 0 && 0x2000 - in < count) count = 0x2000 - in;
        if (step < 0 && in + 1 < count) count = in + 1;
      }
      piece(p, step, count);
    }
    a = static_cast<uint16_t>(a + step * static_cast<int>(count));
    done += count;
  }
  if (done == 0) return 0;
  Latch() = v;
  SetWord(2, a);
  SetWord(5, static_cast<uint16_t>(left - done));
  if (done == left) {
    // The last byte's slot ends the transfer and leaves the unit index.
    unit--;
    EndGeneralChannel();
  }
  DMAUnitIndex = unit;
  return done;
}

void SFC_DMA_Stall() { SFCAccessCountdown = 4; }

void SFC_DMA_Request() {
  SFCDMAActive = 1;
  SFC_SetHook(kSFCStepProc, SFC_DMA_Begin);
  SFC_CPU_Execute();
}

void SFC_DMA_End() {
  SFCDMAActive = 0;
  SFC_SetHook(kSFCStepProc, SFC_CPU_Execute);
  SFC_SetHook(kSFCClockHook, SFC_CPU_Idle);
}

bool SFC_DMA_StateValid() {
  if (DMAState > 6 || DMAChannel > 7) return false;
  const uint8_t bit = static_cast<uint8_t>(1u << DMAChannel);
  switch (DMAState) {
    case 1: return (MDMAEN & bit) != 0;  // a general transfer on its channel
    case 2: return (HDMADoTransfer & HDMAActiveMask & bit) != 0;  // an HDMA transfer
    case 3: return (HDMAActiveMask & bit) != 0;  // the channel's line counter
    default: return true;  // no channel, or one whose step reads nothing of the masks
  }
}

void SFC_DMA_AfterLoad() {
  Select(DMAChannel & 7);
  ChooseRoutines(Ch[0]);
  if (SFCDMAActive) {
    SFC_SetHook(kSFCStepProc, SFC_DMA_Stall);
    SFC_SetHook(kSFCClockHook, SFC_DMA_Clock);
  } else {
    SFC_SetHook(kSFCStepProc, SFC_CPU_Execute);
    SFC_SetHook(kSFCClockHook, SFC_CPU_Idle);
  }
}

uint8_t SFC_DMA_SelectedControl() { return selectedControl; }
void SFC_DMA_RestoreControl(uint8_t control) { ChooseRoutines(control); }

void SFC_HDMA_HBlank() {
  HDMAActiveMask = HDMAEN & HDMAEnabledMask;
  SFC_SetHook(kSFCHDMAHook, SFC_HDMA_Check);
}

void SFC_HDMA_InitChannels() {
  // HDMA takes its channels: a general transfer running on one of them ends
  // here, and those still waiting on them never start.
  if (SFCDMAActive && DMAState == 1 && (HDMAEN & DMAChannelBit)) EndGeneralChannel();
  MDMAEN &= static_cast<uint8_t>(~HDMAEN);
  for (int n = 0; n < 8; n++) {
    if (!(HDMAEN & (1 << n))) continue;
    uint8_t* c = DMARegs + 16 * n;
    c[10] = 1;
    c[8] = c[2];
    c[9] = c[3];
  }
  SFC_SetHook(kSFCHDMAHook, SFC_HDMA_HBlank);
}

// A register that answers says so in AccessClass (the inspector's DMA
// lines tell answered cells from open ones by it).
void SFC_CPU_ReadDMARegister(uint32_t low) {
  int i = RegisterIndex(low);
  if (i < 0) return;
  DataBus = DMARegs[i];
  AccessClass = SFC_CLASS_CPUREG;
}
void SFC_CPU_WriteDMARegister(uint32_t low) {
  int i = RegisterIndex(low);
  if (i >= 0) DMARegs[i] = DataBus;
}


void SFC_DMA_InstallHandlers() {
  for (int i = 0; i < 256; i++) {
    SFCDMARegRead[i] = SFC_CPU_ReadDMARegister;
    SFCDMARegWrite[i] = SFC_CPU_WriteDMARegister;
  }
}
