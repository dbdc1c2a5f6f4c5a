// The Master System machine on images made by the test: the port map and
// its mirrors, memory control, the Sega and Codemasters mappers' bank
// tables, the battery RAM and its file, the I/O control's TH latch, the pad
// bits, the pause button and the start without a boot ROM.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "bench/runner_harness.h"
#include "debugger/breakpoints.h"
#include "debugger/trace.h"
#include "frame/bus.h"
#include "frame/image.h"
#include "frame/rom.h"
#include "frame/sram.h"
#include "frame/state.h"
#include "sega/sms/sms.h"
#include "sega/sms/sms_cart.h"
#include "sega/sms/sms_cpu.h"
#include "sega/sms/sms_gate.h"
#include "sega/sms/sms_psg.h"
#include "sega/sms/sms_vdp.h"
#include "shell/frameloop.h"
#include "tests/sega/sms_image.h"

namespace {

using smsimage::In;
using smsimage::Read;
using smsimage::Write;
using smsimage::Out;
using testing_support::TempFolders;


// Reads at the first and last byte of each kilobyte that tells the frames
// apart: the fixed first kilobyte, the rest of frame 0, frames 1 and 2.
std::vector<uint8_t> Frames() {
  return {Read(0x0000), Read(0x03FF), Read(0x0400), Read(0x3FFF),
          Read(0x4000), Read(0x7FFF), Read(0x8000), Read(0xBFFF)};
}

// A boot ROM of 8 KB whose bytes are 0xB0 plus their 1 KB block.
void WriteBootROM(const TempFolders& temp) {
  std::vector<uint8_t> boot(0x2000);
  for (size_t i = 0; i < boot.size(); i++) boot[i] = static_cast<uint8_t>(0xB0 + i / 0x400);
  testing_support::WriteFile(temp.Path("program/sms/boot.rom"), boot);
}

TEST(SMSMachine, PortsAreDecodedByBits7And6And0) {
  TempFolders temp;
  ASSERT_TRUE(smsimage::Load(temp, smsimage::Banks(4)));
  for (uint32_t port = 0x00; port <= 0x3F; port++) EXPECT_EQ(In(static_cast<uint16_t>(port | 0x1200)), 0xFF) << port;
  for (uint16_t port : {0x3E, 0x00, 0x3C, 0x06}) {
    Out(port, 0xAB);
    EXPECT_EQ(SMSGate.MemoryControl, 0xAB) << port;
    Out(port, 0xBB);
    EXPECT_EQ(SMSGate.MemoryControl, 0xBB) << port;
  }
  for (uint16_t port : {0x3F, 0x01, 0x3D}) {
    Out(port, 0x55);
    EXPECT_EQ(SMSGate.IOControl, 0x55) << port;
    Out(port, 0xFF);
  }
  SMSVDP.LatchedH = 0x5C;
  for (uint16_t port : {0x40, 0x7E, 0x52}) EXPECT_EQ(In(port), SMSVDP.V & 0xFF) << port;
  for (uint16_t port : {0x41, 0x7F, 0x53}) EXPECT_EQ(In(port), 0x5C) << port;
  for (uint16_t port : {0x40, 0x7F, 0x65}) {
    Out(port, 0x9F);  // latch byte: tone 0's attenuation
    EXPECT_EQ(SMSPSG.Latched, 9) << port;
    Out(port, 0xE0);
    EXPECT_EQ(SMSPSG.Latched, 14) << port;
  }
  for (uint16_t pair : {0x80, 0xBE, 0x9A}) {
    Out(static_cast<uint16_t>(pair | 1), 0x34);  // control: VRAM $2434 for reading
    Out(static_cast<uint16_t>(pair | 1), 0x24);
    VideoRAM[0x2435] = 0x77;
    EXPECT_EQ(In(pair), VideoRAM[0x2434]) << pair;
    EXPECT_EQ(In(pair), 0x77) << pair;
    SMSVDP.Status = 0x80;
    EXPECT_EQ(In(static_cast<uint16_t>(pair | 1)) & 0x80, 0x80) << pair;
    EXPECT_EQ(SMSVDP.Status, 0) << "the status read clears it";
  }
  for (uint16_t port : {0xC0, 0xDC, 0xFE}) EXPECT_EQ(In(port), 0xFF) << port;
  for (uint16_t port : {0xC1, 0xDD, 0xFF}) EXPECT_EQ(In(port), 0xFF) << port;
}

// Memory control: bit 3 off switches the boot ROM on, bit 4 the work RAM,
// bit 6 the cartridge slot; the boot ROM's pages win over the cartridge's.
TEST(SMSMachine, MemoryControlSwitchesBootROMWorkRAMAndSlot) {
  TempFolders temp;
  WriteBootROM(temp);
  ASSERT_TRUE(smsimage::Load(temp, smsimage::Banks(4)));
  ASSERT_EQ(SMSGate.MemoryControl, 0xE3) << "with a boot ROM the machine starts in it";
  struct Row {
    uint8_t Control;
    uint8_t At0000, At4000, At8000;
    bool RAM;
  } rows[] = {
      {0xE3, 0xB0, 0xB0, 0xB0, true},    // boot ROM (its frames at banks 0, 1, 2 of 8 KB: wrapped)
      {0xAB, 0x00, 0x01, 0x02, true},    // cartridge
      {0xA3, 0xB0, 0xB0, 0xB0, true},    // both: the boot ROM wins
      {0xBB, 0x00, 0x01, 0x02, false},   // cartridge without the work RAM
      {0xEB, 0x5A, 0x5A, 0x5A, true},    // nothing in the slot: the data bus byte
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "control " << std::hex << int(r.Control));
    Out(0x3E, r.Control);
    DataBus = 0x5A;
    EXPECT_EQ(Read(0x0000), r.At0000);
    DataBus = 0x5A;
    EXPECT_EQ(Read(0x4000), r.At4000);
    DataBus = 0x5A;
    EXPECT_EQ(Read(0x8000), r.At8000);
    Write(0xC123, 0x42);
    DataBus = 0x99;
    EXPECT_EQ(Read(0xE123), r.RAM ? 0x42 : 0x99) << "mirrored at $E000, or the data bus byte";
    WorkRAM[0x0123] = 0;
  }
  // With the work RAM off, the mapper's page-$FF write still writes its RAM
  // copy.
  Out(0x3E, 0xBB);
  Write(0xFFFE, 0x03);
  EXPECT_EQ(WorkRAM[0x1FFE], 0x03);
  EXPECT_EQ(Read(0x4000), 0x03);
}

TEST(SMSMachine, SegaMapperBankTable) {
  TempFolders temp;
  ASSERT_TRUE(smsimage::Load(temp, smsimage::Banks(8)));
  ASSERT_EQ(CartImage.Size, 0x20000u);
  struct Row {
    uint16_t Register;
    uint8_t Value;
    std::vector<uint8_t> Frames;
  } rows[] = {
      {0, 0, {0, 0, 0, 0, 1, 1, 2, 2}},       // power-on: banks 0, 1, 2
      {0xFFFD, 3, {0, 0, 3, 3, 1, 1, 2, 2}},  // frame 0 but its first kilobyte
      {0xFFFE, 5, {0, 0, 3, 3, 5, 5, 2, 2}},
      {0xFFFF, 7, {0, 0, 3, 3, 5, 5, 7, 7}},
      {0xFFFF, 9, {0, 0, 3, 3, 5, 5, 1, 1}},     // beyond the image: through its mask
      {0xFFFF, 0x26, {0, 0, 3, 3, 5, 5, 6, 6}},  // 5 bits of bank
      {0xFFFC, 0x03, {0, 0, 3, 3, 5, 5, 6, 6}},  // control bits other than 3 do nothing
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.Register << " := " << int(r.Value));
    if (r.Register) Write(r.Register, r.Value);
    EXPECT_EQ(Frames(), r.Frames);
    if (r.Register) { EXPECT_EQ(Read(r.Register), r.Value) << "the RAM copy"; }
  }
  // Banks are 5 bits before the image's mask: 32 banks of a 1 MB image.
  ASSERT_TRUE(smsimage::Load(temp, smsimage::Banks(64)));
  Write(0xFFFF, 0x26);
  EXPECT_EQ(Read(0x8000), 6);
  Write(0xFFFF, 0x1F);
  EXPECT_EQ(Read(0x8000), 31);
}

TEST(SMSMachine, BatteryRAMIsSeenAt8000AndA000) {
  TempFolders temp;
  ASSERT_TRUE(smsimage::Load(temp, smsimage::Banks(4)));
  Write(0xFFFC, 0x08);
  Write(0x8000, 0x12);
  EXPECT_EQ(Read(0xA000), 0x12);
  Write(0xBFFF, 0x34);
  EXPECT_EQ(Read(0x9FFF), 0x34);
  EXPECT_EQ(SRAMBuffer[0x0000], 0x12);
  EXPECT_EQ(SRAMBuffer[0x1FFF], 0x34);
  Write(0xFFFF, 3);  // frame 2's bank changes underneath
  EXPECT_EQ(Read(0x8000), 0x12);
  Write(0xFFFC, 0x00);
  EXPECT_EQ(Read(0x8000), 3) << "the ROM bank is back";
  Write(0x8000, 0x99);
  EXPECT_EQ(SRAMBuffer[0x0000], 0x12) << "the ROM frame ignores writes";
}

std::vector<uint8_t> CodeMastersImage(int banks) {
  std::vector<uint8_t> image = smsimage::Banks(banks);
  Common_PutLE16(image.data() + 0x7FE6, 0x1234);
  Common_PutLE16(image.data() + 0x7FE8, 0x10000 - 0x1234);
  return image;
}

TEST(SMSMachine, CodeMastersMapperBankTable) {
  TempFolders temp;
  ASSERT_TRUE(smsimage::Load(temp, CodeMastersImage(8)));
  ASSERT_EQ(SMSCartMapHook, CodeMasters_Install);
  struct Row {
    uint16_t Address;
    uint8_t Value;
    std::vector<uint8_t> Frames;
  } rows[] = {
      {0, 0, {0, 0, 0, 0, 1, 1, 0, 0}},       // power-on: banks 0, 1, 0
      {0x2000, 5, {5, 5, 5, 5, 1, 1, 0, 0}},  // frame 0 whole, the first kilobyte too
      {0x4000, 2, {5, 5, 5, 5, 2, 2, 0, 0}},
      {0xBFFF, 7, {5, 5, 5, 5, 2, 2, 7, 7}},
      {0x0000, 12, {4, 4, 4, 4, 2, 2, 7, 7}},  // through the mask
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.Address << " := " << int(r.Value));
    if (r.Value) Write(r.Address, r.Value);
    EXPECT_EQ(Frames(), r.Frames);
  }
  Write(0xFFFF, 0x55);  // page $FF keeps the work RAM
  EXPECT_EQ(Read(0xFFFF), 0x55);
  EXPECT_EQ(Frames()[6], 7);
}

// Which mapper an image gets: the Codemasters checksum words decide first,
// then the size (the span is the next power of two).
TEST(SMSMachine, MapperChoice) {
  TempFolders temp;
  struct Row {
    std::vector<uint8_t> Image;
    TSMSInstaller Installer;
    uint32_t Span;
  } rows[] = {
      {CodeMastersImage(2), CodeMasters_Install, 0x8000},
      {smsimage::Banks(2), SMS_Plain_Install, 0x8000},
      {std::vector<uint8_t>(0xA000, 0), SMS_Cart_Install, 0x10000},  // 40 KB
      {smsimage::Banks(1), SMS_Plain_Install, 0x4000},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Image.size());
    ASSERT_TRUE(smsimage::Load(temp, r.Image));
    EXPECT_EQ(SMSCartMapHook, r.Installer);
    EXPECT_EQ(CartImage.Size, r.Span);
  }
  // A plain 32 KB image fills $0000-$7FFF; frame 2 answers nothing.
  ASSERT_TRUE(smsimage::Load(temp, smsimage::Banks(2)));
  EXPECT_EQ(Frames(), (std::vector<uint8_t>{0, 0, 0, 0, 1, 1, DataBus, DataBus}));
}

// A TH line that was an output driven low and rises (or becomes an input)
// latches the H counter; the other changes do not.
TEST(SMSMachine, THEdgesLatchTheHCounter) {
  TempFolders temp;
  ASSERT_TRUE(smsimage::Load(temp, smsimage::Banks(2)));
  struct Row {
    uint8_t First, Second;
    bool Latches;
  } rows[] = {
      {0xF5, 0xF7, false},  // port A TH an output driven high
      {0xD5, 0xF7, true},   // port A TH low, then high
      {0xD5, 0xD7, true},   // port A TH low, then an input
      {0x77, 0xFF, true},   // port B TH low, then high
      {0x77, 0x7F, true},   // port B TH low, then an input
      {0xFF, 0xFF, false},
      {0xD5, 0xD5, false},  // stays low
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << int(r.First) << " then " << int(r.Second));
    Out(0x3F, 0xFF);
    Out(0x3F, r.First);
    SMSVDP.LatchedH = 0;
    SMSVDP.H = 0x1AB;
    Out(0x3F, r.Second);
    EXPECT_EQ(In(0x7F), r.Latches ? 0xD5 : 0x00);
  }
}

// The pads through the product's devices, read once a frame: port $DC holds
// pad 1 and pad 2's Up and Down, port $DD pad 2's Left, Right and buttons;
// TR and TH lines driven low read 0.
TEST(SMSMachine, PadBitsAndLines) {
  TempFolders temp;
  ASSERT_TRUE(smsimage::Load(temp, smsimage::Banks(2)));
  struct Row {
    uint8_t Pad1, Pad2, IOControl;
    uint8_t DC, DD;
  } rows[] = {
      {0x00, 0x00, 0xFF, 0xFF, 0xFF},
      {0x10, 0x00, 0xFF, 0xFE, 0xFF},  // pad 1 Up
      {0x20, 0x00, 0xFF, 0xFD, 0xFF},  // Down
      {0x40, 0x00, 0xFF, 0xFB, 0xFF},  // Left
      {0x81, 0x00, 0xFF, 0xE7, 0xFF},  // Right and A (button 1)
      {0x02, 0x00, 0xFF, 0xDF, 0xFF},  // B (button 2)
      {0x0C, 0x00, 0xFF, 0xFF, 0xFF},  // Select and Start: no bits
      {0x00, 0x10, 0xFF, 0xBF, 0xFF},  // pad 2 Up
      {0x00, 0x20, 0xFF, 0x7F, 0xFF},  // Down
      {0x00, 0x40, 0xFF, 0xFF, 0xFE},  // Left
      {0x00, 0x80, 0xFF, 0xFF, 0xFD},  // Right
      {0x00, 0x01, 0xFF, 0xFF, 0xFB},  // A
      {0x00, 0x02, 0xFF, 0xFF, 0xF7},  // B
      {0x00, 0x00, 0xEE, 0xDF, 0xFF},  // port A TR an output driven low
      {0x00, 0x00, 0x55, 0xFF, 0x3F},  // both TH outputs driven low
      {0x00, 0x00, 0x00, 0xDF, 0x37},  // every line an output driven low
      {0xF3, 0xF3, 0xFF, 0x00, 0xF0},  // all directions and buttons
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << int(r.Pad1) << " " << int(r.Pad2) << " " << int(r.IOControl));
    Runner_HoldButtons(r.Pad1);
    smsimage::HoldPad2(r.Pad2);
    SMS_PollPads();
    Out(0x3F, r.IOControl);
    EXPECT_EQ(In(0xDC), r.DC);
    EXPECT_EQ(In(0xDD), r.DD);
  }
  Runner_HoldButtons(0);
  smsimage::HoldPad2(0);
}

// Player 1's Start is the pause button: one NMI per press, however long it
// is held.
TEST(SMSMachine, PauseGivesOneNMIPerPress) {
  TempFolders temp;
  // $0000: LD HL,$C000; JR $. $0066: INC (HL); RETN.
  std::vector<uint8_t> image = smsimage::Make({0x21, 0x00, 0xC0, 0x18, 0xFE});
  image[0x66] = 0x34;
  image[0x67] = 0xED;
  image[0x68] = 0x45;
  ASSERT_TRUE(smsimage::Load(temp, image));
  Main_RunFrame();  // HL set
  WorkRAM[0] = 0;
  for (int press = 1; press <= 3; press++) {
    Runner_HoldButtons(0x08);
    for (int i = 0; i < 4; i++) Main_RunFrame();
    Runner_HoldButtons(0);
    Main_RunFrame();
    EXPECT_EQ(WorkRAM[0], press);
  }
}

// The optional data files: work RAM and video memory images and the
// colour table (64 little-endian $00RRGGBB entries); without them the work
// RAM keeps what it held and the colours come from the levels 0, 85, 170,
// 255.
TEST(SMSMachine, DataFiles) {
  TempFolders temp;
  ASSERT_TRUE(smsimage::Load(temp, smsimage::Banks(2)));
  EXPECT_EQ(ColorTable[0x00], 0x000000u);
  EXPECT_EQ(ColorTable[0x1B], 0xFFAA55u) << "red 3, green 2, blue 1";
  EXPECT_EQ(ColorTable[0x3F], 0xFFFFFFu);
  std::vector<uint8_t> palette(256);
  for (int i = 0; i < 64; i++) Common_PutLE32(palette.data() + 4 * i, 0x010203u * i);
  testing_support::WriteFile(temp.Path("program/sms/palette.bin"), palette);
  testing_support::WriteFile(temp.Path("program/sms/wram.bin"), std::vector<uint8_t>(0x2000, 0x5A));
  testing_support::WriteFile(temp.Path("program/sms/vram.bin"), std::vector<uint8_t>(0x4000, 0xA5));
  ASSERT_TRUE(smsimage::Load(temp, smsimage::Banks(2)));
  EXPECT_EQ(ColorTable[0x1B], 0x010203u * 0x1B);
  EXPECT_EQ(WorkRAM[0x1FFF], 0x5A);
  EXPECT_EQ(VideoRAM[0x3FFF], 0xA5);
}

// After a state load the pages follow the restored mapper registers and
// memory control (the "GATE" block, read last, installs them again).
TEST(SMSMachine, StateLoadMapsThePagesAgain) {
  TempFolders temp;
  ASSERT_TRUE(smsimage::Load(temp, smsimage::Banks(8)));
  Write(0xFFFF, 5);
  Out(0x3E, 0xBB);  // work RAM off
  ASSERT_TRUE(State_SaveFile(ImageName));
  Out(0x3E, 0xAB);
  Write(0xFFFF, 7);
  Write(0xFFFD, 3);
  ASSERT_TRUE(State_LoadFile(ImageName));
  EXPECT_EQ(SMSGate.MemoryControl, 0xBB);
  EXPECT_EQ(Frames(), (std::vector<uint8_t>{0, 0, 0, 0, 1, 1, 5, 5}));
  DataBus = 0x66;
  EXPECT_EQ(Read(0xC000), 0x66) << "the work RAM is off again";
}

// A breakpoint ends a frame at the instruction's fetch, batched or not, at
// the same time.
TEST(SMSMachine, BreakpointStopsABatchedFrameAtTheFetch) {
  std::vector<uint8_t> image = smsimage::Make({0xC3, 0x00, 0x01});  // JP $0100
  for (int i = 0; i < 0x40; i++) image[0x100 + i] = 0x00;         // NOPs
  image[0x140] = 0x18;                                             // JR $
  image[0x141] = 0xFE;
  uint32_t time[2];
  for (int pass = 0; pass < 2; pass++) {
    TempFolders temp;
    SMSSingleEvents = pass == 1;
    ASSERT_TRUE(smsimage::Load(temp, image));
    ASSERT_GE(Brk_Add(0x0123, 0, 0), 0);
    Dbg_InstallTraceHooks();
    Main_RunFrame();
    EXPECT_TRUE(BreakpointHit);
    EXPECT_EQ(SMSCPU.PC, 0x0124);
    EXPECT_EQ(SMSCPU.Step, 2u);
    time[pass] = SMSCPU.PC == 0x0124 ? SMSPSG.SoundClock : 0;
    Brk_Clear();
    Dbg_InstallTraceHooks();
  }
  SMSSingleEvents = false;
  PauseCount = 0;
  EXPECT_EQ(time[0], time[1]);
}

// Without "sms/boot.rom" the machine starts with the cartridge and the work
// RAM on; boot ROM pages switched on later read 0xFF.
TEST(SMSMachine, StartsWithoutABootROM) {
  TempFolders temp;
  testing_support::LogCapture log;
  ASSERT_TRUE(smsimage::Load(temp, smsimage::Banks(4)));
  EXPECT_EQ(SMSGate.MemoryControl, 0xAB);
  EXPECT_TRUE(log.Contains("No boot ROM: the cartridge starts at $0000 with the work RAM on ($AB at port $3E)."));
  EXPECT_EQ(Read(0x4000), 1);
  Out(0x3E, 0xE3);
  for (uint16_t a : {0x0000, 0x03FF, 0x2000, 0x7FFF, 0xBFFF}) EXPECT_EQ(Read(a), 0xFF) << a;
}

// A boot ROM page filled from behind the arena's end (an image that fills
// the arena leaves the boot ROM no room) reads 0xFF where the arena ends.
TEST(SMSMachine, PageFillStopsAtTheArenasEnd) {
  TempFolders temp;
  ASSERT_TRUE(smsimage::Load(temp, smsimage::Banks(2)));
  const TRomFile saved = SMSCart.BootRom;
  for (uint32_t mask : {0xFFu, 0x1FFFu}) {
    SCOPED_TRACE(mask);
    SMSCart.BootRom = TRomFile{mask + 1, mask, RomArena + kRomArenaSize - 0x10};
    for (uint32_t i = 0; i < 0x10; i++) RomArena[kRomArenaSize - 0x10 + i] = static_cast<uint8_t>(i);
    Out(0x3E, 0xE3);
    for (uint16_t a = 0; a < 0x100; a++) EXPECT_EQ(Read(a), a < 0x10 ? a : 0xFF) << a;
  }
  SMSCart.BootRom = saved;
}

// The battery file: an untouched battery RAM (all 0xFF) creates no file; a
// file that was there is written whatever the RAM holds, so a save the game
// erased is erased in the file too.
TEST(SMSMachine, BatteryFileRules) {
  TempFolders temp;
  const std::string sav = temp.Path("test.sav");
  ASSERT_TRUE(smsimage::Load(temp, smsimage::Banks(4)));
  GamePak_Dismantle();
  EXPECT_FALSE(testing_support::FileExists(sav));

  ASSERT_TRUE(smsimage::Load(temp, smsimage::Banks(4)));
  SRAMBuffer[0x1234] = 0x56;
  GamePak_Dismantle();
  std::vector<uint8_t> file = testing_support::ReadFile(sav);
  ASSERT_EQ(file.size(), 8192u);
  EXPECT_EQ(file[0x1234], 0x56);

  ASSERT_TRUE(smsimage::Load(temp, smsimage::Banks(4)));
  EXPECT_EQ(SRAMBuffer[0x1234], 0x56) << "read back at load";
  SRAMBuffer[0x1234] = 0xFF;  // the game erases its save
  GamePak_Dismantle();
  file = testing_support::ReadFile(sav);
  ASSERT_EQ(file.size(), 8192u);
  EXPECT_EQ(file[0x1234], 0xFF);
}

}  // namespace
