// Super Brovel's 65816 against Morvane's (cpu/cpu_65816), the reference:
// random instruction streams on a flat 16 MB memory, run through the shared
// single-step runner. Each case is made by running a random stream on the
// reference over a memory whose bytes are drawn when first touched: the
// case's initial state is the registers and every byte the reference
// touched, its final state the reference's registers and those bytes after
// the stream. The runner then runs the case on Super Brovel's core and
// compares the registers and memory (and that nothing else was written).
//
// The two cores differ by design in a few places. A stream ends before an
// instruction that meets one of them; that instruction then makes a case of
// its own, with the field it changes exempt (the table below). Streams
// leave out WAI and STP and keep the stack away from the code they run.
#include <cstdint>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

#include "cpu/cpu_65816.h"
#include "tests/brovel/brovel_fixture.h"
#include "tests/support/singlestep.h"

namespace brovel_test {
namespace {

using singlestep::TCaseView;
using singlestep::TDeviation;
using jsonlite::Value;

// ---- the differences, each marked in the case that meets it ----

enum TDifference : int {
  kSame = 0,
  kImmediateAtBankEnd,   // 16-bit immediate of LDA ... BIT whose low byte is at $xx:FFFF
  kArithmeticBankEnd,    // 16-bit ADC/SBC datum whose low byte is at $xx:FFFF
  kEmulationJumpPage,    // emulation JMP ($xxFF)
  kEmulationDirectY,     // emulation LDX/STX dp,Y with D low not 0 and the Y step carrying
  kEmulationStatusPush,  // emulation PHP, BRK, COP: the pushed status byte's bits 4-5
  kDecimalNotDecimal,    // ADC/SBC in decimal mode with an operand or A that is not decimal
};

bool Marked(const TCaseView& c, TDifference d) { return c.Case["difference"].number == d; }
bool EmulationAfter(const TCaseView& c) { return c.FinalField("e") == 1; }

const TDeviation kDifferences[] = {
    {"*", "a x y p", "16-bit immediates: the high byte at the long successor of $xx:FFFF (the other core: in-bank)",
     ~uint64_t{0}, [](const TCaseView& c) { return Marked(c, kImmediateAtBankEnd); }},
    {"*", "a p", "16-bit ADC/SBC data: the high byte at the in-bank successor of $xx:FFFF (the other core: next bank)",
     ~uint64_t{0}, [](const TCaseView& c) { return Marked(c, kArithmeticBankEnd); }},
    {"*", "pc", "emulation JMP ($xxFF): the high byte from the same page", ~uint64_t{0},
     [](const TCaseView& c) { return Marked(c, kEmulationJumpPage); }},
    {"*", "x p ram", "emulation dp,Y: Y goes onto the low byte of the direct-page address only", ~uint64_t{0},
     [](const TCaseView& c) { return Marked(c, kEmulationDirectY); }},
    {"*", "ram", "emulation: the pushed status byte carries the break flag and bit 5 as stored", ~uint64_t{0},
     [](const TCaseView& c) { return Marked(c, kEmulationStatusPush); }},
    {"*", "p", "emulation: P bits 4 and 5 are stored bits (the other core forces both to 1)", 0x30, EmulationAfter},
    {"*", "a p", "decimal mode with operands that are not decimal: the corrections differ", ~uint64_t{0},
     [](const TCaseView& c) { return Marked(c, kDecimalNotDecimal); }},
};

// ---- Super Brovel's core on the runner's flat bus ----

TCPUCore Subject{};
int32_t StreamLength = 0;

uint8_t FlatRead(uint8_t bank, uint16_t address) {
  return singlestep::Bus.Read((static_cast<uint32_t>(bank) << 16) | address);
}
void FlatWrite(uint8_t bank, uint16_t address, uint8_t value) {
  singlestep::Bus.Write((static_cast<uint32_t>(bank) << 16) | address, value);
}

void LoadSubject(const TCaseView& c) {
  static TFlatView view(FlatRead, FlatWrite);
  Subject = view.Instance(3);
  TCPURegs r;
  r.A = static_cast<uint16_t>(c.InitialField("a"));
  r.X = static_cast<uint16_t>(c.InitialField("x"));
  r.Y = static_cast<uint16_t>(c.InitialField("y"));
  r.D = static_cast<uint16_t>(c.InitialField("d"));
  r.S = static_cast<uint16_t>(c.InitialField("s"));
  r.PC = static_cast<uint16_t>(c.InitialField("pc"));
  r.PB = static_cast<uint8_t>(c.InitialField("pbr"));
  r.DB = static_cast<uint8_t>(c.InitialField("dbr"));
  r.P = static_cast<uint8_t>(c.InitialField("p"));
  r.E = static_cast<uint8_t>(c.InitialField("e"));
  CPU_SetRegisters(Subject, r);
  StreamLength = static_cast<int32_t>(c.Case["steps"].number);
}

// The stream's length in instructions stands in for its cycle count.
int32_t RunSubject(int32_t limit, bool& ended) {
  for (int32_t i = 0; i < limit; i++) CPU_Step(Subject);
  ended = true;
  return limit;
}
int32_t StreamSteps(const TCaseView& c, std::vector<singlestep::TAccess>&) {
  return static_cast<int32_t>(c.Case["steps"].number);
}

void SubjectRegisters(std::vector<singlestep::TRegister>& out) {
  TCPURegs r;
  CPU_GetRegisters(Subject, r);
  out = {{"a", r.A}, {"x", r.X}, {"y", r.Y}, {"d", r.D}, {"s", r.S}, {"pc", r.PC},
         {"pbr", r.PB}, {"dbr", r.DB}, {"p", r.P}, {"e", r.E & 1}};
}

const singlestep::TProcessor kBrovel = {
    .Name = "Super Brovel 65816",
    .Folder = "",
    .MemorySize = 1u << 24,
    .Load = LoadSubject,
    .Run = RunSubject,
    .Registers = SubjectRegisters,
    .ExpectedBus = StreamSteps,
    .BusCompare = singlestep::BUS_NOT_COMPARED,
    .Deviations = kDifferences,
    .DeviationCount = singlestep::Count(kDifferences),
};

// ---- the reference and the streams ----

// Memory whose bytes are drawn when first touched; Initial keeps what each
// byte was before the stream touched it.
struct TLazyMemory {
  uint64_t Seed = 0;
  std::unordered_map<uint32_t, uint8_t> Initial, Current;
  std::vector<uint32_t> Reads;  // addresses read by the instruction running
  struct TUndo {
    uint32_t Address;
    uint8_t Old;
  };
  std::vector<TUndo> Undo;  // writes of the instruction running

  uint8_t Touch(uint32_t address) {
    auto it = Current.find(address);
    if (it != Current.end()) return it->second;
    uint64_t z = Seed ^ (address * 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    const uint8_t value = static_cast<uint8_t>(z ^ (z >> 31));
    Initial[address] = value;
    Current[address] = value;
    return value;
  }
};
TLazyMemory Lazy;

uint8_t LazyRead(uint8_t bank, uint16_t address, uint8_t) {
  const uint32_t at = (static_cast<uint32_t>(bank) << 16) | address;
  Lazy.Reads.push_back(at);
  return Lazy.Touch(at);
}
void LazyWrite(uint8_t bank, uint16_t address, uint8_t value) {
  const uint32_t at = (static_cast<uint32_t>(bank) << 16) | address;
  Lazy.Undo.push_back({at, Lazy.Touch(at)});
  Lazy.Current[at] = value;
}

bool Decimal(uint32_t v, int bytes) {
  for (int i = 0; i < bytes * 2; i++)
    if (((v >> (4 * i)) & 15) > 9) return false;
  return true;
}

bool IsArithmetic(uint8_t op) {
  const uint8_t group = op & 0xE0;
  return (group == 0x60 || group == 0xE0) && ((op & 0x03) == 1 || (op & 0x1F) == 0x03 || (op & 0x1F) == 0x07 ||
                                              (op & 0x1F) == 0x12 || (op & 0x1F) == 0x13 || (op & 0x1F) == 0x17 ||
                                              (op & 0x1F) == 0x0F || (op & 0x1F) == 0x1F);
}

// Which difference, if any, the instruction just run on the reference met;
// before: its registers before it ran.
TDifference Classify(const T65816Registers& before, uint8_t op, uint8_t operand) {
  const bool emulation = before.E & 1;
  const bool wideA = !emulation && !(before.P & 0x20);
  const bool wideX = !emulation && !(before.P & 0x10);
  switch (op) {
    case 0x09: case 0x29: case 0x49: case 0xA9: case 0xC9: case 0x89:
      if (wideA && static_cast<uint16_t>(before.PC + 1) == 0xFFFF) return kImmediateAtBankEnd;
      break;
    case 0xA0: case 0xA2: case 0xC0: case 0xE0:
      if (wideX && static_cast<uint16_t>(before.PC + 1) == 0xFFFF) return kImmediateAtBankEnd;
      break;
    case 0x6C:
      if (emulation && operand == 0xFF) return kEmulationJumpPage;
      break;
    case 0x96: case 0xB6:
      if (emulation && (before.D & 0xFF) && ((static_cast<uint16_t>(before.D + operand) & 0xFF) + (before.Y & 0xFF)) > 0xFF)
        return kEmulationDirectY;
      break;
    case 0x00: case 0x02: case 0x08:
      if (emulation) return kEmulationStatusPush;
      break;
  }
  if (IsArithmetic(op)) {
    // The datum is what the reference read last.
    const size_t n = Lazy.Reads.size();
    if (wideA && op != 0x69 && op != 0xE9 && n >= 2 && (Lazy.Reads[n - 2] & 0xFFFF) == 0xFFFF)
      return kArithmeticBankEnd;
    if (before.P & 0x08) {
      uint32_t datum = Lazy.Current[Lazy.Reads[n - 1]];
      if (wideA) datum = Lazy.Current[Lazy.Reads[n - 2]] | (datum << 8);
      if (!Decimal(datum, wideA ? 2 : 1) || !Decimal(wideA ? before.A : before.A & 0xFF, wideA ? 2 : 1))
        return kDecimalNotDecimal;
    }
  }
  return kSame;
}

Value Number(int64_t n) {
  Value v;
  v.kind = Value::Number;
  v.number = n;
  return v;
}

Value State(const T65816Registers& r, uint8_t c, uint8_t z, uint8_t v, uint8_t n,
            const std::unordered_map<uint32_t, uint8_t>& ram) {
  Value s;
  s.kind = Value::Object;
  const uint8_t p = static_cast<uint8_t>((r.P & 0x3C) | c | (z << 1) | (v << 6) | (n << 7));
  const std::pair<const char*, int64_t> fields[] = {
      {"a", r.A}, {"x", r.X}, {"y", r.Y}, {"d", r.D}, {"s", r.S}, {"pc", r.PC},
      {"pbr", r.PB}, {"dbr", r.DB}, {"p", p}, {"e", r.E & 1}};
  for (const auto& [name, value] : fields) s.fields[name] = Number(value);
  Value list;
  list.kind = Value::Array;
  for (const auto& [address, byte] : ram) {
    Value pair;
    pair.kind = Value::Array;
    pair.items = {Number(address), Number(byte)};
    list.items.push_back(pair);
  }
  s.fields["ram"] = list;
  return s;
}

struct TStreamMaker {
  std::mt19937 Random{65816};
  T65816 Ref{};
  uint8_t Lines = 0;

  uint32_t Next(uint32_t n) { return Random() % n; }

  T65816Registers RandomRegisters() {
    T65816Registers r{};
    r.E = Next(4) == 0;
    r.P = static_cast<uint8_t>(Random());
    if (Next(4) != 0) r.P &= ~0x08;  // decimal mode in a quarter of the streams
    if (r.E) r.P |= 0x30;
    const bool x8 = r.E || (r.P & 0x10);
    r.A = static_cast<uint16_t>(Random());
    r.X = static_cast<uint16_t>(x8 ? Next(256) : Random());
    r.Y = static_cast<uint16_t>(x8 ? Next(256) : Random());
    r.D = static_cast<uint16_t>(Next(2) ? Random() & 0xFF00 : Random());
    r.S = static_cast<uint16_t>(r.E ? 0x0100 | Next(256) : 0x0100 + Next(0xF000));
    r.PB = static_cast<uint8_t>(Random());
    r.DB = static_cast<uint8_t>(Random());
    r.PC = static_cast<uint16_t>(Next(16) == 0 ? 0xFFF8 + Next(8) : Random());
    return r;
  }

  void Set(uint32_t at, uint8_t value) {
    at &= 0xFFFFFF;
    Lazy.Initial[at] = Lazy.Current[at] = value;
  }
  void SetCode(const T65816Registers& r, std::initializer_list<uint8_t> bytes) {
    uint16_t pc = r.PC;
    for (uint8_t b : bytes) Set((static_cast<uint32_t>(r.PB) << 16) | pc++, b);
  }
  // Opens the stream with an instruction that meets a difference more
  // often than random bytes would.
  void Seed(T65816Registers& r) {
    const bool emulation = Next(2);
    r.E = emulation;
    r.P = static_cast<uint8_t>(emulation ? r.P | 0x30 : r.P & ~0x30);
    r.X &= emulation ? 0xFF : 0xFFFF;
    r.Y &= emulation ? 0xFF : 0xFFFF;
    if (emulation) r.S = static_cast<uint16_t>(0x0100 | (r.S & 0xFF));
    switch (Next(4)) {
      case 0: {  // 16-bit immediate at the bank end (native)
        static const uint8_t kOps[] = {0xA9, 0xA2, 0xA0, 0x09, 0x29, 0x49, 0xC9, 0xE0, 0xC0, 0x89, 0x69};
        r.PC = 0xFFFE;
        SetCode(r, {kOps[Next(sizeof(kOps))]});
        break;
      }
      case 1:  // 16-bit ADC/SBC $FFFF (native) or emulation JMP ($xxFF)
        if (emulation) SetCode(r, {0x6C, 0xFF, static_cast<uint8_t>(Random())});
        else SetCode(r, {static_cast<uint8_t>(Next(2) ? 0x6D : 0xED), 0xFF, 0xFF});
        break;
      case 2:  // LDX/STX dp,Y
        SetCode(r, {static_cast<uint8_t>(Next(2) ? 0xB6 : 0x96), static_cast<uint8_t>(Random())});
        r.D = static_cast<uint16_t>(r.D | 1);
        break;
      default:  // JMP (abs) and JMP (abs,X) with a page-end pointer
        SetCode(r, {static_cast<uint8_t>(Next(2) ? 0x6C : 0x7C), 0xFF, static_cast<uint8_t>(Random())});
        break;
    }
  }

  // Builds one case: a stream of up to maxSteps instructions, or a single
  // instruction that meets a difference.
  Value Make(int maxSteps) {
    Lazy.Seed = (static_cast<uint64_t>(Random()) << 32) | Random();
    Lazy.Initial.clear();
    Lazy.Current.clear();
    CPU_65816_Init(Ref, LazyRead, LazyWrite, &Lines, &Lines, nullptr);
    T65816Registers start = RandomRegisters();
    if (Next(6) == 0) Seed(start);
    CPU_65816_SetRegisters(Ref, start);
    uint8_t c0 = Ref.C, z0 = Ref.Z, v0 = Ref.V, n0 = Ref.N;
    int steps = 0;
    TDifference difference = kSame;
    while (steps < maxSteps) {
      T65816Registers before;
      CPU_65816_GetRegisters(Ref, before);
      const uint32_t pc = (static_cast<uint32_t>(before.PB) << 16) | before.PC;
      const uint8_t op = Lazy.Touch(pc);
      if (op == 0xCB || op == 0xDB) break;  // WAI, STP
      if (before.PB == 0 && static_cast<uint16_t>(before.S - before.PC + 8) < 16) break;
      const uint8_t operand = Lazy.Touch((static_cast<uint32_t>(before.PB) << 16) | static_cast<uint16_t>(before.PC + 1));
      const T65816 saved = Ref;
      Lazy.Reads.clear();
      Lazy.Undo.clear();
      if (!CPU_65816_StepInstruction(Ref)) break;
      const TDifference d = Classify(before, op, operand);
      if (d != kSame) {
        if (steps > 0) {  // undo it: it makes a case of its own
          Ref = saved;
          for (auto it = Lazy.Undo.rbegin(); it != Lazy.Undo.rend(); ++it) Lazy.Current[it->Address] = it->Old;
          break;
        }
        difference = d;
        steps = 1;
        break;
      }
      steps++;
    }
    if (steps == 0) return Value();
    T65816Registers end;
    CPU_65816_GetRegisters(Ref, end);
    Value c;
    c.kind = Value::Object;
    c.fields["initial"] = State(start, c0, z0, v0, n0, Lazy.Initial);
    c.fields["final"] = State(end, Ref.C, Ref.Z, Ref.V, Ref.N, Lazy.Current);
    c.fields["steps"] = Number(steps);
    c.fields["difference"] = Number(difference);
    return c;
  }
};

// Where a case differs, its stream as text: the start and each opcode.
std::string Describe(const Value& c) {
  std::string text;
  char buffer[96];
  const Value& i = c["initial"];
  std::snprintf(buffer, sizeof(buffer), "e=%d p=%02X pc=%02X:%04X a=%04X x=%04X y=%04X d=%04X s=%04X dbr=%02X",
                int(i["e"].number), int(i["p"].number), int(i["pbr"].number), int(i["pc"].number),
                int(i["a"].number), int(i["x"].number), int(i["y"].number), int(i["d"].number), int(i["s"].number),
                int(i["dbr"].number));
  text = buffer;
  std::snprintf(buffer, sizeof(buffer), " steps=%d difference=%d", int(c["steps"].number),
                int(c["difference"].number));
  return text + buffer;
}

TEST(BrovelCPUDifferential, RandomStreamsMatchMorvanesCoreApartFromTheListedDifferences) {
  TStreamMaker maker;
  int cases = 0, failures = 0, instructions = 0;
  int marked[7] = {};
  for (int i = 0; i < 6000; i++) {
    const Value c = maker.Make(24);
    if (c.kind != Value::Object) continue;
    cases++;
    instructions += static_cast<int>(c["steps"].number);
    marked[c["difference"].number]++;
    const std::string e = singlestep::RunCase(kBrovel, c, "stream");
    if (!e.empty() && ++failures <= 10) ADD_FAILURE() << Describe(c) << ":" << e;
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(instructions, 50000);
  // Every listed difference was met at least once, so the table is not stale.
  for (int d = kImmediateAtBankEnd; d <= kDecimalNotDecimal; d++) EXPECT_GT(marked[d], 0) << "difference " << d;
}

}  // namespace
}  // namespace brovel_test
