// The CX4: its constant table, instruction rows, reset values, the S-CPU's
// view of $6000-$7FFF, DMA and cache loads from a synthetic LoROM image,
// programs run inside the start write, the bounds, and state round trips.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/state.h"
#include "sfc/chips/cx4.h"
#include "sfc/sfc_bus.h"
#include "tests/sfc/chips/dsp_board_fixture.h"
#include "tests/sfc/state_refusal.h"

namespace {

using dsp::Bytes;
using dsp::Cartridge;

// Compares sampled entries of CX4DataROM with fixed values; the streamed index names the entry
// when one differs.
TEST(CX4DataROM, TellingRows) {
  const struct {
    uint32_t Index, Value;
  } rows[] = {
      {0, 0xFFFFFF},   {1, 0x800000},   {2, 0x400000},   {3, 0x2AAAAA},   {255, 0x008080},
      {256, 0},        {257, 0x100000}, {258, 0x16A09E}, {260, 0x200000}, {512, 0},
      {514, 0x064855}, {576, 0xB504F3}, {640, 0},        {704, 0x2AAAAA}, {768, 0},
      {769, 0x000324}, {832, 0x010000}, {896, 0xFFFFFF}, {960, 0xB504F3},
  };
  for (const auto& r : rows) EXPECT_EQ(CX4DataROM[r.Index], r.Value) << r.Index;
  // Walks the whole array, so every entry, not just the sampled rows, is held to 24 bits.
  for (uint32_t v : CX4DataROM) EXPECT_LE(v, 0xFFFFFFu);
}

// ---- instruction rows ----

struct Row {
  // Name is also the SCOPED_TRACE label, so a failing expectation reports the row it came from.
  const char* Name;
  // IR is the instruction word handed straight to CX4_Execute.
  uint16_t IR;
  // Before may be null, as in the $7402 and $7702 rows; InstructionRows checks for that before
  // calling it.
  void (*Before)();
  // Check is called unconditionally, so every row must set it.
  void (*Check)();
};

// Gives each row a known start: after the reset, A is forced to 0 because the reset leaves it at
// $FFFFFF (see ResetValues), and the data RAM and call stack are zeroed here so a row never sees
// an earlier row's stores or pushes.
void Fresh() {
  CX4_ResetChip();
  CX4.A = 0;
  std::memset(CX4DataRAM, 0, sizeof(CX4DataRAM));
  std::memset(CX4CallStack, 0, sizeof(CX4CallStack));
}

// Checks all four flags in the order N, Z, C, V; rows that care about one flag only test that one
// directly.
void Flags(uint8_t n, uint8_t z, uint8_t c, uint8_t v) {
  EXPECT_EQ(CX4.N, n);
  EXPECT_EQ(CX4.Z, z);
  EXPECT_EQ(CX4.C, c);
  EXPECT_EQ(CX4.V, v);
}

// Registers a row's Before leaves alone keep their reset values, e.g. MAR stays $FFFFFF in the
// $E004 row. Worked cases: in $8460, $FFFFA0 + $60 = $1000000, so bit 24 becomes C and the zero
// low 24 bits set Z; in $9060, 5 - 7 = -2 gives $FFFFFE with N set and C clear as the borrow; in
// $D060, R0 = $21 is 33, which is 1 modulo 32, so A = 1 rotates once to $800000.
const Row kRows[] = {
    {"$8300: bits the 16-bit shift moves past bit 23 reach neither C nor V", 0x8300,
     [] { CX4.A = 0x000180; }, [] { EXPECT_EQ(CX4.A, 0x800000u); Flags(1, 0, 0, 0); }},
    {"$8100: A shifted by 1 plus source $00; the shift never reaches C or V", 0x8100,
     [] { CX4.A = 0x400000; }, [] { EXPECT_EQ(CX4.A, 0x800000u); Flags(1, 0, 0, 0); }},
    {"$8300: bits moved out by a 16-bit shift leave C and V clear", 0x8300,
     [] { CX4.A = 0xFF1234; }, [] { EXPECT_EQ(CX4.A, 0x340000u); Flags(0, 0, 0, 0); }},
    {"$8460: A plus an immediate carries out of bit 23", 0x8460,
     [] { CX4.A = 0xFFFFA0; }, [] { EXPECT_EQ(CX4.A, 0u); Flags(0, 1, 1, 0); }},
    {"$807F: two positives overflow", 0x807F,
     [] { CX4.A = 0x7FFFFF; CX4.R[15] = 1; }, [] { EXPECT_EQ(CX4.A, 0x800000u); Flags(1, 0, 0, 1); }},
    {"$9060: A minus a larger value borrows", 0x9060,
     [] { CX4.A = 5; CX4.R[0] = 7; }, [] { EXPECT_EQ(CX4.A, 0xFFFFFEu); Flags(1, 0, 0, 0); }},
    {"$9060: equal values give Z and no borrow", 0x9060,
     [] { CX4.A = 7; CX4.R[0] = 7; }, [] { EXPECT_EQ(CX4.A, 0u); Flags(0, 1, 1, 0); }},
    {"$8C10: the immediate minus A", 0x8C10, [] { CX4.A = 1; }, [] { EXPECT_EQ(CX4.A, 0x0Fu); Flags(0, 0, 1, 0); }},
    {"$4810: compare source $10 (0) minus A leaves A", 0x4860,
     [] { CX4.A = 1; CX4.R[0] = 0; }, [] { EXPECT_EQ(CX4.A, 1u); Flags(1, 0, 0, 0); }},
    {"$5501: compare A shifted by 1 minus 2", 0x5502, [] { CX4.A = 1; }, [] { EXPECT_EQ(CX4.A, 1u); Flags(0, 1, 1, 0); }},
    {"$A000: xnor of $FFFFFF and 0", 0xA000, [] { CX4.A = 0xFFFFFF; }, [] { EXPECT_EQ(CX4.A, 0u); EXPECT_EQ(CX4.Z, 1); }},
    {"$B4F0: and with an immediate", 0xB4F0, [] { CX4.A = 0x8000FF; }, [] { EXPECT_EQ(CX4.A, 0xF0u); EXPECT_EQ(CX4.N, 0); }},
    {"$BB52: A shifted by 16, or $00FF00", 0xBB52, [] { CX4.A = 0x80; }, [] { EXPECT_EQ(CX4.A, 0x80FF00u); EXPECT_EQ(CX4.N, 1); }},
    {"$9860: -1 x 2 is a 48-bit -2", 0x9860,
     [] { CX4.A = 0xFFFFFF; CX4.R[0] = 2; },
     [] { EXPECT_EQ(CX4.Product, 0xFFFFFFFFFFFEull); EXPECT_EQ(CX4.A, 0xFFFFFFu); }},
    {"$9860: the most negative squared needs all 48 bits", 0x9860,
     [] { CX4.A = 0x800000; CX4.R[0] = 0x800000; }, [] { EXPECT_EQ(CX4.Product, 0x400000000000ull); }},
    {"$9CFF: A signed times an unsigned immediate", 0x9CFF,
     [] { CX4.A = 0xFFFFFF; }, [] { EXPECT_EQ(CX4.Product, 0xFFFFFFFFFF01ull); }},
    {"$6001 and $6002 read the product's halves", 0x6001,
     [] { CX4.Product = 0x123456ABCDEFull; }, [] { EXPECT_EQ(CX4.A, 0x123456u); }},
    {"$C419: a count of 25 leaves A but sets N and Z", 0xC419,
     [] { CX4.A = 0x800000; CX4.Z = 1; }, [] { EXPECT_EQ(CX4.A, 0x800000u); EXPECT_EQ(CX4.N, 1); EXPECT_EQ(CX4.Z, 0); }},
    {"$C418: a logical shift by 24 gives 0", 0xC418, [] { CX4.A = 0xFFFFFF; }, [] { EXPECT_EQ(CX4.A, 0u); EXPECT_EQ(CX4.Z, 1); }},
    {"$CC18: an arithmetic shift by 24 copies bit 23", 0xCC18, [] { CX4.A = 0x800000; }, [] { EXPECT_EQ(CX4.A, 0xFFFFFFu); }},
    {"$CC04", 0xCC04, [] { CX4.A = 0x800000; }, [] { EXPECT_EQ(CX4.A, 0xF80000u); }},
    {"$D418: a rotation by 24 leaves A", 0xD418, [] { CX4.A = 0x123456; }, [] { EXPECT_EQ(CX4.A, 0x123456u); }},
    {"$D401 rotates 1 to bit 23", 0xD401, [] { CX4.A = 1; }, [] { EXPECT_EQ(CX4.A, 0x800000u); EXPECT_EQ(CX4.N, 1); }},
    {"$D0xx takes the count from a register modulo 32", 0xD060,
     [] { CX4.A = 1; CX4.R[0] = 0x21; }, [] { EXPECT_EQ(CX4.A, 0x800000u); }},
    {"$DC18: a left shift by 24 gives 0", 0xDC18, [] { CX4.A = 0xFFFFFF; }, [] { EXPECT_EQ(CX4.A, 0u); }},
    {"$DC1F: a count of 31 leaves A", 0xDC1F, [] { CX4.A = 3; }, [] { EXPECT_EQ(CX4.A, 3u); }},
    {"$5900: sign-extend bits 0-7", 0x5900, [] { CX4.A = 0x123480; }, [] { EXPECT_EQ(CX4.A, 0xFFFF80u); EXPECT_EQ(CX4.N, 1); }},
    {"$5A00: sign-extend bits 0-15", 0x5A00, [] { CX4.A = 0x007FFF; }, [] { EXPECT_EQ(CX4.A, 0x007FFFu); EXPECT_EQ(CX4.N, 0); }},
    {"$6020 at page offset $FE reads 0", 0x6020, [] { CX4.PC = 0x0300FF; CX4.A = 5; }, [] { EXPECT_EQ(CX4.A, 0u); }},
    {"$6020 at page offset $10 reads $12", 0x6020, [] { CX4.PC = 0x000311; }, [] { EXPECT_EQ(CX4.A, 0x12u); }},
    {"$7402 loads entry 2", 0x7402, nullptr, [] { EXPECT_EQ(CX4.ROMB, 0x400000u); }},
    {"$7702 loads entry 770", 0x7702, nullptr, [] { EXPECT_EQ(CX4.ROMB, CX4DataROM[770]); }},
    {"$7000 loads the entry A and $3FF names", 0x7000, [] { CX4.A = 0xFFF401; }, [] { EXPECT_EQ(CX4.ROMB, 0x800000u); }},
    {"$E004: destination $04 changes nothing", 0xE004,
     [] { CX4.A = 0x123456; }, [] { EXPECT_EQ(CX4.MAR, 0xFFFFFFu); EXPECT_EQ(CX4.DPR, 0); EXPECT_EQ(CX4.RAMB, 0u); }},
    {"$E01C: DPR keeps 12 bits", 0xE01C, [] { CX4.A = 0x123456; }, [] { EXPECT_EQ(CX4.DPR, 0x456); }},
    {"$E020: a jump within the page", 0xE020, [] { CX4.A = 0x1234; CX4.PC = 0x030405; }, [] { EXPECT_EQ(CX4.PC, 0x030434u); }},
    {"$6113: MDR from a number below $60 is 0", 0x6113, [] { CX4.MDR = 9; CX4.R[3] = 0x55; }, [] { EXPECT_EQ(CX4.MDR, 0); }},
    {"$6163: MDR from R3", 0x6163, [] { CX4.R[3] = 0x1255; }, [] { EXPECT_EQ(CX4.MDR, 0x55); }},
    {"$E103: R from MDR needs a register number", 0xE103, [] { CX4.MDR = 9; }, [] { EXPECT_EQ(CX4.R[3], 0u); }},
    {"$E163", 0xE163, [] { CX4.MDR = 9; }, [] { EXPECT_EQ(CX4.R[3], 9u); }},
    {"$6365: P from R5 keeps 15 bits", 0x6365, [] { CX4.R[5] = 0xFFFFFF; }, [] { EXPECT_EQ(CX4.P, 0x7FFF); }},
    {"$7CAB and $7D then set P's bytes", 0x7DFF, [] { CX4.P = 0x12; }, [] { EXPECT_EQ(CX4.P, 0x7F12); }},
    {"$6A00: RAMB byte 2 from RAM at A", 0x6A00,
     [] { CX4.A = 0x123BFF; CX4DataRAM[0xBFF] = 0x99; CX4.RAMB = 0x111111; }, [] { EXPECT_EQ(CX4.RAMB, 0x991111u); }},
    {"$6800: data RAM $C00-$FFF reads 0", 0x6800, [] { CX4.A = 0xC00; CX4.RAMB = 0x111111; }, [] { EXPECT_EQ(CX4.RAMB, 0x111100u); }},
    {"$ED10: RAMB byte 1 to DPR + $10", 0xED10,
     [] { CX4.DPR = 0x100; CX4.RAMB = 0xABCDEF; }, [] { EXPECT_EQ(CX4DataRAM[0x110], 0xCD); }},
    {"$EC10: a store at $C00-$FFF is dropped", 0xEC10,
     [] { CX4.DPR = 0xBF8; CX4.RAMB = 0xAB; }, [] { for (uint8_t b : CX4DataRAM) EXPECT_EQ(b, 0); }},
    {"$F263: exchange A and R3", 0xF263, [] { CX4.A = 1; CX4.R[3] = 2; }, [] { EXPECT_EQ(CX4.A, 2u); EXPECT_EQ(CX4.R[3], 1u); }},
    {"$F800 clears A, DPR, RAMB and P", 0xF800,
     [] { CX4.A = 1; CX4.DPR = 2; CX4.RAMB = 3; CX4.P = 4; },
     [] { EXPECT_EQ(CX4.A, 0u); EXPECT_EQ(CX4.DPR, 0); EXPECT_EQ(CX4.RAMB, 0u); EXPECT_EQ(CX4.P, 0); }},
    {"$0805: a near jump keeps the page", 0x0805, [] { CX4.PC = 0x0312; }, [] { EXPECT_EQ(CX4.PC, 0x0305u); }},
    {"$0A10: a far jump to P", 0x0A10, [] { CX4.PC = 0x0312; CX4.P = 0x12; }, [] { EXPECT_EQ(CX4.PC, 0x1210u); }},
    {"$0C10 not taken without Z", 0x0C10, [] { CX4.PC = 0x0312; }, [] { EXPECT_EQ(CX4.PC, 0x0312u); }},
    {"$1410 taken with N", 0x1410, [] { CX4.PC = 0x0312; CX4.N = 1; }, [] { EXPECT_EQ(CX4.PC, 0x0310u); }},
    {"$2501 skips when C is 1", 0x2501, [] { CX4.PC = 0x0312; CX4.C = 1; }, [] { EXPECT_EQ(CX4.PC, 0x0313u); }},
    {"$2500 does not", 0x2500, [] { CX4.PC = 0x0312; CX4.C = 1; }, [] { EXPECT_EQ(CX4.PC, 0x0312u); }},
    {"$2A20: a far call pushes PC", 0x2A20,
     [] { CX4.PC = 0x0312; CX4.P = 1; CX4.SP = 7; },
     [] { EXPECT_EQ(CX4.PC, 0x0120u); EXPECT_EQ(CX4CallStack[7], 0x0312u); EXPECT_EQ(CX4.SP, 8); }},
    {"$3C00 returns through the ring", 0x3C00,
     [] { CX4.SP = 8; CX4CallStack[7] = 0x0444; }, [] { EXPECT_EQ(CX4.PC, 0x0444u); EXPECT_EQ(CX4.SP, 7); }},
    {"$0900 does nothing", 0x0900, [] { CX4.PC = 0x0312; CX4.A = 4; }, [] { EXPECT_EQ(CX4.PC, 0x0312u); EXPECT_EQ(CX4.A, 4u); }},
};

// Each row is Fresh, optional Before, one instruction, then Check, so rows are independent and
// their order in kRows does not matter.
TEST(CX4Core, InstructionRows) {
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.Name);
    Fresh();
    if (r.Before) r.Before();
    // The word is executed directly rather than fetched, so a PC set in Before serves only as
    // input to the jumps, calls and page reads.
    CX4_Execute(r.IR);
    r.Check();
  }
}

// Starts from a zeroed state, then dirties R3 and SP, so the checks show the reset clears them
// rather than merely finding zeros.
TEST(CX4Core, ResetValues) {
  CX4 = TCX4State{};
  CX4.R[3] = 5;
  CX4.SP = 3;
  CX4_ResetChip();
  EXPECT_EQ(CX4.A, 0xFFFFFFu);
  EXPECT_EQ(CX4.MAR, 0xFFFFFFu);
  EXPECT_EQ(CX4.P, 0x00FF);
  EXPECT_EQ(CX4.ROMB, 0xFFFFFFu);
  EXPECT_EQ(CX4.R[3], 0u);
  EXPECT_EQ(CX4.SP, 0);
  // Source $13 reads MAR, which the reset left at $FFFFFF.
  CX4_Execute(0x6013);
  EXPECT_EQ(CX4.A, 0xFFFFFFu) << "MAR through source $13";
}

// ---- through the bus ----

// A program of 16-bit words for the cache, operand byte first.
Bytes Code(std::initializer_list<uint16_t> words) {
  // Each word becomes two bytes, low (operand) byte first; $6260 is stored as $60, $62.
  Bytes b;
  for (uint16_t w : words) {
    b.push_back(static_cast<uint8_t>(w));
    b.push_back(static_cast<uint8_t>(w >> 8));
  }
  return b;
}

// Reuses DSPBoard's temporary folders, log capture and image path, and adds helpers that reach the
// CX4 only through the S-CPU's bus.
class CX4Board : public dsp::DSPBoard {
 protected:
  // A 256 KB LoROM image with the chip in its header; a program at image
  // offset $10000 ($02:8000).
  void LoadCX4(const Bytes& program = {}) {
    // LoadCX4 asserts Chip_IsAttached afterwards, so a header the loader does not take as a CX4
    // cartridge fails the test here.
    Cartridge cart;
    cart.CartType = 0xF3;
    cart.SubType = 0x10;
    cart.Title = "CX4 TEST";
    Bytes bytes = cart.Build();
    // Build has already filled the image with Filler bytes; only the program's bytes are
    // overwritten, so DMA checks outside them can still predict every byte.
    std::copy(program.begin(), program.end(), bytes.begin() + 0x10000);
    image = temp.Path("cx4.sfc");
    testing_support::WriteFile(image, bytes);
    ASSERT_TRUE(GamePak_Load(image));
    ASSERT_TRUE(Chip_IsAttached(CX4Chip));
  }
  // Reads go through bank $00 and writes through bank $80; TheSCPUsView also reads through $BF,
  // showing the window in more than one bank.
  static uint8_t Read(uint16_t a) { return SFC_BusReadUntimed(0x00, a, 0x5A); }
  static void Write(uint16_t a, uint8_t v) { SFC_BusWriteUntimed(0x80, a, v); }
  // Low byte at a, high byte at a + 1, matching the split 16-bit fields the DMA test sets.
  static void Write16(uint16_t a, uint16_t v) {
    Write(a, static_cast<uint8_t>(v));
    Write(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(v >> 8));
  }
  // Register n occupies three bytes at $7F80 + 3n, low first; R1 is $7F83-$7F85, so a write to
  // $7FC5 through the $7FC0 mirror reaches R1's top byte.
  static void SetRegister(int n, uint32_t v) {
    for (int k = 0; k < 3; k++) Write(static_cast<uint16_t>(0x7F80 + 3 * n + k), static_cast<uint8_t>(v >> (8 * k)));
  }
  static uint32_t Register(int n) {
    uint32_t v = 0;
    for (int k = 0; k < 3; k++) v |= static_cast<uint32_t>(Read(static_cast<uint16_t>(0x7F80 + 3 * n + k))) << (8 * k);
    return v;
  }
  // Cache from $02:8000, then a run from page `page`, offset `offset`.
  static void LoadCacheAndRun(uint8_t page = 0, uint8_t offset = 0) {
    Write(0x7F49, 0x00);
    Write(0x7F4A, 0x80);
    Write(0x7F4B, 0x02);
    Write(0x7F4C, 0x00);
    Write(0x7F4D, page);
    Write(0x7F4F, offset);
  }
};

TEST_F(CX4Board, TheSCPUsView) {
  LoadCX4();
  Write(0x6123, 0x42);
  EXPECT_EQ(Read(0x6123), 0x42);
  EXPECT_EQ(Read(0x7123), 0x42) << "$7000-$7BFF mirrors $6000-$6BFF";
  EXPECT_EQ(SFC_BusReadUntimed(0xBF, 0x6123, 0), 0x42);
  // Reads in this range come from CX4OpenBusPattern, indexed by the address's low six bits: $6C05
  // gives 5, $7EFF gives $3F and $7F3E gives $3E.
  EXPECT_EQ(Read(0x6C05), CX4OpenBusPattern[5]);
  EXPECT_EQ(Read(0x7EFF), CX4OpenBusPattern[0x3F]);
  EXPECT_EQ(Read(0x7F3E), CX4OpenBusPattern[0x3E]);
  // A write here does not change what the address reads.
  Write(0x7F3E, 0x00);
  EXPECT_EQ(Read(0x7F3E), CX4OpenBusPattern[0x3E]);
  // The values these two registers read before anything is written to them.
  EXPECT_EQ(Read(0x7F50), 0x33);
  EXPECT_EQ(Read(0x7F52), 0x01);
  struct {
    uint16_t Address;
    uint8_t Written, Read;
  } registers[] = {{0x7F48, 0xFF, 0x01}, {0x7F4E, 0xFF, 0x7F}, {0x7F50, 0xFF, 0x77}, {0x7F51, 0xFF, 0x01},
                   {0x7F52, 0xFE, 0x00}, {0x7F58, 0xFF, 0x00}, {0x7F5A, 0xFF, 0x00}, {0x7F5E, 0xA5, 0xA5}};
  // Each write of $FF (or $FE, or $A5) shows which bits a register keeps: $7F48 keeps one bit,
  // $7F4E seven, $7F50 reads back $77, $7F52 keeps only bit 0 so $FE reads 0, $7F58 and $7F5A read
  // 0 whatever is written, and $7F5E keeps all eight.
  for (const auto& r : registers) {
    Write(r.Address, r.Written);
    EXPECT_EQ(Read(r.Address), r.Read) << std::hex << r.Address;
  }
  // $7F80-$7FAF is the register file, 16 registers of 3 bytes ($30 bytes), all zero after the
  // reset.
  for (uint16_t a = 0x7F80; a < 0x7FB0; a++) EXPECT_EQ(Read(a), 0) << std::hex << a << " after reset";
  // Set directly on the state, so the bus reads shown next are of the live register: $7F83 is R1's
  // low byte, $56.
  CX4.R[1] = 0x123456;
  EXPECT_EQ(Read(0x7F83), 0x56);
  EXPECT_EQ(Read(0x7FC4), 0x34) << "the mirror at $7FC0";
  Write(0x7FC5, 0xAB);
  EXPECT_EQ(CX4.R[1], 0xAB3456u);
  // Addresses past the file, $7FB0-$7FBF and their mirror $7FF0-$7FFF, drop writes and read 0.
  for (uint16_t a : {0x7FB0, 0x7FBF, 0x7FF0, 0x7FFF}) {
    Write(a, 0x99);
    EXPECT_EQ(Read(a), 0) << std::hex << a;
  }
}

// Byte i comes from the bank map's page of (bank + carry), so a copy across
// $xx:FFFF goes on in the next bank; destinations past $6BFF are dropped.
TEST_F(CX4Board, DMAFromTheImage) {
  LoadCX4();
  // Source $01:FFF0, length $20 and destination $6010 (data RAM offset $10); the write to $7F47
  // starts the copy.
  Write16(0x7F40, 0xFFF0);
  Write(0x7F42, 0x01);
  Write16(0x7F43, 0x20);
  Write16(0x7F45, 0x6010);
  Write(0x7F47, 0);
  for (uint32_t i = 0; i < 0x20; i++) {
    const uint32_t o = 0x7FF0 + i;
    // LoROM offset of bank b at $8000-$FFFF is b x $8000 + (address & $7FFF), with the bank raised
    // by the carry o >> 15: i = 0 gives o = $7FF0 and offset $FFF0; i = $10 gives o = $8000, bank
    // 2 and offset $10000.
    const uint32_t offset = (1 + (o >> 15)) * 0x8000 + (o & 0x7FFF);
    EXPECT_EQ(CX4DataRAM[0x10 + i], Cartridge::Filler(offset)) << i;
  }
  // Offset $30 lies just past the $20 bytes, so the copy wrote nothing further.
  EXPECT_EQ(CX4DataRAM[0x30], 0);

  // Source $00:8100 is image offset $100; of 8 bytes sent to $6BFC, only the 4 landing at
  // $BFC-$BFF are stored.
  Write16(0x7F40, 0x8100);
  Write(0x7F42, 0x00);
  Write16(0x7F43, 8);
  Write16(0x7F45, 0x6BFC);
  Write(0x7F47, 0);
  for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(CX4DataRAM[0xBFC + i], Cartridge::Filler(0x100 + i)) << i;
  // Bank $FF's carry goes to bank $00; nothing reaches past the arena.
  Write16(0x7F40, 0xFFFF);
  Write(0x7F42, 0xFF);
  Write16(0x7F43, 0xFFFF);
  Write16(0x7F45, 0x6000);
  Write(0x7F47, 0);
  // The RAM snapshot is taken after the length is set to 0, so the next start write must leave
  // every byte as it was.
  Write16(0x7F43, 0);
  std::vector<uint8_t> before(CX4DataRAM, CX4DataRAM + sizeof(CX4DataRAM));
  Write(0x7F47, 0);
  EXPECT_TRUE(std::vector<uint8_t>(CX4DataRAM, CX4DataRAM + sizeof(CX4DataRAM)) == before) << "length 0";
}

// R1 and R2 from the cartridge bytes at R0 (opcode $40 reads after it runs,
// $41 not), R3 := 1 + R1, then the halt.
const Bytes kProgram = Code({0x6260, 0x4000, 0xE161, 0x4100, 0x4000, 0x6003, 0xE062, 0x6401, 0x8061, 0xE063, 0xFC00});

TEST_F(CX4Board, CacheLoadAndRun) {
  LoadCX4(kProgram);
  // R0 names $01:8123, which the LoROM map puts at image offset $8000 + $123.
  SetRegister(0, 0x018123);
  LoadCacheAndRun();
  const uint32_t offset = 0x8000 + 0x0123;
  EXPECT_EQ(Register(1), Cartridge::Filler(offset));
  EXPECT_EQ(Register(2), Cartridge::Filler(offset + 1));
  EXPECT_EQ(Register(3), 1u + Cartridge::Filler(offset));
  // MAR ends two past R0's address, one step for each of the two bytes read.
  EXPECT_EQ(CX4.MAR, 0x018125u);
  // The halt is the 11th word, at index 10, and PC is left one past it.
  EXPECT_EQ(CX4.PC, 11u);
  EXPECT_EQ(CX4.IR, 0xFC00);
  // The first cached word equals kProgram's first word, so the cache was filled from $02:8000.
  EXPECT_EQ(CX4ProgramCache[0], 0x6260);
}

// A start page of 16 or more wraps to the cache's 16 pages.
TEST_F(CX4Board, PagesPastTheCacheWrap) {
  // The halt pair sits at byte 2 x $110, word $110; a start at page $11, offset $10 reaches it
  // only if page $11 wraps to page 1 with 256-word pages.
  Bytes program(0x300, 0);
  Bytes halt = Code({0x6477, 0xFC00});
  std::copy(halt.begin(), halt.end(), program.begin() + 2 * 0x110);
  LoadCX4(program);
  LoadCacheAndRun(0x11, 0x10);
  EXPECT_EQ(CX4.A, 0x77u);
  // PC keeps the unwrapped page $11 and ends two words past the start.
  EXPECT_EQ(CX4.PC, 0x1112u);
  // A halt as the first instruction changes only IR, PC and the stack.
  CX4.SP = 5;
  CX4CallStack[2] = 0x1234;
  const TCX4State before = CX4;
  Write(0x7F4D, 0x01);
  Write(0x7F4F, 0x11);
  EXPECT_EQ(CX4.PC, 0x0112u);
  EXPECT_EQ(CX4.IR, 0xFC00);
  EXPECT_EQ(CX4.A, before.A);
  EXPECT_EQ(CX4.SP, 5);
  // The run leaves SP at 5 but clears slot 2.
  EXPECT_EQ(CX4CallStack[2], 0u);
}

TEST_F(CX4Board, ARunWithoutAHaltEnds) {
  // Offset 0 of page 0 jumps to itself, so the run ends only through the instruction limit.
  LoadCX4(Code({0x0800}));  // a near jump to itself
  LoadCacheAndRun();
  EXPECT_EQ(CX4.PC, 0u);
  // Looks for a captured log line whose first field is 12 and whose text names the
  // 4194304-instruction limit.
  bool logged = false;
  for (const auto& line : log.Lines())
    logged = logged || (line.first == 12 &&
                        line.second.find("Capcom CX4: no halt after 4194304 instructions") != std::string::npos);
  EXPECT_TRUE(logged);
}

// "_X4$" holds the data RAM; "CX4X" the processor, stack, register file and
// cache, so a load goes on as the save left it.
TEST_F(CX4Board, StateRoundTripAfterARun) {
  LoadCX4(kProgram);
  SetRegister(0, 0x018123);
  // A nonzero byte, so the data RAM record has content to restore.
  Write(0x6005, 0x55);
  LoadCacheAndRun();
  ASSERT_TRUE(State_SaveFile(image));
  const TCX4State saved = CX4;
  const std::vector<uint8_t> ram(CX4DataRAM, CX4DataRAM + sizeof(CX4DataRAM));
  const std::vector<uint16_t> cache(CX4ProgramCache, CX4ProgramCache + kCX4CacheWords);
  // After the save, R0, RAM byte 5, $7F5E and the cache are all changed and another run is
  // started, so each restored part below differs from the live one.
  SetRegister(0, 0x020000);
  Write(0x6005, 0x66);
  Write(0x7F5E, 0x12);
  std::memset(CX4ProgramCache, 0, sizeof(CX4ProgramCache));
  Write(0x7F4F, 0);
  ASSERT_TRUE(State_LoadFile(image));
  EXPECT_EQ(std::memcmp(&CX4, &saved, sizeof(saved)), 0);
  EXPECT_TRUE(std::vector<uint8_t>(CX4DataRAM, CX4DataRAM + sizeof(CX4DataRAM)) == ram);
  EXPECT_TRUE(std::vector<uint16_t>(CX4ProgramCache, CX4ProgramCache + kCX4CacheWords) == cache);
  // Reads $00 again, not the $12 written after the save.
  EXPECT_EQ(Read(0x7F5E), 0x00);
  // The next run gives what it gave after the save.
  Write(0x7F4F, 0);
  EXPECT_EQ(Register(1), Cartridge::Filler(0x8000 + 0x0123));
}

TEST_F(CX4Board, OutOfRangeStateIsRefused) {
  LoadCX4(kProgram);
  ASSERT_TRUE(State_SaveFile(image));
  const std::vector<uint8_t> file = testing_support::ReadFile(State_FileName(image));
  // R4 and A are changed after the save so that any part of a refused load that was applied would
  // show.
  CX4.R[4] = 7;
  const uint32_t a = CX4.A;
  // 8 skips the record's head; $01 at byte 3 of its payload puts A above 24 bits, as the trailing
  // note says.
  sfc_states::ExpectRecordRefused(image, file, "CX4X", 8 + 3, {0x01}, "register out of range");  // A above 24 bits
  EXPECT_EQ(CX4.A, a);
  EXPECT_EQ(CX4.R[4], 7u);
}

}  // namespace
