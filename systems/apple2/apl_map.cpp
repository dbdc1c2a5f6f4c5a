/*
 * Maps the Apple II's 64 KB address space onto 128 KB of work RAM and the firmware window, with
 * page handlers chosen from 34 switch bytes. Page $C0 dispatches through three tables built at
 * compile time: reads, writes, and a debugger view without side effects. Each write to a
 * memory-selecting switch, and each state load, rebuilds the bank map from the switch bytes, so
 * the offsets need no saving. APL_MapMemory runs first: it clears the switches and installs page
 * $C0.
 */
#include "systems/apple2/apl_map.h"

#include <utility>

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/state.h"

TAPLMapState APLMap;

namespace {

// Covers main and auxiliary RAM, so an address xor any offset stays inside the 128 KB.
constexpr uint32_t kRAMMask = 0x1FFFF;
constexpr uint32_t kAux = 0x10000;
constexpr uint32_t kBank1 = 0x1000;
constexpr uint8_t kOn = 0x80;

TStateBlock stateBlock;

// Only bit 7 counts: a switch byte of $7F reads as off.
bool On(uint8_t sw) { return (APLMap.Switch[sw] & kOn) != 0; }

// ---- the pages of the bank map ----

void ZeroPageRead(uint32_t a) { DataBus = WorkRAM[(a ^ APLMap.ZeroPageRead) & kRAMMask]; }
void ZeroPageWrite(uint32_t a) { WorkRAM[(a ^ APLMap.ZeroPageWrite) & kRAMMask] = DataBus; }
void MainRead(uint32_t a) { DataBus = WorkRAM[(a ^ APLMap.MainRead) & kRAMMask]; }
void MainWrite(uint32_t a) { WorkRAM[(a ^ APLMap.MainWrite) & kRAMMask] = DataBus; }
// Bank RAM also follows ALTZP: with ALTZP on and bank 1 selected, $D123 reads WorkRAM[$D123 xor
// $11000] = WorkRAM[$1C123].
void BankRead(uint32_t a) { DataBus = WorkRAM[(a ^ (APLMap.ZeroPageRead ^ APLMap.BankRead)) & kRAMMask]; }
void BankWrite(uint32_t a) { WorkRAM[(a ^ (APLMap.ZeroPageRead ^ APLMap.BankWrite)) & kRAMMask] = DataBus; }
void FirmwareRead(uint32_t a) { DataBus = PageWindow[a & 0xFFFF]; }

// ---- page $C0 ----

// Reads that give nothing leave DataBus as it is.
void Silent() { AccessClass = 0; }

template <uint8_t Sw>
void ReadState(uint32_t) {
  DataBus = APLMap.Switch[Sw];
}

// A $C010 read clears the strobe and returns the any-key byte; a write there only clears it.
void ReadAnyKey(uint32_t) {
  APLMap.Switch[APL_SW_STROBE] = 0;
  DataBus = APLMap.Switch[APL_SW_ANYKEY];
}
void ClearStrobe(uint32_t) { APLMap.Switch[APL_SW_STROBE] = 0; }
void PeekAnyKey(uint32_t) { DataBus = APLMap.Switch[APL_SW_ANYKEY]; }

template <uint8_t Sw, uint8_t Value, bool SelectsMemory>
void SetSwitch(uint32_t) {
  APLMap.Switch[Sw] = Value;
  if constexpr (SelectsMemory) APL_BuildBankMap();
}
template <uint8_t Sw, uint8_t Value>
void ReadSetsSwitch(uint32_t address) {
  SetSwitch<Sw, Value, false>(address);
  Silent();
}

template <uint8_t Sw>
void ReadToggles(uint32_t) {
  // Each read flips bit 7, so two reads in a row leave the byte as it was.
  APLMap.Switch[Sw] ^= kOn;
  Silent();
}

// $C080-$C08F, by address and 3: 0 read RAM, no write; 1 read ROM, write;
// 2 read ROM, no write; 3 read RAM, write. $C088-$C08F select bank 1.
template <uint8_t Low>
void LanguageCard(uint32_t) {
  // Example $C08B: mode 3 reads RAM and enables writes, and bit 3 selects bank 1.
  constexpr uint8_t mode = Low & 3;
  APLMap.Switch[APL_SW_LC_READ] = (mode == 0 || mode == 3) ? kOn : 0;
  APLMap.Switch[APL_SW_LC_WRITE] = (mode == 1 || mode == 3) ? kOn : 0;
  APLMap.Switch[APL_SW_LC_BANK1] = (Low & 8) ? kOn : 0;
  APL_BuildBankMap();
  Silent();
}

void OpenBusRead(uint32_t) { Silent(); }

// Wrapping the array lets a whole table be copied by assignment, as Peek is copied from Read.
struct TTable {
  TBusHandler v[256];
};

// $C011-$C01F read back these bytes in this order.
constexpr uint8_t kStatusBytes[15] = {
    APL_SW_LC_BANK1, APL_SW_LC_READ, APL_SW_RAMRD, APL_SW_RAMWRT, APL_SW_INTCXROM,
    APL_SW_ALTZP, APL_SW_SLOTC3ROM, APL_SW_80STORE, APL_SW_VBLANK, APL_SW_TEXT,
    APL_SW_MIXED, APL_SW_PAGE2, APL_SW_HIRES, APL_SW_ALTCHARSET, APL_SW_80COL};
// $C000-$C00F written in pairs (off, on); pairs 1-5 (writes $C002-$C00B)
// select memory.
constexpr uint8_t kWritePairs[8] = {APL_SW_80STORE, APL_SW_RAMRD, APL_SW_RAMWRT,
                                    APL_SW_INTCXROM, APL_SW_ALTZP, APL_SW_SLOTC3ROM,
                                    APL_SW_80COL, APL_SW_ALTCHARSET};
// $C050-$C05F, read or written, in pairs (off, on).
constexpr uint8_t kDisplayPairs[8] = {APL_SW_TEXT,    APL_SW_MIXED,   APL_SW_PAGE2,
                                      APL_SW_HIRES,   APL_SW_AN0,     APL_SW_AN0 + 1,
                                      APL_SW_AN0 + 2, APL_SW_AN0 + 3};

constexpr uint8_t PairValue(size_t i) { return (i & 1) ? kOn : 0; }

template <size_t... I>
constexpr void FillPairs(TTable& read, TTable& write, std::index_sequence<I...>) {
  ((write.v[I] = SetSwitch<kWritePairs[I / 2], PairValue(I), (I >= 2 && I < 12)>), ...);
  ((write.v[0x50 + I] = SetSwitch<kDisplayPairs[I / 2], PairValue(I), false>), ...);
  ((read.v[0x50 + I] = ReadSetsSwitch<kDisplayPairs[I / 2], PairValue(I)>), ...);
  ((read.v[0x80 + I] = LanguageCard<I>), ...);
}
// $C011 reads the bank-1 byte, $C01F the 80-column byte.
template <size_t... I>
constexpr void FillStatus(TTable& read, std::index_sequence<I...>) {
  ((read.v[0x11 + I] = ReadState<kStatusBytes[I]>), ...);
}
// $C060-$C067 read switch bytes 26-33: cassette input, buttons 0-2, paddles 0-3.
template <size_t... I>
constexpr void FillInputs(TTable& read, std::index_sequence<I...>) {
  ((read.v[0x60 + I] = ReadState<APL_SW_CASSETTE_IN + I>), ...);
}

struct TTables {
  TTable Read, Write, Peek;
};

// Every entry starts as an open-bus read and an ignored write; then the known addresses are filled
// in.
constexpr TTables kTables = [] {
  TTables t{};
  for (int i = 0; i < 256; i++) {
    t.Read.v[i] = OpenBusRead;
    t.Write.v[i] = Bus_NoWrite;
  }
  t.Read.v[0x00] = ReadState<APL_SW_KEYBOARD>;
  t.Read.v[0x10] = ReadAnyKey;
  t.Write.v[0x10] = ClearStrobe;
  FillStatus(t.Read, std::make_index_sequence<15>());
  t.Read.v[0x20] = ReadToggles<APL_SW_CASSETTE_OUT>;
  t.Read.v[0x30] = ReadToggles<APL_SW_SPEAKER>;
  FillPairs(t.Read, t.Write, std::make_index_sequence<16>());
  FillInputs(t.Read, std::make_index_sequence<8>());
  // The debugger's view: the reads that only give a stored byte as they
  // are; the strobe read without clearing; everything that switches reads
  // as open bus.
  t.Peek = t.Read;
  t.Peek.v[0x10] = PeekAnyKey;
  t.Peek.v[0x20] = OpenBusRead;
  t.Peek.v[0x30] = OpenBusRead;
  for (int i = 0; i < 16; i++) {
    t.Peek.v[0x50 + i] = OpenBusRead;
    t.Peek.v[0x80 + i] = OpenBusRead;
  }
  return t;
}();

void Install(uint32_t first, uint32_t last, TBusHandler read, TBusHandler write) {
  Bus_SetHandlers(first, last, read, write);
}

// The offsets and page handlers are not saved, so a load rebuilds them from the restored switch
// bytes.
void AfterLoad() { APL_BuildBankMap(); }

}  // namespace

void APL_SoftSwitchRead(uint32_t address) { kTables.Read.v[address & 0xFF](address); }
void APL_SoftSwitchWrite(uint32_t address) { kTables.Write.v[address & 0xFF](address); }

// Example: a debugger read of $C010 returns the any-key byte but leaves the strobe set.
void APL_DebugRead(uint32_t address) {
  address &= 0xFFFF;
  if ((address >> 8) == 0xC0)
    kTables.Peek.v[address & 0xFF](address);
  else
    ReadHandlers[address >> 8](address);
}

void APL_BuildBankMap() {
  TAPLMapState& m = APLMap;
  // Zero page, stack and language-card $E000-$FFFF share one offset, so ALTZP moves them together:
  // with it on, $0042 reaches WorkRAM[$10042].
  m.ZeroPageWrite = m.ZeroPageRead = On(APL_SW_ALTZP) ? kAux : 0;
  m.MainWrite = On(APL_SW_RAMWRT) ? kAux : 0;
  m.MainRead = On(APL_SW_RAMRD) ? kAux : 0;
  m.BankWrite = m.BankRead = On(APL_SW_LC_BANK1) ? kBank1 : 0;

  Install(0x00, 0x01, ZeroPageRead, ZeroPageWrite);
  Install(0x02, 0xBF, MainRead, MainWrite);
  // The write and read sides of $D000-$FFFF follow separate switches, so mode 1 reads ROM while
  // writing RAM.
  if (On(APL_SW_LC_WRITE)) {
    Install(0xD0, 0xDF, nullptr, BankWrite);
    Install(0xE0, 0xFF, nullptr, ZeroPageWrite);
  } else {
    Install(0xD0, 0xFF, nullptr, Bus_NoWrite);
  }
  if (On(APL_SW_LC_READ)) {
    Install(0xD0, 0xDF, BankRead, nullptr);
    Install(0xE0, 0xFF, ZeroPageRead, nullptr);
  } else {
    Install(0xD0, 0xFF, FirmwareRead, nullptr);
  }
  // With INTCXROM off, only $C300-$C3FF can show firmware, and only while SLOTC3ROM is off; the
  // other slot pages read open bus.
  if (On(APL_SW_INTCXROM)) {
    Install(0xC1, 0xCF, FirmwareRead, nullptr);
  } else {
    Install(0xC1, 0xCF, Bus_OpenBusRead, nullptr);
    if (!On(APL_SW_SLOTC3ROM)) Install(0xC3, 0xC3, FirmwareRead, nullptr);
  }
}

// All switches start off: language-card reads give firmware, its writes are ignored, and RAM reads
// and writes use main RAM. The bank map never touches page $C0, and only this call sets the
// $C1-$CF write side.
void APL_MapMemory() {
  APLMap = TAPLMapState{};
  APL_BuildBankMap();
  Install(0xC0, 0xC0, APL_SoftSwitchRead, APL_SoftSwitchWrite);
  Install(0xC1, 0xCF, nullptr, Bus_NoWrite);
  State_InitBlock(stateBlock, "MMU1", APLMap.Switch, sizeof(APLMap.Switch), AfterLoad);
  State_RegisterBlock(stateBlock);
}
