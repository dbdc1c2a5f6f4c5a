// Listings through the loaded machine's row: where the disassembler of the
// main processor starts (the 65816's current width flags) and what it reads
// (the ARM's whole 32-bit address).
#include <gtest/gtest.h>

#include <string>

#include "debugger/listing.h"
#include "frame/bus.h"
#include "loader/gamepak.h"
#include "sfc/sfc_cpu.h"
#include "systems/agb/agb.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

std::string Line(uint32_t& address) {
  TShortStr line;
  EXPECT_TRUE(Dbg_DisassembleMain(address, line));
  return line.Str();
}

// lda #$1234 / ldx #$5678 in work RAM, listed with the processor in native
// mode with 16-bit A and X, then with 8-bit A and X, then in emulation mode.
TEST(SFCListing, ImmediatesFollowTheProcessorsCurrentFlags) {
  ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/sfc/sfc-demo.sfc"));
  const uint8_t code[] = {0xA9, 0x34, 0x12, 0xA2, 0x78, 0x56};
  for (size_t i = 0; i < sizeof(code); i++) WorkRAM[0x1000 + i] = code[i];
  struct {
    uint8_t E, P;
    const char* First;
    const char* Second;
    uint32_t Next;
  } cases[] = {
      {0, 0x00, "7e1000 lda     #$1234", "7e1003 ldx     #$5678", 0x7E1006},
      {0, 0x30, "7e1000 lda     #$34", "7e1002 ora     ($a2)", 0x7E1004},
      {0, 0x20, "7e1000 lda     #$34", "7e1002 ora     ($a2)", 0x7E1004},
      {1, 0x00, "7e1000 lda     #$34", "7e1002 ora     ($a2)", 0x7E1004},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "E=" << int(c.E) << " P=" << int(c.P));
    T65816Registers r{};
    SFC_CPU_GetRegisters(r);
    r.E = c.E;
    r.P = c.P;
    SFC_CPU_SetRegisters(r);
    uint32_t address = 0x7E1000;
    EXPECT_EQ(Line(address), c.First);
    EXPECT_EQ(Line(address), c.Second);
    EXPECT_EQ(address, c.Next);
  }
}

uint8_t ARMCode[4] = {0x10, 0x00, 0xA0, 0xE3};  // mov r0,#0x10
void CartridgeRead(uint32_t address) { DataBus = ARMCode[address & 3]; }

// The Game Boy Advance's debug read picks the region by bits 31-24: a
// listing at $08000000 reads the cartridge there, not address 0.
TEST(ARMListing, ReadsTheWhole32BitAddress) {
  SelectMachine(sysAGB);
  const TBusHandler savedHook = DebugReadHook;
  Bus_ResetHandlers();
  AGB_AttachMachine();
  ReadHandlers[0x08] = CartridgeRead;
  uint32_t address = 0x08000000;
  EXPECT_EQ(Line(address), "08000000 mov     r0,#0x10");
  EXPECT_EQ(address, 0x08000004u);
  Bus_ResetHandlers();
  DebugReadHook = savedHook;
  SelectMachine(sysNone);
}

}  // namespace
