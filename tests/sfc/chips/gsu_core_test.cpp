// The Super FX instruction set on the shared single-step runner: each row is
// a tiny program (prefixes and opcode) in the chip's ROM at $0100, the
// registers, flags and RAM before it, and what changes after a number of
// steps (an instruction with its operands, a prefix or a ROM-buffer reload
// is one step). The runner's flat bus holds the RAM (bank 0, bus addresses
// $0000-$FFFF) and the ROM (every bank shows bus addresses $10000-$1FFFF).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "frame/sram.h"
#include "sfc/chips/gsu.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_cpu.h"
#include "tests/support/singlestep.h"
#include "tests/support/singlestep_rows.h"

namespace {

using singlestep::Bus;

// Offset of the ROM inside the runner's flat memory. Row addresses such as kROM + 0x1234 land in
// the upper half of the 0x20000 bytes declared in kGSU, and bank 0's RAM sits in the lower half.
constexpr uint32_t kROM = 0x10000;
// Every row's program is placed at this ROM address. R15 defaults to kStart + 1 because Load puts
// the byte at R15 - 1 into the pipeline, so the first instruction is already fetched.
constexpr uint32_t kStart = 0x0100;

// The registers the rows name, with their values when a row does not give
// one. CBR lies far from the code, so it runs straight from the ROM.
const std::pair<const char*, int64_t> kRegisters[] = {
    {"r0", 0},    {"r1", 0},     {"r2", 0},      {"r3", 0},      {"r4", 0},     {"r5", 0},
    {"r6", 0},    {"r7", 0},     {"r8", 0},      {"r9", 0},      {"r10", 0},    {"r11", 0},
    {"r12", 0},   {"r13", 0},    {"r14", 0},     {"r15", kStart + 1},
    {"z", 0},     {"cy", 0},     {"s", 0},       {"ov", 0},      {"go", 1},     {"r", 0},
    {"alt", 0},   {"b", 0},      {"sreg", 0},    {"dreg", 0},    {"irq", 0},    {"line", 0},
    {"pbr", 0},   {"rombr", 0},  {"rambr", 0},   {"cbr", 0x8000},     {"cache", 0},  {"colr", 0},
    {"por", 0},   {"ramaddr", 0}, {"rombuf", 0}, {"operand", 0}, {"cfgr", 0},   {"scmr", 0},
};

// Load stores SRAMMask here before widening it to 0xFFFF, so the chip can reach all 64 KB of bank
// 0. Run puts the saved value back after the batch.
uint32_t savedMask = 0;

// Gives the row's initial value for a register name. CaseOf builds the case from the row together
// with the defaults in kRegisters.
int64_t Field(const singlestep::TCaseView& c, const char* name) { return c.InitialField(name); }

// Copies the bus RAM into the chip's RAM and maps every bank onto the ROM area. It then resets the
// chip state and sets each register from the row. The order matters in three places: CBR is set
// before the cache is filled, SCMR and POR are set before the plot routine is chosen, and R15 is
// set before the pipeline byte is read.
void Load(const singlestep::TCaseView& c) {
  savedMask = SRAMMask;
  SRAMMask = 0xFFFF;
  // The row's initial RAM bytes, such as the $0200/$0201 pair in the LDW row, must be in
  // SRAMBuffer before the chip reads them.
  std::memcpy(SRAMBuffer, Bus.Mem.data(), 0x10000);
  // Entries alternate between the two 32 KB halves of the ROM area. Entry 2 points at kROM and
  // entry 3 at kROM + 0x8000, so every pair of entries shows the same 64 KB.
  for (uint32_t i = 0; i < 512; i++) SFCBankMap[i] = Bus.Mem.data() + kROM + (i & 1) * 0x8000;
  TGSUState& g = GSUState;
  // Resetting to a default-built state keeps anything the previous row left, such as Pipe or a
  // pending reload, from leaking into this row.
  g = TGSUState{};
  // Builds the names "r0" to "r15" from the index; n = 14 gives "r14".
  for (int n = 0; n < 16; n++) g.R[n] = static_cast<uint16_t>(Field(c, ('r' + std::to_string(n)).c_str()));
  // Packs the flags into SFR: Z at bit 1, CY 2, S 3, OV 4, GO 5, R 6, ALT at bits 8-9, B 12 and
  // IRQ 15. For example, alt = 3 with go = 1 gives 0x0320. Registers unpacks the same positions,
  // so the two must change together.
  g.SFR = static_cast<uint16_t>((Field(c, "z") << 1) | (Field(c, "cy") << 2) | (Field(c, "s") << 3) |
                                (Field(c, "ov") << 4) | (Field(c, "go") << 5) | (Field(c, "r") << 6) |
                                (Field(c, "alt") << 8) | (Field(c, "b") << 12) | (Field(c, "irq") << 15));
  g.Sreg = static_cast<uint8_t>(Field(c, "sreg"));
  g.Dreg = static_cast<uint8_t>(Field(c, "dreg"));
  // The row's line value is written to the whole byte, but Registers reports only bit 0.
  SFCIRQLines = static_cast<uint8_t>(Field(c, "line"));
  g.PBR = static_cast<uint8_t>(Field(c, "pbr"));
  g.ROMBR = static_cast<uint8_t>(Field(c, "rombr"));
  g.RAMBR = static_cast<uint8_t>(Field(c, "rambr"));
  g.CBR = static_cast<uint16_t>(Field(c, "cbr"));
  // The cast turns the LJMP row's -1 into 0xFFFFFFFF, which marks every line valid. The row then
  // checks that LJMP clears them all to 0.
  g.CacheValid = static_cast<uint32_t>(Field(c, "cache"));
  // Valid lines hold what the ROM has there.
  for (uint32_t i = 0; i < 512; i++) {
    // The address wraps at 16 bits, and each byte goes to slot address & 0x1FF. With the default
    // CBR of 0x8000, the loop copies ROM $8000-$81FF. The cache is filled whatever CacheValid
    // says, so a row that marks lines valid still runs the same bytes as the ROM.
    const uint16_t address = static_cast<uint16_t>(g.CBR + i);
    g.Cache[address & 0x1FF] = Bus.Mem[kROM + address];
  }
  g.COLR = static_cast<uint8_t>(Field(c, "colr"));
  g.POR = static_cast<uint8_t>(Field(c, "por"));
  g.RAMAddr = static_cast<uint16_t>(Field(c, "ramaddr"));
  g.ROMBuffer = static_cast<uint8_t>(Field(c, "rombuf"));
  g.Operand = static_cast<uint16_t>(Field(c, "operand"));
  g.CFGR = static_cast<uint8_t>(Field(c, "cfgr"));
  g.SCMR = static_cast<uint8_t>(Field(c, "scmr"));
  // Chooses the plot routine from SCMR and POR, so it has to come after both are set. The PLOT and
  // RPIX rows depend on this.
  SFC_GSU_SelectPlot();
  // The byte at the start is in the pipeline, R15 one past it.
  g.Pipe = Bus.Mem[kROM + static_cast<uint16_t>(g.R[15] - 1)];
}

// Runs a single batch limited to the row's step count. It then compares the chip's RAM with the
// bus memory byte by byte, and each difference goes through Bus.Write so the row's expected RAM
// changes can be checked. For example, STB at $0300 leaves one changed byte, 0x34.
int32_t Run(int32_t limit, bool& ended) {
  GSUState.StepBudget = limit;
  SFC_GSU_Execute();
  // What the chip wrote to its RAM goes onto the bus log.
  for (uint32_t a = 0; a < 0x10000; a++)
    if (SRAMBuffer[a] != Bus.Mem[a]) Bus.Write(a, SRAMBuffer[a]);
  // The mask must go back before any other test reads SRAMMask. The test body also saves and
  // restores it around the rows.
  SRAMMask = savedMask;
  // Every row ends with one call. The limit is returned unchanged even when STOP ends the batch
  // early, as in the STOP row, which asks for 3 steps but runs only one.
  ended = true;
  return limit;
}

// Does the reverse of Load's packing, reporting each register under the same name and bit position
// that Load reads from.
void Registers(std::vector<singlestep::TRegister>& out) {
  const TGSUState& g = GSUState;
  // Takes the names from the first 16 entries of kRegisters, which must stay r0 to r15 in that
  // order.
  for (int n = 0; n < 16; n++) out.push_back({kRegisters[n].first, g.R[n]});
  const uint16_t sfr = g.SFR;
  out.push_back({"z", (sfr >> 1) & 1});
  out.push_back({"cy", (sfr >> 2) & 1});
  out.push_back({"s", (sfr >> 3) & 1});
  out.push_back({"ov", (sfr >> 4) & 1});
  out.push_back({"go", (sfr >> 5) & 1});
  out.push_back({"r", (sfr >> 6) & 1});
  // Two bits, so ALT2 followed by ALT1 reads back as 3.
  out.push_back({"alt", (sfr >> 8) & 3});
  out.push_back({"b", (sfr >> 12) & 1});
  out.push_back({"sreg", g.Sreg});
  out.push_back({"dreg", g.Dreg});
  // SFR is 16 bits wide, so shifting right by 15 leaves only the IRQ bit, either 0 or 1.
  out.push_back({"irq", sfr >> 15});
  // Only bit 0 of SFCIRQLines is checked. The STOP row expects it set unless CFGR bit 7 is set.
  out.push_back({"line", SFCIRQLines & 1});
  out.push_back({"pbr", g.PBR});
  out.push_back({"rombr", g.ROMBR});
  out.push_back({"rambr", g.RAMBR});
  out.push_back({"cbr", g.CBR});
  out.push_back({"cache", g.CacheValid});
  out.push_back({"colr", g.COLR});
  out.push_back({"por", g.POR});
  out.push_back({"ramaddr", g.RAMAddr});
  out.push_back({"rombuf", g.ROMBuffer});
  out.push_back({"operand", g.Operand});
  out.push_back({"cfgr", g.CFGR});
  out.push_back({"scmr", g.SCMR});
}

// Bus cycles are not compared, only registers and RAM. The expected final lists name just the
// values that change, as the rows do. The 0x20000 bytes of memory hold the 64 KB of RAM followed
// by the 64 KB of ROM.
const singlestep::TProcessor kGSU = {
    .Name = "Super FX",
    .Folder = "",
    .MemorySize = 0x20000,
    .FinalListsChangesOnly = true,
    .Load = Load,
    .Run = Run,
    .Registers = Registers,
    .ExpectedBus = singlestep::RowSteps,
    .BusCompare = singlestep::BUS_NOT_COMPARED,
};

// ---- rows ----

using singlestep::TRow;
using TGroup = singlestep::TRowGroup;
// The program bytes go to kROM + kStart (bus address 0x10100), which is where Load's bank map and
// pipeline read find ROM address $0100.
jsonlite::Value CaseOf(const TRow& row) { return singlestep::CaseOfRow(row, kRegisters, kROM + kStart); }

// clang-format off
const TGroup kGroups[] = {
  {"Prefixes", {
    {"ALT1 sets ALT1", {0x3D}, 1, {}, {{"alt", 1}, {"r15", 0x102}}},
    {"ALT2 then ALT1 gives ALT3", {0x3E, 0x3D}, 2, {}, {{"alt", 3}, {"r15", 0x103}}},
    {"WITH selects both and sets B", {0x23}, 1, {}, {{"sreg", 3}, {"dreg", 3}, {"b", 1}, {"r15", 0x102}}},
    {"B survives ALT1: WITH R1, ALT1, ADC R2 into R1", {0x21, 0x3D, 0x52}, 3,
     {{"r1", 5}, {"r2", 7}, {"cy", 1}}, {{"r1", 13}, {"cy", 0}, {"r15", 0x104}}},
    {"TO R2, FROM R3, ADD R4", {0x12, 0xB3, 0x54}, 3, {{"r3", 10}, {"r4", 20}}, {{"r2", 30}, {"r15", 0x104}}},
    {"a branch keeps ALT1 pending: ALT1, BNE not taken, ADC R2", {0x3D, 0x08, 0x05, 0x52}, 3,
     {{"z", 1}, {"cy", 1}, {"r0", 1}, {"r2", 2}}, {{"r0", 4}, {"z", 0}, {"cy", 0}, {"r15", 0x105}}},
    {"FROM R15 gives the next opcode's address plus 1", {0xBF, 0x9E}, 2, {}, {{"r0", 0x02}, {"r15", 0x103}}},
    {"MOVE from R15 reads the MOVE's address plus 1", {0x2F, 0x11}, 2, {}, {{"r1", 0x102}, {"r15", 0x103}}},
  }},
  {"Moves", {
    {"MOVE to R14 asks for a reload", {0x21, 0x1E}, 2, {{"r1", 0x1234}}, {{"r14", 0x1234}, {"r", 1}, {"r15", 0x103}}},
    {"the reload is a step of its own", {0x21, 0x1E}, 3, {{"r1", 0x1234}, {"rombr", 7}},
     {{"r14", 0x1234}, {"rombuf", 0xAB}, {"r15", 0x103}}, {{kROM + 0x1234, 0xAB}}},
    {"MOVES: OV from bit 7", {0x23, 0xB4}, 2, {{"r4", 0x0080}}, {{"r3", 0x0080}, {"ov", 1}, {"r15", 0x103}}},
    {"MOVES: S from bit 15, Z", {0x23, 0xB4}, 2, {{"r4", 0x8000}, {"r3", 5}, {"z", 1}},
     {{"r3", 0x8000}, {"s", 1}, {"z", 0}, {"r15", 0x103}}},
  }},
  {"Arithmetic", {
    {"ADD overflows into the sign", {0x51}, 1, {{"r0", 0x7FFF}, {"r1", 1}}, {{"r0", 0x8000}, {"s", 1}, {"ov", 1}, {"r15", 0x102}}},
    {"ADD carries out", {0x51}, 1, {{"r0", 0xFFFF}, {"r1", 1}}, {{"r0", 0}, {"z", 1}, {"cy", 1}, {"r15", 0x102}}},
    {"ADD #15 under ALT2", {0x3E, 0x5F}, 2, {{"r0", 1}}, {{"r0", 16}, {"r15", 0x103}}},
    {"ADC #3 under ALT3", {0x3F, 0x53}, 2, {{"r0", 1}, {"cy", 1}}, {{"r0", 5}, {"cy", 0}, {"r15", 0x103}}},
    {"SUB of equal values: Z and CY", {0x62}, 1, {{"r0", 5}, {"r2", 5}}, {{"r0", 0}, {"z", 1}, {"cy", 1}, {"r15", 0x102}}},
    {"SBC with CY clear subtracts one more", {0x3D, 0x62}, 2, {{"r0", 5}, {"r2", 3}}, {{"r0", 1}, {"cy", 1}, {"r15", 0x103}}},
    {"SUB #1 from $8000 overflows", {0x3E, 0x61}, 2, {{"r0", 0x8000}}, {{"r0", 0x7FFF}, {"ov", 1}, {"cy", 1}, {"r15", 0x103}}},
    {"SUB borrows: CY clear", {0x61}, 1, {{"r0", 1}, {"r1", 2}, {"cy", 1}}, {{"r0", 0xFFFF}, {"s", 1}, {"cy", 0}, {"r15", 0x102}}},
    {"CMP with TO R14 writes nothing, no reload", {0x1E, 0x3F, 0x61}, 3, {{"r0", 5}, {"r1", 5}, {"r14", 0x4444}},
     {{"z", 1}, {"cy", 1}, {"r15", 0x104}}},
    {"AND", {0x71}, 1, {{"r0", 0xF0F0}, {"r1", 0xFF00}}, {{"r0", 0xF000}, {"s", 1}, {"r15", 0x102}}},
    {"BIC #3 under ALT3", {0x3F, 0x73}, 2, {{"r0", 0x00FF}}, {{"r0", 0x00FC}, {"r15", 0x103}}},
    {"OR #5 under ALT2", {0x3E, 0xC5}, 2, {{"r0", 0x0010}}, {{"r0", 0x0015}, {"r15", 0x103}}},
    {"XOR R2 under ALT1", {0x3D, 0xC2}, 2, {{"r0", 0xFF00}, {"r2", 0x0FF0}}, {{"r0", 0xF0F0}, {"s", 1}, {"r15", 0x103}}},
    {"NOT", {0x4F}, 1, {{"r0", 0x00FF}}, {{"r0", 0xFF00}, {"s", 1}, {"r15", 0x102}}},
    {"INC R14 asks for a reload", {0xDE}, 1, {{"r14", 0x0FFF}}, {{"r14", 0x1000}, {"r", 1}, {"r15", 0x102}}},
    {"DEC R14 then the reload", {0xEE}, 2, {{"r14", 0x2001}},
     {{"r14", 0x2000}, {"rombuf", 0x5C}, {"r15", 0x102}}, {{kROM + 0x2000, 0x5C}}},
    {"DEC to $FFFF", {0xE3}, 1, {{"z", 1}}, {{"r3", 0xFFFF}, {"s", 1}, {"z", 0}, {"r15", 0x102}}},
    {"INC writes its own register, not Dreg", {0x12, 0xD3}, 2, {{"r3", 1}}, {{"r3", 2}, {"r15", 0x103}}},
  }},
  {"Shifts", {
    {"LSR", {0x03}, 1, {{"r0", 0x8001}}, {{"r0", 0x4000}, {"cy", 1}, {"r15", 0x102}}},
    {"ASR of $FFFF", {0x96}, 1, {{"r0", 0xFFFF}}, {{"cy", 1}, {"s", 1}, {"r15", 0x102}}},
    {"DIV2 of $FFFF gives 0", {0x3D, 0x96}, 2, {{"r0", 0xFFFF}}, {{"r0", 0}, {"z", 1}, {"cy", 1}, {"r15", 0x103}}},
    {"DIV2 of $FFFE", {0x3D, 0x96}, 2, {{"r0", 0xFFFE}}, {{"r0", 0xFFFF}, {"s", 1}, {"r15", 0x103}}},
    {"ROL takes CY in", {0x04}, 1, {{"r0", 0x8000}, {"cy", 1}}, {{"r0", 0x0001}, {"r15", 0x102}}},
    {"ROR", {0x97}, 1, {{"r0", 0x0001}}, {{"r0", 0}, {"z", 1}, {"cy", 1}, {"r15", 0x102}}},
    {"ROR takes CY into bit 15", {0x97}, 1, {{"r0", 0x0002}, {"cy", 1}}, {{"r0", 0x8001}, {"s", 1}, {"cy", 0}, {"r15", 0x102}}},
    {"SWAP", {0x4D}, 1, {{"r0", 0x1234}}, {{"r0", 0x3412}, {"r15", 0x102}}},
    {"SEX", {0x95}, 1, {{"r0", 0x0080}}, {{"r0", 0xFF80}, {"s", 1}, {"r15", 0x102}}},
    {"LOB: S from bit 7", {0x9E}, 1, {{"r0", 0x12F0}}, {{"r0", 0x00F0}, {"s", 1}, {"r15", 0x102}}},
    {"HIB: S from bit 7", {0xC0}, 1, {{"r0", 0x8012}}, {{"r0", 0x0080}, {"s", 1}, {"r15", 0x102}}},
    {"MERGE of $8000 and 0 sets S, OV, CY and Z", {0x70}, 1, {{"r7", 0x8000}},
     {{"r0", 0x8000}, {"s", 1}, {"ov", 1}, {"cy", 1}, {"z", 1}, {"r15", 0x102}}},
    {"MERGE of 0 and 0 clears them", {0x70}, 1, {{"r0", 9}, {"s", 1}, {"ov", 1}, {"cy", 1}, {"z", 1}},
     {{"r0", 0}, {"s", 0}, {"ov", 0}, {"cy", 0}, {"z", 0}, {"r15", 0x102}}},
    {"MERGE takes both high bytes", {0x70}, 1, {{"r7", 0x1234}, {"r8", 0x5678}}, {{"r0", 0x1256}, {"ov", 1}, {"cy", 1}, {"z", 1}, {"r15", 0x102}}},
  }},
  {"Multiply", {
    {"MULT is signed on the low bytes", {0x81}, 1, {{"r0", 0x12FE}, {"r1", 0x3403}}, {{"r0", 0xFFFA}, {"s", 1}, {"r15", 0x102}}},
    {"UMULT is unsigned", {0x3D, 0x81}, 2, {{"r0", 0x00FE}, {"r1", 0x0003}}, {{"r0", 0x02FA}, {"r15", 0x103}}},
    {"MULT #15 under ALT2", {0x3E, 0x8F}, 2, {{"r0", 0x00FF}}, {{"r0", 0xFFF1}, {"s", 1}, {"r15", 0x103}}},
    {"FMULT keeps the high word", {0x9F}, 1, {{"r0", 0x4000}, {"r6", 0x4000}}, {{"r0", 0x1000}, {"r15", 0x102}}},
    {"FMULT: CY from bit 15 of the product", {0x9F}, 1, {{"r0", 0x0001}, {"r6", 0x8000}},
     {{"r0", 0xFFFF}, {"s", 1}, {"cy", 1}, {"r15", 0x102}}},
    {"LMULT: the low word into R4", {0x3D, 0x9F}, 2, {{"r0", 3}, {"r6", 5}}, {{"r0", 0}, {"r4", 15}, {"z", 1}, {"r15", 0x103}}},
    {"LMULT into R4 keeps the high word there", {0x14, 0x3D, 0x9F}, 3, {{"r0", 1}, {"r6", 0x8000}},
     {{"r4", 0xFFFF}, {"s", 1}, {"cy", 1}, {"r15", 0x104}}},
  }},
  {"RAM", {
    {"STW to an odd address: the high byte below", {0x31}, 1, {{"r0", 0xABCD}, {"r1", 0x0201}},
     {{"ramaddr", 0x201}, {"r15", 0x102}}, {}, {{0x201, 0xCD}, {0x200, 0xAB}}},
    {"LDW from an odd address", {0x41}, 1, {{"r1", 0x0201}}, {{"r0", 0xABCD}, {"ramaddr", 0x201}, {"r15", 0x102}},
     {{0x200, 0xAB}, {0x201, 0xCD}}},
    {"STB", {0x3D, 0x32}, 2, {{"r0", 0x1234}, {"r2", 0x0300}}, {{"ramaddr", 0x300}, {"r15", 0x103}}, {}, {{0x300, 0x34}}},
    {"LDB zero-extends", {0x3D, 0x42}, 2, {{"r2", 0x0300}, {"r0", 0xFFFF}}, {{"r0", 0x00F0}, {"ramaddr", 0x300}, {"r15", 0x103}},
     {{0x300, 0xF0}}},
    {"SBK stores at the last address", {0x90}, 1, {{"r0", 0x5566}, {"ramaddr", 0x400}}, {{"r15", 0x102}}, {},
     {{0x400, 0x66}, {0x401, 0x55}}},
    {"LMS", {0x3D, 0xA3, 0x10}, 2, {}, {{"r3", 0x1234}, {"ramaddr", 0x20}, {"r15", 0x104}}, {{0x20, 0x34}, {0x21, 0x12}}},
    {"LMS R14 asks for a reload", {0x3D, 0xAE, 0x10}, 2, {}, {{"r14", 0x1234}, {"r", 1}, {"ramaddr", 0x20}, {"r15", 0x104}},
     {{0x20, 0x34}, {0x21, 0x12}}},
    {"SMS R15 stores its address plus 2", {0x3E, 0xAF, 0x08}, 2, {}, {{"ramaddr", 0x10}, {"r15", 0x104}}, {},
     {{0x10, 0x03}, {0x11, 0x01}}},
    {"SM R15 stores its address plus 3", {0x3E, 0xFF, 0x00, 0x05}, 2, {}, {{"ramaddr", 0x500}, {"r15", 0x105}}, {},
     {{0x500, 0x04}, {0x501, 0x01}}},
    {"LM", {0x3D, 0xF2, 0x00, 0x06}, 2, {}, {{"r2", 0xBEEF}, {"ramaddr", 0x600}, {"r15", 0x105}}, {{0x600, 0xEF}, {0x601, 0xBE}}},
  }},
  {"Immediates", {
    {"IBT sign-extends", {0xA3, 0x80}, 1, {}, {{"r3", 0xFF80}, {"operand", 0x80}, {"r15", 0x103}}},
    {"IWT", {0xF3, 0x34, 0x12}, 1, {}, {{"r3", 0x1234}, {"operand", 0x1234}, {"r15", 0x104}}},
    {"IBT R15 runs the next byte first", {0xAF, 0x10, 0xD1}, 2, {}, {{"r1", 1}, {"operand", 0x10}, {"r15", 0x11}}},
    {"IWT R15 runs the next byte first", {0xFF, 0x00, 0x02, 0xD1}, 2, {}, {{"r1", 1}, {"operand", 0x200}, {"r15", 0x201}}},
    {"GETB", {0xEF}, 1, {{"rombuf", 0x85}}, {{"r0", 0x0085}, {"r15", 0x102}}},
    {"GETBH", {0x3D, 0xEF}, 2, {{"rombuf", 0x85}, {"r0", 0x1234}}, {{"r0", 0x8534}, {"r15", 0x103}}},
    {"GETBL", {0x3E, 0xEF}, 2, {{"rombuf", 0x85}, {"r0", 0x1234}}, {{"r0", 0x1285}, {"r15", 0x103}}},
    {"GETBS", {0x3F, 0xEF}, 2, {{"rombuf", 0x85}}, {{"r0", 0xFF85}, {"r15", 0x103}}},
    {"ROMB", {0x3F, 0xDF}, 2, {{"r0", 0x1234}}, {{"rombr", 0x34}, {"r15", 0x103}}},
    {"RAMB keeps bit 0", {0x3E, 0xDF}, 2, {{"r0", 3}}, {{"rambr", 1}, {"r15", 0x103}}},
    {"GETC", {0xDF}, 1, {{"rombuf", 0x5A}}, {{"colr", 0x5A}, {"r15", 0x102}}},
  }},
  {"Control", {
    {"BRA runs the byte after it, then the target", {0x05, 0x03, 0xD1, 0xD2, 0xD3, 0xD4}, 3, {},
     {{"r1", 1}, {"r4", 1}, {"r15", 0x107}}},
    {"BEQ not taken", {0x09, 0x05, 0xD1}, 2, {}, {{"r1", 1}, {"r15", 0x104}}},
    {"BCS back", {0x0D, 0xFD, 0xD1}, 2, {{"cy", 1}}, {{"r1", 1}, {"r15", 0x100}}},
    {"JMP runs the byte after it", {0x98, 0xD1}, 3, {{"r8", 0x200}}, {{"r1", 1}, {"r2", 1}, {"r15", 0x202}}, {{kROM + 0x200, 0xD2}}},
    {"LJMP: bank from Rn, address from Sreg, no line valid", {0x3D, 0x99}, 2, {{"r9", 0x0105}, {"r0", 0x300}, {"cache", -1}},
     {{"pbr", 5}, {"r15", 0x300}, {"cache", 0}}},
    {"LINK #4 before IWT R15 points past the delay slot", {0x94, 0xFF, 0x00, 0x02, 0x01}, 3, {},
     {{"r11", 0x105}, {"operand", 0x200}, {"r15", 0x201}}},
    {"LOOP jumps while R12 is not 0", {0x3C}, 1, {{"r12", 2}, {"r13", 0x180}}, {{"r12", 1}, {"r15", 0x180}}},
    {"LOOP ends at 0", {0x3C}, 1, {{"r12", 1}, {"r13", 0x180}}, {{"r12", 0}, {"z", 1}, {"r15", 0x102}}},
    {"CACHE moves CBR and clears the lines", {0x02}, 1, {{"cache", 0xF}}, {{"cbr", 0x100}, {"cache", 0}, {"r15", 0x102}}},
    {"CACHE at CBR keeps the lines", {0x02}, 1, {{"cbr", 0x100}}, {{"cache", 1}, {"r15", 0x102}}},
    {"STOP: GO clear, IRQ, the batch ends", {0x00, 0xD1, 0xD2}, 3, {}, {{"go", 0}, {"irq", 1}, {"line", 1}, {"r15", 0x102}}},
    {"STOP with CFGR bit 7 raises no IRQ", {0x00}, 1, {{"cfgr", 0x80}}, {{"go", 0}, {"r15", 0x102}}},
    {"NOP clears the prefixes", {0x01}, 1, {{"alt", 3}, {"b", 1}, {"sreg", 4}, {"dreg", 5}},
     {{"alt", 0}, {"b", 0}, {"sreg", 0}, {"dreg", 0}, {"r15", 0x102}}},
  }},
  {"Colour", {
    {"PLOT moves R1 on a transparent pixel too", {0x4C}, 1, {{"r1", 6}}, {{"r1", 7}, {"r15", 0x102}}},
    {"COLOR with POR bits 2 and 3", {0x4E}, 1, {{"r0", 0x3C}, {"por", 0x0C}, {"colr", 0xA5}}, {{"colr", 0xA3}, {"r15", 0x102}}},
    {"COLOR with POR bit 2: the high nibble twice", {0x4E}, 1, {{"r0", 0x3C}, {"por", 0x04}, {"colr", 0xA5}}, {{"colr", 0x33}, {"r15", 0x102}}},
    {"COLOR with POR bit 3: the high nibble kept", {0x4E}, 1, {{"r0", 0x3C}, {"por", 0x08}, {"colr", 0xA5}}, {{"colr", 0xAC}, {"r15", 0x102}}},
    {"CMODE stores all eight bits", {0x3D, 0x4E}, 2, {{"r0", 0x1FF}}, {{"por", 0xFF}, {"r15", 0x103}}},
    {"RPIX reads the pixel, S always 0", {0x3D, 0x4C}, 2, {{"r1", 1}, {"scmr", 0}, {"s", 1}},
     {{"r0", 3}, {"s", 0}, {"r15", 0x103}}, {{0x0000, 0x40}, {0x0001, 0x40}}},
  }},
};
// clang-format on

class GSUCore : public testing::TestWithParam<TGroup> {};

// Runs every row in a group. RunCase returns an empty string on a match and a message otherwise,
// and the row's name is added to any failure.
TEST_P(GSUCore, RowsMatch) {
  // The machine tests in the other file rely on SRAMMask. Saving it here and restoring it after
  // the loop keeps the mask unchanged even if a row stops before Run restores it.
  const uint32_t mask = SRAMMask;
  for (const TRow& row : GetParam().Rows) {
    const std::string e = singlestep::RunCase(kGSU, CaseOf(row), GetParam().Name);
    EXPECT_EQ(e, "") << row.Name;
  }
  SRAMMask = mask;
}

// Creates one test per group, named after the group, such as "Prefixes" or "Multiply".
INSTANTIATE_TEST_SUITE_P(Groups, GSUCore, testing::ValuesIn(kGroups),
                         [](const testing::TestParamInfo<TGroup>& info) { return std::string(info.param.Name); });

}  // namespace
