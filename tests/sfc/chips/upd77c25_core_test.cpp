// The µPD77C25 and µPD96050 core, one instruction at a time through the
// shared single-step runner: rows of our own (no public vectors exist for
// these chips), each an instruction with the registers, data RAM and host
// transfers before and after it.
//
// Layout of the flat bus for these rows: data RAM bytes from $00000, the
// data ROM's words from $20000; the instruction itself is the row's "op",
// placed at PC. Host transfers ("ports": 0 the data port, 1 the status
// port) run before the instruction.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "frame/sram.h"
#include "frame/state.h"
#include "sfc/chips/upd77c25.h"
#include "sfc/chips/upd77c25_core.h"
#include "tests/sfc/chips/dsp_program.h"
#include "tests/support/singlestep.h"

namespace {

using namespace dsp;
using singlestep::Bus;

// Data ROM word i sits at bytes kDataROMBase + 2i (low byte) and kDataROMBase + 2i + 1 (high
// byte). The data RAM bytes from $00000 stay below this base, so the two never overlap in the flat
// bus.
constexpr uint32_t kDataROMBase = 0x20000;

// Chooses the µPD96050 core over the µPD77C25 for Load, Run and the RAM helpers. RunRows sets it
// before any row runs, so every row of one call uses the same chip.
bool large = false;

// The µPD96050 keeps its data RAM in the battery store (SRAMBuffer); the µPD77C25 keeps it inside
// its state. Load, Run and RAMSize must use the same choice so that the bytes copied in are the
// bytes compared afterwards.
uint8_t* RAMBytes() { return large ? SRAMBuffer : UPD77C25.RAM; }
uint32_t RAMSize() { return large ? kUPD96050RAMBytes : sizeof(UPD77C25.RAM); }

// One named register as the rows spell it. Values pass through int64_t so that a negative value
// can mean "not given" in the runner's field lookups.
struct TRegisterField {
  const char* Name;
  int64_t (*Get)();
  void (*Set)(int64_t v);
};

// The setter truncates to 16 bits, so a row value wider than 16 bits is cut before the core sees
// it. Any narrower width, such as the µPD77C25's 8-bit DP, is left to the core itself.
#define DSP_REG(name, field)                                               \
  {                                                                        \
    name, [] { return int64_t(UPD77C25.field); },                          \
        [](int64_t v) { UPD77C25.field = static_cast<uint16_t>(v); }       \
  }
// Registers reports values in this order. flaga and flagb are not plain fields: they pack an
// accumulator's flags into the bit layout listed at OV0 below, and their setters unpack a byte
// back into the flags.
const TRegisterField kRegisters[] = {
    DSP_REG("pc", PC),      DSP_REG("a", Acc[0].Value), DSP_REG("b", Acc[1].Value), DSP_REG("k", K),
    DSP_REG("l", L),        DSP_REG("m", M),            DSP_REG("n", N),            DSP_REG("tr", TR),
    DSP_REG("trb", TRB),    DSP_REG("dp", DP),          DSP_REG("rp", RP),          DSP_REG("ro", RO),
    DSP_REG("dr", DR),      DSP_REG("sr", SR),          DSP_REG("so", SO),          DSP_REG("s0", Stack[0]),
    DSP_REG("s1", Stack[1]), DSP_REG("s2", Stack[2]),   DSP_REG("s3", Stack[3]),
    {"flaga", [] { return int64_t(UPD77C25_PackFlags(UPD77C25.Acc[0])); },
     [](int64_t v) { UPD77C25_UnpackFlags(UPD77C25.Acc[0], static_cast<uint8_t>(v)); }},
    {"flagb", [] { return int64_t(UPD77C25_PackFlags(UPD77C25.Acc[1])); },
     [](int64_t v) { UPD77C25_UnpackFlags(UPD77C25.Acc[1], static_cast<uint8_t>(v)); }},
};
#undef DSP_REG

// Zeroes the core and the whole program ROM first. Registers a row does not name therefore start
// at 0, which is the value Expected falls back to.
void Load(const singlestep::TCaseView& c) {
  UPD77C25 = TUPD77C25State{};
  std::memset(UPD77C25ProgramROM, 0, sizeof(UPD77C25ProgramROM));
  // Only fields the row gives are set: InitialField returns a negative value for an absent name.
  // PC is set here, before the op is placed, because the op goes at PC.
  for (const TRegisterField& r : kRegisters) {
    const int64_t v = c.InitialField(r.Name);
    if (v >= 0) r.Set(v);
  }
  // The PC is masked to the program size: 2048 words on the µPD77C25, 16384 on the µPD96050. For
  // example, the row with pc $0805 stores its op at word 5, while PC itself stays $0805.
  UPD77C25ProgramROM[UPD77C25.PC & (large ? 0x3FFF : 0x7FF)] = 0xFF000000u | uint32_t(c.Case["op"].number);
  for (uint32_t i = 0; i < kUPD96050DataWords; i++)
    UPD77C25DataROM[i] = static_cast<uint16_t>(Bus.Peek(kDataROMBase + 2 * i) | Bus.Peek(kDataROMBase + 2 * i + 1) << 8);
  for (uint32_t i = 0; i < RAMSize(); i++) RAMBytes()[i] = Bus.Peek(i);
}

// Replays the row's host transfers in order, then executes exactly one instruction. Reads log what
// the chip answers (port 1 the status, port 0 the data). Only data-port writes reach the chip; a
// status-port write is logged but not delivered, which is what the "changes nothing" row checks.
int32_t Run(int32_t, bool& ended) {
  for (const singlestep::TPortAccess& p : Bus.Ports) {
    uint8_t value = p.Value;
    if (p.Read)
      value = p.Port ? UPD77C25_ReadStatus() : UPD77C25_ReadData();
    else if (p.Port == 0)
      UPD77C25_WriteData(p.Value);
    Bus.PortLog.push_back({p.Port, value, p.Read});
  }
  if (large)
    UPD96050_Step();
  else
    UPD77C25_Step();
  // Copies back only the RAM bytes the step changed. The runner then sees the instruction's stores
  // as bus writes and compares RAM through the bus.
  for (uint32_t i = 0; i < RAMSize(); i++)
    if (RAMBytes()[i] != Bus.Peek(i)) Bus.Write(i, RAMBytes()[i]);
  // One call always completes one instruction. It reports a single step and asks the runner not to
  // call again.
  ended = true;
  return 1;
}

void Registers(std::vector<singlestep::TRegister>& out) {
  for (const TRegisterField& r : kRegisters) out.push_back({r.Name, r.Get()});
}

// No bus traffic is expected. The processors below also set BUS_NOT_COMPARED, so the access list
// stays empty.
int32_t ExpectedBus(const singlestep::TCaseView&, std::vector<singlestep::TAccess>&) { return 1; }

// A register the row does not name is expected as it was, and 0 when the
// row names it nowhere.
bool Expected(const singlestep::TCaseView& c, const char* name, int64_t& want) {
  want = c.FinalField(name);
  if (want < 0) want = c.InitialField(name);
  if (want < 0) want = 0;
  return true;
}

// MemorySize $40000 covers the data RAM from 0 and the data ROM from $20000. Both processors share
// every callback; only the global large tells them apart.
#define DSP_PROCESSOR(name)                                                                                   \
  {                                                                                                           \
    .Name = name, .Folder = "", .MemorySize = 0x40000, .FinalListsChangesOnly = true, .Load = Load, .Run = Run, \
    .Registers = Registers, .ExpectedBus = ExpectedBus, .BusCompare = singlestep::BUS_NOT_COMPARED,           \
    .Expected = Expected                                                                                      \
  }
const singlestep::TProcessor kSmall = DSP_PROCESSOR("uPD77C25");
const singlestep::TProcessor kLarge = DSP_PROCESSOR("uPD96050");
#undef DSP_PROCESSOR

// ---- rows ----

using Fields = std::vector<std::pair<const char*, int64_t>>;
using Memory = std::vector<std::pair<uint32_t, uint8_t>>;

// Fields are positional. A row that gives RAM before must also write an empty RAMAfter ({}) before
// any host list, as the "OR from data RAM" row does. RAM entries are pairs of flat-bus address and
// byte.
struct Row {
  const char* Name;
  uint32_t Op;
  Fields Before, After;
  Memory RAMBefore = {}, RAMAfter = {};
  // Host transfers: port (0 data, 1 status), value, read.
  std::vector<singlestep::TPortAccess> Host = {};
};

jsonlite::Value Number(int64_t n) {
  jsonlite::Value v;
  v.kind = jsonlite::Value::Number;
  v.number = n;
  return v;
}

jsonlite::Value Array(std::initializer_list<jsonlite::Value> items) {
  jsonlite::Value v;
  v.kind = jsonlite::Value::Array;
  v.items = items;
  return v;
}

// Builds the object the runner reads as "initial" or "final": each register as a number, plus
// "ram" as an array of [address, byte] arrays.
jsonlite::Value State(const Fields& fields, const Memory& ram) {
  jsonlite::Value s;
  s.kind = jsonlite::Value::Object;
  for (const auto& f : fields) s.fields[f.first] = Number(f.second);
  jsonlite::Value list;
  list.kind = jsonlite::Value::Array;
  for (const auto& m : ram) list.items.push_back(Array({Number(m.first), Number(m.second)}));
  s.fields["ram"] = list;
  return s;
}

// Each host transfer becomes [port, value, "r" or "w"], the shape Run gets back as Bus.Ports.
jsonlite::Value Case(const Row& r) {
  jsonlite::Value c;
  c.kind = jsonlite::Value::Object;
  c.fields["name"].kind = jsonlite::Value::String;
  c.fields["name"].text = r.Name;
  c.fields["op"] = Number(r.Op);
  c.fields["initial"] = State(r.Before, r.RAMBefore);
  c.fields["final"] = State(r.After, r.RAMAfter);
  jsonlite::Value ports;
  ports.kind = jsonlite::Value::Array;
  for (const singlestep::TPortAccess& p : r.Host) {
    jsonlite::Value dir;
    dir.kind = jsonlite::Value::String;
    dir.text = p.Read ? "r" : "w";
    ports.items.push_back(Array({Number(p.Port), Number(p.Value), dir}));
  }
  c.fields["ports"] = ports;
  return c;
}

void RunRows(const singlestep::TProcessor& p, const std::vector<Row>& rows) {
  // Compares addresses, not names, so only the kLarge object itself selects the µPD96050. RunCase
  // returns an empty string when the row passes; otherwise it returns the mismatch text.
  large = &p == &kLarge;
  for (const Row& r : rows) EXPECT_EQ(singlestep::RunCase(p, Case(r), r.Name), "") << r.Name;
}

// Flags bytes: OV0 1, OV1 2, Z 4, C 8, S0 16, S1 32.
constexpr int64_t OV0 = 1, Z = 4, C = 8, S0 = 16;

const Op kAddAB = {.src = SRC_B, .alu = ALU_ADD, .psel = P_IDB};  // A := A + B

TEST(UPD77C25Core, ALUFlags) {
  // First row: $8000 + $8000 = $10000. The low 16 bits are 0, giving Z; the carry out of bit 15
  // gives C; two negatives giving a non-negative result give OV0. S0 stays clear.
  RunRows(kSmall, {
      {"ADD $8000 + $8000 gives 0 with Z, C and OV0", EncodeOp(kAddAB), {{"a", 0x8000}, {"b", 0x8000}},
       {{"pc", 1}, {"a", 0}, {"flaga", Z | C | OV0}}},
      {"ADD $7FFF + 1 overflows into the sign", EncodeOp(kAddAB), {{"a", 0x7FFF}, {"b", 1}},
       {{"pc", 1}, {"a", 0x8000}, {"flaga", S0 | OV0}}},
      {"SUB with P greater than A borrows", EncodeOp({.src = SRC_B, .alu = ALU_SUB, .psel = P_IDB}),
       {{"a", 3}, {"b", 5}}, {{"pc", 1}, {"a", 0xFFFE}, {"flaga", S0 | C}}},
      {"SUB of equal values gives Z without a borrow", EncodeOp({.src = SRC_B, .alu = ALU_SUB, .psel = P_IDB}),
       {{"a", 5}, {"b", 5}, {"flaga", C}}, {{"pc", 1}, {"a", 0}, {"flaga", Z}}},
      {"ADC adds the C of B", EncodeOp({.src = SRC_B, .alu = ALU_ADC, .psel = P_IDB}),
       {{"a", 1}, {"b", 1}, {"flagb", C}}, {{"pc", 1}, {"a", 3}, {"flaga", 0}}},
      {"SBB takes the C of B as the borrow", EncodeOp({.src = SRC_B, .alu = ALU_SBB, .psel = P_IDB}),
       {{"a", 0}, {"b", 0}, {"flagb", C}}, {{"pc", 1}, {"a", 0xFFFF}, {"flaga", S0 | C}}},
      {"SHL1 on B shifts in the C of A", EncodeOp({.alu = ALU_SHL1, .asl = 1}),
       {{"b", 0x8001}, {"flaga", C}}, {{"pc", 1}, {"b", 0x0003}, {"flagb", C}}},
      {"SHR1 keeps the sign and drops bit 0 into C", EncodeOp({.alu = ALU_SHR1}), {{"a", 0x8001}},
       {{"pc", 1}, {"a", 0xC000}, {"flaga", S0 | C}}},
      {"SHL2 sets the two low bits, so Z never", EncodeOp({.alu = ALU_SHL2}), {{"a", 0xC000}},
       {{"pc", 1}, {"a", 0x0003}}},
      {"SHL4", EncodeOp({.alu = ALU_SHL4}), {{"a", 0x1234}}, {{"pc", 1}, {"a", 0x234F}}},
      {"XCHG swaps the bytes", EncodeOp({.alu = ALU_XCHG}), {{"a", 0x12F4}}, {{"pc", 1}, {"a", 0xF412}, {"flaga", S0}}},
      {"CMP is the complement and clears C and OV1", EncodeOp({.alu = ALU_CMP}), {{"a", 0xFFFF}, {"flaga", 0x0B}},
       {{"pc", 1}, {"a", 0}, {"flaga", Z}}},
      {"OR from data RAM (PSEL 0) keeps S1", EncodeOp({.alu = ALU_OR, .psel = P_RAM}), {{"a", 0x00F0}, {"dp", 1}, {"flaga", 32}},
       {{"pc", 1}, {"a", 0x0FF0}, {"flaga", 32}}, {{2, 0x00}, {3, 0x0F}}, {}},
      {"DEC and INC", EncodeOp({.alu = ALU_DEC, .asl = 1}), {{"b", 0}}, {{"pc", 1}, {"b", 0xFFFF}, {"flagb", S0 | C}}},
  });
}

TEST(UPD77C25Core, MultiplierOnlyForPSEL2And3) {
  // The product is doubled into M:N. $4000 × $4000 = $10000000, doubled $20000000, so M = $2000
  // and N = 0. Likewise -2 × 3 = -6, doubled -12 = $FFFFFFF4.
  RunRows(kSmall, {
      {"PSEL 2 with K = L = $4000", EncodeOp({.psel = P_M}), {{"k", 0x4000}, {"l", 0x4000}},
       {{"pc", 1}, {"m", 0x2000}, {"n", 0}}},
      {"signed: -2 x 3, doubled", EncodeOp({.alu = ALU_OR, .psel = P_N}), {{"k", 0xFFFE}, {"l", 3}},
       {{"pc", 1}, {"m", 0xFFFF}, {"n", 0xFFF4}, {"a", 0xFFF4}, {"flaga", S0}}},
      {"PSEL 1 leaves M and N", EncodeOp({.alu = ALU_OR, .psel = P_IDB}), {{"k", 0x4000}, {"l", 0x4000}, {"m", 7}, {"n", 9}},
       {{"pc", 1}, {"flaga", Z}}},
  });
}

TEST(UPD77C25Core, SourcesDestinationsAndPointers) {
  // In the RO row, RP $0401 & $3FF = 1, so word 1 is read from bytes $20002/$20003. In the KLM
  // row, DP 2 | $40 = $42, so the word comes from bytes $84/$85.
  RunRows(kSmall, {
      {"SGN without S1 of A", EncodeOp({.src = SRC_SGN, .dst = DST_B}), {}, {{"pc", 1}, {"b", 0x8000}}},
      {"RO reads the data ROM at RP and $3FF first", EncodeOp({.src = SRC_RO, .dst = DST_A}), {{"rp", 0x0401}},
       {{"pc", 1}, {"ro", 0xBEEF}, {"a", 0xBEEF}}, {{kDataROMBase + 2, 0xEF}, {kDataROMBase + 3, 0xBE}}, {}},
      {"KLR: K, then L from the data ROM", EncodeOp({.src = SRC_A, .dst = DST_KLR}), {{"a", 5}, {"rp", 1}},
       {{"pc", 1}, {"k", 5}, {"l", 0x1234}, {"ro", 0x1234}}, {{kDataROMBase + 2, 0x34}, {kDataROMBase + 3, 0x12}}, {}},
      {"KLM: L, then K from data RAM DP or $40", EncodeOp({.src = SRC_A, .dst = DST_KLM}), {{"a", 5}, {"dp", 2}},
       {{"pc", 1}, {"l", 5}, {"k", 0x5678}}, {{0x84, 0x78}, {0x85, 0x56}}, {}},
      {"SR from the program keeps RQM and DRS", EncodeOp({.src = SRC_A, .dst = DST_SR}), {{"a", 0xFFFF}, {"sr", 0x9000}},
       {{"pc", 1}, {"sr", 0xFFFF}}},
      {"SR cannot set RQM or DRS", EncodeOp({.src = SRC_A, .dst = DST_SR}), {{"a", 0x9000}, {"sr", 0x0400}},
       {{"pc", 1}, {"sr", 0x0000}}},
      {"DR from the program sets RQM", EncodeLd(0x1234, DST_DR), {}, {{"pc", 1}, {"dr", 0x1234}, {"sr", 0x8000}}},
      {"DR read with the acknowledge sets RQM", EncodeOp({.src = SRC_DR, .dst = DST_A}), {{"dr", 7}},
       {{"pc", 1}, {"a", 7}, {"sr", 0x8000}}},
      {"memory store and DPL increment", EncodeOp({.src = SRC_A, .dst = DST_MEM, .dpl = DPL_INC, .dphm = 3}),
       {{"a", 0xABCD}, {"dp", 0x1F}}, {{"pc", 1}, {"dp", 0x20}}, {}, {{0x3E, 0xCD}, {0x3F, 0xAB}}},
      {"DPL decrement from 0 wraps to $F, DPH alone", EncodeOp({.dpl = DPL_DEC}), {{"dp", 0x50}},
       {{"pc", 1}, {"dp", 0x5F}}},
      {"DPL clear and RP decrement", EncodeOp({.dpl = DPL_CLR, .rpdcr = 1}), {{"dp", 0x57}, {"rp", 0}},
       {{"pc", 1}, {"dp", 0x50}, {"rp", 0xFFFF}}},
      {"DP keeps 8 bits", EncodeLd(0x1234, DST_DP), {}, {{"pc", 1}, {"dp", 0x34}}},
  });
}

TEST(UPD77C25Core, JumpsAndTheStack) {
  // Load masks the fetch address but leaves PC at $0805, so the last row checks that a jump
  // replaces all of PC. The empty-return row starts with s0 unset (0), so PC becomes 0.
  RunRows(kSmall, {
      {"jdplf taken", EncodeJp(JDPLF, 0x123), {{"dp", 0x0F}}, {{"pc", 0x123}}},
      {"jdplf not taken", EncodeJp(JDPLF, 0x123), {{"dp", 0x0E}}, {{"pc", 1}}},
      {"jca on A's carry", EncodeJp(JCA, 0x7FF), {{"pc", 0x10}, {"flaga", C}}, {{"pc", 0x7FF}}},
      {"jnzb", EncodeJp(JNZB, 0x40), {{"flagb", Z}}, {{"pc", 1}}},
      {"jrqm", EncodeJp(JRQM, 0x40), {{"sr", 0x8000}}, {{"pc", 0x40}}},
      {"jnrqm", EncodeJp(JNRQM, 0x40), {{"sr", 0x8000}}, {{"pc", 1}}},
      {"a serial condition does nothing", EncodeJp(0x0B4, 0x40), {}, {{"pc", 1}}},
      {"a call with four levels stacked drops the deepest", EncodeJp(CALL, 0x200),
       {{"pc", 0x20}, {"s0", 1}, {"s1", 2}, {"s2", 3}, {"s3", 4}},
       {{"pc", 0x200}, {"s0", 0x21}, {"s1", 1}, {"s2", 2}, {"s3", 3}}},
      {"a return shifts up and keeps level 3", EncodeOp({}, true), {{"s0", 0x55}, {"s1", 2}, {"s2", 3}, {"s3", 4}},
       {{"pc", 0x55}, {"s0", 2}, {"s1", 3}, {"s2", 4}, {"s3", 4}}},
      {"an empty return goes where level 0 says", EncodeOp({}, true), {{"pc", 0x30}},
       {{"pc", 0}}},
      {"RT returns first, then the OP fields", EncodeOp({.src = SRC_A, .dst = DST_B}, true), {{"pc", 5}, {"a", 9}, {"s0", 0x100}},
       {{"pc", 0x100}, {"b", 9}, {"s0", 0}}},
      {"the fetch wraps at the program size", EncodeJp(JMP, 0x123), {{"pc", 0x0805}}, {{"pc", 0x123}}},
  });
}

TEST(UPD77C25Core, HostProtocolInBothWidths) {
  // Op 0 runs after the transfers and must leave the host state alone. The status port reads SR's
  // high byte: $8000 gives $80, and with DRS set, $9000 gives $90. In the 8-bit row, the write of
  // $77 replaces only DR's low byte: $5566 becomes $5577.
  RunRows(kSmall, {
      {"16-bit write: low byte, DRS set, RQM kept", 0, {{"sr", 0x8000}},
       {{"pc", 1}, {"dr", 0x0034}, {"sr", 0x9000}}, {}, {}, {{0, 0x34, false}}},
      {"16-bit write: the second byte ends it", 0, {{"sr", 0x8000}},
       {{"pc", 1}, {"dr", 0x1234}, {"sr", 0x0000}}, {}, {}, {{0, 0x34, false}, {1, 0x90, true}, {0, 0x12, false}}},
      {"16-bit read", 0, {{"sr", 0x8000}, {"dr", 0xBEEF}},
       {{"pc", 1}, {"sr", 0x0000}}, {}, {}, {{1, 0x80, true}, {0, 0xEF, true}, {1, 0x90, true}, {0, 0xBE, true}, {1, 0x00, true}}},
      {"8-bit: every access moves the low byte and clears RQM", 0, {{"sr", 0x8400}, {"dr", 0x5566}},
       {{"pc", 1}, {"dr", 0x5577}, {"sr", 0x0400}}, {}, {}, {{0, 0x66, true}, {0, 0x66, true}, {0, 0x77, false}, {1, 0x04, true}}},
      {"a write to the status port changes nothing", 0, {{"sr", 0x8000}},
       {{"pc", 1}}, {}, {}, {{1, 0xFF, false}}},
  });
}

// The µPD96050's differences: 12-bit pointers, 16-bit DP, its jump layout
// and jmpso, RAM in the battery store.
TEST(UPD96050Core, LargerPointersAndJumps) {
  // Addresses are masked to 12 bits. In the RAM row, DP $F801 & $FFF = $801, which is bytes
  // $1002/$1003. In the ROM row, RP $1FFF & $FFF = $FFF, which is kDataROMBase + $1FFE.
  RunRows(kLarge, {
      {"jmpso continues at SO", EncodeJp96(JMPSO, 0), {{"so", 0x1234}}, {{"pc", 0x1234}}},
      {"a 14-bit jump target", EncodeJp96(JMP, 0x1ABC), {}, {{"pc", 0x1ABC}}},
      {"call", EncodeJp96(CALL, 0x0100), {{"pc", 0x3000}}, {{"pc", 0x0100}, {"s0", 0x3001}}},
      {"DP keeps 16 bits, SRC 4 reads 12", EncodeLd(0xFFFF, DST_DP), {}, {{"pc", 1}, {"dp", 0xFFFF}}},
      {"SRC 4 reads DP and $FFF", EncodeOp({.src = SRC_DP, .dst = DST_A}), {{"dp", 0xFFFF}}, {{"pc", 1}, {"a", 0xFFF}}},
      {"SRC 5 reads RP and $FFF", EncodeOp({.src = SRC_RP, .dst = DST_A}), {{"rp", 0xF123}}, {{"pc", 1}, {"a", 0x123}}},
      {"RAM word DP and $FFF", EncodeOp({.src = SRC_A, .dst = DST_MEM}), {{"a", 0x1234}, {"dp", 0xF801}},
       {{"pc", 1}}, {}, {{0x1002, 0x34}, {0x1003, 0x12}}},
      {"DPL wraps inside bits 0-3, bits 8-15 untouched", EncodeOp({.dpl = DPL_INC, .dphm = 1}), {{"dp", 0xAB0F}},
       {{"pc", 1}, {"dp", 0xAB10}}},
      {"the data ROM at RP and $FFF", EncodeOp({.src = SRC_RO, .dst = DST_A}), {{"rp", 0x1FFF}},
       {{"pc", 1}, {"ro", 0x4321}, {"a", 0x4321}}, {{kDataROMBase + 0x1FFE, 0x21}, {kDataROMBase + 0x1FFF, 0x43}}, {}},
  });
}

// Every flag of both accumulators goes through "DSPX" and comes back; the
// µPD77C25's block holds DP x 16.
TEST(UPD77C25Core, StateBlockKeepsEveryFlag) {
  // Twelve bits: bit / 6 picks the accumulator and bit % 6 picks the flag, so each flag of A and B
  // is tried alone.
  for (int bit = 0; bit < 12; bit++) {
    UPD77C25 = TUPD77C25State{};
    UPD77C25_UnpackFlags(UPD77C25.Acc[bit / 6], static_cast<uint8_t>(1 << (bit % 6)));
    UPD77C25.DP = 0xA5;
    UPD77C25_BeforeSave();
    // Block bytes 46 and 47 hold the packed flags of A and B. Bytes 18-19 hold DP × 16,
    // little-endian: $A5 × 16 = $A50.
    EXPECT_EQ(UPD77C25Block[46 + bit / 6], 1 << (bit % 6)) << bit;
    EXPECT_EQ(UPD77C25Block[18] | UPD77C25Block[19] << 8, 0xA50);
    // Clearing the core before AfterLoad makes every value checked below come from the block
    // alone. The other accumulator must come back with no flags set.
    UPD77C25 = TUPD77C25State{};
    UPD77C25_AfterLoad();
    EXPECT_EQ(UPD77C25_PackFlags(UPD77C25.Acc[bit / 6]), 1 << (bit % 6)) << bit;
    EXPECT_EQ(UPD77C25_PackFlags(UPD77C25.Acc[1 - bit / 6]), 0) << bit;
    EXPECT_EQ(UPD77C25.DP, 0xA5);
  }
}

}  // namespace
