// The Game Boy Advance placeholder: its regions (BIOS, external and
// internal work RAM) read byte by byte under their masks, words at the end
// of each region wrapping, the processor block's size and the attach order.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame/state.h"
#include "systems/agb/agb.h"
#include "systems/agb/agb_cpu.h"
#include "systems/agb/agb_header.h"
#include "tests/systems/stepped/stepped_fixture.h"

namespace {

using namespace steppedtest;
using testing_support::TempFolders;

// A 0x200-byte zeroed image with AGBLogo copied at offset 4; the test expects this to load as
// sysAGB.
std::vector<uint8_t> AdvanceImage() {
  std::vector<uint8_t> b(0x200, 0);
  std::memcpy(b.data() + 4, AGBLogo, sizeof(AGBLogo));
  return b;
}

// Bytes that differ from page to page, so a wrong mask reads a wrong value; for example i = 0x101
// with salt 0x11 gives 0x0D ^ 0x01 ^ 0x11 = 0x1D.
std::vector<uint8_t> Pattern(uint32_t size, uint8_t salt) {
  std::vector<uint8_t> b(size);
  for (uint32_t i = 0; i < size; i++) b[i] = static_cast<uint8_t>((i * 13) ^ (i >> 8) ^ salt);
  return b;
}

// Little-endian word that wraps to the buffer's start: at 0x3FFE in a 0x4000-byte buffer it takes
// bytes 0x3FFE, 0x3FFF, 0 and 1.
uint32_t Word(const std::vector<uint8_t>& b, uint32_t at) {
  uint32_t w = 0;
  for (uint32_t i = 0; i < 4; i++) w |= static_cast<uint32_t>(b[(at + i) % b.size()]) << (8 * i);
  return w;
}

class AGBMachine : public ::testing::Test {
 protected:
  TempFolders temp_;
};

TEST_F(AGBMachine, RegionReadsStayInsideTheirBuffers) {
  const std::vector<uint8_t> bios = Pattern(kAGBBIOSSize, 0x11);
  const std::vector<uint8_t> external = Pattern(kAGBExternalRAMSize, 0x22);
  InstallDataFile(temp_, "gba/boot.rom", bios);
  InstallDataFile(temp_, "agb/wram.bin", external);
  ASSERT_TRUE(LoadImage(temp_, "test.gba", AdvanceImage()));
  ASSERT_EQ(CurrentSystem, sysAGB);
  const std::vector<uint8_t> internal = Pattern(kAGBInternalRAMSize, 0x33);
  // The internal RAM has no data file, so the pattern is copied straight into the processor's
  // buffer after loading.
  std::memcpy(AGBCPU.InternalRAM, internal.data(), internal.size());

  struct Case {
    uint32_t Address;
    const std::vector<uint8_t>* Region;
    uint32_t Offset;
  } cases[] = {
      {0x00000000, &bios, 0},          {0x00003FFC, &bios, 0x3FFC},           {0x00003FFE, &bios, 0x3FFE},
      {0x00FFBFFE, &bios, 0x3FFE},     {0x02000000, &external, 0},            {0x0203FFFC, &external, 0x3FFFC},
      {0x0203FFFE, &external, 0x3FFFE}, {0x02FC0001, &external, 1},           {0x03000000, &internal, 0},
      {0x03007FFD, &internal, 0x7FFD}, {0x03FF8000, &internal, 0},
  };
  // The high addresses in the cases are mirrors: 0x00FFBFFE lands on BIOS 0x3FFE, 0x02FC0001 on
  // external byte 1, and 0x03FF8000 on internal byte 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Address);
    EXPECT_EQ(AGB_ReadByte(c.Address), (*c.Region)[c.Offset]);
    EXPECT_EQ(AGB_ReadWord(c.Address), Word(*c.Region, c.Offset)) << "a word at a region's end wraps";
  }
  // The debugger's 24-bit reads always reach the BIOS.
  EXPECT_EQ(Bus_DebugRead(0x00004123), bios[0x0123]);
  EXPECT_EQ(Bus_DebugRead(0x00FFFFFF), bios[0x3FFF]);
  // Writes are ignored; unmapped regions answer nothing.
  DataBus = 0x5A;
  // The handlers read the value from DataBus, so it is set first; the checks below expect both
  // buffers unchanged.
  WriteHandlers[2](0x02000000);
  WriteHandlers[3](0x03000000);
  EXPECT_EQ(WorkRAM[0], external[0]);
  EXPECT_EQ(AGBCPU.InternalRAM[0], internal[0]);
  EXPECT_EQ(AGB_ReadByte(0x08000000), 0);
}

TEST_F(AGBMachine, BlocksModulesAndMissingFiles) {
  // Another machine's bytes are left in the shared buffers, so the zero reads below show that a
  // load without files clears them.
  std::memset(PageWindow, 0xAA, kAGBBIOSSize);
  WorkRAM[0x3FFFF] = 0xAA;
  ASSERT_TRUE(LoadImage(temp_, "test.gba", AdvanceImage()));
  EXPECT_EQ(AGB_ReadByte(0x00000000), 0) << "no BIOS file: no other machine's bytes";
  EXPECT_EQ(AGB_ReadByte(0x0203FFFF), 0);
  std::vector<std::string> modules;
  // Inserting at the front reverses the list, so the names come out in attach order.
  for (TChipRecord* c = Chip_ActiveList(); c; c = c->Next) modules.insert(modules.begin(), std::string(c->Name));
  const std::vector<std::string> order = {"AGB-EMU", "AGB-CPU", "AGB-PPU", "AGB-APU"};
  EXPECT_EQ(modules, order);
  std::vector<std::pair<std::string, uint32_t>> blocks;
  // Each state block's four-byte tag and size, in list order.
  for (TStateBlock* b = State_BlockList(); b; b = b->Next) blocks.emplace_back(std::string(b->Tag, 4), b->Size);
  const std::vector<std::pair<std::string, uint32_t>> expected = {{"BPS3", 38}, {"CPU1", 32844}};
  EXPECT_EQ(blocks, expected);
  EXPECT_EQ(AGB_TraceHook, Dbg_NoTrace);
}

}  // namespace
