// The controller ports and their devices: key tables, pads, the mouse and
// the scope through a fake host input, the strobe and the auto-read.
#include "tests/brovel/brovel_fixture.h"

namespace brovel_test {
namespace {

// The fake host: the next mouse state and how its read ends.
THostMouse NextMouse{};
// How the fake host's read ends; the lost-mouse test traces how Ok, Lost, Failed and Absent are
// each handled.
THostMouseResult NextResult = THostMouseResult::Ok;
// Counts calls to the fake AcquireMouse.
int Acquires = 0;
// Counts calls to the scope latch hook; LatchedX and LatchedY keep the coordinates it was last
// given.
int ScopeLatches = 0;
uint8_t LatchedX = 0, LatchedY = 0;

// Each test starts from a powered-up machine with the fake host hooks installed. TearDown installs
// hooks that report no mouse and do nothing, then powers up again.
struct BrovelPorts : ::testing::Test {
  void SetUp() override {
    PowerUpMachine();
    NextMouse = {};
    NextResult = THostMouseResult::Ok;
    Acquires = ScopeLatches = 0;
    HostInput.ReadMouse = [](THostMouse& out) {
      out = NextMouse;
      return NextResult;
    };
    HostInput.AcquireMouse = [] { Acquires++; };
    Joypad_ScopeLatchHook = [](uint8_t x, uint8_t y) {
      ScopeLatches++;
      LatchedX = x;
      LatchedY = y;
    };
  }
  void TearDown() override {
    HostInput.ReadMouse = [](THostMouse&) { return THostMouseResult::Absent; };
    HostInput.AcquireMouse = [] {};
    Joypad_ScopeLatchHook = [](uint8_t, uint8_t) {};
    PowerUpMachine();
  }
  // Key tables are rebuilt after the devices change, because which port a key reaches depends on
  // the devices; the fill-bit test shows the fills follow them too.
  static void Bind(uint8_t device1, uint8_t device2) {
    Joypad.Joypad1.Device = device1;
    Joypad.Joypad2.Device = device2;
    Input_BuildKeyTables();
  }
  static uint16_t Pad1() { return Joypad_FirstWord(Joypad.PortReport1); }
  // A 1 then a 0 on $4016 strobes the ports, and each strobe also steps the mouse speed.
  static void Strobe() {
    BUS_WriteByte(0x00, 0x4016, 1);
    BUS_WriteByte(0x00, 0x4016, 0);
  }
};

TEST_F(BrovelPorts, TheDefaultPadOnPortOneFollowsItsKeys) {
  Input_KeyDown(0x42);  // B
  Input_KeyDown(0x0D);  // Start
  // B is bit 15, Start bit 12 and R bit 4 of the first word.
  EXPECT_EQ(Pad1(), 0x9000);
  Input_KeyUp(0x42);
  EXPECT_EQ(Pad1(), 0x1000);
  Input_KeyDown(0x52);  // R
  EXPECT_EQ(Pad1(), 0x1010);
}

TEST_F(BrovelPorts, ADirectionReleasesItsOpposite) {
  Input_KeyDown(0x27);  // Right
  Input_KeyDown(0x25);  // Left
  // Pressing Left releases Right, and Right stays released while its key is still held, so letting
  // go of Left leaves no direction; Down after Up likewise gives only Down, $0400.
  EXPECT_EQ(Pad1(), 0x0200) << "Left only";
  Input_KeyUp(0x25);
  EXPECT_EQ(Pad1(), 0x0000) << "no direction, though Right is still held";
  Input_KeyDown(0x26);  // Up
  Input_KeyDown(0x28);  // Down
  EXPECT_EQ(Pad1(), 0x0400);
}

TEST_F(BrovelPorts, PortTwoHoldsNothingByDefaultSoItsKeysDoNothing) {
  // With no device on port 2, its default keys set nothing, and none of them reaches port 1.
  for (uint8_t key : kDefaultJoypad2.Keys) Input_KeyDown(key);
  EXPECT_EQ(Joypad_FirstWord(Joypad.PortReport2), 0);
  EXPECT_EQ(Pad1(), 0);
}

TEST_F(BrovelPorts, AKeyBoundTwiceKeepsTheLastBinding) {
  Joypad.Joypad2.Device = kDeviceJoypad;
  Joypad.Joypad2.Keys[kKeyA] = 0x41;  // port 1's A key
  Joypad.Joypad1.Keys[kKeyR] = 0x42;  // port 1's B key bound to R as well
  // A later binding of a key replaces an earlier one: $41 ends on port 2's A, and $42, bound to
  // port 1's R and B, ends on B.
  Input_BuildKeyTables();
  Input_KeyDown(0x41);
  EXPECT_EQ(Joypad_FirstWord(Joypad.PortReport2), 0x0080);
  EXPECT_EQ(Pad1(), 0);
  Input_KeyDown(0x42);
  EXPECT_EQ(Pad1(), 0x8000) << "B is bound after R";
}

TEST_F(BrovelPorts, ThePadsFillBitsFollowTheirDevices) {
  // A pad on port 1 fills with ones past its report, while the empty port 2 fills with zeros.
  // Swapping the devices swaps the fills, and a strobed empty port 1 reads 0 on all 40 serial
  // bits.
  EXPECT_EQ(IO.JoyFill1, 0xFFFF);
  EXPECT_EQ(IO.JoyFill2, 0);
  EXPECT_EQ(Joypad_SecondWord(Joypad.PortReport1), 0xFFFF);
  Bind(kDeviceNone, kDeviceJoypad);
  EXPECT_EQ(IO.JoyFill1, 0);
  EXPECT_EQ(IO.JoyFill2, 0xFFFF);
  Strobe();
  for (int i = 0; i < 40; i++) EXPECT_EQ(BUS_ReadByte(0, 0x4016) & 1, 0) << i;
}

TEST_F(BrovelPorts, TheAutoReadCopiesTheFirstWordAndTheSerialPortsGoOnWithTheSecond) {
  Bind(kDeviceMouse, kDeviceJoypad);
  Joypad.PortReport1[0] = 0x05;  // horizontal
  Joypad.PortReport1[1] = 0x83;  // vertical, upwards
  Input_KeyDown(0x68);           // port 2's Up
  // NMITIMEN bit 0 enables the auto-read; with it clear, nothing is copied.
  IO.NMITIMEN = 0x00;
  Joypad_LatchAutoRead();
  EXPECT_EQ(IO.JOY[0], 0) << "auto-read off";
  IO.NMITIMEN = 0x01;
  Joypad_LatchAutoRead();
  // The auto-read copies each port's first word: the mouse gives its signature $0001, and pad 2's
  // Up gives $0800 at $421A-$421B.
  EXPECT_EQ(IO.JOY[0], 0x0001) << "the mouse's signature";
  EXPECT_EQ(BUS_ReadByte(0, 0x421A) | (BUS_ReadByte(0, 0x421B) << 8), 0x0800);
  // The next 16 serial bits, most significant first, are the second word: report bytes 1 and 0,
  // giving $8305.
  uint16_t serial = 0;
  for (int i = 0; i < 16; i++) serial = static_cast<uint16_t>((serial << 1) | (BUS_ReadByte(0, 0x4016) & 1));
  EXPECT_EQ(serial, 0x8305);
}

TEST_F(BrovelPorts, TheStrobeCyclesTheMouseSpeed) {
  Bind(kDeviceMouse, kDeviceNone);
  IO.NMITIMEN = 0x01;
  // Mouse speed sits in bits 4-5 of the first word and steps 1, 2, 0, 1 with each strobe.
  const uint8_t expected[] = {0x10, 0x20, 0x00, 0x10};
  for (uint8_t speed : expected) {
    Strobe();
    Joypad_LatchAutoRead();
    EXPECT_EQ(IO.JOY[0] & 0x30, speed);
  }
}

TEST_F(BrovelPorts, MouseMotionScalesWithTheSpeed) {
  Bind(kDeviceMouse, kDeviceNone);
  Joypad.PortReport1[0] = Joypad.PortReport1[1] = 0;
  // NextMouse holds horizontal and vertical motion, then the left and right buttons. At speed 0
  // motion is halved: 1 >> 1 = 0 and 2 >> 1 = 1. Byte 2 holds right in bit 7, left in bit 6, speed
  // in bits 4-5 and signature 1.
  NextMouse = {1, 2, 1, 0};
  Joypad_GetMouseState(Joypad.PortReport1);
  EXPECT_EQ(Joypad.PortReport1[0], 0x00) << "speed 0: one unit halves to nothing";
  EXPECT_EQ(Joypad.PortReport1[1], 0x01);
  EXPECT_EQ(Joypad.PortReport1[2], 0x41) << "left button, speed 0, signature 1";
  EXPECT_EQ(Joypad.PortReport1[3], 0x00);
  // At speed 2 motion is tripled before halving: 1 x 3 >> 1 = 1, and -3 >> 1 = -2, stored as sign
  // $80 with magnitude 2.
  Joypad_MouseSpeed1();
  Joypad_MouseSpeed1();  // speed 2: factor 3
  NextMouse = {1, -1, 0, 1};
  Joypad_GetMouseState(Joypad.PortReport1);
  EXPECT_EQ(Joypad.PortReport1[0], 0x01);
  EXPECT_EQ(Joypad.PortReport1[1], 0x82) << "sign and magnitude of -3 >> 1";
  EXPECT_EQ(Joypad.PortReport1[2], 0xA1) << "right button, speed 2";
  // No motion clears the magnitude but keeps each byte's direction bit, here the vertical's sign.
  NextMouse = {0, 0, 0, 0};
  Joypad_GetMouseState(Joypad.PortReport1);
  EXPECT_EQ(Joypad.PortReport1[0], 0x00) << "no motion keeps only the direction bit";
  EXPECT_EQ(Joypad.PortReport1[1], 0x80);
  // 400 x 3 >> 1 = 600, clamped to magnitude 127: $7F, and $FF with the sign.
  NextMouse = {400, -400, 0, 0};
  Joypad_GetMouseState(Joypad.PortReport1);
  EXPECT_EQ(Joypad.PortReport1[0], 0x7F);
  EXPECT_EQ(Joypad.PortReport1[1], 0xFF);
}

TEST_F(BrovelPorts, ALostMouseIsAcquiredAgainAndAFailedReadRepeatsTheLastState) {
  Bind(kDeviceMouse, kDeviceNone);
  // At speed 0, 8 >> 1 = 4.
  NextMouse = {8, 0, 0, 0};
  Joypad_GetMouseState(Joypad.PortReport1);
  EXPECT_EQ(Joypad.PortReport1[0], 0x04);
  // Lost acquires the mouse once and leaves the report alone. Failed rewrites the last good report
  // ($04) and ignores NextMouse. Absent leaves the report alone.
  NextResult = THostMouseResult::Lost;
  Joypad.PortReport1[0] = 0x33;
  Joypad_GetMouseState(Joypad.PortReport1);
  EXPECT_EQ(Acquires, 1);
  EXPECT_EQ(Joypad.PortReport1[0], 0x33) << "nothing changes that frame";
  NextResult = THostMouseResult::Failed;
  NextMouse = {100, 100, 1, 1};
  Joypad_GetMouseState(Joypad.PortReport1);
  EXPECT_EQ(Joypad.PortReport1[0], 0x04) << "the last state read";
  NextResult = THostMouseResult::Absent;
  Joypad.PortReport1[0] = 0x55;
  Joypad_GetMouseState(Joypad.PortReport1);
  EXPECT_EQ(Joypad.PortReport1[0], 0x55);
}

TEST_F(BrovelPorts, TheScopeAimsFiresAndLatchesOncePerFrame) {
  Bind(kDeviceJoypad, kDeviceScope);
  // A scope on port 2 reports $FF in byte 2 and ones in its second word; WRIO bit 7 set allows the
  // latch.
  EXPECT_EQ(Joypad.ScopeAttached, 1);
  EXPECT_EQ(Joypad.PortReport2[2], 0xFF);
  EXPECT_EQ(Joypad_SecondWord(Joypad.PortReport2), 0xFFFF);
  IO.WRIO = 0xFF;
  // Picture at (10, 20) in the window, pixels doubled.
  Scope_LeftDown(10 + 2 * 100, 20 + 2 * 50, 10, 20);
  EXPECT_EQ(Joypad.ScopeX, 100);
  EXPECT_EQ(Joypad.ScopeY, 50);
  EXPECT_EQ(Joypad.ScopeFlags, kScopeFire);
  // Reading the state copies the flags to byte 3, passes the aim to the latch hook, and keeps only
  // the held flag bits.
  Joypad_GetScopeState();
  EXPECT_EQ(Joypad.PortReport2[3], kScopeFire);
  EXPECT_EQ(ScopeLatches, 1);
  EXPECT_EQ(LatchedX, 100);
  EXPECT_EQ(LatchedY, 50);
  EXPECT_EQ(Joypad.ScopeFlags, 0) << "fire lasts one frame";

  // A click outside the picture: fire and off screen, no latch.
  Scope_LeftDown(10 + 2 * 300, 20, 10, 20);
  EXPECT_EQ(Joypad.ScopeFlags, kScopeFire | kScopeOffScreen);
  Joypad_GetScopeState();
  EXPECT_EQ(ScopeLatches, 1);
  EXPECT_EQ(Joypad.ScopeFlags, kScopeOffScreen) << "the hold mask keeps bits 5 and 1";

  // The cursor button aims only inside rows 1-223.
  Scope_RightDown(10 + 2 * 5, 20 + 2 * 224, 10, 20);
  EXPECT_EQ(Joypad.ScopeFlags & (kScopeCursor | kScopeOffScreen), kScopeCursor | kScopeOffScreen);
  Scope_RightDown(10 + 2 * 5, 20 + 2 * 223, 10, 20);
  EXPECT_EQ(Joypad.ScopeY, 223);
  Scope_RightUp();
  EXPECT_EQ(Joypad.ScopeFlags & kScopeCursor, 0);
}

TEST_F(BrovelPorts, TurboKeepsFireAndFollowsTheMouse) {
  Bind(kDeviceJoypad, kDeviceScope);
  // Without turbo, a move changes nothing. Key $C0 turns turbo on and flips bits 7-6 of the hold
  // mask, so fire survives a state read, as checked below.
  Scope_MouseMove(100, 100, 0, 0);
  EXPECT_EQ(Joypad.ScopeX, 0) << "moves aim only in turbo mode with a button down";
  Input_KeyDown(0xC0);  // turbo
  EXPECT_EQ(Joypad.ScopeTurbo, 1);
  EXPECT_EQ(Joypad.ScopeHoldMask, 0x22 ^ 0xC0);
  Scope_LeftDown(20, 20, 0, 0);
  EXPECT_EQ(Joypad.ScopeFlags & kScopeTurbo, kScopeTurbo);
  // In turbo with a button down, moves aim: from origin 0, 60 / 2 = 30 and 80 / 2 = 40.
  Scope_MouseMove(60, 80, 0, 0);
  EXPECT_EQ(Joypad.ScopeX, 30);
  EXPECT_EQ(Joypad.ScopeY, 40);
  Joypad_GetScopeState();
  EXPECT_EQ(Joypad.ScopeFlags & kScopeFire, kScopeFire) << "turbo holds fire";
  Input_KeyDown(0x13);  // pause
  EXPECT_EQ(Joypad.ScopeFlags & kScopePause, kScopePause);
  // With WRIO bit 7 clear, reading the state makes no call to the latch hook.
  IO.WRIO = 0x7F;
  const int before = ScopeLatches;
  Joypad_GetScopeState();
  EXPECT_EQ(ScopeLatches, before) << "no latch while WRIO bit 7 is clear";
}

}  // namespace
}  // namespace brovel_test
