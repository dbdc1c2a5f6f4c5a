// The Super Famicom machine through the loader: frame and line timing, the
// S-CPU registers and interrupts, multiplier and divider, DMA and HDMA, the
// work-RAM port, the automatic pad read, and save states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/common.h"
#include "frame/crc32.h"
#include "loader/gamepak.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "frame/trace.h"
#include "sfc/sfc_apu.h"
#include "sfc/sfc_smp.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_cpu.h"
#include "sfc/sfc_dma.h"
#include "sfc/sfc_dsp.h"
#include "sfc/sfc_machine.h"
#include "sfc/sfc_ppu.h"
#include "sfc/sfc_ppu.h"
#include "sfc/sfc_wram.h"
#include "shell/devices.h"
#include "shell/frameloop.h"
#include "shell/input.h"
#include "shell/keymaps.h"
#include "frame/ports.h"
#include "shell/sound.h"
#include "shell/video.h"
#include "tests/sfc/state_refusal.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint32_t kTicksPerFrame = 262u * 682u * 8192u;

// Program bytes at $00:8000 of a 32 KB LoROM image; data tables at $9000.
struct SFCMachine : ::testing::Test {
  testing_support::TempFolders folders;
  std::vector<uint8_t> rom = std::vector<uint8_t>(0x8000, 0xFF);
  std::string image;

  SFCMachine() {
    // SEI, CLC, XCE, then BRA to itself: interrupts stay off.
    Program({0x78, 0x18, 0xFB, 0x80, 0xFE});
    Header(0x01);
  }
  void Program(std::initializer_list<uint8_t> code) { std::copy(code.begin(), code.end(), rom.begin()); }
  void Data(uint16_t at, const std::vector<uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), rom.begin() + (at - 0x8000));
  }
  void Header(uint8_t destination) {
    uint8_t* h = rom.data() + 0x7FC0;
    std::memcpy(h, "MACHINE TEST         ", 21);
    h[0x15] = 0x20;
    h[0x16] = 0x00;
    h[0x17] = 0x05;
    h[0x18] = 0x00;
    h[0x19] = destination;
    h[0x1A] = 0x00;
    h[0x1C] = h[0x1D] = 0xFF;
    h[0x1E] = h[0x1F] = 0x00;
    auto vector = [&](uint16_t at, uint16_t to) {
      rom[at - 0x8000] = static_cast<uint8_t>(to);
      rom[at - 0x8000 + 1] = static_cast<uint8_t>(to >> 8);
    };
    vector(0xFFFC, 0x8000);
    vector(0xFFEA, 0x8F00);
    vector(0xFFEE, 0x8F00);
    rom[0x0F00] = 0x40;  // RTI
  }
  void Load() {
    image = folders.Path("machine.sfc");
    testing_support::WriteFile(image, rom);
    ASSERT_TRUE(GamePak_Load(image));
  }
  static void Write(uint16_t address, uint8_t value) { SFC_BusWrite(0, address, value); }
  static uint8_t Read(uint16_t address, uint8_t open = 0) { return SFC_BusRead(0, address, open); }
  static void SetPort(uint32_t address) {
    Write(0x2181, static_cast<uint8_t>(address));
    Write(0x2182, static_cast<uint8_t>(address >> 8));
    Write(0x2183, static_cast<uint8_t>(address >> 16));
  }
  // Channel n: control, B-bus address, A-bus address and bank, count.
  static void Channel(int n, uint8_t control, uint8_t b, uint32_t a, uint16_t count) {
    uint16_t base = static_cast<uint16_t>(0x4300 + 16 * n);
    Write(base + 0, control);
    Write(base + 1, b);
    Write(base + 2, static_cast<uint8_t>(a));
    Write(base + 3, static_cast<uint8_t>(a >> 8));
    Write(base + 4, static_cast<uint8_t>(a >> 16));
    Write(base + 5, static_cast<uint8_t>(count));
    Write(base + 6, static_cast<uint8_t>(count >> 8));
  }
  // A frame without the frame loop's re-basing, so SchedTime shows its length.
  static void Frame() { SFC_RunFrame(); }
  static void FinishFrame() {
    while (SFCVCounter != SFCLinesPerFrame) SFC_RunLine();
    STAT78 ^= 0x80;
  }
};

// Work RAM, APU RAM and video memory start cleared at every load (there are
// no data files for them here) and the scheduler's time at 0, not with what
// the machine before left.
TEST_F(SFCMachine, EveryLoadStartsFromClearedMemories) {
  Load();
  std::memset(WorkRAM, 0x5A, 0x20000);
  std::memset(APURAM, 0x5A, kAPURAMSize);
  std::memset(SFCVRAM, 0x5A, kSFCVRAMSize);
  SFCVRAMPrefetch = 0x5A5A;
  Frame();
  Frame();  // a time that wraps in the next frame, without the frame loop's re-basing
  Load();
  EXPECT_EQ(SchedTime, 0u);
  EXPECT_EQ(CPUEvent.Due, kSFCClockTicks);
  EXPECT_EQ(std::count(WorkRAM, WorkRAM + 0x20000, 0), 0x20000);
  EXPECT_EQ(std::count(APURAM, APURAM + kAPURAMSize, 0), kAPURAMSize);
  EXPECT_EQ(std::count(SFCVRAM, SFCVRAM + kSFCVRAMSize, 0), kSFCVRAMSize);
  EXPECT_EQ(SFCVRAMPrefetch, 0) << "the video memory's read latch";
}

// PAL runs 262 lines like NTSC (the hardware has 312): only the PAL bit of
// STAT78 tells them apart.
TEST_F(SFCMachine, FrameIs262LinesOf682ClocksForNTSCAndPAL) {
  for (uint8_t destination : {0x01, 0x02}) {
    Header(destination);
    Load();
    EXPECT_EQ(STAT78 & 0x10, destination == 0x02 ? 0x10 : 0x00);
    uint32_t start = SchedTime;
    uint8_t field = STAT78 & 0x80;
    Frame();
    // The picture unit's reset starts the H counter at 1: the first frame
    // after power-on is one S-CPU clock (8192 ticks) short.
    EXPECT_EQ(SchedTime - start, kTicksPerFrame - 8192);
    EXPECT_EQ(SFCVCounter, 262);
    EXPECT_EQ(SFCHCounter, 0);
    EXPECT_NE(STAT78 & 0x80, field);
    Sched_Rebase();
    Frame();
    EXPECT_EQ(SchedTime, kTicksPerFrame);  // 178684 S-CPU clocks, one event each
    EXPECT_EQ(SFCVCounterCPU, 262) << "the timer's line count restarts when V-blank ends";
  }
}

TEST_F(SFCMachine, FirstMicroStepComes67ClocksAfterReset) {
  Load();
  // The sound unit's events run in between: count the S-CPU clocks, the
  // events that move the H counter.
  int clocks = 0;
  while (SFCCPU.Step == 2 && clocks < 100) {
    uint16_t h = SFCHCounter;
    Sched_RunNext();
    if (SFCHCounter != h) clocks++;
  }
  EXPECT_EQ(clocks, 67);
}

TEST_F(SFCMachine, MultiplierAndDividerStepPerBusCycle) {
  Load();
  Write(0x4202, 12);
  Write(0x4203, 11);
  SFCMulDivHook();  // the end of the write cycle starts it
  for (int i = 0; i < 3; i++) SFCMulDivHook();
  EXPECT_EQ(RDMPY, 44);  // read during the computation
  EXPECT_EQ(RDDIV, 0x0161);
  Write(0x4203, 99);  // ignored while a product is under way
  for (int i = 0; i < 5; i++) SFCMulDivHook();
  EXPECT_EQ(Read(0x4216) | (Read(0x4217) << 8), 132);
  EXPECT_EQ(Read(0x4214) | (Read(0x4215) << 8), 11);
  EXPECT_EQ(SFCMulDivHook, SFC_CPU_Idle);

  Write(0x4204, 100);
  Write(0x4205, 0);
  Write(0x4206, 0);
  for (int i = 0; i < 17; i++) SFCMulDivHook();
  EXPECT_EQ(RDDIV, 0xFFFF);
  EXPECT_EQ(RDMPY, 100);

  Write(0x4204, 0x60);
  Write(0x4205, 0xEA);  // 60000
  Write(0x4206, 58);
  for (int i = 0; i < 17; i++) SFCMulDivHook();
  EXPECT_EQ(RDDIV, 1034);
  EXPECT_EQ(RDMPY, 28);
}

TEST_F(SFCMachine, NMIFlagReadAndClear) {
  Load();
  SFC_CPU_SetVBlank(0);
  SFC_CPU_SetVBlank(0x80);
  EXPECT_EQ(SFCNMILine, 0);  // NMI disabled
  Write(0x4200, 0x80);       // enabled while the flag is unread: at once
  EXPECT_EQ(SFCNMILine, 1);
  EXPECT_EQ(Read(0x4210, 0x7F), 0x82 | 0x70);
  EXPECT_EQ(Read(0x4210, 0x00), 0x02);
  SFCNMILine = 0;
  SFC_CPU_SetVBlank(0);
  Write(0x4200, 0x00);
  SFC_CPU_SetVBlank(0x80);
  Read(0x4210);
  Write(0x4200, 0x80);  // after a read: nothing
  EXPECT_EQ(SFCNMILine, 0);
}

// Runs frame lines up to line `line`, then that line's start steps and its
// events one by one; returns the H position at which the timer IRQ rose
// (682 when it did not).
uint16_t TimerRiseOnLine(uint16_t line) {
  while (SFCVCounter < line) SFC_RunLine();
  SFC_BusRead(0, 0x4211, 0);  // drop what earlier lines raised
  SFC_PPU_LineStart();
  SFC_CPU_UpdateVMatch();
  while (SFCHCounter < 682 && !(SFCIRQLines & 0x80)) Sched_RunNext();
  uint16_t h = SFCHCounter;
  SFC_BusRead(0, 0x4211, 0);  // acknowledge
  while (SFCHCounter < 682) {
    Sched_RunNext();
    EXPECT_FALSE(SFCIRQLines & 0x80) << "twice on line " << line;
  }
  SFCVCounter++;
  SFC_CPU_LineEnd();
  SFCHCounter = 0;
  return h;
}

TEST_F(SFCMachine, HVTimerEdges) {
  struct Case {
    uint8_t nmitimen;
    uint16_t htime, vtime;
    uint16_t line, expectH;
  } cases[] = {
      {0x20, 0x1FF, 100, 100, 1},  // V only: the first dot of line VTIME
      {0x20, 0x1FF, 100, 99, 682},
      {0x10, 0, 0x1FF, 10, 1},     // H only: dot HTIME of every line
      {0x10, 0, 0x1FF, 11, 1},
      {0x10, 340, 0x1FF, 12, 681}, // the last dot of the line
      {0x10, 341, 0x1FF, 12, 682}, // beyond it: never
      {0x30, 100, 50, 50, 201},    // both: once per frame
      {0x30, 100, 50, 51, 682},
  };
  for (const Case& k : cases) {
    Load();
    Write(0x4207, static_cast<uint8_t>(k.htime));
    Write(0x4208, static_cast<uint8_t>(k.htime >> 8));
    Write(0x4209, static_cast<uint8_t>(k.vtime));
    Write(0x420A, static_cast<uint8_t>(k.vtime >> 8));
    Write(0x4200, k.nmitimen);
    SFCVCounter = 0;
    EXPECT_EQ(TimerRiseOnLine(k.line), k.expectH)
        << "NMITIMEN " << int(k.nmitimen) << " H " << k.htime << " V " << k.vtime << " line " << k.line;
  }
  // Clearing both enable bits drops a pending timer IRQ.
  Load();
  TIMEUP = 0x80;
  SFC_CPU_UpdateTimerIRQLine();
  Write(0x4200, 0x00);
  EXPECT_EQ(SFCIRQLines & 0x80, 0);
  EXPECT_EQ(Read(0x4211, 0x00), 0x00);
}

TEST_F(SFCMachine, RegistersKeepTheirOpenBusBitsAndFastROMChangesSpeed) {
  Load();
  EXPECT_EQ(Read(0x4016, 0xA8) & 0xFC, 0xA8);
  EXPECT_EQ(Read(0x4017, 0xA0) & 0xFC, 0xA0 | 0x1C);
  EXPECT_EQ(Read(0x4212, 0xFF) & 0x3E, 0x3E);
  EXPECT_EQ(Read(0x4200, 0x5A), 0x5A);  // write-only: open bus
  // DMA registers: $43nF is byte 11 again, $43nC-$43nE and $4380 up are open.
  Write(0x431B, 0x12);
  EXPECT_EQ(Read(0x431F), 0x12);
  Write(0x431F, 0x34);
  EXPECT_EQ(Read(0x431B), 0x34);
  EXPECT_EQ(Read(0x431C, 0x99), 0x99);
  EXPECT_EQ(Read(0x4390, 0x77), 0x77);
  EXPECT_EQ(Read(0x4375), 0xFF);  // power-on value
  SFC_BusRead(0x80, 0x8000, 0);
  EXPECT_EQ(SFCAccessCountdown, 4);
  Write(0x420D, 1);
  SFC_BusRead(0x80, 0x8000, 0);
  EXPECT_EQ(SFCAccessCountdown, 3);
  SFC_BusRead(0x00, 0x8000, 0);
  EXPECT_EQ(SFCAccessCountdown, 4);
}

// Every channel's registers $43n0-$43nB read back what was written, channel
// 0 included, as register reads (the inspector's DMA lines tell them from
// open bus by the access class).
TEST_F(SFCMachine, EveryDMARegisterReadsBack) {
  Load();
  for (uint16_t n = 0; n < 8; n++)
    for (uint16_t r = 0; r < 12; r++) Write(static_cast<uint16_t>(0x4300 + 16 * n + r), static_cast<uint8_t>(0x11 * r + n));
  for (uint16_t n = 0; n < 8; n++)
    for (uint16_t r = 0; r < 12; r++) {
      const uint16_t address = static_cast<uint16_t>(0x4300 + 16 * n + r);
      AccessClass = 0;
      EXPECT_EQ(Read(address, static_cast<uint8_t>(~(0x11 * r + n))), static_cast<uint8_t>(0x11 * r + n))
          << std::hex << address;
      EXPECT_EQ(AccessClass, SFC_CLASS_CPUREG) << std::hex << address;
    }
}

TEST_F(SFCMachine, MemoryViewsPeekWithoutSideEffects) {
  Load();
  SFC_CPU_SetVBlank(0);
  SFC_CPU_SetVBlank(0x80);
  EXPECT_EQ(Bus_DebugRead(0x004210) & 0x80, 0x80);
  EXPECT_EQ(Bus_DebugRead(0x004210) & 0x80, 0x80);
  TIMEUP = 0x80;
  EXPECT_EQ(Bus_DebugRead(0x804211) & 0x80, 0x80);
  EXPECT_EQ(TIMEUP, 0x80);
  SetPort(0x1234);
  WorkRAM[0x1234] = 0x77;
  EXPECT_EQ(Bus_DebugRead(0x002180), 0x77);
  EXPECT_EQ(WRAMPortAddress, 0x1234u);
  // Reads by the program still have their effects.
  EXPECT_EQ(Read(0x4210) & 0x80, 0x80);
  EXPECT_EQ(Read(0x4210) & 0x80, 0x00);
  EXPECT_EQ(Read(0x2180), 0x77);
  EXPECT_EQ(WRAMPortAddress, 0x1235u);
}

TEST_F(SFCMachine, WorkRAMMirrorsAndPort) {
  Load();
  SFC_BusWrite(0x00, 0x0123, 0x11);
  EXPECT_EQ(SFC_BusRead(0x80, 0x0123, 0), 0x11);
  EXPECT_EQ(SFC_BusRead(0x7E, 0x0123, 0), 0x11);
  SFC_BusWrite(0x7E, 0x2123, 0x22);
  EXPECT_NE(SFC_BusRead(0x00, 0x2123, 0), 0x22);
  SetPort(0x01FFFF);
  Write(0x2180, 0xA1);
  Write(0x2180, 0xA2);
  EXPECT_EQ(WorkRAM[0x1FFFF], 0xA1);
  EXPECT_EQ(WorkRAM[0x00000], 0xA2);
  SetPort(0xFE0010);  // only bit 0 of the third byte counts
  Write(0x2180, 0xA3);
  EXPECT_EQ(WorkRAM[0x0010], 0xA3);
}

TEST_F(SFCMachine, GeneralDMAPatternsWrapAndCount) {
  // The A-bus address wraps within its bank: from $00:FFFE the third byte
  // comes from $00:0000, work RAM, which the port refuses.
  Data(0xFFFE, {0x10, 0x20});
  Data(0x9000, {0x42});
  Load();
  SetPort(0x3000);
  Channel(0, 0x00, 0x80, 0x00FFFE, 4);  // +1 from $FFFE: $FFFE, $FFFF, $0000, $0001
  SFC_BusWrite(0x00, 0x0000, 0x30);
  SFC_BusWrite(0x00, 0x0001, 0x40);
  Write(0x420B, 1);
  Frame();
  EXPECT_EQ(WorkRAM[0x3000], 0x10);
  EXPECT_EQ(WorkRAM[0x3001], 0x20);
  EXPECT_EQ(WRAMPortAddress, 0x3002u);
  EXPECT_EQ(WorkRAM[0x3002], 0x00);
  EXPECT_EQ(MDMAEN, 0);
  EXPECT_EQ(Read(0x4305) | (Read(0x4306) << 8), 0);
  EXPECT_EQ(Read(0x4303), 0x00);  // address now $0002
  // Pattern 1 from a fixed source alternates $2180 and $2181: every second
  // byte moves the port address instead of landing.
  SetPort(0x3100);
  Channel(0, 0x09, 0x80, 0x009000, 4);
  Write(0x420B, 1);
  Frame();
  EXPECT_EQ(WorkRAM[0x3100], 0x42);
  EXPECT_EQ(WorkRAM[0x3142], 0x42);
  EXPECT_EQ(WRAMPortAddress, 0x3142u);
  // B bus to A bus with a decrementing address: a sound port into work RAM.
  // Port 0 holds $AA, the sound unit's boot program's ready signal.
  WorkRAM[0x0102] = 0;
  Channel(0, 0x90, 0x40, 0x7E0105, 3);
  Write(0x420B, 1);
  Frame();
  EXPECT_EQ(WorkRAM[0x0105], 0xAA);
  EXPECT_EQ(WorkRAM[0x0103], 0xAA);
  EXPECT_NE(WorkRAM[0x0102], 0xAA);
  EXPECT_EQ(Read(0x4302) | (Read(0x4303) << 8), 0x0102);
}

TEST_F(SFCMachine, DMATakesTheBusInSlotsAlignedToFourClocks) {
  // SEI, CLC, XCE, LDA #$01, STA $420B, then NOPs.
  Program({0x78, 0x18, 0xFB, 0xA9, 0x01, 0x8D, 0x0B, 0x42, 0xEA, 0xEA, 0xEA, 0xEA, 0x80, 0xFE});
  Data(0x9000, {0x11, 0x22});
  Load();
  SetPort(0x5000);
  Channel(0, 0x00, 0x80, 0x009000, 2);
  // Up to the write: the core's step that stores to $420B.
  while (SFCStepProc == SFC_CPU_Execute) Sched_RunNext();
  uint32_t pcAtWrite = SFCCPU.R.PC;
  // The request lets the core run one more bus cycle before the DMA begins.
  while (SFCStepProc == SFC_DMA_Request) Sched_RunNext();
  EXPECT_EQ(SFCDMAActive, 1);
  std::vector<uint8_t> firstByteClock;
  uint32_t port = WRAMPortAddress;
  while (SFCDMAActive) {
    uint8_t before = SFCClockCounter;
    Sched_RunNext();
    if (WRAMPortAddress != port) {
      firstByteClock.push_back(before);
      port = WRAMPortAddress;
    }
  }
  ASSERT_EQ(firstByteClock.size(), 2u);
  // Slots start on clocks whose counter is 1 past a multiple of 4, 4 apart.
  EXPECT_EQ(firstByteClock[0] & 3, 1);
  EXPECT_EQ(static_cast<uint8_t>(firstByteClock[1] - firstByteClock[0]), 4);
  EXPECT_EQ(WorkRAM[0x5000], 0x11);
  EXPECT_EQ(WorkRAM[0x5001], 0x22);
  EXPECT_EQ(SFCCPU.R.PC, pcAtWrite + 1) << "one more micro-step (the NOP's fetch) before the DMA";
}

// The work-RAM port's write handler with a stop after a given byte: a
// debugger's stop that ends the run inside a DMA. It also counts the
// bytes that still reach the port in the same run after the stop.
TBusHandler portWrite = nullptr;
uint32_t bytesToStop = 0, bytesAfterStop = 0;
bool stopped = false;
void StoppingPortWrite(uint32_t low) {
  if (stopped && SFCRunTarget == 0) bytesAfterStop++;
  portWrite(low);
  if (bytesToStop && --bytesToStop == 0) {
    stopped = true;
    SFC_EndRun();
  }
}

// The DMA's slots run one after another inside the S-CPU's event; a stop
// ends that run right after the slot that asked for it, and the machine
// then goes on exactly as it would have without the stop.
TEST_F(SFCMachine, StopInsideADMAEndsTheRunAtItsSlot) {
  std::vector<uint8_t> ramp(0x6000);
  for (size_t i = 0; i < ramp.size(); i++) ramp[i] = static_cast<uint8_t>(i * 5 + 1);
  Data(0x9000, ramp);
  struct Trail {
    std::vector<uint8_t> memory;
    uint32_t time = 0;
    uint16_t line = 0;
  };
  auto run = [&](uint32_t stopAfter) {
    Load();
    SetPort(0x10000);
    Channel(0, 0x00, 0x80, 0x009000, static_cast<uint16_t>(ramp.size()));
    Write(0x420B, 1);
    portWrite = SFCBBusWriteTable[0x80];
    SFCBBusWriteTable[0x80] = StoppingPortWrite;
    bytesToStop = stopAfter;
    bytesAfterStop = 0;
    stopped = false;
    Trail t;
    const uint32_t start = SchedTime;
    SFCVCounter = 0;
    while (SFCVCounter < 100) SFC_RunLine();  // a stop inside a line goes on at once
    t.line = SFCVCounter;
    FinishFrame();
    Frame();
    SFCBBusWriteTable[0x80] = portWrite;
    t.memory.assign(WorkRAM, WorkRAM + 0x20000);
    t.time = SchedTime - start;
    return t;
  };
  const Trail plain = run(0);
  ASSERT_FALSE(stopped);
  for (uint32_t at : {1000u, 1001u, 4567u}) {
    const Trail withStop = run(at);
    EXPECT_TRUE(stopped) << at;
    EXPECT_EQ(bytesAfterStop, 0u) << "a slot ran after the stop in the same run, byte " << at;
    EXPECT_TRUE(withStop.memory == plain.memory) << at;
    EXPECT_EQ(withStop.time, plain.time) << at;
    EXPECT_EQ(withStop.line, plain.line) << at;
  }
  EXPECT_EQ(WorkRAM[0x10000 + 4567], ramp[4567]);
}

// A ROM half's read handler as something other than the ROM would install
// it (a debugger's watch, a chip's window): the low address byte ^ $5A.
void MarkedRead(uint32_t address) { DataBus = static_cast<uint8_t>(address ^ 0x5A); }
// The work-RAM port's write handler that puts MarkedRead on $00:8000-$FFFF
// after its second byte.
void SwappingPortWrite(uint32_t low) {
  portWrite(low);
  if (WRAMPortAddress == 0x6002) ReadHandlers[kSFCBankHalfBase + 1] = MarkedRead;
}

// A general DMA reads every byte through whatever handler the tables hold
// at that moment, as the core would: ROM, registers seen on the A bus, a
// replaced handler, and one replaced in the middle of the transfer.
TEST_F(SFCMachine, GeneralDMAReadsThroughTheHandlerTablesAtEachByte) {
  struct Case {
    const char* name;
    uint32_t source;
    void (*setUp)();
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {"ROM", 0x009000, [] {}, {0x11, 0x22, 0x33, 0x44}},
      {"the divider's registers", 0x004214,
       [] {
         Write(0x4204, 0x34);
         Write(0x4205, 0x12);
         Write(0x4206, 0x10);  // $1234 / $10: $0123 remainder 4
         Frame();
       },
       {0x23, 0x01, 0x04, 0x00}},
      {"replaced handler", 0x009000, [] { ReadHandlers[kSFCBankHalfBase + 1] = MarkedRead; },
       {0x5A, 0x5B, 0x58, 0x59}},
      {"handler replaced after two bytes", 0x009000,
       [] { SFCBBusWriteTable[0x80] = SwappingPortWrite; }, {0x11, 0x22, 0x58, 0x59}},
  };
  Data(0x9000, {0x11, 0x22, 0x33, 0x44});
  for (const Case& c : cases) {
    Load();
    portWrite = SFCBBusWriteTable[0x80];
    SetPort(0x6000);
    const auto n = static_cast<uint16_t>(c.expected.size());
    Channel(0, 0x00, 0x80, c.source, n);
    c.setUp();
    Write(0x420B, 1);
    Frame();
    SFCBBusWriteTable[0x80] = portWrite;
    EXPECT_EQ(std::vector<uint8_t>(WorkRAM + 0x6000, WorkRAM + 0x6000 + n), c.expected) << c.name;
    EXPECT_EQ(WRAMPortAddress, 0x6000u + n) << c.name;
  }
}

// Work RAM's 8 KB mirror shown in a bank half, as a board could map it: a
// transfer into video memory through it wraps inside the 8 KB as its
// handler does.
TEST_F(SFCMachine, GeneralDMAThroughTheWorkRAMMirrorWrapsInsideIt) {
  Load();
  ReadHandlers[kSFCBankHalfBase + 1] = SFC_WRAMReadLow;  // $00:8000-$FFFF
  std::vector<uint8_t> expected;
  for (int i = 0; i < 16; i++) {
    const uint32_t at = (0x1FF8u + static_cast<uint32_t>(i)) & 0x1FFF;
    WorkRAM[at] = static_cast<uint8_t>(0x31 + i);
    expected.push_back(static_cast<uint8_t>(0x31 + i));
  }
  Write(0x2100, 0x80);  // forced blank: the port writes land
  Write(0x2115, 0x00);  // the address steps after the low byte
  Write(0x2116, 0x00);
  Write(0x2117, 0x00);
  Channel(0, 0x00, 0x18, 0x009FF8, 16);
  Write(0x420B, 1);
  Frame();
  EXPECT_EQ(std::vector<uint8_t>(SFCVRAM, SFCVRAM + 16), expected);
}

TEST_F(SFCMachine, WorkRAMPortRefusesWorkRAMTransfers) {
  Load();
  for (int i = 0; i < 16; i++) WorkRAM[i] = static_cast<uint8_t>(0xC0 + i);
  SetPort(0x8000);
  Channel(0, 0x00, 0x80, 0x7E0000, 16);
  Write(0x420B, 1);
  Frame();
  EXPECT_EQ(WRAMPortAddress, 0x8000u);
  EXPECT_EQ(WorkRAM[0x8000], 0);
  Channel(0, 0x80, 0x80, 0x7F0000, 4);  // from the port into work RAM
  Write(0x420B, 1);
  Frame();
  EXPECT_EQ(WRAMPortAddress, 0x8000u);
}

struct HDMACase {
  const char* name;
  std::vector<uint8_t> table;
  std::vector<uint8_t> written;
};

TEST_F(SFCMachine, HDMATablesRunFromLineZeroEveryFrame) {
  const HDMACase cases[] = {
      {"1, x, 0 writes once", {0x01, 0x77, 0x00}, {0x77}},
      {"$83 repeats three lines", {0x83, 0x51, 0x52, 0x53, 0x00}, {0x51, 0x52, 0x53}},
      {"$03 writes its first line only", {0x03, 0x61, 0x02, 0x62, 0x00}, {0x61, 0x62}},
  };
  for (const HDMACase& k : cases) {
    rom.assign(0x8000, 0xFF);
    Program({0x78, 0x18, 0xFB, 0x80, 0xFE});
    Header(0x01);
    Data(0x9000, k.table);
    Load();
    std::memset(WorkRAM + 0x7000, 0, 0x100);
    SetPort(0x7000);
    Channel(0, 0x00, 0x80, 0x009000, 0);
    Write(0x420C, 1);
    Frame();
    std::vector<uint8_t> got(WorkRAM + 0x7000, WorkRAM + 0x7000 + k.written.size());
    EXPECT_EQ(got, k.written) << k.name;
    EXPECT_EQ(WRAMPortAddress, 0x7000u + k.written.size()) << k.name;
    Frame();  // the table starts again at the next frame
    EXPECT_EQ(WRAMPortAddress, 0x7000u + 2 * k.written.size()) << k.name;
  }
}

TEST_F(SFCMachine, IndirectHDMAReadsItsDataThroughTheTableAddress) {
  // Entry: 2 lines, no repeat, data at $00:A000; then the end. Bank $00 is
  // the indirect bank ($43x7).
  Data(0x9000, {0x02, 0x00, 0xA0, 0x00, 0x5C});
  Data(0xA000, {0x66});
  Load();
  std::memset(WorkRAM + 0x7000, 0, 0x10);
  SetPort(0x7000);
  Channel(0, 0x40, 0x80, 0x009000, 0);
  Write(0x4307, 0x00);
  Write(0x420C, 1);
  Frame();
  EXPECT_EQ(WorkRAM[0x7000], 0x66);
  EXPECT_EQ(WRAMPortAddress, 0x7001u);
  // The table ended with the channel alone: only one address byte was
  // read (the byte after the 0), and the low byte became 0.
  EXPECT_EQ(Read(0x4305), 0x00);
  EXPECT_EQ(Read(0x4306), 0x5C);
  EXPECT_EQ(Read(0x4308) | (Read(0x4309) << 8), 0x9005);
}

TEST_F(SFCMachine, HDMAPassesRunBetweenUnitsOfAGeneralDMA) {
  std::vector<uint8_t> ramp(3000);
  for (size_t i = 0; i < ramp.size(); i++) ramp[i] = static_cast<uint8_t>(i & 0x7F);
  Data(0x9000, ramp);
  std::vector<uint8_t> table = {0x80 | 100};
  table.insert(table.end(), 100, 0xEE);
  table.push_back(0);
  Data(0xC000, table);
  Load();
  std::memset(WorkRAM + 0x8000, 0, 0x8000);
  SetPort(0x8000);
  Channel(1, 0x00, 0x80, 0x00C000, 0);
  Write(0x420C, 2);
  Frame();  // the HDMA alone: 100 bytes
  ASSERT_EQ(WRAMPortAddress, 0x8064u);
  SetPort(0x9000);
  Channel(0, 0x00, 0x80, 0x009000, static_cast<uint16_t>(ramp.size()));
  Write(0x420B, 1);
  Frame();
  std::vector<uint8_t> out(WorkRAM + 0x9000, WorkRAM + WRAMPortAddress);
  std::vector<uint8_t> data;
  size_t firstData = out.size(), lastData = 0, hdmaAmid = 0, hdma = 0;
  for (size_t i = 0; i < out.size(); i++) {
    if (out[i] == 0xEE) {
      hdma++;
      continue;
    }
    data.push_back(out[i]);
    firstData = std::min(firstData, i);
    lastData = i;
  }
  for (size_t i = firstData; i < lastData; i++) hdmaAmid += out[i] == 0xEE;
  EXPECT_EQ(data, ramp);
  EXPECT_EQ(hdma, 100u);
  EXPECT_GT(hdmaAmid, 5u) << "HDMA bytes interleave with the general DMA";
}

// A program that starts a long general DMA and HDMA together, as plotting
// programs do that move their picture with a general DMA on the channel
// their HDMA uses. Channel 0 moves 65536 bytes, channel 1 256, both from
// the fixed byte at $9000 into the work-RAM port at $00:8000; $9000 is also
// the HDMA table: one line writing $77, then the end. The transfer spans
// the frame start, where HDMA sets its channels up: a general transfer on
// an HDMA channel ends there (its MDMAEN bit clears), one pending on such a
// channel never starts, and one on another channel goes on.
TEST_F(SFCMachine, HDMASetUpEndsAGeneralDMAOnItsChannel) {
  struct Row {
    const char* name;
    uint8_t hdmaen, mdmaen;
    uint32_t generalBytes;  // 0: cut at the frame start
  } rows[] = {
      {"HDMA on the running channel", 0x01, 0x01, 0},
      {"HDMA on another channel", 0x02, 0x01, 0x10000},
      {"HDMA on a channel still waiting", 0x02, 0x03, 0x10000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<uint8_t> code = {0x78, 0x18, 0xFB};  // SEI, CLC, XCE
    auto store = [&](uint16_t address, uint8_t value) {  // LDA #value, STA address
      code.insert(code.end(), {0xA9, value, 0x8D, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)});
    };
    store(0x2181, 0x00);
    store(0x2182, 0x80);
    store(0x2183, 0x00);
    for (uint16_t base : {0x4300, 0x4310}) {
      const uint8_t regs[7] = {0x08, 0x80, 0x00, 0x90, 0x00, 0x00, static_cast<uint8_t>(base == 0x4300 ? 0x00 : 0x01)};
      for (uint16_t i = 0; i < 7; i++) store(static_cast<uint16_t>(base + i), regs[i]);
    }
    store(0x420C, row.hdmaen);
    store(0x420B, row.mdmaen);
    code.insert(code.end(), {0x80, 0xFE});
    rom.assign(0x8000, 0xFF);
    std::copy(code.begin(), code.end(), rom.begin());
    Header(0x01);
    Data(0x9000, {0x01, 0x77, 0x00});
    Load();
    auto count = [](uint8_t value) {
      return static_cast<uint32_t>(std::count(WorkRAM + 0x8000, WorkRAM + WRAMPortAddress, value));
    };
    Frame();
    ASSERT_EQ(MDMAEN & 1, 1) << "the transfer runs into the next frame";
    const uint32_t beforeFrameStart = count(0x01);
    Frame();
    Frame();
    EXPECT_EQ(MDMAEN, 0);
    EXPECT_EQ(count(0x77), 2u) << "HDMA runs every frame";
    if (row.generalBytes) {
      EXPECT_EQ(count(0x01), row.generalBytes);
      continue;
    }
    EXPECT_EQ(count(0x01), beforeFrameStart) << "no general byte after the frame start";
    EXPECT_EQ(Read(0x4305) | (Read(0x4306) << 8), 0x10000 - static_cast<int>(beforeFrameStart));
  }
}

TEST_F(SFCMachine, AutoJoypadReadsThePadDevice) {
  Load();
  Keymaps_SetDefaults();
  Port_ResetHooks();
  SFCPadAttach();
  std::memset(KeyState, 0, sizeof(KeyState));
  KeyState[JoyMaps[0].Key(1)] = 1;  // B: the first bit, so JOY1 bit 15
  KeyState[JoyMaps[0].Key(5)] = 1;  // Up: bit 11
  Write(0x4200, 0x01);
  Frame();
  EXPECT_EQ(Read(0x4218) | (Read(0x4219) << 8), 0x8800);
  EXPECT_EQ(Read(0x421A) | (Read(0x421B) << 8), 0x0000);  // nothing on port 2
  // Busy from line 225 to 229 only.
  SFCVCounter = 0;
  while (SFCVCounter < 226) SFC_RunLine();
  EXPECT_EQ(Read(0x4212) & 1, 1);
  while (SFCVCounter < 230) SFC_RunLine();
  EXPECT_EQ(Read(0x4212) & 1, 0);
  FinishFrame();
  // With the automatic read off, the pad keeps its bits for the program.
  Write(0x4200, 0x00);
  KeyState[JoyMaps[0].Key(1)] = 0;
  Frame();
  EXPECT_EQ(Read(0x4218) | (Read(0x4219) << 8), 0x8800);
  std::memset(KeyState, 0, sizeof(KeyState));
  Port_ResetHooks();
}

// ---- save states ----

std::vector<uint8_t> WorkRAMCopy() { return std::vector<uint8_t>(WorkRAM, WorkRAM + 0x20000); }
uint32_t FrameCRC() {
  return CRC32_Update(0, reinterpret_cast<const uint8_t*>(FrameBitmap),
                      static_cast<size_t>(FrameWidth) * FrameHeight * 4);
}

// What a few frames leave behind: work RAM, video and sound memory, the
// sound unit's processors and the SPC700's cycles, the picture, the sound
// block and the scheduler's time.
// With watch, an event of its own comes every 40 clocks and a bit, at
// times no clock lines up with; Overtaken counts the times it came while
// the S-CPU's last run already ended after it, Watched all of them.
struct TMachineTrail {
  std::vector<uint8_t> Memory;
  uint32_t Picture = 0, Sound = 0, Time = 0, Overtaken = 0, Watched = 0;
};

TSchedEvent watchEvent{};
uint32_t overtaken = 0, watched = 0;
void CheckOvertaken() {
  watched++;
  if (SFCCPURunStart > SchedTime) overtaken++;
  Sched_InsertEvent(&watchEvent);
}

TMachineTrail RunFrames(const std::string& image, int frames, bool watch = false) {
  TMachineTrail t;
  std::memset(WorkRAM, 0, 0x20000);  // the shared buffer keeps what the last load left
  EXPECT_TRUE(GamePak_Load(image));
  const uint32_t smpCycles = SMPCycleCounter;
  overtaken = watched = 0;
  if (watch) {
    Sched_SetupEvent(watchEvent, "WATCH", 40 * kSFCClockTicks + 1234, CheckOvertaken);
    Sched_AddEvent(watchEvent);
  }
  for (int i = 0; i < frames; i++) {
    Main_RunFrame();
    t.Sound = CRC32_Update(t.Sound, reinterpret_cast<const uint8_t*>(MixBuffer),
                           sizeof(int16_t) * 2 * static_cast<size_t>(SamplesPerFrame));
  }
  t.Memory = WorkRAMCopy();
  t.Memory.insert(t.Memory.end(), SFCVRAM, SFCVRAM + kSFCVRAMSize);
  t.Memory.insert(t.Memory.end(), APURAM, APURAM + kAPURAMSize);
  // The sound unit's processors as they stand, though nothing sounds.
  const auto bytes = [&t](const auto& object) {
    const auto* b = reinterpret_cast<const uint8_t*>(&object);
    t.Memory.insert(t.Memory.end(), b, b + sizeof(object));
  };
  bytes(DSP);
  bytes(SMPCore);
  bytes(SMPIO);
  bytes(static_cast<uint32_t>(SMPCycleCounter - smpCycles));
  t.Picture = FrameCRC();
  t.Time = SchedTime;
  t.Overtaken = overtaken;
  t.Watched = watched;
  if (watch) Sched_CancelEvent(watchEvent);
  GamePak_Dismantle();
  return t;
}

// The clock runs several S-CPU clocks in one event where nothing but the
// counters can move: through a bus cycle, a DMA slot, or WAI. Each program
// must come out exactly as with one event per clock. The timer programs log
// the H position latched at every IRQ, so a clock out of place shows.
TEST_F(SFCMachine, ClockRunsMatchSingleClocks) {
  // Native mode, the H timer at dot 100 (every line with NMITIMEN $10, on
  // line 50 only with $30), then WAI in a loop. The IRQ handler
  // acknowledges, latches the counters and logs OPHCT's low byte at
  // $0100 + n.
  auto timerImage = [this](uint8_t nmitimen, const char* name) {
    Program({0x78, 0x18, 0xFB,                  // SEI CLC XCE
             0xA9, 0x64, 0x8D, 0x07, 0x42,      // HTIME = 100
             0x9C, 0x08, 0x42,                  //
             0xA9, 0x32, 0x8D, 0x09, 0x42,      // VTIME = 50
             0x9C, 0x0A, 0x42,                  //
             0xA9, nmitimen, 0x8D, 0x00, 0x42,  // NMITIMEN
             0x58, 0xCB, 0x80, 0xFD});          // CLI, WAI, BRA to the WAI
    Data(0x8F00, {0xAD, 0x11, 0x42,             // LDA $4211
                  0xAD, 0x37, 0x21,             // LDA $2137
                  0xAD, 0x3C, 0x21,             // LDA $213C
                  0xA6, 0x00, 0x9D, 0x00, 0x01, // LDX $00, STA $0100,X
                  0xE6, 0x00, 0x40});           // INC $00, RTI
    const std::string path = folders.Path(name);
    testing_support::WriteFile(path, rom);
    return path;
  };
  // The H timer every line (VMatch stays 1) and a general DMA of 8 KB
  // from $00:4211, a fixed source, into work RAM through the port: every
  // byte is TIMEUP as its slot read (and cleared) it, so the bytes show at
  // which slot each line's timer fired.
  auto dmaTimerImage = [this]() {
    Program({0x78, 0x18, 0xFB,                  // SEI CLC XCE
             0xA9, 0x64, 0x8D, 0x07, 0x42,      // HTIME = 100
             0x9C, 0x08, 0x42,                  //
             0xA9, 0x08, 0x8D, 0x00, 0x43,      // channel 0: fixed source, pattern 0
             0xA9, 0x80, 0x8D, 0x01, 0x43,      // to $2180
             0xA9, 0x11, 0x8D, 0x02, 0x43,      // from $00:4211
             0xA9, 0x42, 0x8D, 0x03, 0x43,      //
             0x9C, 0x04, 0x43,                  //
             0x9C, 0x05, 0x43,                  // $2000 bytes
             0xA9, 0x20, 0x8D, 0x06, 0x43,      //
             0x9C, 0x81, 0x21, 0x9C, 0x82, 0x21,  // port address $01:0000
             0xA9, 0x01, 0x8D, 0x83, 0x21,      //
             0xA9, 0x10, 0x8D, 0x00, 0x42,      // NMITIMEN: H timer
             0xA9, 0x01, 0x8D, 0x0B, 0x42,      // MDMAEN
             0xCB, 0x80, 0xFD});                // WAI, BRA to the WAI
    const std::string path = folders.Path("dma.sfc");
    testing_support::WriteFile(path, rom);
    return path;
  };
  // A loop of plain bus cycles that starts a multiplication and a division
  // and reads their registers after a delay that changes with X: each log
  // byte ($0200,X product, $0300,X quotient, $0400,X remainder) shows how
  // many steps the unit had taken, so a step out of place shows.
  auto mulDivImage = [this]() {
    Program({0x78, 0xA2, 0x00,                  // SEI, LDX #0
             0xA9, 0x5B, 0x8D, 0x02, 0x42,      // loop: WRMPYA = $5B
             0x8A, 0x8D, 0x03, 0x42,            // TXA, WRMPYB = X: multiply
             0x29, 0x07, 0xA8, 0x88, 0x10, 0xFD,  // delay of X & 7
             0xAD, 0x16, 0x42, 0x9D, 0x00, 0x02,  // LDA $4216, STA $0200,X
             0x8E, 0x04, 0x42, 0x9C, 0x05, 0x42,  // WRDIV = X
             0xA9, 0x07, 0x8D, 0x06, 0x42,      // WRDIVB = 7: divide
             0x8A, 0x4A, 0x29, 0x0F, 0xA8, 0x88, 0x10, 0xFD,  // delay of X / 2 & 15
             0xAD, 0x14, 0x42, 0x9D, 0x00, 0x03,  // LDA $4214, STA $0300,X
             0xAD, 0x16, 0x42, 0x9D, 0x00, 0x04,  // LDA $4216, STA $0400,X
             0xE8, 0xD0, 0xC9, 0x80, 0xC7});    // INX, BNE loop, BRA loop
    const std::string path = folders.Path("muldiv.sfc");
    testing_support::WriteFile(path, rom);
    return path;
  };
  // The H timer switched on and off from a loop of plain bus cycles, on
  // for a stretch that changes with X (up to more than a line); TIMEUP as
  // read at the end of each stretch goes to $0200,X. The dot counter must
  // stand right whenever the timer is switched on.
  auto timerWindowImage = [this]() {
    Program({0x78, 0xA9, 0x64, 0x8D, 0x07, 0x42,  // SEI, HTIME = 100
             0x9C, 0x08, 0x42, 0xA2, 0x00,        // LDX #0
             0xA9, 0x10, 0x8D, 0x00, 0x42,        // loop: NMITIMEN = $10
             0x8A, 0x29, 0x1F, 0xA8, 0x88, 0x10, 0xFD,  // delay of X & 31
             0xAD, 0x11, 0x42, 0x9D, 0x00, 0x02,  // LDA $4211, STA $0200,X
             0x9C, 0x00, 0x42,                    // NMITIMEN = 0
             0x8A, 0x4A, 0x4A, 0x29, 0x1F, 0xA8, 0x88, 0x10, 0xFD,  // delay of X / 4 & 31
             0xE8, 0xD0, 0xDF, 0x80, 0xDD});      // INX, BNE loop, BRA loop
    const std::string path = folders.Path("timerwindow.sfc");
    testing_support::WriteFile(path, rom);
    return path;
  };
  // General DMAs in a row, again and again, with an HDMA channel
  // writing on every line: pattern 1 into video memory (forced blank) from
  // $00:FF00 on, wrapping into work RAM; from $00:8105 downwards into the
  // work-RAM port, leaving the ROM below $8000; a fixed source into video
  // memory with an odd count; then an odd count into video memory through
  // another port set. After each, the H and V position latched and logged
  // at $0200 + n and $0300 + n.
  auto dmaMixImage = [this]() {
    std::vector<uint8_t> code = {0x78, 0x18, 0xFB,      // SEI CLC XCE
                                 0xA9, 0x80, 0x8D, 0x00, 0x21,  // INIDISP: forced blank
                                 0x8D, 0x15, 0x21};             // VMAINC $80
    auto store = [&](uint16_t at, uint8_t v) {
      if (v) code.insert(code.end(), {0xA9, v, 0x8D, static_cast<uint8_t>(at), static_cast<uint8_t>(at >> 8)});
      else code.insert(code.end(), {0x9C, static_cast<uint8_t>(at), static_cast<uint8_t>(at >> 8)});
    };
    auto channel = [&](int n, uint8_t control, uint8_t b, uint32_t a, uint16_t count) {
      const uint16_t base = static_cast<uint16_t>(0x4300 + 16 * n);
      const uint8_t bytes[7] = {control, b, static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8),
                                static_cast<uint8_t>(a >> 16), static_cast<uint8_t>(count),
                                static_cast<uint8_t>(count >> 8)};
      for (uint16_t i = 0; i < 7; i++) store(static_cast<uint16_t>(base + i), bytes[i]);
    };
    channel(7, 0x00, 0x26, 0x009800, 0);  // HDMA: WH0 from the table at $9800
    store(0x420C, 0x80);
    code.insert(code.end(), {0xA2, 0x00});  // LDX #0
    const size_t loop = code.size();
    for (uint16_t r : {0x2116, 0x2117, 0x2181, 0x2182}) store(r, 0);
    store(0x2183, 1);  // port at $01:0000
    channel(0, 0x01, 0x18, 0x00FF00, 0x0300);
    channel(1, 0x10, 0x80, 0x008105, 0x0200);
    channel(2, 0x09, 0x18, 0x009000, 0x0101);
    store(0x420B, 0x07);
    // Then pattern 1 again through the other port set: the address stepped
    // by 32 after the low byte, remapped.
    store(0x2115, 0x0D);
    channel(3, 0x01, 0x18, 0x009000, 0x0181);
    store(0x420B, 0x08);
    store(0x2115, 0x80);
    code.insert(code.end(), {0xAD, 0x37, 0x21,     // LDA $2137
                             0xAD, 0x3C, 0x21,     // LDA $213C
                             0x9D, 0x00, 0x02,     // STA $0200,X
                             0xAD, 0x3D, 0x21,     // LDA $213D
                             0x9D, 0x00, 0x03,     // STA $0300,X
                             0xE8, 0x80});         // INX, BRA to the loop
    code.push_back(static_cast<uint8_t>(static_cast<int>(loop) - static_cast<int>(code.size()) - 1));
    Data(0x8000, code);
    std::vector<uint8_t> table;
    for (int part = 0; part < 2; part++) {
      table.push_back(0xF0);  // 112 lines, a byte on each
      for (int i = 0; i < 112; i++) table.push_back(static_cast<uint8_t>(i * 3 + part));
    }
    table.push_back(0);
    Data(0x9800, table);
    std::vector<uint8_t> ramp(0x100);
    for (size_t i = 0; i < ramp.size(); i++) ramp[i] = static_cast<uint8_t>(i * 7 + 3);
    Data(0x9000, ramp);
    const std::string path = folders.Path("dmamix.sfc");
    testing_support::WriteFile(path, rom);
    return path;
  };
  // The four loops that poll HVBJOY (LDA with BPL and BMI for the
  // vertical blank, BIT with BVC and BVS for the horizontal one), the H
  // position latched after the first and third, the V position after the
  // first, logged at $0200 + n, $0400 + n and $0300 + n. Any pass the clock
  // moves over in the wrong place shifts them.
  auto pollingImage = [this]() {
    auto latch = [](uint8_t page) {
      return std::vector<uint8_t>{0xAD, 0x37, 0x21, 0xAD, 0x3C, 0x21, 0x9D, 0x00, page};  // LDA $2137 $213C, STA
    };
    std::vector<uint8_t> code = {0x78, 0x18, 0xFB, 0xA2, 0x00};  // SEI CLC XCE, LDX #0
    const size_t loop = code.size();
    auto add = [&](const std::vector<uint8_t>& bytes) { code.insert(code.end(), bytes.begin(), bytes.end()); };
    add({0xAD, 0x12, 0x42, 0x10, 0xFB});  // LDA $4212, BPL back
    add(latch(0x02));
    add({0xAD, 0x3D, 0x21, 0x9D, 0x00, 0x03});  // LDA $213D, STA $0300,X
    add({0xAD, 0x12, 0x42, 0x30, 0xFB});  // LDA $4212, BMI back
    add({0x2C, 0x12, 0x42, 0x50, 0xFB});  // BIT $4212, BVC back
    add(latch(0x04));
    add({0x2C, 0x12, 0x42, 0x70, 0xFB});  // BIT $4212, BVS back
    add({0xE8, 0x80});  // INX, BRA to the loop
    code.push_back(static_cast<uint8_t>(static_cast<int>(loop) - static_cast<int>(code.size()) - 1));
    Data(0x8000, code);
    const std::string path = folders.Path("polling.sfc");
    testing_support::WriteFile(path, rom);
    return path;
  };
  struct Case {
    const char* name;
    std::string image;
    int frames;
    bool watch = false;
    // Work-RAM address of 256 log bytes the program writes (0: none); they
    // must not all be the same.
    uint32_t log = 0;
    // The program waits in HVBJOY polling loops and leaves the sound unit
    // waiting in its boot program: the runs must move over some passes of
    // both.
    bool polls = false;
  };
  const std::string dmaMix = dmaMixImage(), polling = pollingImage();
  const Case cases[] = {
      {"H timer every line", timerImage(0x10, "h.sfc"), 3},
      {"general DMAs into video memory and the port around HDMA", dmaMix, 4},
      // Another event falls inside the DMAs' rows of slots all the time.
      {"the same with an event every 40 clocks", dmaMix, 1, true},
      {"H and V timer", timerImage(0x30, "hv.sfc"), 3},
      {"H timer read by a DMA", dmaTimerImage(), 2},
      {"multiply and divide", mulDivImage(), 4, false, 0x0300},
      {"H timer switched on and off", timerWindowImage(), 4, false, 0x0200},
      {"HVBJOY polling loops", polling, 6, false, 0x0400, true},
      // No pass fits between two events: none may be moved over.
      {"the same with an event every 40 clocks", polling, 1, true},
      {"demo", testing_support::SourceFolder() + "/demo/sfc/sfc-demo.sfc", 40},
      // A DMA of 16 KB of decoded bytes through most of every frame.
      {"S-DD1 demo", testing_support::SourceFolder() + "/demo/sdd1/sdd1-demo.sfc", 4, false, 0, true},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // A program that loads the sound unit through the ports and trades
  // bytes with it all the time: the sound unit runs behind the S-CPU in
  // blocks and must meet it at every port access exactly as its own event
  // did.
  const std::string roms = testing_support::TestRomsFolder();
  const std::string talker = roms + "/spc700/peterlemon-cputest-spc700/SPC700ADC.sfc";
  const bool haveTalker = !roms.empty() && testing_support::FileExists(talker);
  if (haveTalker) all.push_back({"sound-unit program", talker, 30});
  for (const Case& c : all) {
    SFCSingleClocks = true;
    const uint32_t passes = SFCPolledPasses, soundPasses = SFCSMPPolledPasses;
    const TMachineTrail single = RunFrames(c.image, c.frames, c.watch);
    EXPECT_EQ(SFCPolledPasses, passes) << c.name;
    EXPECT_EQ(SFCSMPPolledPasses, soundPasses) << c.name;
    SFCSingleClocks = false;
    const TMachineTrail runs = RunFrames(c.image, c.frames, c.watch);
    if (c.polls) { EXPECT_GT(SFCPolledPasses, passes) << c.name; }
    if (c.watch) { EXPECT_EQ(SFCPolledPasses, passes) << c.name; }
    // These programs leave the sound unit waiting in its boot program.
    if (c.polls) { EXPECT_GT(SFCSMPPolledPasses, soundPasses) << c.name; }
    EXPECT_EQ(runs.Overtaken, 0u) << c.name;
    EXPECT_EQ(runs.Watched, single.Watched) << c.name;
    EXPECT_TRUE(runs.Memory == single.Memory) << c.name;

    EXPECT_EQ(runs.Picture, single.Picture) << c.name;
    EXPECT_EQ(runs.Sound, single.Sound) << c.name;
    EXPECT_EQ(runs.Time, single.Time) << c.name;
    if (c.frames == 2) {
      // The timer's flag in one byte for each line whose H 100 the DMA's
      // slots ran through.
      int flagged = 0;
      for (int b = 0; b < 0x2000; b++) flagged += (runs.Memory[0x10000 + b] & 0x80) != 0;
      EXPECT_EQ(flagged, 49) << c.name;
    }
    if (c.frames == 3) {
      EXPECT_NE(runs.Memory[0], 0) << c.name << ": the IRQ never came";
    }
    if (c.log) {
      const auto log = runs.Memory.begin() + c.log;
      EXPECT_NE(std::count(log, log + 256, log[0]), 256) << c.name << ": the log shows nothing";
    }
  }
  if (!haveTalker) MORVANE_TESTROMS_MISSING(talker << " is not present");
}

// A state saved between two lines, where the clock's runs went on inside
// one event and the sound unit ran behind the S-CPU, loads and continues
// as the machine went on without the save.
TEST_F(SFCMachine, StateSavedInsideABatchedFrameContinuesIdentically) {
  const std::string demo = testing_support::SourceFolder() + "/demo/sfc/sfc-demo.sfc";
  ASSERT_TRUE(GamePak_Load(demo));
  for (int i = 0; i < 20; i++) Main_RunFrame();
  SFCVCounter = 0;
  while (SFCVCounter < 150) SFC_RunLine();
  ASSERT_TRUE(State_SaveFile(demo));
  auto goOn = [] {
    FinishFrame();
    for (int i = 0; i < 5; i++) Frame();
    std::vector<uint8_t> trail = WorkRAMCopy();
    trail.insert(trail.end(), SFCVRAM, SFCVRAM + kSFCVRAMSize);
    trail.insert(trail.end(), APURAM, APURAM + kAPURAMSize);
    return trail;
  };
  const std::vector<uint8_t> expected = goOn();
  const uint32_t expectedCRC = FrameCRC();
  TSPC700Registers smpBefore;
  SFC_SMP_GetRegisters(smpBefore);
  ASSERT_TRUE(State_LoadFile(demo));
  EXPECT_EQ(SFCVCounter, 150);
  EXPECT_TRUE(goOn() == expected);
  EXPECT_EQ(FrameCRC(), expectedCRC);
  TSPC700Registers smpAfter;
  SFC_SMP_GetRegisters(smpAfter);
  EXPECT_EQ(smpAfter.PC, smpBefore.PC);
  EXPECT_EQ(WorkRAM[0] | (WorkRAM[1] << 8), 23);  // frame counter
}

TEST_F(SFCMachine, DemoSaveLoadAndTheNextFramesAreIdentical) {
  ASSERT_TRUE(GamePak_Load(testing_support::SourceFolder() + "/demo/sfc/sfc-demo.sfc"));
  for (int i = 0; i < 30; i++) Main_RunFrame();
  ASSERT_TRUE(State_SaveFile(testing_support::SourceFolder() + "/demo/sfc/sfc-demo.sfc"));
  for (int i = 0; i < 10; i++) Main_RunFrame();
  std::vector<uint8_t> expected = WorkRAMCopy();
  uint32_t expectedCRC = FrameCRC();
  T65816Registers before;
  SFC_CPU_GetRegisters(before);
  ASSERT_TRUE(State_LoadFile(testing_support::SourceFolder() + "/demo/sfc/sfc-demo.sfc"));
  for (int i = 0; i < 10; i++) Main_RunFrame();
  T65816Registers after;
  SFC_CPU_GetRegisters(after);
  EXPECT_TRUE(WorkRAMCopy() == expected);
  EXPECT_EQ(FrameCRC(), expectedCRC);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
  EXPECT_EQ(WorkRAM[0] | (WorkRAM[1] << 8), 37);  // frame counter
}

TEST_F(SFCMachine, StateSavedMidDMAResumesAtTheSameByte) {
  // Pattern 1 to $7F/$80: even units go to a sound port, odd ones to work
  // RAM, so a restart at the wrong unit byte shifts every byte after it.
  std::vector<uint8_t> ramp(0x6000);
  for (size_t i = 0; i < ramp.size(); i++) ramp[i] = static_cast<uint8_t>(i * 7);
  Data(0x9000, ramp);
  Load();
  SetPort(0x10000);
  Channel(0, 0x01, 0x7F, 0x009000, static_cast<uint16_t>(ramp.size()));
  Write(0x420B, 1);
  SFCVCounter = 0;
  SFC_RunLine();
  while (!(SFCDMAActive && DMAState == 1 && (DMAUnitIndex & 1)) && SFCVCounter < 200) SFC_RunLine();
  ASSERT_LT(SFCVCounter, 200) << "no line boundary inside an odd unit";
  uint16_t line = SFCVCounter;
  uint8_t unit = DMAUnitIndex;
  // A control byte written during the transfer takes effect only when the
  // channel is selected again: the transfer keeps pattern 1, after a load too.
  Write(0x4300, 0x00);
  ASSERT_TRUE(State_SaveFile(image));
  FinishFrame();
  Frame();
  std::vector<uint8_t> expected = WorkRAMCopy();
  ASSERT_TRUE(State_LoadFile(image));
  EXPECT_EQ(DMAUnitIndex, unit);
  SFCVCounter = line;  // the picture unit's block carries the line
  FinishFrame();
  Frame();
  EXPECT_TRUE(WorkRAMCopy() == expected);
}

// Offset of the data of the block with `tag` in a state file.
size_t BlockData(const std::vector<uint8_t>& file, const char* tag) {
  size_t at = 0;
  while (at + 8 <= file.size()) {
    uint32_t size = file[at + 4] | (file[at + 5] << 8) | (file[at + 6] << 16) | (file[at + 7] << 24);
    if (std::memcmp(file.data() + at, tag, 4) == 0) return at + 8;
    at += 8 + size;
  }
  return 0;
}

std::string DemoImage() { return testing_support::SourceFolder() + "/demo/sfc/sfc-demo.sfc"; }

// The demo's state as saved now, its date cleared.
std::vector<uint8_t> SavedDemoState() {
  EXPECT_TRUE(State_SaveFile(DemoImage()));
  std::vector<uint8_t> file = testing_support::ReadFile(State_FileName(DemoImage()));
  std::fill(file.begin() + 8 + 34, file.begin() + 8 + 38, 0);  // "BPS3", length, version, one, product
  return file;
}

// The picture and the sound of n frames, frame by frame.
std::vector<uint32_t> RunFrames(int n) {
  std::vector<uint32_t> crcs;
  for (int i = 0; i < n; i++) {
    Main_RunFrame();
    crcs.push_back(FrameCRC());
    crcs.push_back(CRC32_Update(0, reinterpret_cast<const uint8_t*>(MixBuffer), SamplesPerFrame * 4u));
  }
  return crcs;
}

// A state of the demo with one value its unit cannot take is refused before
// anything is applied, with the record and what is wrong; "State loaded."
// is not logged, and the machine runs on as if the load had not been tried.
// The DMA states that disagree with the channel masks would select a
// channel past DMARegs.
TEST_F(SFCMachine, DemoStateWithAValueOutOfRangeIsRefused) {
  const char* const kStep = "65816 step or operation out of range";
  const char* const kDMA = "DMA state or channel out of range";
  const char* const kEvent = "event out of range";
  const char* const kRow = "output row out of range";
  struct Patch {
    const char* what;
    const char* tag;
    std::vector<sfc_states::TEdit> edits;  // offsets into the record
    const char* reason;
  } patches[] = {
      {"micro-step index $FF", "CPU1", {{0, {0xFF}}}, kStep},
      {"micro-step index far out", "CPU1", {{0, {0xFF, 0xFF, 0xFF, 0xFF}}}, kStep},
      {"operation index 16", "CPU1", {{30, {16}}}, kStep},
      {"DMA state 7", "CPU1", {{48, {7, 0, 0, 0}}}, kDMA},
      {"DMA channel 8", "CPU1", {{52, {8}}}, kDMA},
      // DMA state, channel, transfer mask, active flag, active HDMA mask, MDMAEN.
      {"HDMA transfer with no channel active", "CPU1", {{48, {2, 0, 0, 0}}, {54, {0}}, {61, {1}}, {63, {0}}}, kDMA},
      {"line counter of an inactive channel", "CPU1", {{48, {3, 0, 0, 0}}, {52, {5}}, {61, {1}}, {63, {0x01}}}, kDMA},
      {"general DMA on a channel not enabled", "CPU1", {{48, {1, 0, 0, 0}}, {52, {2}}, {61, {1}}, {203, {0x01}}}, kDMA},
      {"multiply steps 200", "CPU1", {{231, {200}}}, "multiply/divide step out of range"},
      {"bus cycle of 0 clocks", "CPU1", {{59, {0}}}, "clock countdown 0"},
      {"multiply/divide slot routine 5", "CPUT", {{3, {5}}}, "hook routine out of range"},
      {"dot phase $40", "CPUT", {{4, {0x40}}}, "timer or NMI value out of range"},
      {"idle cycles of 2 clocks", "CPUT", {{7, {2}}}, "idle cycle length out of range"},
      {"a run of 0 clocks", "CPUT", {{9, {0, 0}}}, "clock run out of range"},
      {"line step 4", "SFCM", {{1, {4}}}, "frame routine's place out of range"},
      {"one event twice", "SFCM", {{5, {0}}, {10, {0}}}, kEvent},
      {"an event the machine has not", "SFCM", {{5, {40}}}, kEvent},
      {"an event due past its period", "SFCM", {{6, {0xFF, 0xFF, 0xFF, 0xFF}}}, "event time out of range"},
      {"SPC700 step index past the table", "SMP2", {{0, {0xFF, 0xFF}}}, "step index out of range"},
      {"S-DSP envelope past 11 bits", "SDSP", {{239, {0x08}}}, "voice pitch counter or envelope out of range"},
      {"odd S-DSP output count", "SDSO", {{12, {1, 0}}}, "output count out of range"},
      {"H counter 683", "5C78", {{528, {0xAB, 0x02}}}, "H or V counter outside the frame"},
      {"33 sprites listed", "PPUL", {{17, {33}}}, "sprite count out of range"},
      // The next line's output-row offset (56 here): from -184 (overscan,
      // after line 240) to 1976 (line 239's, in eighths of a row pair).
      {"output row offset 65,336", "PPUL", {{0, {0x38, 0xFF, 0x00, 0x00}}}, kRow},
      {"output row offset 1,984", "PPUL", {{0, {0xC0, 0x07, 0x00, 0x00}}}, kRow},
      {"output row offset -192", "PPUL", {{0, {0x40, 0xFF, 0xFF, 0xFF}}}, kRow},
      {"output row offset 57", "PPUL", {{0, {0x39, 0x00, 0x00, 0x00}}}, kRow},
  };
  ASSERT_TRUE(GamePak_Load(DemoImage()));
  for (int i = 0; i < 60; i++) Main_RunFrame();
  const std::vector<uint8_t> good = SavedDemoState();
  for (const Patch& p : patches) {
    SCOPED_TRACE(p.what);
    sfc_states::ExpectRecordRefused(DemoImage(), good, p.tag, p.edits, p.reason);
    EXPECT_TRUE(SavedDemoState() == good) << "the machine changed";
  }
  // The offsets at the ends of the range load.
  for (const std::vector<uint8_t>& offset :
       {std::vector<uint8_t>{0x48, 0xFF, 0xFF, 0xFF}, std::vector<uint8_t>{0xB8, 0x07, 0x00, 0x00}}) {
    std::vector<uint8_t> edge = good;
    std::copy(offset.begin(), offset.end(), edge.begin() + static_cast<long>(BlockData(edge, "PPUL")));
    testing_support::WriteFile(State_FileName(DemoImage()), edge);
    EXPECT_TRUE(State_LoadFile(DemoImage())) << static_cast<int>(offset[0]);
  }
  // It runs on as it does from the good file.
  testing_support::WriteFile(State_FileName(DemoImage()), good);
  ASSERT_TRUE(State_LoadFile(DemoImage()));
  const std::vector<uint32_t> after = RunFrames(30);
  testing_support::WriteFile(State_FileName(DemoImage()), good);
  ASSERT_TRUE(State_LoadFile(DemoImage()));
  EXPECT_EQ(RunFrames(30), after);
}

TEST_F(SFCMachine, OlderStateWithoutTheExtraBlockStillLoads) {
  Load();
  SetPort(0x4567);
  Main_RunFrame();
  ASSERT_TRUE(State_SaveFile(image));
  std::string stateFile = State_FileName(image);
  std::vector<uint8_t> file = testing_support::ReadFile(stateFile);
  size_t extra = BlockData(file, "CPUX");
  ASSERT_NE(extra, 0u);
  file.erase(file.begin() + static_cast<long>(extra - 8), file.begin() + static_cast<long>(extra + 8));
  testing_support::WriteFile(stateFile, file);
  SetPort(0x1111);
  ASSERT_TRUE(State_LoadFile(image));
  EXPECT_EQ(WRAMPortAddress, 0u);  // the file has no value for it: its power-on value, not the one before
}

// A state saved between a register write and the step it starts at the end
// of the bus cycle (a product, a transfer) goes on with that step, loaded
// after other frames too: the hook slots come from the file.
TEST_F(SFCMachine, StateSavedBetweenAWriteAndItsStepGoesOnWithIt) {
  std::vector<uint8_t> ramp(64);
  for (size_t i = 0; i < ramp.size(); i++) ramp[i] = static_cast<uint8_t>(i * 3 + 1);
  Data(0x9000, ramp);
  Load();
  Main_RunFrame();
  SetPort(0x1000);
  Channel(0, 0x00, 0x80, 0x009000, static_cast<uint16_t>(ramp.size()));
  Write(0x4202, 12);
  Write(0x4203, 11);
  Write(0x420B, 0x01);
  ASSERT_TRUE(State_SaveFile(image));
  auto goOn = [] {
    Main_RunFrame();
    std::vector<uint8_t> v(WorkRAM + 0x1000, WorkRAM + 0x1040);
    v.push_back(Read(0x4216));
    return v;
  };
  const std::vector<uint8_t> straight = goOn();
  EXPECT_EQ(std::vector<uint8_t>(straight.begin(), straight.begin() + 64), ramp);
  EXPECT_EQ(straight[64], 132);
  Main_RunFrame();
  Write(0x4202, 1);
  Write(0x4203, 1);
  Main_RunFrame();
  std::memset(WorkRAM + 0x1000, 0, 0x40);
  ASSERT_TRUE(State_LoadFile(image));
  EXPECT_EQ(goOn(), straight);
}

// Inside the line of a V timer: the first dot raised TIMEUP (read since),
// the later ones raise it no more. A state saved there, at an odd clock,
// loaded after other frames, keeps the timer's condition and dot phase: no
// second edge, the same dot count.
TEST_F(SFCMachine, StateSavedInsideALineKeepsTheTimersConditionAndDots) {
  Load();
  Write(0x4209, 50);
  Write(0x420A, 0);
  Write(0x4200, 0x20);
  SFCVCounter = 0;
  while (SFCVCounter < 50) SFC_RunLine();
  SFC_PPU_LineStart();  // line 50 by hand, as TimerRiseOnLine runs it
  SFC_CPU_UpdateVMatch();
  while (SFCHCounter < 101 || SFCCPUState.DotPhase != 0) Sched_RunNext();
  ASSERT_EQ(Read(0x4211) & 0x80, 0x80);
  ASSERT_TRUE(State_SaveFile(image));
  const uint16_t end = static_cast<uint16_t>(SFCHCounter + 201);  // an odd count of clocks
  auto goOn = [end] {
    while (SFCHCounter < end) Sched_RunNext();
    return std::make_pair(SFCDotCounter, Read(0x4211) & 0x80);
  };
  const auto straight = goOn();
  EXPECT_EQ(straight.second, 0);
  Main_RunFrame();
  ASSERT_TRUE(State_LoadFile(image));
  EXPECT_EQ(goOn(), straight);
}

// In V-blank with NMI on, the NMI condition stands: enabling NMI again
// raises no second NMI, after a load too (the condition follows the
// registers of the file, not what ran before).
TEST_F(SFCMachine, StateLoadedInVBlankRaisesNoSecondNMI) {
  Load();
  Main_RunFrame();
  Write(0x4200, 0x80);
  SFCVCounter = 0;
  while (SFCVCounter < 230) SFC_RunLine();
  ASSERT_EQ(RDNMI & 0x80, 0x80);
  SFCNMILine = 0;
  ASSERT_TRUE(State_SaveFile(image));
  Write(0x4200, 0x00);
  ASSERT_TRUE(State_LoadFile(image));
  Write(0x4200, 0x80);
  EXPECT_EQ(SFCNMILine, 0);
}

// Two events due at one time come back in the order they stood in: here
// the sound unit's step before the S-CPU's clock.
TEST_F(SFCMachine, EventsDueAtOneTimeComeBackInTheirOrder) {
  Load();
  Main_RunFrame();
  const uint32_t ticks = CPUEvent.Due - SchedTime;
  Sched_CancelEvent(CPUEvent);
  Sched_RequeueIn(SFCAPUEvent, ticks);
  Sched_RequeueIn(CPUEvent, ticks);
  ASSERT_EQ(EventList, &SFCAPUEvent);
  ASSERT_TRUE(State_SaveFile(image));
  Main_RunFrame();
  Main_RunFrame();
  ASSERT_TRUE(State_LoadFile(image));
  ASSERT_EQ(EventList, &SFCAPUEvent);
  EXPECT_EQ(EventList->Due - SchedTime, ticks);
  EXPECT_EQ(EventList->Next, &CPUEvent);
  EXPECT_EQ(CPUEvent.Due - SchedTime, ticks);
}

// The S-DSP playing noise on voice 0 at full volume.
void PlayNoise() {
  const std::pair<uint8_t, uint8_t> registers[] = {
      {DSP_VOLL, 0x7F}, {DSP_VOLR, 0x60},  {DSP_GAIN, 0x7F}, {DSP_MVOLL, 0x7F},
      {DSP_MVOLR, 0x7F}, {DSP_FLG, 0x3C}, {DSP_NON, 0x01},  {DSP_KON, 0x01},
  };
  for (const auto& [reg, value] : registers) {
    SFC_DSP_WriteAddress(reg);
    SFC_DSP_WriteRegister(value);
  }
}

// The rest of the frame from where the lines stand, and its sound.
std::vector<int16_t> FinishFrameSound() {
  SFCMachine::FinishFrame();
  std::vector<int16_t> sound(2 * 735);
  SFC_DSP_ResampleFrame(sound.data(), 735);
  SFC_DSP_ClearOutput();
  return sound;
}

// A state saved between two lines keeps the frame's sound so far: the
// frame's block after a load is the block the frame would have given. A
// file without "SDSO" gives one block whatever ran before.
TEST_F(SFCMachine, StateSavedInsideAFrameKeepsTheFramesSound) {
  Load();
  PlayNoise();
  Main_RunFrame();
  SFCVCounter = 0;
  while (SFCVCounter < 100) SFC_RunLine();
  ASSERT_TRUE(State_SaveFile(image));
  const std::vector<int16_t> straight = FinishFrameSound();
  ASSERT_NE(std::count(straight.begin(), straight.end(), 0), static_cast<long>(straight.size()));
  const std::vector<uint8_t> file = testing_support::ReadFile(State_FileName(image));
  Main_RunFrame();
  SFCVCounter = 0;
  while (SFCVCounter < 40) SFC_RunLine();
  ASSERT_TRUE(State_LoadFile(image));
  EXPECT_EQ(FinishFrameSound(), straight);

  std::vector<uint8_t> older = file;
  const size_t output = BlockData(older, "SDSO");
  ASSERT_NE(output, 0u);
  older.erase(older.begin() + static_cast<long>(output - 8), older.begin() + static_cast<long>(output + kDSPOutputBlockSize));
  testing_support::WriteFile(State_FileName(image), older);
  std::vector<std::vector<int16_t>> blocks;
  for (int lines : {20, 200}) {
    SFCVCounter = 0;
    while (SFCVCounter < lines) SFC_RunLine();
    ASSERT_TRUE(State_LoadFile(image));
    blocks.push_back(FinishFrameSound());
  }
  EXPECT_EQ(blocks[0], blocks[1]);
}

// A file without "PPUL" (written between frames) puts the next frame's
// lines in the rows SETINI's overscan bit gives, whatever ran before.
TEST_F(SFCMachine, AFileWithoutTheLineBlockTakesTheRowsFromSETINI) {
  Load();
  Main_RunFrame();
  const int32_t rows = SFCPPUOutputLineOffset;
  ASSERT_TRUE(State_SaveFile(image));
  std::vector<uint8_t> file = testing_support::ReadFile(State_FileName(image));
  const size_t line = BlockData(file, "PPUL");
  ASSERT_NE(line, 0u);
  file.erase(file.begin() + static_cast<long>(line - 8), file.begin() + static_cast<long>(line + kSFCPPULineSize));
  testing_support::WriteFile(State_FileName(image), file);
  Write(0x2133, 0x04);  // overscan: line 240 moves the rows
  Main_RunFrame();
  ASSERT_NE(SFCPPUOutputLineOffset, rows);
  ASSERT_TRUE(State_LoadFile(image));
  EXPECT_EQ(SFCPPUOutputLineOffset, rows);
}

// A stop after a given number of the S-CPU's instructions, as a breakpoint
// makes it: the frame routine returns inside the frame.
uint32_t opcodesToStop = 0;
void StopAtOpcode() {
  if (opcodesToStop && --opcodesToStop == 0) SFC_EndRun();
}

// A state saved where a stop left the demo inside a frame, loaded into the
// demo after other frames, gives the frames and sound that followed the
// save, the picture of the frame the load lands in too: the frame routine's
// place, the S-CPU's timing, the line's sprite work, the sound unit's
// output, the order of the events and the rows drawn so far ("PPUF") come
// from the file.
TEST_F(SFCMachine, StateSavedInsideAFrameGivesTheSameRunWhateverRanBefore) {
  // The colours the window builds at start-up (without them every pixel is
  // black), put back after the test.
  struct TColours {
    uint8_t Kept[16][256];
    TColours() {
      std::memcpy(Kept, BrightnessTable, sizeof(Kept));
      BuildColourTable(1, 50);
    }
    ~TColours() { std::memcpy(BrightnessTable, Kept, sizeof(Kept)); }
  } colours;
  ASSERT_TRUE(GamePak_Load(DemoImage()));
  for (int i = 0; i < 40; i++) Main_RunFrame();
  SFC_TraceHook = StopAtOpcode;
  SFCRunStoppable = true;
  opcodesToStop = 300;
  Main_RunFrame();
  SFC_TraceHook = Dbg_NoTrace;
  SFCRunStoppable = false;
  ASSERT_EQ(opcodesToStop, 0u);
  ASSERT_LT(SFCVCounter, SFCLinesPerFrame);
  ASSERT_NE(SFCHCounter, 0);
  const std::vector<uint8_t> saved = SavedDemoState();
  ASSERT_NE(BlockData(saved, "PPUF"), 0u);
  auto goOn = [] { return RunFrames(40); };
  const std::vector<uint32_t> straight = goOn();
  const std::vector<uint8_t> end = SavedDemoState();
  for (int history : {0, 7}) {
    SCOPED_TRACE("loaded after " + std::to_string(history) + " frames");
    ASSERT_TRUE(GamePak_Load(DemoImage()));
    for (int i = 0; i < history; i++) Main_RunFrame();
    testing_support::WriteFile(State_FileName(DemoImage()), saved);
    ASSERT_TRUE(State_LoadFile(DemoImage()));
    EXPECT_EQ(goOn(), straight);
    EXPECT_TRUE(SavedDemoState() == end);
  }
  EXPECT_EQ(BlockData(end, "PPUF"), 0u) << "a state between frames holds no rows";

  // Rows the unit cannot have, or a row count the record does not match,
  // refuse the file.
  const uint16_t rows = static_cast<uint16_t>(Common_GetLE16(&saved[BlockData(saved, "PPUF")]));
  ASSERT_GT(rows, 200u);
  auto count = [](uint16_t n) { return std::vector<uint8_t>{static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)}; };
  const struct {
    const char* What;
    std::vector<sfc_states::TEdit> Edits;
    const char* Reason;
  } refused[] = {
      {"480 rows", {{0, count(480)}}, "row count out of range"},
      {"an odd row count", {{0, count(7)}}, "row count out of range"},
      {"row kind 3", {{2, {3}}}, "row kind out of range"},
      {"the first row as the row above", {{2, {0}}}, "row kind out of range"},
      {"two rows more than it holds", {{0, count(static_cast<uint16_t>(rows + 2))}}, "picture cut short"},
      {"two rows fewer than it holds", {{0, count(static_cast<uint16_t>(rows - 2))}}, "picture longer than its rows"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.What);
    sfc_states::ExpectRecordRefused(DemoImage(), saved, "PPUF", r.Edits, r.Reason);
  }

  // A file without "PPUF" (an earlier build's) gives one first frame
  // whatever ran before: the rows it lacks start cleared.
  std::vector<uint8_t> older = saved;
  const size_t picture = BlockData(older, "PPUF");
  older.erase(older.begin() + static_cast<long>(picture - 8),
              older.begin() + static_cast<long>(picture + Common_GetLE32(&older[picture - 4])));
  std::vector<std::vector<uint32_t>> firstFrames;
  for (int history : {0, 60}) {
    ASSERT_TRUE(GamePak_Load(DemoImage()));
    for (int i = 0; i < history; i++) Main_RunFrame();
    testing_support::WriteFile(State_FileName(DemoImage()), older);
    ASSERT_TRUE(State_LoadFile(DemoImage()));
    firstFrames.push_back(RunFrames(1));
  }
  EXPECT_EQ(firstFrames[0], firstFrames[1]);
}

TEST_F(SFCMachine, UserResetRestartsTheDemo) {
  ASSERT_TRUE(GamePak_Load(testing_support::SourceFolder() + "/demo/sfc/sfc-demo.sfc"));
  for (int i = 0; i < 20; i++) Main_RunFrame();
  Write(0x420B, 0x01);  // a DMA under way when the reset comes
  Chip_ResetAll();
  EXPECT_EQ(SFCDMAActive, 0);
  EXPECT_EQ(SFCCPU.Step, 2u);
  for (int i = 0; i < 60; i++) Main_RunFrame();
  EXPECT_EQ(WorkRAM[0], 0x39);  // counted from the reset: as many frames as after loading
}

TEST_F(SFCMachine, DemoWorkRAMAfter60Frames) {
  ASSERT_TRUE(GamePak_Load(testing_support::SourceFolder() + "/demo/sfc/sfc-demo.sfc"));
  for (int i = 0; i < 60; i++) Main_RunFrame();
  // 57 NMIs but 56 IRQs: the reset, which also fills the mode 7 plane,
  // turns the interrupts on after line 100 of its last frame.
  const std::vector<uint8_t> head = {0x39, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAB, 0x00, 0x38,
                                     0x00, 0x71, 0x00, 0x0A, 0x04, 0x1C, 0x00, 0x02, 0xC2};
  EXPECT_EQ(std::vector<uint8_t>(WorkRAM, WorkRAM + head.size()), head);
  for (int i = 0; i < 0x2000; i++) ASSERT_EQ(WorkRAM[0x2000 + i], 0xA5) << i;
  for (int i = 0; i < 256; i++) ASSERT_EQ(WorkRAM[0x4000 + i], i) << i;
  for (int i = 0; i < 200; i++) ASSERT_EQ(WorkRAM[0x5000 + i], i) << i;
  EXPECT_EQ(WorkRAM[0x50C8], 0x00);
  EXPECT_EQ(WorkRAM[0x6000], 0x5A);  // the refused transfer left the port where it was
  EXPECT_EQ(WorkRAM[0x6001], 0x00);
}

}  // namespace
