// The Commodore 64's memory map: for each processor port setting and
// cartridge mode, what answers reads and takes writes in each area; the
// processor port itself; the debugger's reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/bus.h"
#include "frame/ports.h"
#include "systems/c64/c64_cia.h"
#include "systems/c64/c64_map.h"
#include "systems/c64/c64_vic.h"
#include "tests/systems/c64/c64_fixture.h"

namespace {

using c64test::Read;
using c64test::Write;

class C64Map : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(c64test::LoadMachine(temp)); }
  testing_support::TempFolders temp;
};

// One probe address in each area.
constexpr uint16_t kProbes[] = {0x1000, 0x4000, 0x8000, 0xA000, 0xD000, 0xE000};

// Each source leaves its own letter at every probe address: RAM 'R',
// KERNAL 'K', BASIC 'B', character ROM 'C', ROML 'L', ROMH 'H', the VIC-II
// register at $D000 'I'; a read nothing answers leaves '-' on the bus.
void MarkSources() {
  for (uint16_t a : kProbes) WorkRAM[a] = 'R';
  std::memset(C64_KernalROM, 'K', kC64KernalSize);
  std::memset(C64_BasicROM, 'B', kC64BasicSize);
  std::memset(C64_CharROM, 'C', kC64CharSize);
  std::memset(C64_ROML, 'L', kC64BankSize);
  std::memset(C64_ROMH, 'H', kC64BankSize);
  C64VIC.Sprites[0][0] = 'I';
}

std::string ReadSources() {
  std::string s;
  for (uint16_t a : kProbes) {
    DataBus = '-';
    s += static_cast<char>(Read(a));
  }
  return s;
}

// Where a write to each probe lands: 'R' RAM, 'I' the VIC-II, '-' nowhere.
std::string WriteSinks() {
  std::string s;
  for (uint16_t a : kProbes) {
    MarkSources();
    Write(a, 'w');
    if (WorkRAM[a] == 'w')
      s += 'R';
    else if (C64_VIC_GetSpriteEntry(0)[0] == 'w')
      s += 'I';
    else
      s += '-';
  }
  return s;
}

TEST_F(C64Map, EachPortSettingAndCartridgeModeMapsItsAreas) {
  struct Case {
    uint8_t Mode;
    uint8_t Port;  // bit 0 LORAM, bit 1 HIRAM, bit 2 CHAREN
    const char* Reads;   // $1000 $4000 $8000 $A000 $D000 $E000
    const char* Writes;
  } cases[] = {
      {C64_CART_NONE, 7, "RRRBIK", "RRRRIR"},
      {C64_CART_NONE, 3, "RRRBCK", "RRRRRR"},
      {C64_CART_NONE, 6, "RRRRIK", "RRRRIR"},
      {C64_CART_NONE, 2, "RRRRCK", "RRRRRR"},
      {C64_CART_NONE, 5, "RRRRIR", "RRRRIR"},
      {C64_CART_NONE, 1, "RRRRCR", "RRRRRR"},
      {C64_CART_NONE, 4, "RRRRRR", "RRRRRR"},
      {C64_CART_NONE, 0, "RRRRRR", "RRRRRR"},
      {C64_CART_8K, 7, "RRLBIK", "RRRRIR"},
      {C64_CART_8K, 6, "RRRRIK", "RRRRIR"},
      {C64_CART_8K, 5, "RRRRIR", "RRRRIR"},
      {C64_CART_8K, 4, "RRRRRR", "RRRRRR"},
      {C64_CART_16K, 7, "RRLHIK", "RRRRIR"},
      {C64_CART_16K, 3, "RRLHCK", "RRRRRR"},
      {C64_CART_16K, 6, "RRRHIK", "RRRRIR"},
      {C64_CART_16K, 5, "RRRRIR", "RRRRIR"},
      {C64_CART_16K, 0, "RRRRRR", "RRRRRR"},
      // Ultimax ignores the port: RAM only below $1000, nothing at
      // $1000-$7FFF and $A000-$CFFF, the ROMs read-only.
      {C64_CART_ULTIMAX, 7, "--L-IH", "----I-"},
      {C64_CART_ULTIMAX, 0, "--L-IH", "----I-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.Mode) << " port " << int(c.Port));
    C64Cart.Mode = c.Mode;
    Write(0x0000, 0x07);
    Write(0x0001, c.Port);  // rebuilds the map
    MarkSources();
    EXPECT_EQ(ReadSources(), c.Reads);
    EXPECT_EQ(WriteSinks(), c.Writes);
    DataBus = '-';
    WorkRAM[0x0800] = 'R';
    EXPECT_EQ(Read(0x0800), 'R') << "RAM below $1000 in every mode";
  }
}

TEST_F(C64Map, PortStartsAsInputsAndReadsItsOutputs) {
  EXPECT_EQ(Read(0x0000), 0x00);
  EXPECT_EQ(Read(0x0001), 0xFF) << "inputs and bits 6-7 read 1";
  MarkSources();
  EXPECT_EQ(ReadSources(), "RRRBIK");
  Write(0x0000, 0x2F);
  Write(0x0001, 0x35);
  EXPECT_EQ(Read(0x0001), 0xF5);
  MarkSources();
  EXPECT_EQ(ReadSources(), "RRRRIR");
  // The RAM under the port's two addresses is never reached.
  WorkRAM[0] = 0x55;
  WorkRAM[1] = 0x66;
  EXPECT_EQ(Read(0x0000), 0x2F);
  Write(0x0001, 0x37);
  EXPECT_EQ(WorkRAM[1], 0x66);
  // Bits 6-7 read 1 even when their direction bits make them outputs.
  Write(0x0000, 0xFF);
  Write(0x0001, 0x00);
  EXPECT_EQ(Read(0x0001), 0xC0);
}

TEST_F(C64Map, CharacterROMHidesTheChips) {
  Write(0x0000, 0x07);
  Write(0x0001, 0x03);  // CHAREN 0
  C64_CharROM[0] = 0x3C;
  EXPECT_EQ(Read(0xD000), 0x3C);
  Write(0xD020, 0x05);
  EXPECT_EQ(WorkRAM[0xD020], 0x05);
  EXPECT_EQ(C64_VIC_GetBorderColour(), 0) << "the VIC-II is out of reach";
}

// The VIC-II sees RAM and the character ROM at $1000 and $9000 of its bank,
// whatever the processor's map.
TEST_F(C64Map, TheVICsViewOfMemory) {
  std::memset(C64_CharROM, 'C', kC64CharSize);
  WorkRAM[0x0400] = 'a';
  WorkRAM[0x5000] = 'b';
  WorkRAM[0xD000] = 'c';
  EXPECT_EQ(C64_VIC_ReadByte(0x0400), 'a');
  EXPECT_EQ(C64_VIC_ReadByte(0x1000), 'C');
  Write(0xDD02, 0x03);  // CIA 2: bank $8000
  Write(0xDD00, 0x01);
  EXPECT_EQ(C64_VICBank, 0x8000);
  EXPECT_EQ(C64_VIC_ReadByte(0x1000), 'C') << "$9000";
  Write(0xDD00, 0x02);  // bank $4000
  EXPECT_EQ(C64_VIC_ReadByte(0x1000), 'b');
  Write(0xDD00, 0x00);  // bank $C000
  EXPECT_EQ(C64_VIC_ReadByte(0x1000), 'c');
  EXPECT_EQ(C64_VIC_ReadByte(0xD000 & 0x3FFF), 'c') << "14-bit addresses";
}

// The debugger's reads show the port and the chips' registers without the
// processor's side effects; the processor's own reads keep theirs.
TEST_F(C64Map, DebugReadsHaveNoSideEffects) {
  Write(0x0000, 0x2F);
  Write(0x0001, 0x36);
  EXPECT_EQ(Bus_DebugRead(0x0001), 0xF6);
  EXPECT_EQ(Bus_DebugRead(0x0000), 0x2F);

  C64CIA[0].Flags = 0x01;
  Write(0xDC0D, 0x81);
  ASSERT_EQ(C64CPU.IRQLines & C64_IRQ_CIA1, C64_IRQ_CIA1);
  EXPECT_EQ(Bus_DebugRead(0xDC0D), 0x81);
  EXPECT_EQ(C64CIA[0].Flags, 0x01);
  EXPECT_EQ(C64CPU.IRQLines & C64_IRQ_CIA1, C64_IRQ_CIA1);
  EXPECT_EQ(Read(0xDC0D), 0x81);
  EXPECT_EQ(C64CIA[0].Flags, 0x00);
  EXPECT_EQ(C64CPU.IRQLines & C64_IRQ_CIA1, 0);

  Write(0xDC02, 0xFF);  // columns driven: a scan
  Write(0xDC00, 0x00);
  KeyScriptReady = 0;
  Bus_DebugRead(0xDC01);
  Bus_DebugRead(0xDC00);
  EXPECT_EQ(KeyScriptReady, 0);
  Read(0xDC01);
  EXPECT_EQ(KeyScriptReady, 1);

  C64VIC.Regs[0x1E - 0x15] = 0x21;
  C64VIC.SpriteBgCollision = 0x42;
  EXPECT_EQ(Bus_DebugRead(0xD01E), 0x21);
  EXPECT_EQ(Bus_DebugRead(0xD01F), 0x42);
  EXPECT_EQ(Read(0xD01E), 0x21);
  EXPECT_EQ(Read(0xD01F), 0x42);
  EXPECT_EQ(Read(0xD01E), 0x00);
  EXPECT_EQ(Read(0xD01F), 0x00);
}

}  // namespace
