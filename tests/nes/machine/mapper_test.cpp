// Cartridge page mapping: the PRG page cache, CHR slots, nametable
// arrangements, CHR RAM and the cartridge RAM window.
#include <gtest/gtest.h>

#include "frame/state.h"
#include "nes/nes_mapper.h"
#include "tests/nes/boards/nes_test_image.h"

using namespace nes_test;

namespace {

TEST(PageMapping, PRGCacheFollowsRemapping) {
  ASSERT_TRUE(LoadINES(4, 1, 0x00, 0x00));  // 64 KB PRG, no board
  EXPECT_EQ(PrgPage(0x8000), 0u);
  NES_MapPRG(0x8000, 0x80, 0x40);  // second 16 KB at $8000
  EXPECT_EQ(PrgPage(0x8000), 32u) << "the first read after a remap sees the new bank";
  EXPECT_EQ(PrgPage(0xBC00), 47u);
  NES_MapPRG(0x40000, 0x80, 0x04);  // beyond the ROM: wraps with the mask
  EXPECT_EQ(PrgPage(0x8000), 0u);
  NES_MapPRGReadOnly(0, 0xC0, 0x40);
  EXPECT_EQ(WriteHandlers[0xC0], Bus_NoWrite);
  EXPECT_EQ(WriteHandlers[0xFF], Bus_NoWrite);
}

TEST(PageMapping, CHRSlotsWrapAndChain) {
  ASSERT_TRUE(LoadINES(2, 2, 0x00, 0x00));  // 16 KB CHR
  NES_MapCHR(5 * 1024, 14, 4);  // slots 14, 15, 0, 1
  EXPECT_EQ(ChrPage(0x0000), 7u);
  EXPECT_EQ(ChrPage(0x0400), 8u);
  EXPECT_EQ(ChrPage(0x0800), 2u) << "slot 2 keeps the loader's mapping";
  EXPECT_EQ(NESCHRPages[14], NESCHRBase + 5 * 1024);
  EXPECT_EQ(NESCHRPages[15], NESCHRBase + 6 * 1024);

  uint32_t slot = 3;
  uint8_t* p = NESCHRBase + 12 * 1024;
  NES_SetCHRPagePointer(slot, p);
  NES_SetCHRPagePointer(slot, p);
  EXPECT_EQ(slot, 5u);
  EXPECT_EQ(ChrPage(0x0C00), 12u);
  EXPECT_EQ(ChrPage(0x1000), 13u);
}

TEST(PageMapping, NametableArrangements) {
  ASSERT_TRUE(LoadINES(2, 1, 0x00, 0x00));
  struct Case {
    void (*setter)();
    const char* expected;
  };
  for (Case c : {Case{NES_MirrorVertical, "ABAB"}, Case{NES_MirrorHorizontal, "AABB"},
                 Case{NES_MirrorSingleA, "AAAA"}, Case{NES_MirrorSingleB, "BBBB"},
                 Case{NES_MirrorFourScreen, "ABCD"}, Case{NES_MirrorVertical, "ABAB"}}) {
    c.setter();
    EXPECT_EQ(Arrangement(), c.expected);
  }
  // $3000-$3EFF repeats $2000-$2EFF; writes land in the page.
  NES_MirrorHorizontal();
  NESPPUWriteValue = 0x6B;
  NES_PPUWrite(0x3C10);
  EXPECT_EQ(NESNametableB[0x010], 0x6B);
  EXPECT_EQ(NES_PPURead(0x2810), 0x6B);
}

TEST(PageMapping, FourScreenWorksAfterAnotherArrangement) {
  ASSERT_TRUE(LoadINES(2, 1, 0x00, 0x00));
  NES_MirrorSingleB();  // installs the nametable routines in slots 8-15
  NES_MirrorFourScreen();
  EXPECT_EQ(Arrangement(), "ABCD");
}

TEST(CartridgeRAMWindow, SizeCodesAndMirrors) {
  ASSERT_TRUE(LoadINES(2, 1, 0x00, 0x00));
  DataBus = 0x61;
  NESCartRAMRead(0x6000);
  EXPECT_EQ(DataBus, 0x61) << "off: open bus";
  DataBus = 0x11;
  NESCartRAMWrite(0x6000);
  EXPECT_EQ(NESCartRAM[0], 0);

  NES_SetCartRAM(7);  // capped at 5: 32 KB
  EXPECT_EQ(NESCartRAMMask, 0x7FFFu);
  NES_SetCartRAM(1);  // 2 KB
  DataBus = 0x2A;
  NESCartRAMWrite(0x6005);
  DataBus = 0;
  NESCartRAMRead(0x6805);
  EXPECT_EQ(DataBus, 0x2A);
  // The window is part of the machine's state.
  bool registered = false;
  for (TStateBlock* b = State_BlockList(); b; b = b->Next)
    if (b == &NESCartRAMBlock) registered = b->Size == 2048;
  EXPECT_TRUE(registered);
  // A new image starts with an empty window.
  ASSERT_TRUE(LoadINES(2, 1, 0x00, 0x00));
  EXPECT_EQ(NESCartRAM[5], 0);
}

TEST(PageMapping, PeekHasNoSideEffects) {
  ASSERT_TRUE(LoadINES(2, 1, 0x00, 0x00));
  int calls = 0;
  static int* counter = nullptr;
  counter = &calls;
  NESPPUMemRead = [](uint32_t a) -> uint8_t {
    ++*counter;
    return NES_PPURead(a);
  };
  EXPECT_EQ(NES_PPUPeek(0x1C01), 0);  // page 7, high byte
  EXPECT_EQ(calls, 0) << "the peek does not go through a board's fetch watcher";
  NESPPUMemRead = NES_PPURead;
}

}  // namespace
