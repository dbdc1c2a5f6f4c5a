/*
 * Runs the JSON single-step vectors against processors described by TProcessor. RunGroup reads and
 * parses each vector file and hands every case to RunCase for each processor that accepts it.
 * RunCase resets the shared flat Bus, pokes the initial RAM, queues the expected port traffic and
 * gathers the deviation rows that apply. It then loads and runs the processor for the listed cycle
 * count and compares registers, memory, ports, cycles and the bus log. Failures come back as one
 * text line, empty on a pass. Since Bus is global, cases run one at a time.
 */
#include "tests/support/singlestep.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "tests/support/test_support.h"

namespace singlestep {

// The bus every case runs on; RunCase resets it before each case.
TFlatBus Bus;

// Short names for failure text; kinds not listed print as "?".
const char* AccessKindName(uint8_t kind) {
  switch (kind) {
    case ACCESS_NONE: return "none";
    case ACCESS_READ: return "read";
    case ACCESS_WRITE: return "write";
    case ACCESS_PORT_READ: return "in";
    case ACCESS_PORT_WRITE: return "out";
    default: return "?";
  }
}

// ---- the flat bus ----

void TFlatBus::Reset(uint32_t size) {
  // Reuses memory of the same size by zeroing only the bytes Poke recorded. AddressMask is size -
  // 1, so the size must be a power of two for every address to fold into range (0x10000 gives
  // 0xFFFF).
  if (Mem.size() != size) {
    Mem.assign(size, 0);
    touched_.clear();
  } else {
    // Every store goes through Poke, so clearing the recorded bytes brings the whole memory back
    // to zero.
    for (uint32_t a : touched_) Mem[a] = 0;
    touched_.clear();
  }
  AddressMask = size - 1;
  Cycle = 0;
  Log.clear();
  Ports.clear();
  PortLog.clear();
  nextPortRead_ = 0;
}

// Unlike Write, this leaves no bus log entry, so the setup pokes do not count as accesses.
void TFlatBus::Poke(uint32_t address, uint8_t value) {
  address &= AddressMask;
  Mem[address] = value;
  touched_.push_back(address);
}

// Logs the masked address with the current cycle, so it can be matched against the vector's list.
uint8_t TFlatBus::Read(uint32_t address) {
  const uint8_t value = Mem[address & AddressMask];
  Log.push_back({Cycle, ACCESS_READ, address & AddressMask, value});
  return value;
}

// Goes through Poke so that the byte is recorded for the next Reset.
void TFlatBus::Write(uint32_t address, uint8_t value) {
  Poke(address, value);
  Log.push_back({Cycle, ACCESS_WRITE, address & AddressMask, value});
}

// Answers from the queued expected traffic in order, skipping queued writes. When the queue runs
// out it reads 0xFF.
uint8_t TFlatBus::PortRead(uint32_t port) {
  uint8_t value = 0xFF;
  while (nextPortRead_ < Ports.size() && !Ports[nextPortRead_].Read) nextPortRead_++;
  if (nextPortRead_ < Ports.size()) value = Ports[nextPortRead_++].Value;
  Log.push_back({Cycle, ACCESS_PORT_READ, port, value});
  PortLog.push_back({port, value, true});
  return value;
}

void TFlatBus::PortWrite(uint32_t port, uint8_t value) {
  Log.push_back({Cycle, ACCESS_PORT_WRITE, port, value});
  PortLog.push_back({port, value, false});
}

// ---- one case ----

namespace {

// A null object name means the registers sit at the top level of the state.
const jsonlite::Value& StateObject(const jsonlite::Value& state, const char* object) {
  return object ? state[object] : state;
}

// -1 marks a field that is absent or not a number, so register values are taken to be
// non-negative.
int64_t FieldOf(const jsonlite::Value& state, const char* object, const char* name) {
  const jsonlite::Value& v = StateObject(state, object)[name];
  return v.kind == jsonlite::Value::Number ? v.number : -1;
}

// Whole-word match in a space-separated list: "a pc" names "pc" but not "p".
bool NamesField(const char* fields, const char* name) {
  const size_t n = std::strlen(name);
  for (const char* p = fields; *p;) {
    while (*p == ' ') p++;
    const char* end = p;
    while (*end && *end != ' ') end++;
    if (static_cast<size_t>(end - p) == n && std::strncmp(p, name, n) == 0) return true;
    p = end;
  }
  return false;
}

// The patterns are fnmatch globs joined by '|'. For example, "0?|1*" matches file "0a" through its
// first glob.
bool MatchesFile(const char* patterns, const std::string& file) {
  std::string list(patterns);
  size_t start = 0;
  for (;;) {
    const size_t bar = list.find('|', start);
    const std::string one = list.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (fnmatch(one.c_str(), file.c_str(), 0) == 0) return true;
    if (bar == std::string::npos) return false;
    start = bar + 1;
  }
}

// The first listed byte whose masked address matches; 0 when the byte is not listed.
uint8_t InitialByte(const jsonlite::Value& init, uint32_t address, uint32_t mask) {
  const jsonlite::Value& ram = init["ram"];
  for (size_t i = 0; i < ram.size(); i++)
    if ((static_cast<uint32_t>(ram[i][0].number) & mask) == address) return static_cast<uint8_t>(ram[i][1].number);
  return 0;
}

// The rows that apply to this case.
struct TApplying {
  std::vector<const TDeviation*> Rows;

  // A field is exempt outright only when a row names it, has no Instead and masks all 64 bits.
  bool Exempt(const char* field) const {
    for (const TDeviation* d : Rows)
      if (NamesField(d->Fields, field) && !d->Instead && d->Bits == ~uint64_t{0}) return true;
    return false;
  }
};

// A value of -1 means "any value" and is left out of the text.
std::string Describe(const TAccess& a) {
  std::ostringstream s;
  s << AccessKindName(a.Kind);
  if (a.Kind != ACCESS_NONE) {
    s << " " << a.Address;
    if (a.Value >= 0) s << "=" << a.Value;
  }
  return s.str();
}

void CompareBus(const TProcessor& p, const TApplying& ex, const std::vector<TAccess>& want, int32_t cycles,
                std::ostringstream& err) {
  const bool kinds = !ex.Exempt("bus");
  const bool stores = !ex.Exempt("stores");
  const bool loads = !ex.Exempt("loads");
  const bool ports = !ex.Exempt("ports");
  // A kind mismatch is reported only if "bus" is not exempt. Exempt stores and loads skip every
  // check on those accesses, port values are skipped when "ports" is exempt, and an expected value
  // below 0 accepts any value.
  auto same = [&](const TAccess& ours, const TAccess& theirs, const char* where, int32_t index) {
    if (ours.Kind != theirs.Kind) {
      if (kinds) err << " " << where << " " << index << ": " << Describe(ours) << " want " << Describe(theirs) << ";";
      return;
    }
    if (ours.Kind == ACCESS_NONE) return;
    if (ours.Kind == ACCESS_WRITE && !stores) return;
    if (ours.Kind == ACCESS_READ && !loads) return;
    const bool port = ours.Kind == ACCESS_PORT_READ || ours.Kind == ACCESS_PORT_WRITE;
    const bool values = theirs.Value >= 0 && (ports || !port);
    if (ours.Address != theirs.Address || (values && ours.Value != theirs.Value))
      err << " " << where << " " << index << ": " << Describe(ours) << " want " << Describe(theirs) << ";";
  };

  // One slot per cycle in the first n cycles; accesses outside that range are ignored. Two of ours
  // in one cycle are reported, and the later one is kept for the comparison.
  if (p.BusCompare == BUS_PER_CYCLE) {
    const int32_t n = cycles;
    std::vector<TAccess> ours(n, TAccess{0, ACCESS_NONE, 0, -1});
    std::vector<TAccess> theirs(n, TAccess{0, ACCESS_NONE, 0, -1});
    for (const TAccess& a : Bus.Log) {
      if (a.Cycle < 0 || a.Cycle >= n) continue;
      if (ours[a.Cycle].Kind != ACCESS_NONE) err << " two accesses in cycle " << a.Cycle << ";";
      ours[a.Cycle] = a;
    }
    // Expected idle entries leave their slot at the idle default.
    for (const TAccess& a : want)
      if (a.Cycle >= 0 && a.Cycle < n && a.Kind != ACCESS_NONE) theirs[a.Cycle] = a;
    for (int32_t i = 0; i < n; i++) {
      // An idle cycle of ours passes whatever the vector lists there when the processor allows it.
      if (ours[i].Kind == ACCESS_NONE && p.IdleMatchesAnyAccess) continue;
      if (ours[i].Kind == ACCESS_WRITE && !stores) continue;
      same(ours[i], theirs[i], "cycle", i);
    }
  } else if (p.BusCompare == BUS_IN_ORDER || p.BusCompare == BUS_IN_ORDER_TIMED) {
    std::vector<TAccess> ours, theirs;
    for (const TAccess& a : Bus.Log)
      if (a.Kind != ACCESS_NONE) ours.push_back(a);
    for (const TAccess& a : want)
      if (a.Kind != ACCESS_NONE) theirs.push_back(a);
    if (ours.size() != theirs.size() && kinds)
      err << " accesses=" << ours.size() << " want " << theirs.size() << ";";
    const bool timing = p.BusCompare == BUS_IN_ORDER_TIMED && !ex.Exempt("timing");
    for (size_t i = 0; i < ours.size() && i < theirs.size(); i++) {
      same(ours[i], theirs[i], "access", int32_t(i));
      if (timing && ours[i].Kind == theirs[i].Kind && ours[i].Cycle != theirs[i].Cycle)
        err << " access " << i << " (" << AccessKindName(ours[i].Kind) << ") in cycle " << ours[i].Cycle
            << " want " << theirs[i].Cycle << ";";
    }
  }
}

}  // namespace

int64_t TCaseView::InitialField(const char* name) const { return FieldOf(Initial, RegisterObject, name); }
int64_t TCaseView::FinalField(const char* name) const { return FieldOf(Final, RegisterObject, name); }
// The address is folded before the lookup, so any alias of a listed byte finds it.
uint8_t TCaseView::InitialByte(uint32_t address) const {
  return singlestep::InitialByte(Initial, address & Bus.AddressMask, Bus.AddressMask);
}

// Returns an empty string when the case passes.
std::string RunCase(const TProcessor& p, const jsonlite::Value& c, const std::string& file) {
  const jsonlite::Value& init = c["initial"];
  const jsonlite::Value& fin = c["final"];
  TCaseView view{c, init, fin, file, 0, p.RegisterObject};
  std::ostringstream err;

  // The reset must come before the pokes, since it zeroes the bytes poked by the last case.
  Bus.Reset(p.MemorySize);
  const jsonlite::Value& ram = init["ram"];
  for (size_t i = 0; i < ram.size(); i++)
    Bus.Poke(static_cast<uint32_t>(ram[i][0].number), static_cast<uint8_t>(ram[i][1].number));
  const jsonlite::Value& ports = c["ports"];
  for (size_t i = 0; i < ports.size(); i++)
    Bus.Ports.push_back({static_cast<uint32_t>(ports[i][0].number), static_cast<uint8_t>(ports[i][1].number),
                         ports[i][2].text == "r"});

  TApplying ex;
  for (size_t i = 0; i < p.DeviationCount; i++) {
    const TDeviation& d = p.Deviations[i];
    // A When predicate sees Cycles 0 here, because the processor has not run yet.
    if (MatchesFile(d.Files, file) && (!d.When || d.When(view))) ex.Rows.push_back(&d);
  }

  p.Load(view);
  std::vector<TAccess> want;
  // ExpectedBus fills want and returns the vector's cycle count, which Run then receives as its
  // budget.
  const int32_t listed = p.ExpectedBus(view, want);
  bool ended = false;
  // Logged cycles count from the start of the run.
  Bus.Cycle = 0;
  const int32_t ran = p.Run(listed, ended);
  // Set after the run so that Expected and Instead callbacks can see the cycles taken.
  view.Cycles = ran;

  // Registers.
  std::vector<TRegister> regs;
  p.Registers(regs);
  for (const TRegister& r : regs) {
    int64_t theirs = 0;
    // The processor's own Expected wins; otherwise the final field is used. When the final state
    // lists only changes, an absent field falls back to its initial value.
    if (!p.Expected || !p.Expected(view, r.Name, theirs)) {
      theirs = view.FinalField(r.Name);
      if (theirs < 0 && p.FinalListsChangesOnly) theirs = view.InitialField(r.Name);
    }
    uint64_t exempt = 0;
    // An Instead row replaces the expected value, and a later one wins. Other rows add their Bits
    // to the ignored bits.
    for (const TDeviation* d : ex.Rows) {
      if (!NamesField(d->Fields, r.Name)) continue;
      if (d->Instead)
        theirs = d->Instead(view);
      else
        exempt |= d->Bits;
    }
    // Fully exempt registers are skipped, even when the vector omits them.
    if (exempt == ~uint64_t{0}) continue;
    if (theirs < 0) {
      err << " " << r.Name << ": not in the vector;";
      continue;
    }
    // Both sides are masked first; exempt 0x20 ignores bit 5 only.
    if ((static_cast<uint64_t>(r.Value) & ~exempt) != (static_cast<uint64_t>(theirs) & ~exempt))
      err << " " << r.Name << "=" << r.Value << " want " << theirs << ";";
  }

  // Memory: the bytes listed, and no write elsewhere.
  if (!ex.Exempt("ram")) {
    const jsonlite::Value& after = fin["ram"];
    for (size_t i = 0; i < after.size(); i++) {
      const uint32_t a = static_cast<uint32_t>(after[i][0].number);
      if (Bus.Peek(a) != after[i][1].number)
        err << " mem[" << a << "]=" << int(Bus.Peek(a)) << " want " << after[i][1].number << ";";
    }
    // Every write must land on a listed byte.
    for (const TAccess& a : Bus.Log) {
      if (a.Kind != ACCESS_WRITE) continue;
      bool listed = false;
      for (size_t i = 0; i < after.size() && !listed; i++)
        listed = (static_cast<uint32_t>(after[i][0].number) & Bus.AddressMask) == a.Address;
      // Where the final state lists only what changed, a write of the
      // byte that was there already is not listed.
      if (!listed && p.FinalListsChangesOnly) listed = Bus.Peek(a.Address) == InitialByte(init, a.Address, Bus.AddressMask);
      if (!listed) err << " stray write at " << a.Address << ";";
    }
  }

  // Ports: the same traffic in the same order.
  if (!ex.Exempt("ports")) {
    // Positional comparison up to the longer list; the side that has run out prints as "none".
    const size_t n = std::max(Bus.Ports.size(), Bus.PortLog.size());
    for (size_t i = 0; i < n; i++) {
      const bool have = i < Bus.PortLog.size(), expect = i < Bus.Ports.size();
      const TPortAccess* o = have ? &Bus.PortLog[i] : nullptr;
      const TPortAccess* t = expect ? &Bus.Ports[i] : nullptr;
      if (o && t && o->Port == t->Port && o->Value == t->Value && o->Read == t->Read) continue;
      err << " port " << i << ":";
      if (o) err << (o->Read ? " in " : " out ") << o->Port << "=" << int(o->Value);
      else err << " none";
      err << " want";
      if (t) err << (t->Read ? " in " : " out ") << t->Port << "=" << int(t->Value);
      else err << " none";
      err << ";";
    }
  }

  // Cycle count and end.
  if (!ex.Exempt("cycles")) {
    if (ran != listed) err << " cycles=" << ran << " want " << listed << ";";
    if (!ended) err << " the instruction did not end;";
  }
  // Runs even when the cycles are exempt. It is limited to the cycles both sides cover, so a short
  // or long run does not misalign the per-cycle slots.
  CompareBus(p, ex, want, std::min(ran, listed), err);
  return err.str();
}

// ---- groups ----

void PrintTo(const TGroup& group, std::ostream* out) { *out << group.Name; }

// The words of each prefix that are purely alphanumeric are joined with '_' to name its groups.
// Each prefix yields up to 16 groups, one per high hex digit, of files named prefix plus two
// lowercase hex digits. A null hasFile keeps all 16, and empty groups are dropped. For example,
// prefix "cb " gives group "cb_row3x" with files "cb 30" to "cb 3f".
std::vector<TGroup> HexRows(std::initializer_list<const char*> prefixes, bool (*hasFile)(const std::string&)) {
  std::vector<TGroup> groups;
  for (const char* prefix : prefixes) {
    std::string words;
    for (const char* p = prefix; *p;) {
      while (*p == ' ') p++;
      const char* end = p;
      bool plain = true;
      for (; *end && *end != ' '; end++) plain = plain && std::isalnum(static_cast<unsigned char>(*end));
      if (plain && end > p) words += std::string(p, end) + "_";
      p = end;
    }
    for (int row = 0; row < 16; row++) {
      TGroup g;
      char name[8];
      std::snprintf(name, sizeof(name), "row%Xx", row);
      g.Name = words + name;
      for (int low = 0; low < 16; low++) {
        char stem[8];
        std::snprintf(stem, sizeof(stem), "%02x", row * 16 + low);
        const std::string file = prefix + std::string(stem);
        if (!hasFile || hasFile(file)) g.Files.push_back(file);
      }
      if (!g.Files.empty()) groups.push_back(g);
    }
  }
  return groups;
}

std::string GroupName(const ::testing::TestParamInfo<TGroup>& info) { return info.param.Name; }

// The vector folder comes from the first processor, so every processor in the list reads the same
// files.
void RunGroup(std::initializer_list<const TProcessor*> processors, const TGroup& group) {
  const std::string roms = testing_support::TestRomsFolder();
  if (roms.empty()) MORVANE_TESTROMS_MISSING("the shared test programs folder is absent");
  const TProcessor& first = **processors.begin();
  const std::string folder = roms + "/" + first.Folder;
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    MORVANE_TESTROMS_MISSING("the vector folder " << folder << " is absent");

  for (const std::string& file : group.Files) {
    const std::string path = folder + "/" + file + ".json";
    const std::vector<uint8_t> bytes = testing_support::ReadFile(path);
    // An empty read counts as a missing file.
    if (bytes.empty()) {
      ADD_FAILURE() << "missing " << path;
      continue;
    }
    const std::string text(bytes.begin(), bytes.end());
    jsonlite::Value cases;
    if (!jsonlite::Parser(text).Parse(cases) || cases.size() == 0) {
      ADD_FAILURE() << "unreadable " << path;
      continue;
    }
    int failures = 0;
    for (size_t i = 0; i < cases.size(); i++) {
      for (const TProcessor* p : processors) {
        // The RunsCase filter also sees Cycles 0.
        if (p->RunsCase) {
          TCaseView view{cases[i], cases[i]["initial"], cases[i]["final"], file, 0, p->RegisterObject};
          if (!p->RunsCase(view)) continue;
        }
        const std::string e = RunCase(*p, cases[i], file);
        // Only the first five failures per file are printed, but all are counted for the check
        // below.
        if (!e.empty() && ++failures <= 5) ADD_FAILURE() << cases[i]["name"].text << " (" << p->Name << "):" << e;
      }
    }
    EXPECT_EQ(failures, 0) << file;
  }
}

}  // namespace singlestep
