// The SETA DSP board (µPD96050): a synthetic cartridge that the game
// database names SHVC-1DS0B, our programs through its ports at $60:0000, the
// RAM window at $68, jmpso, the firmware images A and B and their unpacker.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/bus.h"
#include "frame/crc32.h"
#include "frame/sram.h"
#include "frame/state.h"
#include "sfc/chips/seta.h"
#include "sfc/chips/upd77c25.h"
#include "sfc/pcb.h"
#include "sfc/sfc_bus.h"
#include "shell/frameloop.h"
#include "tests/loader/image_builders.h"
#include "tests/sfc/chips/dsp_board_fixture.h"

namespace {

using namespace dsp;

// Fixture for the SETA board tests. LoadSETA builds a cartridge and writes a game-database record
// keyed to that cartridge's bytes. It then loads the image, requires the SETA DSP chip to be
// attached, and aims the port helpers at bank $60.
class SETABoard : public DSPBoard {
 protected:
  // A plain LoROM image without a chip in its header; the database makes it
  // the SETA board.
  void LoadSETA(const std::string& title = "SETA TEST") {
    Cartridge cart;
    cart.CartType = 0x00;
    cart.Title = title;
    const Bytes bytes = cart.Build();
    // The record is keyed by the CRC32 (seeded with 0) and the byte count of exactly the bytes
    // cart.Build() returns. A different title changes those bytes, so each title gets its own
    // record. It is written before Load so the load can find it.
    testing_support::WriteFile(ProgramFolder + "morvane.db",
                               loader_test::GameDatabaseFile(CRC32_Update(0, bytes.data(), bytes.size()),
                                                             static_cast<uint32_t>(bytes.size()), 1, "ADTE",
                                                             PCB_PREFIX_SHVC, "1DS0B", 0));
    Load(cart, "seta.sfc");
    ASSERT_TRUE(Chip_IsAttached(SETADSPChip));
    // Data is at $60:0000 and status at $60:0001, matching the map test below: even addresses read
    // the data byte and odd ones the status.
    Ports(0x60, 0x0000, 0x0001);
  }
};

TEST_F(SETABoard, AddsThroughItsPorts) {
  Firmware("seta-a.bin", PackLarge(AddProgram(false, true).Words(), {}));
  LoadSETA();
  // A title the board does not single out selects image A, which is index 0.
  EXPECT_EQ(SETAFirmwareSelect, 0);
  EXPECT_EQ(DSPEvent.Delay, kUPD96050Period);
  EXPECT_EQ(SRAMSize, 4096);
  // $F000 + $2222 = $11222, so the second pair checks that the sum wraps to $1222 in 16 bits.
  for (uint16_t x : {0x1111, 0xF000}) {
    Send16(x);
    Send16(0x2222);
    EXPECT_EQ(Receive16(), static_cast<uint16_t>(x + 0x2222));
  }
}

TEST_F(SETABoard, JumpToSO) {
  // The program puts $1234 in SO and jumps through JMPSO. The word after the jump would answer
  // TRB, so a $5A5A answer proves the jump landed at $1234. Zero words pad the program up to that
  // address.
  Program p(true);
  p.Ld(0x1234, DST_SOL);
  p.JpTo(JMPSO, 0);
  p.Answer(SRC_TRB);  // not reached
  while (p.Here() < 0x1234) p.Emit(0);
  p.Ld(0x5A5A, DST_A);
  p.Answer(SRC_A);
  p.Label("end");
  p.Jp(JMP, "end");
  Firmware("seta-a.bin", Dump(p.Words(), {}, true));
  LoadSETA();
  EXPECT_EQ(Receive16(), 0x5A5A);
}

// The S-CPU's bytes 0 and 1 at $68 are the DSP's RAM word 0; $68:1000 is
// $68:0000 again. The program answers RAM word 1 once asked, then stores
// $ABCD in word 0.
TEST_F(SETABoard, RAMWindow) {
  Program p(true);
  p.Receive(DST_NON);
  p.Ld(1, DST_DP);
  p.Answer(SRC_MEM);
  p.Ld(0, DST_DP);
  p.Ld(0xABCD, DST_A);
  p.Move(SRC_A, DST_MEM);
  p.Ld(0x7FF, DST_DP);
  p.Move(SRC_A, DST_MEM);  // word $7FF: bytes $FFE and $FFF
  p.Ld(0x801, DST_DP);
  p.Move(SRC_A, DST_MEM);  // word $801: bytes $1002-$1003, outside the window
  p.Answer(SRC_A);
  p.Label("end");
  p.Jp(JMP, "end");
  Firmware("seta-a.bin", PackLarge(p.Words(), {}));
  LoadSETA();
  // RAM byte 2 is the low byte of DSP word 1, so this write sets that byte to $34.
  SFC_BusWriteUntimed(0x68, 0x0002, 0x34);
  // $1003 mirrors $0003, the high byte of word 1, so word 1 becomes $1234. This is the first
  // answer expected.
  SFC_BusWriteUntimed(0xE8, 0x1003, 0x12);  // bank $E8, mirrored at $1000
  // Any word satisfies the program's opening Receive. What it sends back is RAM word 1.
  Send16(0);
  EXPECT_EQ(Receive16(), 0x1234);
  EXPECT_EQ(Receive16(), 0xABCD);
  EXPECT_EQ(SFC_BusReadUntimed(0x68, 0x0000, 0x5A), 0xCD);
  EXPECT_EQ(AccessClass, SFC_CLASS_SRAM);
  // Bank $6F at $1001 mirrors $0001, the high byte of word 0, which the program set to $AB.
  EXPECT_EQ(SFC_BusReadUntimed(0x6F, 0x1001, 0x5A), 0xAB);
  // $7FFF folds to $0FFF, the high byte of word $7FF, which also holds $ABCD.
  EXPECT_EQ(SFC_BusReadUntimed(0x68, 0x7FFF, 0x5A), 0xAB);
  EXPECT_EQ(SRAMBuffer[0x1002], 0xCD) << "the DSP reaches bytes past 4 KB";
  EXPECT_EQ(SFC_BusReadUntimed(0x68, 0x0002, 0x5A), 0x34) << "the window does not";
}

// Reads each address in the table against fixed registers and RAM byte 0. These reads show the
// ports cover $0000-$3FFF of banks $60-$67 and their $E0 mirrors. They show the RAM window covers
// $0000-$7FFF of banks $68-$6F and their $E8 mirrors. Addresses outside both read as open bus.
TEST(SETAMaps, PortsAndWindow) {
  Bus_ResetHandlers();
  SETA_MapPorts();
  struct {
    uint32_t Address;
    uint8_t Want;  // $A4 status, $EF data, $5A open bus, $77 RAM byte
    uint8_t Class;
  } cases[] = {
      {0x600000, 0xEF, 0}, {0x603FFE, 0xEF, 0}, {0x600001, 0xA4, 0}, {0x600003, 0xA4, 0}, {0x604000, 0x5A, 0},
      {0x677FFF, 0x5A, 0}, {0xE73FFC, 0xEF, 0}, {0xE00001, 0xA4, 0}, {0x680000, 0x77, SFC_CLASS_SRAM},
      {0x681000, 0x77, SFC_CLASS_SRAM}, {0xEF7000, 0x77, SFC_CLASS_SRAM}, {0x5F0000, 0x5A, 0}, {0x700000, 0x5A, 0},
      {0x608000, 0x5A, 0}, {0x688000, 0x5A, 0},
  };
  SRAMBuffer[0] = 0x77;
  for (const auto& c : cases) {
    // The registers are reset before every case so each read starts from the same status and data.
    // A data read returns the low byte of DR ($BEEF gives $EF).
    UPD77C25.SR = UPD77C25_SR_RQM | UPD77C25_SR_DRC | 0x2000;
    UPD77C25.DR = 0xBEEF;
    EXPECT_EQ(SFC_BusReadUntimed(static_cast<uint8_t>(c.Address >> 16), static_cast<uint16_t>(c.Address), 0x5A),
              c.Want)
        << std::hex << c.Address;
    EXPECT_EQ(AccessClass, c.Class) << std::hex << c.Address;
  }
  UPD77C25.SR = UPD77C25_SR_DRC;
  UPD77C25.DR = 0;
  // A write outside the ports ($604000) or to a status address ($600001) leaves DR untouched. Only
  // an even data address such as $600002 stores the byte.
  for (uint32_t a : {0x604000u, 0x600001u}) {
    SFC_BusWriteUntimed(0x60, static_cast<uint16_t>(a), 0x11);
    EXPECT_EQ(UPD77C25.DR, 0) << std::hex << a;
  }
  SFC_BusWriteUntimed(0x60, 0x0002, 0x22);
  EXPECT_EQ(UPD77C25.DR, 0x22);
  // Clears the handlers this test mapped so later tests start from an empty bus.
  Bus_ResetHandlers();
}

TEST_F(SETABoard, FirmwareBByTitle) {
  Program p(true);
  p.Ld(0x0B0B, DST_A);
  p.Answer(SRC_A);
  p.Label("end");
  p.Jp(JMP, "end");
  Firmware("seta-b.bin", Dump(p.Words(), {}, true));
  // This title selects image B (index 1), loaded from seta-b.bin. The absence of any "file not
  // found" line shows image A was never requested.
  LoadSETA("2DAN MORITA SHOUGI");
  EXPECT_EQ(SETAFirmwareSelect, 1);
  EXPECT_EQ(Receive16(), 0x0B0B);
  EXPECT_FALSE(log.Contains("file not found"));
}

TEST_F(SETABoard, MissingFirmware) {
  LoadSETA();
  bool named = false;
  // The failed load must log a line tagged 12 that begins "file not found: " and names
  // sfc/seta-a.bin.
  for (const auto& line : log.Lines())
    named = named || (line.first == 12 && line.second.find("file not found: ") == 0 &&
                      line.second.find("sfc/seta-a.bin") != std::string::npos);
  EXPECT_TRUE(named);
  // With no firmware the last program word stays 0, and a full frame must still run.
  EXPECT_EQ(UPD77C25ProgramROM[16383], 0u);
  Main_RunFrame();
}

// The state keeps the registers in "SETA", RAM bytes 0-4095 in "SRAM" and
// 4096-8191 in "SETR".
// The program writes RAM words $F00-$FFF (bytes 7680-8191), beyond the
// 4 KB that "SRAM" keeps: "SETR" brings them back.
TEST_F(SETABoard, StateRoundTrip) {
  Program p(true);
  p.Ld(0x0F00, DST_DP);
  p.Label("loop");
  p.OpI({.src = SRC_A, .dst = DST_MEM, .alu = ALU_INC, .dpl = DPL_INC});
  p.OpI({.src = SRC_DP, .alu = ALU_ADD, .psel = P_IDB, .asl = 1, .dphm = 1});
  p.Jp(JMP, "loop");
  Firmware("seta-a.bin", PackLarge(p.Words(), {}));
  LoadSETA();
  Main_RunFrame();
  // After a frame and 17 lines the state is saved mid-run, while the loop is still writing RAM.
  for (int i = 0; i < 17; i++) Line();
  ASSERT_TRUE(State_SaveFile(image));
  const std::vector<uint8_t> savedRAM(SRAMBuffer, SRAMBuffer + kUPD96050RAMBytes);
  // The snapshot covers the full RAM plus every core field before TUPD77C25State::RAM, so
  // registers and memory are compared together.
  auto snapshot = [] {
    std::vector<uint8_t> s(SRAMBuffer, SRAMBuffer + kUPD96050RAMBytes);
    const uint8_t* core = reinterpret_cast<const uint8_t*>(&UPD77C25);
    s.insert(s.end(), core, core + offsetof(TUPD77C25State, RAM));
    return s;
  };
  for (int i = 0; i < 40; i++) Line();
  const std::vector<uint8_t> expected = snapshot();
  // Another frame must change RAM (checked next); otherwise reloading the state would prove
  // nothing.
  Main_RunFrame();
  ASSERT_FALSE(std::vector<uint8_t>(SRAMBuffer, SRAMBuffer + kUPD96050RAMBytes) == savedRAM);
  ASSERT_TRUE(State_LoadFile(image));
  EXPECT_TRUE(std::vector<uint8_t>(SRAMBuffer, SRAMBuffer + kUPD96050RAMBytes) == savedRAM);
  // After the load, the same 40 lines must reproduce the bytes captured before, so the run resumes
  // exactly.
  for (int i = 0; i < 40; i++) Line();
  EXPECT_TRUE(snapshot() == expected);
}

// ---- the unpacker ----

Bytes LargeImage(const Bytes& dictionary, const Bytes& codes, size_t dataWords) {
  Bytes b;
  b.reserve(2 + dictionary.size() + codes.size() + 2 * dataWords);
  Put16(b, static_cast<uint32_t>(dictionary.size()));
  b.insert(b.end(), dictionary.begin(), dictionary.end());
  b.insert(b.end(), codes.begin(), codes.end());
  for (size_t i = 0; i < dataWords; i++) Put16(b, static_cast<uint32_t>(i * 3));
  return b;
}

bool Unpack(const Bytes& image, std::string* reason = nullptr) {
  // Clearing the program ROM first means a word left by an earlier unpack cannot pass for one this
  // call wrote.
  std::memset(UPD77C25ProgramROM, 0, sizeof(UPD77C25ProgramROM));
  const char* why = "";
  const bool ok = SETA_UnpackFirmware(image.data(), image.size(), why);
  if (reason) *reason = why;
  return ok;
}

TEST(SETAFirmware, PackedFormatAndBounds) {
  // The dictionary has $106 three-byte entries, and entry n is n, n, n. Each unpacked word gets
  // $FF in its top byte.
  Bytes dictionary(0x106 * 3);
  for (size_t i = 0; i < dictionary.size(); i++) dictionary[i] = static_cast<uint8_t>(i / 3);
  Bytes codes = {0xF1, 0x05, 0x02, 0xF0, 0xF0};
  // The five leading bytes give three words, and 16381 single codes bring the total to 16384
  // words.
  codes.resize(codes.size() + 16381, 0x01);
  ASSERT_TRUE(Unpack(LargeImage(dictionary, codes, 4096)));
  EXPECT_EQ(UPD77C25ProgramROM[0], 0xFF050505u) << "entry $105";
  EXPECT_EQ(UPD77C25ProgramROM[1], 0xFF020202u);
  EXPECT_EQ(UPD77C25ProgramROM[2], 0xFFF0F0F0u) << "entry $F0 takes the two-byte form";
  EXPECT_EQ(UPD77C25ProgramROM[16383], 0xFF010101u);
  EXPECT_EQ(UPD77C25DataROM[4095], static_cast<uint16_t>(4095 * 3));

  // 16383 one-byte codes followed by a lone $F0 leave the last two-byte code without its second
  // byte.
  Bytes twoByteCut = LargeImage(dictionary, Bytes(16383, 0), 0);
  twoByteCut.push_back(0xF0);
  struct {
    const char* What;
    Bytes Image;
    const char* Reason;
  } cases[] = {
      {"length cut short", {1}, "cut short"},
      {"dictionary past the file", {9, 0, 1, 2}, "cut short"},
      {"codes cut short", LargeImage(dictionary, Bytes(100, 0), 0), "cut short"},
      {"a two-byte code cut short", twoByteCut, "cut short"},
      {"index past the dictionary", LargeImage(dictionary, Bytes{0xF1, 0x06}, 0), "a program code names no dictionary entry"},
      {"data words cut short", LargeImage(dictionary, Bytes(16384, 0), 4095), "cut short"},
  };
  for (const auto& c : cases) {
    std::string reason;
    EXPECT_FALSE(Unpack(c.Image, &reason)) << c.What;
    EXPECT_EQ(reason, c.Reason) << c.What;
  }
}

TEST(SETAFirmware, PackerAndDumpInvertTheReaders) {
  // The program is followed by 300 distinct words, so the packer needs dictionary entries past $F0
  // and the two-byte codes are exercised.
  std::vector<uint32_t> words = AddProgram(false, true).Words();
  for (uint32_t i = 0; i < 300; i++) words.push_back(i * 0x10101);  // more than $F0 entries
  std::vector<uint16_t> data(4096);
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint16_t>(i * 0x9E37);
  const Bytes packed = PackLarge(words, data);
  ASSERT_TRUE(Unpack(packed));
  // The unpacker pads to 16384 words and sets $FF in each top byte, so the expected words get the
  // same treatment.
  std::vector<uint32_t> want = Padded(words, 16384);
  for (uint32_t& w : want) w |= 0xFF000000u;
  EXPECT_EQ(std::vector<uint32_t>(UPD77C25ProgramROM, UPD77C25ProgramROM + 16384), want);
  EXPECT_EQ(std::vector<uint16_t>(UPD77C25DataROM, UPD77C25DataROM + 4096), data);
  std::memset(UPD77C25ProgramROM, 0, sizeof(UPD77C25ProgramROM));
  const Bytes dump = Dump(words, data, true);
  // A raw dump holds 16384 three-byte words and 4096 two-byte words: 49152 + 8192 = 57344 bytes.
  ASSERT_EQ(dump.size(), 57344u);
  ASSERT_TRUE(UPD77C25_ReadDump(dump.data(), dump.size(), 16384, 4096));
  EXPECT_EQ(std::vector<uint32_t>(UPD77C25ProgramROM, UPD77C25ProgramROM + 16384), want);
}

}  // namespace
