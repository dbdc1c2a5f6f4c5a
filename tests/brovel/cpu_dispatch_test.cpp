// The dispatch states of the core: when a request is taken, NMI and IRQ
// entries, WAI and STP, power-on and reset, the flag packing, the "SCPU"
// chunk, and a second instance beside the S-CPU.
#include <cstring>

#include "tests/brovel/brovel_fixture.h"

namespace brovel_test {
namespace {

struct BrovelCPU : RecordingCore {
  void SetUp() override {
    RecordingCore::SetUp();
    // Vectors: native NMI $9000, IRQ $A000, BRK $B000; emulation NMI
    // $9100, IRQ/BRK $A100, reset $8000.
    PutBytes(0x00FFEA, {0x00, 0x90});
    PutBytes(0x00FFEE, {0x00, 0xA0});
    PutBytes(0x00FFE6, {0x00, 0xB0});
    PutBytes(0x00FFFA, {0x00, 0x91});
    PutBytes(0x00FFFE, {0x00, 0xA1});
    PutBytes(0x00FFFC, {0x00, 0x80});
  }
  // Registers, then one step so that the mode dispatch the restore armed
  // has run (at a NOP at PC - 1) and the core is on its fast path.
  void Start(const std::string& regs, uint16_t pc = 0x8000) {
    ApplyRegs(Core, regs);
    Core.PC = static_cast<uint16_t>(pc - 1);
    Poke(pc - 1u, 0xEA);
    Step();
  }
  uint16_t Word(uint32_t at) const { return static_cast<uint16_t>(FlatMemory()[at] | (FlatMemory()[at + 1] << 8)); }
};

TEST_F(BrovelCPU, ATimerRequestIsEnteredAfterExactlyOneMoreInstruction) {
  PutBytes(0x008000, {0xEA, 0xEA, 0xEA});
  Start("N3 P=30");
  EXPECT_EQ(Core.CpuDispatch, CPU_ExecuteN);
  CPU_RaiseTimerIRQ(Core);
  Step();
  EXPECT_EQ(Core.PC, 0x8001);
  EXPECT_EQ(Core.CpuDispatch, CPU_EnterIRQN);
  EXPECT_EQ(Step(), 24u);
  EXPECT_EQ(Log(), "W0001FF=00 W0001FE=80 W0001FD=01 W0001FC=30 R00FFEE R00FFEF");
  EXPECT_EQ(CheckRegs(Core, "PC=A000 PB=0 S=01FB P=34"), "");
  EXPECT_EQ(Core.IrqSources, 1) << "the native entry leaves the request to its source";
}

TEST_F(BrovelCPU, NMIAndIRQTogetherRunTheNMIHandlerFirstAndReturnIntoTheIRQHandler) {
  PutBytes(0x008000, {0xEA, 0xEA});
  Poke(0x009000, 0x40);  // the NMI handler: RTI
  Start("N3 P=30");
  CPU_RaiseNMI(Core);
  CPU_RaiseTimerIRQ(Core);
  Step();  // NOP, the IRQ entry chosen
  Step();  // IRQ entry
  EXPECT_EQ(Core.PC, 0xA000);
  EXPECT_EQ(Core.CpuDispatch, CPU_EnterNMIN);
  Step();  // NMI entry, pushing the IRQ handler's first address
  EXPECT_EQ(CheckRegs(Core, "PC=9000"), "");
  EXPECT_EQ(Core.NmiPending, 0);
  Step();  // RTI
  EXPECT_EQ(Core.PC, 0xA000);
}

TEST_F(BrovelCPU, AnUnacknowledgedNativeRequestIsTakenAgainAfterRTIButNotInEmulation) {
  Poke(0x00A000, 0x40);  // native IRQ handler: RTI
  PutBytes(0x008000, {0xEA, 0xEA, 0xEA});
  Start("N3 P=30");
  CPU_RaiseTimerIRQ(Core);
  Step();
  Step();  // entry
  Step();  // RTI restores I = 0 and arms the mode dispatch
  EXPECT_EQ(Core.PC, 0x8001);
  Step();  // one instruction, the request still pending
  EXPECT_EQ(Core.CpuDispatch, CPU_EnterIRQN);

  SetUp();
  Poke(0x00A100, 0x40);  // emulation IRQ handler: RTI
  PutBytes(0x008000, {0xEA, 0xEA, 0xEA});
  Start("E P=20");
  CPU_RaiseTimerIRQ(Core);
  Step();
  Step();  // entry: clears the request
  EXPECT_EQ(Core.IrqSources, 0);
  EXPECT_EQ(Core.PC, 0xA100);
  Step();  // RTI
  Step();
  EXPECT_EQ(Core.CpuDispatch, CPU_ExecuteE);
  EXPECT_EQ(Core.PC, 0x8002);
}

TEST_F(BrovelCPU, AMaskedRequestWaitsForCLIAndIsEnteredOneInstructionLater) {
  PutBytes(0x008000, {0xEA, 0x58, 0xEA, 0xEA});
  Start("N3 P=34");
  CPU_RaiseTimerIRQ(Core);
  Step();  // NOP
  EXPECT_EQ(Core.CpuDispatch, CPU_ExecuteN);
  Step();  // CLI
  Step();  // NOP, entry chosen
  EXPECT_EQ(Core.CpuDispatch, CPU_EnterIRQN);
  Step();
  EXPECT_EQ(Word(0x0001FD), 0x8003) << "pushed PC: after the instruction that followed CLI";
}

TEST_F(BrovelCPU, AnEntryChosenBeforeSEIIsStillTakenWithIPushedSet) {
  PutBytes(0x008000, {0x78, 0xEA});
  Start("N3 P=30");
  CPU_RaiseTimerIRQ(Core);
  Step();  // SEI runs after the choice
  Step();
  EXPECT_EQ(Core.PC, 0xA000);
  EXPECT_EQ(FlatMemory()[0x0001FC] & 0x04, 0x04);
}

TEST_F(BrovelCPU, EmulationCLIArmsTheIRQCheckOnEveryFollowingInstruction) {
  PutBytes(0x008000, {0x58, 0xEA, 0xEA, 0xEA});
  Start("E P=24");
  Step();  // CLI
  EXPECT_EQ(Core.CpuDispatch, CPU_IrqCheckE);
  Step();
  EXPECT_EQ(Core.CpuDispatch, CPU_IrqCheckE);
  Core.IrqSources = 2;  // a request seen by the check alone
  Step();
  EXPECT_EQ(Core.CpuDispatch, CPU_EnterIRQE);
  EXPECT_EQ(Core.PC, 0x8003);
}

TEST_F(BrovelCPU, EmulationBRKSetsTheBreakFlagAfterItsPushAndTheIRQEntryClearsIt) {
  PutBytes(0x008000, {0x00, 0x00, 0xEA});
  PutBytes(0x00A100, {0xEA, 0xEA});
  Start("E P=24 S=01FF");
  EXPECT_EQ(Step(), 21u);  // BRK
  EXPECT_EQ(FlatMemory()[0x0001FD] & 0x10, 0) << "BRK pushes the flag as it was";
  EXPECT_EQ(Core.P & 0x10, 0x10);
  EXPECT_EQ(Word(0x0001FE), 0x8002);
  EXPECT_EQ(Core.PC, 0xA100);
  Core.P &= ~0x04;
  Core.IrqEnableMask = 3;
  CPU_RaiseTimerIRQ(Core);
  Step();
  Step();  // IRQ entry
  EXPECT_EQ(FlatMemory()[0x0001FA] & 0x10, 0x10) << "the IRQ pushes the flag BRK left";
  EXPECT_EQ(Core.P & 0x10, 0);
}

TEST_F(BrovelCPU, COPPushesAndTakesItsVector) {
  PutBytes(0x008000, {0x02, 0x77});
  PutBytes(0x00FFE4, {0x34, 0x12});
  Start("N0 PB=00 S=01FF");
  EXPECT_EQ(Step(), 24u);
  EXPECT_EQ(CheckRegs(Core, "PC=1234 PB=0 S=01FB"), "");
  EXPECT_EQ(Word(0x0001FD), 0x8002);
  EXPECT_EQ(Core.P & 0x0C, 0x04) << "I set, D clear";
}

TEST_F(BrovelCPU, PLPLeavesIRQsMaskedOrEntersOneOneInstructionLater) {
  Poke(0x0001FF, 0x04);
  PutBytes(0x008000, {0x28, 0xEA, 0xEA});
  Start("N3 P=34 S=01FE");
  CPU_RaiseTimerIRQ(Core);
  Step();  // mode dispatch: masked; PLP $04
  Step();
  EXPECT_EQ(Core.CpuDispatch, CPU_ExecuteN);

  SetUp();
  Poke(0x0001FF, 0x00);
  PutBytes(0x008000, {0x28, 0xEA, 0xEA});
  Start("N3 P=34 S=01FE");
  CPU_RaiseTimerIRQ(Core);
  Step();  // PLP $00
  Step();  // NOP; entry chosen
  EXPECT_EQ(Core.CpuDispatch, CPU_EnterIRQN);
  Step();
  EXPECT_EQ(Core.PC, 0xA000);
}

TEST_F(BrovelCPU, WAIEndsOnAMaskedRequestWithoutAnInterrupt) {
  PutBytes(0x008000, {0xCB, 0xEA});
  Start("N3 P=34");
  EXPECT_EQ(Step(), 9u);
  EXPECT_EQ(Core.CpuWaiting, 1);
  EXPECT_EQ(Step(), 6u);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Core.PC, 0x8001);
  CPU_RaiseTimerIRQ(Core);
  EXPECT_EQ(Step(), 0u) << "the wake-up step executes nothing";
  EXPECT_EQ(Core.CpuWaiting, 0);
  Step();
  EXPECT_EQ(Core.PC, 0x8002);
  EXPECT_EQ(Core.S, 0x01FF) << "nothing pushed";
}

TEST_F(BrovelCPU, WAIWithARequestPendingDoesNotWait) {
  PutBytes(0x008000, {0xCB, 0xEA});
  Start("N3 P=34");
  Core.IrqSources = 2;
  Step();
  EXPECT_EQ(Core.CpuWaiting, 0);
  EXPECT_EQ(Core.PC, 0x8001);
  Step();
  EXPECT_EQ(Core.PC, 0x8002);
}

TEST_F(BrovelCPU, WAIWakesIntoTheEntryOfAnUnmaskedRequestInTheSameStep) {
  PutBytes(0x008000, {0xCB, 0xEA});
  Start("N3 P=30");
  Step();
  CPU_RaiseTimerIRQ(Core);
  EXPECT_EQ(Step(), 24u);
  EXPECT_EQ(Core.PC, 0xA000);
  EXPECT_EQ(Word(0x0001FD), 0x8001);
}

// Mended: WAI right after the mode dispatch chose a NMI entry used to
// replace that entry with the wait, and the NMI waited for the next one.
TEST_F(BrovelCPU, WAIDoesNotSwallowANMIWhoseEntryIsAlreadyChosen) {
  PutBytes(0x008000, {0xCB, 0xEA});
  Start("N3 P=34");
  CPU_RaiseNMI(Core);
  Step();  // mode dispatch chooses the NMI entry, then WAI
  EXPECT_EQ(Core.CpuWaiting, 0);
  Step();
  EXPECT_EQ(Core.PC, 0x9000);
  EXPECT_EQ(Word(0x0001FD), 0x8001);
}

// Mended likewise: emulation CLI right after a NMI entry was chosen armed
// the IRQ-only check, and the NMI waited for the next request.
TEST_F(BrovelCPU, EmulationCLIDoesNotSwallowANMIWhoseEntryIsAlreadyChosen) {
  PutBytes(0x008000, {0x58, 0xEA, 0xEA});
  Start("E P=24");
  CPU_RaiseNMI(Core);
  Step();  // the NMI entry chosen, then CLI
  Step();  // one more instruction
  Step();
  EXPECT_EQ(Core.PC, 0x9100);
  EXPECT_EQ(Core.NmiPending, 0);
}

TEST_F(BrovelCPU, STPStaysStoppedThroughRequestsUntilReset) {
  PutBytes(0x008000, {0xDB});
  Start("N3 P=30");
  Step();
  CPU_RaiseNMI(Core);
  EXPECT_EQ(Step(), 6u);
  EXPECT_EQ(Core.PC, 0x8000);
  EXPECT_EQ(Log(), "");
  CPU_Reset(Core);
  EXPECT_EQ(Core.CpuDispatch, CPU_ModeDispatchE);
}

TEST_F(BrovelCPU, EmulationInterruptPushesWrapWithinTheStackPage) {
  PutBytes(0x008000, {0xEA, 0xEA});
  Start("E P=20 S=0100");
  CPU_RaiseNMI(Core);
  Step();
  EXPECT_EQ(Step(), 21u);
  EXPECT_EQ(Log(), "W000100=80 W0001FF=01 W0001FE=20 R00FFFA R00FFFB");
  EXPECT_EQ(Core.S, 0x01FD);
}

TEST_F(BrovelCPU, PowerOnAndReset) {
  Core.A = 0x1234;
  Core.Clock = 100;
  CPU_PowerOn(Core);
  EXPECT_EQ(CheckRegs(Core, "A=0 X=0 Y=0 D=0 S=01FF PC=8000 PB=0 DB=0 P=24 E=1 C=0 Z=0 V=0 N=0"), "");
  EXPECT_EQ(Core.Clock, 100) << "the vector reads cost nothing here";
  EXPECT_EQ(Core.CpuDispatch, CPU_ModeDispatchE);

  ApplyRegs(Core, "N0 A=ABCD X=1234 Y=5678 D=4000 S=1F02 DB=7E PB=12 C=1 V=1");
  Core.NmiPending = 1;
  Core.IrqSources = 3;
  const uint16_t before = Core.Clock;
  CPU_Reset(Core);
  EXPECT_EQ(Core.Clock - before, 24);
  EXPECT_EQ(CheckRegs(Core, "A=ABCD X=0034 Y=0078 D=0 S=01FF PC=8000 PB=0 DB=0 P=24 E=1 C=1 V=1"), "");
  EXPECT_EQ(Core.NmiPending | Core.IrqSources | Core.IrqEnableMask, 0);
}

TEST_F(BrovelCPU, FlagsPackAndUnpack) {
  Core.P = 0xFF;
  Core.E = 0;
  Core.FlagC = Core.FlagZ = Core.FlagV = Core.FlagN = 0;
  EXPECT_EQ(CPU_PackFlags(Core), 0x003C);
  CPU_UnpackFlags(Core, 0x0030);
  EXPECT_EQ(Core.CpuDispatch, CPU_ModeDispatchN);
  EXPECT_EQ(Core.CpuModeDispatch, CPU_ModeDispatchN);
  EXPECT_EQ(Core.NativeTableOffset, 768u);
  EXPECT_EQ(Core.IrqEnableMask, 3);
  CPU_UnpackFlags(Core, 0x01C3);
  EXPECT_EQ(Core.CpuDispatch, CPU_ModeDispatchE);
  EXPECT_EQ(CheckRegs(Core, "C=1 Z=1 V=1 N=1 P=C3 E=1"), "");
}

// Mended: a restore with an 8-bit index width clears the index high bytes,
// which every indexed mode adds whole.
TEST_F(BrovelCPU, SetRegistersKeepsEightBitIndexRegistersEightBits) {
  for (const char* regs : {"N1 X=1234 Y=5678", "E X=1234 Y=5678", "N3 X=1234 Y=5678"}) {
    ApplyRegs(Core, regs);
    EXPECT_EQ(CheckRegs(Core, "X=0034 Y=0078"), "") << regs;
  }
  ApplyRegs(Core, "N0 X=1234 Y=5678");
  EXPECT_EQ(CheckRegs(Core, "X=1234 Y=5678"), "");
}

TEST_F(BrovelCPU, TheSCPUChunkHoldsTheRegistersThenTheIORegisters) {
  PowerUpMachine();
  TCPURegs regs{0x1234, 0x0056, 0x0078, 0x2100, 0x01F0, 0x8123, 0x81, 0x7E, 0x35, 1};
  CPU_SetRegisters(regs);
  IO.NMITIMEN = 0x81;
  IO.HTIME = 0x0155;
  IO.JOY[3] = 0xBEEF;
  uint8_t chunk[kSCPUChunkSize];
  CPU_SaveState(chunk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(chunk), 4), "SCPU");
  EXPECT_EQ(chunk[4] | (chunk[5] << 8) | (chunk[6] << 16) | (chunk[7] << 24), 46);
  const uint8_t* body = chunk + 8;
  EXPECT_EQ(body[15], 1) << "E";
  EXPECT_EQ(body[16], 0x81) << "NMITIMEN";
  EXPECT_EQ(body[14], 0x35);
  EXPECT_EQ(body[23] | (body[24] << 8), 0x155) << "HTIME";
  EXPECT_EQ(body[44] | (body[45] << 8), 0xBEEF) << "JOY4";

  PowerUpMachine();
  CPU_LoadState(body);
  TCPURegs back;
  CPU_GetRegisters(back);
  EXPECT_EQ(std::memcmp(&back, &regs, sizeof(regs)), 0);
  EXPECT_EQ(IO.NMITIMEN, 0x81);
  EXPECT_EQ(IO.HTIME, 0x155);
  uint8_t again[kSCPUChunkSize];
  CPU_SaveState(again);
  EXPECT_EQ(std::memcmp(chunk, again, sizeof(chunk)), 0);
}

// The SA-1 instance: its own cells, clock and bus (the cartridge view),
// one line unit a cycle, while the S-CPU runs on the live tables.
TEST_F(BrovelCPU, TheSecondInstanceRunsOnItsOwnCellsClockAndBus) {
  PowerUpMachine();
  static uint8_t scpuRam[0x10000], sa1Rom[0x10000];
  auto scpuRead = [](uint8_t, uint16_t a) -> uint8_t { return scpuRam[a]; };
  auto scpuWrite = [](uint8_t, uint16_t a, uint8_t v) { scpuRam[a] = v; };
  auto sa1Read = [](uint8_t, uint16_t a) -> uint8_t { return sa1Rom[a]; };
  for (int i = 0; i < 512; i++) {
    Bus.BankRead[i] = scpuRead;
    Bus.BankWrite[i] = scpuWrite;
    Bus.CartBankRead[i] = sa1Read;
  }
  // Both start at $8000: the S-CPU on LDA #$11, the SA-1 on LDA #$22.
  scpuRam[0xFFFC] = sa1Rom[0xFFFC] = 0x00;
  scpuRam[0xFFFD] = sa1Rom[0xFFFD] = 0x80;
  scpuRam[0x8000] = 0xA9;
  scpuRam[0x8001] = 0x11;
  sa1Rom[0x8000] = 0xA9;
  sa1Rom[0x8001] = 0x22;
  LineClock = 0;
  Sa1Clock = 0;
  CPU_PowerOn();
  SA1CPU_Reset();
  EXPECT_EQ(Sa1Clock, 8) << "reset: 8 cycles of one unit";
  EXPECT_EQ(LineClock, 0);
  CPU_Step(SCPU);
  CPU_Step(SA1CPU);
  EXPECT_EQ(SCPU.A & 0xFF, 0x11);
  EXPECT_EQ(SA1CPU.A & 0xFF, 0x22);
  EXPECT_EQ(LineClock, 6);
  EXPECT_EQ(Sa1Clock, 8 + 2);
  CPU_RaiseNMI(SA1CPU);
  EXPECT_EQ(SCPU.NmiPending, 0);
  EXPECT_EQ(SA1CPU.NmiPending, 1);
}

}  // namespace
}  // namespace brovel_test
