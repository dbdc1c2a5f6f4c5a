#include "brovel/core/dma.h"

#include <array>
#include <utility>

#include "brovel/core/bus.h"
#include "brovel/core/cpu.h"
#include "brovel/core/io.h"
#include "brovel/core/rts.h"
#include "brovel/core/wram.h"
#include "frame/common.h"

namespace brovel {

TDMAState DMA{};
TDMAChipHooks DMAChip{};

namespace {

enum : int { kDMAP = 0, kBBAD = 1, kA1T = 2, kA1B = 4, kDAS = 5, kDASB = 7, kA2A = 8, kNLTR = 10, kSpare = 11 };

inline uint8_t* Channel(uint32_t c) { return DMA.DmaRegs + 16 * c; }
inline uint16_t Word(const uint8_t* regs, int at) { return Common_GetLE16(regs + at); }
inline void PutWord(uint8_t* regs, int at, uint16_t v) { Common_PutLE16(regs + at, v); }

// B-bus register offsets of a unit by transfer mode.
struct TUnitShape {
  uint8_t Bytes;
  uint8_t Offset[4];
};
constexpr TUnitShape kShapes[8] = {{1, {0, 0, 0, 0}}, {2, {0, 1, 0, 0}}, {2, {0, 0, 0, 0}}, {4, {0, 0, 1, 1}},
                                   {4, {0, 1, 2, 3}}, {2, {0, 1, 0, 0}}, {2, {0, 0, 0, 0}}, {4, {0, 0, 1, 1}}};

inline void WriteB(uint8_t reg, uint8_t value) { Bus.BBusWrite[reg](0, static_cast<uint16_t>(0x2100 | reg), value); }
inline uint8_t ReadB(uint8_t reg) { return Bus.BBusRead[reg](0, static_cast<uint16_t>(0x2100 | reg)); }

// An A-bus read whose access time is not charged.
inline uint8_t ReadA(uint8_t bank, uint16_t address) {
  const uint16_t clock = LineClock;
  const uint8_t value = BUS_ReadByte(bank, address);
  LineClock = clock;
  return value;
}

// ---- general DMA ----

// One unit of the channel at work: Dir 0 A bus to B bus, 1 B to A; Step 0
// increment, 1 decrement, 2 fixed. It ends early when the count reaches 0.
template <int Dir, int Step, int Mode>
void TransferUnit() {
  constexpr TUnitShape shape = kShapes[Mode];
  constexpr uint16_t delta = Step == 0 ? 1 : Step == 1 ? 0xFFFF : 0;
  const uint8_t bbad = Channel(DMA.Channel)[kBBAD];
  for (int i = 0; i < shape.Bytes; i++) {
    const uint8_t reg = static_cast<uint8_t>(bbad + shape.Offset[i]);
    if constexpr (Dir == 0) {
      WRAM.WramDmaGuard = 1;
      const uint8_t value = ReadA(DMA.AddressBank, DMA.Address);
      DMA.Address = static_cast<uint16_t>(DMA.Address + delta);
      LineClock += 4;
      WriteB(reg, value);
    } else {
      const uint8_t value = ReadB(reg);
      WRAM.WramDmaGuard = 1;
      LineClock += 4;
      const uint16_t clock = LineClock;
      BUS_WriteByte(DMA.AddressBank, DMA.Address, value);
      LineClock = clock;
      DMA.Address = static_cast<uint16_t>(DMA.Address + delta);
    }
    DMA.Count = static_cast<uint16_t>(DMA.Count - 1);
    if (DMA.Count == 0) return;
  }
}

// By DMAP: bit 7 direction, bits 3-4 step (bit 3 fixed, else bit 4
// decrement), bits 0-2 mode; bits 5 and 6 ignored.
template <size_t P>
constexpr TDmaStep UnitFor() {
  constexpr int step = (P & 8) ? 2 : (P & 0x10) ? 1 : 0;
  return TransferUnit<(P >> 7) & 1, step, P & 7>;
}
template <size_t... P>
constexpr std::array<TDmaStep, 256> UnitTable(std::index_sequence<P...>) {
  return {UnitFor<P>()...};
}
constexpr std::array<TDmaStep, 256> kUnits = UnitTable(std::make_index_sequence<256>());

void ResumeChannel();

// The channel at work ends where it stands (its registers hold its
// position): the work RAM guard drops and its MDMAEN bit clears.
void EndChannel() {
  WRAM.WramDmaGuard = 0;
  DMAChip.ChannelEnd();
  IO.MDMAEN &= static_cast<uint8_t>(~(1u << DMA.Channel));
}

// Moves one unit of the channel at work and writes its position back; true
// when the channel has ended.
bool MoveUnit() {
  DMA.Unit();
  uint8_t* regs = Channel(DMA.Channel);
  PutWord(regs, kA1T, DMA.Address);
  regs[kA1B] = DMA.AddressBank;
  PutWord(regs, kDAS, DMA.Count);
  if (DMA.Count != 0) return false;
  LineClock += 4;
  EndChannel();
  return true;
}

// The transfer is over: the page handlers come back.
void EndTransfer() {
  DMA.DmaContinuation = DMA_Run;
  DMAChip.TransferEnd();
  Bus.SysPageRead[0x21] = BusB_Read;
  Bus.SysPageWrite[0x21] = BusB_Write;
  Bus.SysPageRead[0x43] = DMA_ReadPage;
  Bus.SysPageWrite[0x43] = DMA_WritePage;
}

// Starts the channels still set, each with its first unit, until one is
// left in the middle; the transfer ends when none is set.
void RunChannels() {
  while (IO.MDMAEN) {
    const uint8_t c = static_cast<uint8_t>(__builtin_ctz(IO.MDMAEN));
    const uint8_t* regs = Channel(c);
    DMA.Channel = c;
    DMA.Unit = kUnits[regs[kDMAP]];
    DMA.Address = Word(regs, kA1T);
    DMA.AddressBank = regs[kA1B];
    DMA.Count = Word(regs, kDAS);
    DMA.DmaContinuation = ResumeChannel;
    DMAChip.ChannelStart(c);
    if (!MoveUnit()) return;
  }
  EndTransfer();
}

void ResumeChannel() {
  if (MoveUnit()) RunChannels();
}

// ---- HDMA ----

template <int Indirect, int Mode>
void HdmaUnit(uint32_t c) {
  uint8_t* regs = Channel(c);
  uint16_t a2a = Word(regs, kA2A);
  if ((regs[kNLTR] & 0x7F) == 0) {
    LineClock += 4;
    regs[kNLTR] = ReadA(regs[kA1B], a2a++);
    PutWord(regs, kA2A, a2a);
    if (regs[kNLTR] == 0) return;
    if constexpr (Indirect) {
      LineClock += 4;
      regs[kDAS] = ReadA(regs[kA1B], a2a++);
      LineClock += 4;
      regs[kDAS + 1] = ReadA(regs[kA1B], a2a++);
      PutWord(regs, kA2A, a2a);
    }
  }
  constexpr TUnitShape shape = kShapes[Mode];
  uint16_t das = Word(regs, kDAS);
  for (int i = 0; i < shape.Bytes; i++) {
    LineClock += 4;
    const uint8_t value = Indirect ? ReadA(regs[kDASB], das++) : ReadA(regs[kA1B], a2a++);
    DMA.HdmaRegister = static_cast<uint8_t>(regs[kBBAD] + shape.Offset[i]);
    WriteB(DMA.HdmaRegister, value);
  }
  if constexpr (Indirect)
    PutWord(regs, kDAS, das);
  else
    PutWord(regs, kA2A, a2a);
}

void HdmaNothing(uint32_t) {}

using THdmaStep = void (*)(uint32_t channel);
// By DMAP: bit 7 set does nothing; bit 6 indirect; bits 0-2 mode.
template <size_t P>
constexpr THdmaStep HdmaFor() {
  if constexpr (P & 0x80) return HdmaNothing;
  return HdmaUnit<(P >> 6) & 1, P & 7>;
}
template <size_t... P>
constexpr std::array<THdmaStep, 256> HdmaTable(std::index_sequence<P...>) {
  return {HdmaFor<P>()...};
}
constexpr std::array<THdmaStep, 256> kHdmaUnits = HdmaTable(std::make_index_sequence<256>());

// ---- registers ----

// The cell of a register low byte, or nullptr for open bus.
inline uint8_t* Cell(uint8_t low) {
  if (low >= 0x80) return nullptr;
  const uint8_t reg = low & 15;
  if (reg <= kSpare) return &DMA.DmaRegs[low];
  if (reg == 15) return &DMA.DmaRegs[(low & 0xF0) | kSpare];
  return nullptr;
}

void NoChannel(uint8_t) {}
void NoChip() {}

void HdmaEnable(uint8_t channels) { DMA.HdmaActive = channels; }
void HdmaReset() {
  DMA.HdmaActive = 0;
  DMA.HdmaRunning = 0;
}

}  // namespace

uint8_t DMA_ReadPage(uint8_t bank, uint16_t address) {
  uint8_t* cell = Cell(static_cast<uint8_t>(address));
  if (!cell) return OpenBusRead(bank, address);
  Bus.OpenBusValue = *cell;
  return *cell;
}

void DMA_WritePage(uint8_t bank, uint16_t address, uint8_t value) {
  uint8_t* cell = Cell(static_cast<uint8_t>(address));
  if (!cell) return OpenBusWrite(bank, address, value);
  *cell = value;
}

void DMA_WriteReg(uint8_t reg, uint8_t value) { DMA_WritePage(0, static_cast<uint16_t>(0x4300 | reg), value); }

void DMA_Run() {
  Bus.SysPageRead[0x21] = OpenBusRead;
  Bus.SysPageWrite[0x21] = OpenBusWrite;
  Bus.SysPageRead[0x43] = OpenBusRead;
  Bus.SysPageWrite[0x43] = OpenBusWrite;
  RunChannels();
}

void DMA_InstallHandlers() {
  DMA.DmaContinuation = DMA_Run;
  Bus.SysPageRead[0x43] = DMA_ReadPage;
  Bus.SysPageWrite[0x43] = DMA_WritePage;
  Bus.SysPagePeek[0x43] = nullptr;
  WRAM.WramDmaGuard = 0;
}

void DMA_PowerOn() {
  Common_FillBytes(DMA.DmaRegs, 0xFF, sizeof(DMA.DmaRegs));
  Common_FillBytes(RTS.DMAImage, 0xFF, sizeof(RTS.DMAImage));
  DMA_InstallHandlers();
}

void HDMA_FrameStart() {
  // HDMA takes its channels from general DMA: the channel at work ends
  // where it stands, and those still waiting never start.
  const bool atWork = DMA.DmaContinuation == ResumeChannel && ((IO.HDMAEN >> DMA.Channel) & 1);
  IO.MDMAEN &= static_cast<uint8_t>(~IO.HDMAEN);
  if (atWork) {
    EndChannel();
    if (IO.MDMAEN)
      DMA.DmaContinuation = RunChannels;
    else
      EndTransfer();
  }
  for (uint32_t c = 0; c < 8; c++) {
    if (!((IO.HDMAEN >> c) & 1)) continue;
    uint8_t* regs = Channel(c);
    regs[kNLTR] = 0;
    regs[kA2A] = regs[kA1T];
    regs[kA2A + 1] = regs[kA1T + 1];
  }
  DMA.HdmaActive = IO.HDMAEN;
}

void HDMA_RunLine() {
  DMA.HdmaRunning = 0x80;
  for (uint32_t c = 0; c < 8; c++) {
    if (!((DMA.HdmaActive >> c) & 1)) continue;
    uint8_t* regs = Channel(c);
    const int8_t lines = static_cast<int8_t>(regs[kNLTR]);
    if (lines >= 1) {
      regs[kNLTR]--;
      continue;
    }
    kHdmaUnits[regs[kDMAP]](c);
    if (regs[kNLTR] == 0)
      DMA.HdmaActive &= static_cast<uint8_t>(~(1u << c));
    else
      regs[kNLTR]--;
  }
  DMA.HdmaRunning = 0;
}

void DMA_SaveState(uint8_t* out) {
  Common_MoveBytes(out, "SDMA", 4);
  Common_PutLE32(out + 4, kSDMAChunkBody);
  Common_MoveBytes(out + 8, DMA.DmaRegs, kSDMAChunkBody);
}

void DMA_LoadState(const uint8_t* body) {
  Common_MoveBytes(DMA.DmaRegs, body, kSDMAChunkBody);
  DMA_InstallHandlers();
}

void DMA_Init() {
  DMA = TDMAState{};
  DMA.DmaContinuation = DMA_Run;
  DMAChip = {NoChannel, NoChip, NoChip};
  IO_HdmaEnableHook = HdmaEnable;
  IO_HdmaResetHook = HdmaReset;
}

}  // namespace brovel
