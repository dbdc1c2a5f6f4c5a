// The µPD77C25 board: our own DSP programs run through the board glue at the
// real port addresses of a synthetic cartridge; the port maps; the event's
// period; the firmware files (packed, plain dumps, missing, malformed).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "sfc/chips/upd77c25.h"
#include "sfc/sfc_bus.h"
#include "shell/frameloop.h"
#include "tests/sfc/chips/dsp_board_fixture.h"
#include "tests/sfc/state_refusal.h"

namespace {

using namespace dsp;

class UPD77C25Board : public DSPBoard {};


TEST_F(UPD77C25Board, AddsTwoNumbersIn16BitMode) {
  Firmware("upd77c25-2.bin", PackSmall(AddProgram(false).Words(), {}));
  Load(Cartridge{});
  for (uint16_t x : {0x1234, 0xFFFF, 0x8000}) {
    Send16(x);
    Send16(0x0F0F);
    EXPECT_EQ(Receive16(), static_cast<uint16_t>(x + 0x0F0F)) << x;
  }
}

TEST_F(UPD77C25Board, AddsTwoNumbersIn8BitMode) {
  Firmware("upd77c25-2.bin", Dump(AddProgram(true).Words(), {}, false));
  Load(Cartridge{});
  for (uint16_t x : {0x1234, 0xFFFF}) {
    Send8(static_cast<uint8_t>(x));
    Send8(static_cast<uint8_t>(x >> 8));
    Send8(0x0F);
    Send8(0x0F);
    const uint8_t low = Receive8();
    EXPECT_EQ(low | Receive8() << 8, static_cast<uint16_t>(x + 0x0F0F)) << x;
  }
  EXPECT_EQ(UPD77C25.SR & UPD77C25_SR_DRC, UPD77C25_SR_DRC);
}

TEST_F(UPD77C25Board, Multiplies) {
  Firmware("upd77c25-2.bin", PackSmall(MultiplyProgram().Words(), {}));
  Load(Cartridge{});
  struct {
    int16_t k, l;
  } cases[] = {{0x4000, 0x4000}, {-2, 3}, {-32768, -32768}, {1234, -5678}};
  for (const auto& c : cases) {
    Send16(static_cast<uint16_t>(c.k));
    Send16(static_cast<uint16_t>(c.l));
    const uint32_t product = static_cast<uint32_t>(c.k * c.l) << 1;
    EXPECT_EQ(Receive16(), product >> 16) << c.k << " x " << c.l;
    EXPECT_EQ(Receive16(), product & 0xFFFF) << c.k << " x " << c.l;
  }
}

// Writes 0, 1, 2 ... to data RAM words $35, $34 ... down to $30; the
// decrement from DPL 0 gives $F, which ends the loop without touching DPH.
TEST_F(UPD77C25Board, DPLLoopEndsOnJdplf) {
  Program p;
  p.Ld(0x35, DST_DP);
  p.Ld(0, DST_A);
  p.Label("loop");
  p.OpI({.src = SRC_A, .dst = DST_MEM, .alu = ALU_INC, .dpl = DPL_DEC});
  p.Jp(JDPLNF, "loop");
  p.Move(SRC_DP, DST_B);
  p.Answer(SRC_A);
  p.Answer(SRC_B);
  p.Label("end");
  p.Jp(JMP, "end");
  Firmware("upd77c25-2.bin", PackSmall(p.Words(), {}));
  Load(Cartridge{});
  EXPECT_EQ(Receive16(), 6);
  EXPECT_EQ(Receive16(), 0x3F);
  for (uint8_t i = 0; i < 6; i++) EXPECT_EQ(UPD77C25_ReadRAM(static_cast<uint8_t>(0x35 - i)), i);
  EXPECT_EQ(UPD77C25_ReadRAM(0x3F), 0);
}


TEST_F(UPD77C25Board, NestedCalls) {
  Firmware("upd77c25-2.bin", PackSmall(NestedCalls(4).Words(), {}));
  Load(Cartridge{});
  EXPECT_EQ(Receive16(), 4);
  EXPECT_EQ(Receive16(), 4);

  Program five = NestedCalls(5);
  Firmware("upd77c25-2.bin", PackSmall(five.Words(), {}));
  Load(Cartridge{});
  for (int i = 0; i < 16; i++) Line();
  EXPECT_EQ(Status() & 0x80, 0) << "nothing is answered";
  EXPECT_EQ(UPD77C25.Acc[0].Value, 5);
  // Every level holds the return address into the first routine.
  const uint16_t intoF1 = UPD77C25.Stack[0];
  EXPECT_EQ(UPD77C25.Stack[1], intoF1);
  EXPECT_EQ(UPD77C25.Stack[3], intoF1);
  EXPECT_EQ(UPD77C25ProgramROM[intoF1] & 0xC00000, 0x400000u) << "a return";
}

// The program writes SR between the two bytes of a 16-bit read: RQM and DRS
// stay, the program's own bits change.
TEST_F(UPD77C25Board, SRWriteMidTransfer) {
  Program p;
  p.Ld(0xBEEF, DST_DR);
  p.Label("wait");
  p.Ld(0x6055, DST_SR);
  p.Jp(JRQM, "wait");
  p.Label("end");
  p.Jp(JMP, "end");
  Firmware("upd77c25-2.bin", PackSmall(p.Words(), {}));
  Load(Cartridge{});
  ASSERT_TRUE(WaitRQM());
  EXPECT_EQ(ReadData(), 0xEF);
  Line();
  EXPECT_EQ(Status(), 0xF0) << "RQM and DRS kept, bits 13-14 set";
  EXPECT_EQ(ReadData(), 0xBE);
  Line();
  EXPECT_EQ(Status(), 0x60);
  EXPECT_EQ(UPD77C25.SR, 0x6055);
}

// ---- port maps ----

struct MapCase {
  const char* Name;
  void (*Map)();
  std::vector<uint32_t> Status, Data, Other;
};

// Status reads $A4 (RQM, DRC), data reads the low byte $EF; other addresses
// answer what the table held before the map: $00-$5F pages a marker $77,
// bank halves the ROM's page byte or open bus.
TEST(UPD77C25Maps, EveryBoardLayout) {
  const MapCase cases[] = {
      {"$30-$3F upper halves (SHVC-1B0N)", UPD77C25_MapBanks30, {0x3FC000, 0xB0FFFF, 0x30C000}, {0x3F8000, 0xB0BFFF},
       {0x2FC000, 0x2F8000, 0x3F0000, 0x408000}},
      {"$20-$3F upper halves", UPD77C25_MapBanks20, {0x20C000, 0xBFC123}, {0x208000, 0xA0BFFF},
       {0x1FC000, 0x200000, 0xC08000}},
      {"$60-$6F lower halves", UPD77C25_MapBanks60, {0x604000, 0xEF7FFF}, {0x600000, 0xE03FFF},
       {0x608000, 0x700000, 0x5F0000}},
      {"$00-$1F lower halves, A12", UPD77C25_MapBanks00, {0x007000, 0x9F7FFF}, {0x006000, 0x806FFF},
       {0x005FFF, 0x000000, 0x002000, 0x206000, 0x008000}},
      {"$00-$0F and $20-$2F, A12", UPD77C25_MapBanks00And20, {0x0F7000, 0x2F7000, 0xA07000}, {0x206000, 0x8F6000},
       {0x106000, 0x305FFF, 0x005000}},
  };
  for (const MapCase& c : cases) {
    Bus_ResetHandlers();
    Bus_SetHandlers(0, 0x7F, [](uint32_t) { DataBus = 0x77; }, nullptr);
    c.Map();
    auto read = [](uint32_t a) {
      UPD77C25.SR = UPD77C25_SR_RQM | UPD77C25_SR_DRC | 0x2000;
      UPD77C25.DR = 0xBEEF;
      return SFC_BusReadUntimed(static_cast<uint8_t>(a >> 16), static_cast<uint16_t>(a), 0x5A);
    };
    for (uint32_t a : c.Status) EXPECT_EQ(read(a), 0xA4) << c.Name << " status at " << std::hex << a;
    for (uint32_t a : c.Data) EXPECT_EQ(read(a), 0xEF) << c.Name << " data at " << std::hex << a;
    for (uint32_t a : c.Other) {
      const uint8_t v = read(a);
      EXPECT_NE(v, 0xA4) << c.Name << " at " << std::hex << a;
      EXPECT_NE(v, 0xEF) << c.Name << " at " << std::hex << a;
      if ((a & 0x40FFFF) < 0x6000) { EXPECT_EQ(v, 0x77) << c.Name << " page kept at " << std::hex << a; }
    }
    // Writes reach DR through the data port only.
    UPD77C25.SR = UPD77C25_SR_DRC;
    UPD77C25.DR = 0;
    SFC_BusWriteUntimed(static_cast<uint8_t>(c.Status[0] >> 16), static_cast<uint16_t>(c.Status[0]), 0x11);
    EXPECT_EQ(UPD77C25.DR, 0) << c.Name << ": a status write changes nothing";
    EXPECT_EQ(UPD77C25.SR, UPD77C25_SR_DRC) << c.Name;
    SFC_BusWriteUntimed(static_cast<uint8_t>(c.Data[0] >> 16), static_cast<uint16_t>(c.Data[0]), 0x22);
    EXPECT_EQ(UPD77C25.DR, 0x22) << c.Name;
  }
  Bus_ResetHandlers();
}

// The ports answer with the coprocessor's access class.
TEST_F(UPD77C25Board, PortsThroughTheHeaderPaths) {
  Firmware("upd77c25-2.bin", PackSmall(AddProgram(false).Words(), {}));
  Cartridge hi;
  hi.MapMode = 0x21;
  Load(hi);
  Ports(0x00, 0x6000, 0x7000);
  Send16(0x0102);
  Send16(0x0304);
  EXPECT_EQ(Receive16(), 0x0406);
  SFC_BusReadUntimed(0x00, 0x7000, 0);
  EXPECT_EQ(AccessClass, SFC_CLASS_PORT);
  EXPECT_EQ(SFC_BusReadUntimed(0x00, 0x8000, 0x5A), 0x78) << "ROM still at $00:8000";
}

// ---- the event ----

// A counting loop: A goes up once every two instructions, so one frame of
// 262 lines of 682 x 8192 ticks, at one instruction per 11552 ticks, counts
// about 63,356.
TEST_F(UPD77C25Board, AboutOneInstructionPer11552Ticks) {
  Program p;
  p.Label("loop");
  p.OpI({.alu = ALU_INC});
  p.Jp(JMP, "loop");
  Firmware("upd77c25-2.bin", PackSmall(p.Words(), {}));
  Load(Cartridge{});
  EXPECT_EQ(DSPEvent.Delay, kUPD77C25Period);
  EXPECT_TRUE(Sched_IsPending(DSPEvent));
  Main_RunFrame();
  const uint16_t before = UPD77C25.Acc[0].Value;
  Main_RunFrame();
  const uint32_t instructions = 2u * static_cast<uint16_t>(UPD77C25.Acc[0].Value - before);
  // 262 x 682 x 8192 = 1,463,779,328 ticks a frame / 11552 = 126,712.2.
  EXPECT_GE(instructions, 126710u);
  EXPECT_LE(instructions, 126714u);
}

// The host program of the speed target: the S-CPU sends a counter and $1111
// and stores the sum, as fast as the handshake lets it.
TEST_F(UPD77C25Board, HostProgramOfTheSpeedTarget) {
  Firmware("upd77c25-2.bin", PackSmall(AddProgram(false).Words(), {}));
  Cartridge cart;
  cart.Code = HostAddLoop();
  Load(cart);
  for (int i = 0; i < 3; i++) Main_RunFrame();
  const uint16_t counter = static_cast<uint16_t>(WorkRAM[0] | WorkRAM[1] << 8);
  EXPECT_GT(counter, 1000) << "exchanges in three frames";
  const uint16_t sum = static_cast<uint16_t>(WorkRAM[2] | WorkRAM[3] << 8);
  EXPECT_EQ(sum, static_cast<uint16_t>(counter - 1 + 0x1111));
}

// Save, run on, load: the frames after the load are the frames after the
// save, with the DSP in the middle of its exchanges.
TEST_F(UPD77C25Board, StateRoundTripWithTheHostProgramRunning) {
  Firmware("upd77c25-2.bin", PackSmall(AddProgram(false).Words(), {}));
  Cartridge cart;
  cart.Code = HostAddLoop();
  Load(cart);
  for (int i = 0; i < 2; i++) Main_RunFrame();
  Line();  // save inside a frame, between lines
  const uint32_t left = DSPEvent.Due - SchedTime;
  ASSERT_TRUE(State_SaveFile(image));
  auto snapshot = [] {
    std::vector<uint8_t> s(WorkRAM, WorkRAM + 16);
    const uint8_t* core = reinterpret_cast<const uint8_t*>(&UPD77C25);
    s.insert(s.end(), core, core + sizeof(UPD77C25));
    return s;
  };
  for (int i = 0; i < 30; i++) Line();
  Main_RunFrame();
  const std::vector<uint8_t> expected = snapshot();
  ASSERT_TRUE(State_LoadFile(image));
  ASSERT_TRUE(Sched_IsPending(DSPEvent));
  EXPECT_EQ(DSPEvent.Due - SchedTime, left) << "\"DSPE\": the next instruction at the same moment";
  EXPECT_EQ(DSPEvent.Delay, kUPD77C25Period);
  for (int i = 0; i < 30; i++) Line();
  Main_RunFrame();
  EXPECT_TRUE(snapshot() == expected);
  // A next instruction further away than the period refuses the file.
  const uint32_t now = DSPEvent.Due - SchedTime;
  const std::vector<uint8_t> file = testing_support::ReadFile(State_FileName(image));
  const uint32_t past = kUPD77C25Period + 1;
  sfc_states::ExpectRecordRefused(image, file, "DSPE", 0,
                                 {uint8_t(past), uint8_t(past >> 8), uint8_t(past >> 16), uint8_t(past >> 24)},
                                 "event time out of range");
  EXPECT_EQ(DSPEvent.Due - SchedTime, now);
}

// ---- firmware files ----

TEST_F(UPD77C25Board, FirmwareChosenByTitleAsPackedOrDump) {
  const std::vector<uint32_t> words = AddProgram(false).Words();
  const std::vector<uint16_t> data = {0x1234, 0xFFFF, 0x0000, 0x0505};
  Firmware("upd77c25-1.bin", Dump(words, data, false));
  Cartridge cart;
  cart.Title = "PILOTWINGS";
  Load(cart);
  EXPECT_EQ(UPD77C25FirmwareImage, 1);
  EXPECT_EQ(ProgramROM(2048), WithTopByte(words, 2048));
  EXPECT_EQ(UPD77C25DataROM[3], 0x0505);
  EXPECT_FALSE(log.Contains("file not found"));

  Firmware("upd77c25-3.bin", PackSmall(words, data));
  cart.Title = "DUNGEON MASTER";
  Load(cart);
  EXPECT_EQ(UPD77C25FirmwareImage, 3);
  EXPECT_EQ(ProgramROM(2048), WithTopByte(words, 2048));
  EXPECT_EQ(std::vector<uint16_t>(UPD77C25DataROM, UPD77C25DataROM + 4), data);
}

TEST_F(UPD77C25Board, MissingFirmwareLeavesZeroedROMs) {
  Firmware("upd77c25-2.bin", PackSmall(AddProgram(false).Words(), {7}));
  Load(Cartridge{});
  ASSERT_NE(UPD77C25ProgramROM[0], 0u);
  Cartridge cart;
  cart.Title = "SD______GX";
  log.Clear();
  Load(cart);
  bool found = false;
  for (const auto& line : log.Lines())
    if (line.second.find("file not found: ") == 0 && line.second.find("sfc/upd77c25-4.bin") != std::string::npos)
      found = line.first == 12;
  EXPECT_TRUE(found) << "the missing image is named in colour 12";
  EXPECT_EQ(ProgramROM(2048), std::vector<uint32_t>(2048, 0));
  EXPECT_EQ(UPD77C25DataROM[0], 0);
  Main_RunFrame();  // the DSP runs on its zeroed ROMs
  EXPECT_TRUE(Chip_IsAttached(UPD77C25Chip));
}

TEST_F(UPD77C25Board, MalformedFirmwareIsNamedAndLeavesZeroedROMs) {
  Bytes bad = PackSmall(AddProgram(false).Words(), {});
  bad.resize(bad.size() / 2);
  Firmware("upd77c25-2.bin", bad);
  Load(Cartridge{});
  bool named = false;
  for (const auto& line : log.Lines())
    named = named || (line.first == 12 && line.second.find("DSP firmware not usable (cut short)") == 0 &&
                      line.second.find("sfc/upd77c25-2.bin") != std::string::npos);
  EXPECT_TRUE(named);
  EXPECT_EQ(ProgramROM(2048), std::vector<uint32_t>(2048, 0));
  Main_RunFrame();
}

TEST_F(UPD77C25Board, NoFirmwareReadWithoutADSP) {
  Cartridge cart;
  cart.CartType = 0x00;
  Load(cart);
  EXPECT_FALSE(log.Contains("file not found"));
  EXPECT_FALSE(Chip_IsAttached(UPD77C25Chip));
}

}  // namespace
