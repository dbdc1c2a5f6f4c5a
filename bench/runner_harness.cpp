#include "bench/runner_harness.h"

#include "bench/runner_brovel.h"

#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "debugger/listing.h"
#include "debugger/trace.h"
#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/common.h"
#include "frame/console.h"
#include "frame/crc32.h"
#include "frame/sram.h"
#include "frame/state.h"
#include "frame/trace.h"
#include "frame/video.h"
#include "loader/gamepak.h"
#include "frame/machine.h"
#include "nes/nes_palette.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/state_file.h"
#include "brovel/shell/state_slots.h"
#include "platform/host.h"
#include "shell/frameloop.h"
#include "shell/input.h"
#include "shell/keymaps.h"
#include "shell/png.h"
#include "shell/sound.h"
#include "shell/transfer.h"
#include "shell/video.h"

namespace {

// ---- options ----

// The lines Beam gives lie within these (the NES pre-render line's end is
// -1), and so do the lines --save-state takes.
constexpr int32_t kLowestLine = -1, kHighestLine = 0xFFFF;

// A whole number from lowest to highest, decimal, hex after "0x" or octal
// after "0".
bool ParseInteger(const std::string& text, long long lowest, long long highest, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtoll(text.c_str(), &end, 0);  // beyond long long: LLONG_MIN or LLONG_MAX, out of range
  return *end == '\0' && out >= lowest && out <= highest;
}

bool ParseNumber(const std::string& text, uint32_t& out) {
  long long v = 0;
  if (!ParseInteger(text, 0, 0xFFFFFFFFll, v)) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

constexpr char kButtonLetters[] = "ABsSUDLRX";
// The key position of each letter in a player's map.
constexpr int kButtonKeys[9] = {JOY_A, JOY_B, JOY_SELECT, JOY_START, JOY_UP,
                                JOY_DOWN, JOY_LEFT, JOY_RIGHT, JOY_X};

bool ParseButtons(const std::string& text, uint16_t& out) {
  out = 0;
  for (char c : text) {
    const char* p = c ? std::strchr(kButtonLetters, c) : nullptr;
    if (!p) return false;
    out |= static_cast<uint16_t>(1u << (p - kButtonLetters));
  }
  return !text.empty();
}

uint16_t ButtonsAt(const TRunnerOptions& o, uint32_t frame) {
  uint16_t held = 0;
  for (const TRunnerPress& p : o.Presses)
    if (frame >= p.Frame && frame - p.Frame < p.Count) held |= p.Buttons;
  return held;
}

}  // namespace

void Runner_HoldButtons(uint16_t buttons) {
  for (int b = 0; b < 9; b++) {
    uint8_t key = JoyMaps[0].Key(kButtonKeys[b]);
    if (key) KeyState[key] = (buttons >> b) & 1 ? 0x80 : 0;
  }
}

namespace {

// ---- the status protocol of the loaded machine's test programs ----

bool Watching = false;
// A request for Reset is answered kResetDelay frames after it was seen (at
// least 100 ms), once; a new request is a new write of $81.
constexpr uint32_t kResetDelay = 8;
uint32_t RequestsSeen = 0;
bool ResetPending = false;
uint32_t ResetAt = 0;

// True once the program reported its final status.
bool PollReport(uint32_t frame, TRunnerResult& r) {
  TTestReport report;
  const bool reported = CurrentMachine->ReadReport(report);
  r.Text = report.Text;
  if (!reported) return false;
  if (report.Status == 0x81) {
    if (report.ResetRequests != RequestsSeen) {
      RequestsSeen = report.ResetRequests;
      ResetPending = true;
      ResetAt = frame + kResetDelay;
    }
    if (ResetPending && frame >= ResetAt) {
      Chip_ResetAll();
      ResetPending = false;
    }
    return false;
  }
  ResetPending = false;
  if (report.Status >= 0x80) return false;
  r.StatusFound = true;
  r.Status = report.Status;
  return true;
}

// ---- output ----

void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

uint32_t Runner_FrameCRC() {
  uint32_t crc = 0;
  for (int32_t row = 0; row < FrameHeight; row++) {
    if (!FrameLines[row]) continue;
    crc = CRC32_Update(crc, FrameLines[row], sizeof(uint32_t) * static_cast<size_t>(FrameWidth));
  }
  return crc;
}

uint32_t Runner_SamplesCRC(uint32_t crc, const int16_t* samples, size_t count) {
  // The CRC of the samples' little-endian bytes: the host's own order.
  static_assert(std::endian::native == std::endian::little);
  return CRC32_Update(crc, samples, count * sizeof(int16_t));
}

uint32_t Runner_SoundBlockCRC(uint32_t crc) {
  int32_t n = SamplesPerFrame * 2;
  if (n > kMixBufferBytes / 2) n = kMixBufferBytes / 2;
  return Runner_SamplesCRC(crc, MixBuffer, static_cast<size_t>(n));
}

namespace {

// Log lines (header reports, errors) go to standard error, with bytes that
// are not printable shown as '.' (CR LF inside a text stays a line end).
// While an image loads they are held back: a load that fails is reported
// once, by the runner, not line by line.
bool HoldLog = false;
std::string HeldLog;
std::string HeldErrors;  // the colour-12 lines of the held log
std::string LoadMessage;  // the last message box of the load

void LogToStderr(const TShortStr& text, bool newline, uint8_t colour) {
  std::string piece;
  for (size_t i = 0; i < text.Len; i++) {
    unsigned char c = static_cast<unsigned char>(text.Chars[i]);
    if (c == '\r') continue;  // line ends inside a report's text stay line ends
    piece += (c >= 0x20 && c < 0x7F) || c == '\n' ? static_cast<char>(c) : '.';
  }
  if (newline) piece += '\n';
  if (!HoldLog) {
    std::fputs(piece.c_str(), stderr);
    return;
  }
  HeldLog += piece;
  if (colour == 12) HeldErrors += piece;
}

// A message box has no one to answer it here: its text is kept for the
// report, and it answers as the default one does.
THostAnswer KeepMessage(const std::string& text, const std::string&, THostIcon, THostButtons buttons) {
  LoadMessage = text;
  return buttons == HOST_BUTTONS_YESNO ? HOST_ANSWER_YES : HOST_ANSWER_OK;
}

// The account of a failed load: the box the window would have shown, else
// the error lines of the log.
std::string LoadFailure(const std::string& image) {
  std::string text = !LoadMessage.empty() ? LoadMessage : HeldErrors;
  std::string out;
  for (char c : text) {
    if (c == '\r') c = '\n';
    // Lines keep no blanks at their ends (boxes pad their texts).
    if (c == '\n')
      while (!out.empty() && out.back() == ' ') out.pop_back();
    bool blankLineBefore = out.size() >= 2 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n';
    if (c == '\n' && blankLineBefore) continue;  // one blank line at most
    out += c;
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out.empty() ? "could not load " + image : out;
}

}  // namespace

const char kRunnerUsage[] =
    "usage: runner [options] IMAGE\n"
    "Runs IMAGE without a window, as fast as the machine goes, and prints the\n"
    "machine, the frames run, the time, and the CRC-32 of the last frame and of\n"
    "the sound.\n"
    "Options:\n"
    "  --frames N                   frames to run (600 by default)\n"
    "  --press FRAME:BUTTONS[:COUNT] hold buttons of player 1's pad from frame FRAME\n"
    "                               for COUNT frames (1 by default); buttons from\n"
    "                               A B s S U D L R X (A, B, Select, Start, Up, Down,\n"
    "                               Left, Right, X: the Mega Drive pad's C)\n"
    "  --reset FRAME                press the machine's Reset before frame FRAME\n"
    "                               (counted from 0)\n"
    "  --dump ADDR:LEN              print LEN bytes from the hex address ADDR after the run\n"
    "  --png FILE                   write the last frame as a PNG (none for a machine\n"
    "                               without a picture)\n"
    "  --wav FILE                   write all the sound as a WAV\n"
    "  --disasm ADDR:N              list N instructions from the hex address ADDR\n"
    "                               after the run\n"
    "  --trace FILE                 write the first processor's trace lines to FILE\n"
    "  --cart-ram                   8 KB of RAM at $6000-$7FFF for NES boards without any\n"
    "  --until-status               run until a test program reports its result (at most\n"
    "                               --frames frames) and print status and text\n"
    "  --save-state FRAME[:LINE]    save the image's state (as Shift+F2) before frame FRAME;\n"
    "                               with LINE, inside frame FRAME where its picture reaches\n"
    "                               line LINE, as a debugger stopped there would (with\n"
    "                               --brovel too, before that line's first instruction)\n"
    "  --load-state FRAME           load the image's state (as Shift+F3) before frame FRAME;\n"
    "                               the next frame run takes the machine on from where the\n"
    "                               state stands (the rest of a frame it was saved in)\n"
    "  --transfer swc:FOLDER        write the image's copier files into FOLDER\n"
    "  --transfer gd3:FOLDER        (Super Wildcard or Game Doctor); no frames run\n"
    "  --transfer-port N            send it to a Super Wildcard on /dev/parportN\n"
    "  --transfer-ram               with a transfer, the battery RAM too\n"
    "  --brovel                     run the image on Super Brovel's machine\n"
    "  --help                       this text\n"
    "Exit code: 0 when the image loaded, a state asked for was saved or loaded\n"
    "(and, with --until-status, the program reported 00), 1 otherwise, 2 for a command line the runner does not understand.\n";

bool Runner_ParseOptions(const std::vector<std::string>& args, TRunnerOptions& o,
                         std::string& error) {
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--frames") {
      if (!value(v) || !ParseNumber(v, o.Frames)) {
        if (error.empty()) error = "--frames needs a number";
        return false;
      }
    } else if (a == "--dump") {
      if (!value(v)) return false;
      size_t colon = v.find(':');
      TRunnerDump d{};
      if (colon == std::string::npos || !ParseNumber("0x" + v.substr(0, colon), d.Address) ||
          !ParseNumber(v.substr(colon + 1), d.Length) || d.Address > 0xFFFFFF ||
          d.Length > 0x10000) {
        error = "--dump wants ADDR:LEN (hex address, length up to 65536)";
        return false;
      }
      o.Dumps.push_back(d);
    } else if (a == "--press") {
      if (!value(v)) return false;
      TRunnerPress p{0, 1, 0};
      size_t c1 = v.find(':');
      size_t c2 = c1 == std::string::npos ? c1 : v.find(':', c1 + 1);
      bool ok = c1 != std::string::npos && ParseNumber(v.substr(0, c1), p.Frame) &&
                ParseButtons(v.substr(c1 + 1, c2 == std::string::npos ? c2 : c2 - c1 - 1),
                             p.Buttons) &&
                (c2 == std::string::npos || ParseNumber(v.substr(c2 + 1), p.Count));
      if (!ok) {
        error = "--press wants FRAME:BUTTONS[:COUNT] with buttons from ABsSUDLRX";
        return false;
      }
      o.Presses.push_back(p);
    } else if (a == "--reset") {
      uint32_t frame = 0;
      if (!value(v) || !ParseNumber(v, frame)) {
        error = "--reset needs a frame number";
        return false;
      }
      o.Resets.push_back(frame);
    } else if (a == "--png") {
      if (!value(v)) return false;
      o.PngFile = v;
    } else if (a == "--wav") {
      if (!value(v)) return false;
      o.WavFile = v;
    } else if (a == "--disasm") {
      if (!value(v)) return false;
      size_t colon = v.find(':');
      if (colon == std::string::npos || !ParseNumber("0x" + v.substr(0, colon), o.DisasmAddress) ||
          !ParseNumber(v.substr(colon + 1), o.DisasmCount) || o.DisasmCount > 0x10000) {
        error = "--disasm wants ADDR:N (hex address, up to 65536 instructions)";
        return false;
      }
      o.Disasm = true;
    } else if (a == "--trace") {
      if (!value(v)) return false;
      o.TraceFile = v;
    } else if (a == "--save-state" || a == "--load-state") {
      const bool save = a == "--save-state";
      if (!value(v)) return false;
      const size_t colon = save ? v.find(':') : std::string::npos;
      long long line = 0;
      if (!ParseNumber(v.substr(0, colon), save ? o.SaveStateAt : o.LoadStateAt) ||
          (colon != std::string::npos && !ParseInteger(v.substr(colon + 1), kLowestLine, kHighestLine, line))) {
        error = save ? "--save-state wants FRAME or FRAME:LINE" : "--load-state needs a frame number";
        return false;
      }
      if (save) {
        o.SaveStateInFrame = colon != std::string::npos;
        o.SaveStateLine = static_cast<int32_t>(line);
      }
      (save ? o.SaveState : o.LoadState) = true;
    } else if (a == "--cart-ram") {
      o.CartRAM = true;
    } else if (a == "--until-status") {
      o.UntilStatus = true;
    } else if (a == "--transfer") {
      if (!value(v)) return false;
      bool swc = v.rfind("swc:", 0) == 0, gd3 = v.rfind("gd3:", 0) == 0;
      if ((!swc && !gd3) || v.size() == 4 || o.Transfer) {
        error = o.Transfer ? "only one transfer can be made" : "--transfer wants swc:FOLDER or gd3:FOLDER";
        return false;
      }
      o.Transfer = true;
      o.TransferDevice = swc ? COPIER_SWC : COPIER_GD3;
      o.TransferFolder = v.substr(4);
    } else if (a == "--transfer-port") {
      uint32_t n = 0;
      if (!value(v)) return false;
      if (!ParseNumber(v, n) || n > 3 || o.Transfer) {
        error = o.Transfer ? "only one transfer can be made" : "--transfer-port wants 0-3";
        return false;
      }
      o.Transfer = true;
      o.TransferDevice = COPIER_SWC;
      o.TransferPort = static_cast<int32_t>(n);
    } else if (a == "--transfer-ram") {
      o.TransferRAM = true;
    } else if (a == "--brovel") {
      o.Brovel = true;
    } else if (a == "--help" || a == "-h") {
      o.Help = true;
      return true;
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else if (o.Image.empty()) {
      o.Image = a;
    } else {
      error = "only one image can be run";
      return false;
    }
  }
  if (o.Image.empty()) {
    error = "no image given";
    return false;
  }
  if (o.TransferRAM && !o.Transfer) {
    error = "--transfer-ram needs --transfer or --transfer-port";
    return false;
  }
  return true;
}

bool Runner_Load(const TRunnerOptions& o, std::string& error) {
  LoadMessage.clear();
  HeldLog.clear();
  HeldErrors.clear();
  HoldLog = true;
  THostMessageBoxProc box = Host_SetMessageBoxProc(KeepMessage);
  const bool brovel = o.Brovel && !o.Transfer;
  bool loaded = brovel ? RunnerBrovel_Load(o.Image) : GamePak_Load(o.Image) && CurrentSystem != sysNone;
  Host_SetMessageBoxProc(box);
  HoldLog = false;
  if (!loaded) {
    error = LoadFailure(o.Image);
    return false;
  }
  std::fputs(HeldLog.c_str(), stderr);
  Watching = false;
  if (brovel) return true;
  Keymaps_SetDefaults();
  std::memset(KeyState, 0, sizeof(KeyState));
  Input_AttachDevices(0);
  // The status protocol of the machine's test programs, when it has one.
  Watching = (o.CartRAM || o.UntilStatus) && CurrentMachine->WatchReport && CurrentMachine->ReadReport;
  if (Watching) CurrentMachine->WatchReport(o.CartRAM);
  RequestsSeen = 0;
  ResetPending = false;
  return true;
}

std::string Runner_StateFile(const TRunnerOptions& o) {
  if (o.Brovel) return brovel::StateSlots_FileName(brovel::StateSlots_BaseName(brovel::Cart.CartFileName, ""), 0);
  return State_FileName(ImageName);
}

std::string Runner_SaveOrLoadState(const TRunnerOptions& o, bool save) {
  const std::string file = Runner_StateFile(o);
  LoadMessage.clear();
  HeldLog.clear();
  HeldErrors.clear();
  HoldLog = true;
  THostMessageBoxProc box = Host_SetMessageBoxProc(KeepMessage);
  bool done = false;
  if (o.Brovel) {
    if (save) brovel::StateInfo = brovel::TStateFileInfo{};
    done = save ? brovel::StateFile_Write(file) : brovel::StateFile_Read(file);
  } else {
    done = save ? State_SaveFile(ImageName) : State_LoadFile(ImageName);
  }
  Host_SetMessageBoxProc(box);
  HoldLog = false;
  if (done) {
    std::fputs(HeldLog.c_str(), stderr);
    return std::string();
  }
  if (LoadMessage.empty() && HeldErrors.empty())
    return (save ? "the state could not be saved: " : "no state could be loaded from ") + file;
  return LoadFailure(file);
}

namespace {

// ---- a stop at a line, as a breakpoint stops the machine ----

const TMachineProcessor* StopProcessor = nullptr;
TTraceHook StopChained = Dbg_NoTrace;
int32_t StopLine = 0;
bool Stopped = false;

// The beam's way through the frame the stop is armed in, read at the
// frame's start, at every opcode fetch and at the frame's end: where it
// began, the latest line, how often it went from a line to a lower one
// (over the frame's last line to its first), and whether StopLine lay on
// the way.
int32_t WayStart = 0, WayLatest = 0;
uint32_t WayWraps = 0;
bool WayPassed = false;

bool HasLine(const TMachineProcessor& p, int32_t line) { return !p.BeamHasLine || p.BeamHasLine(line); }

void WayTo(int32_t line) {
  if (line >= WayLatest) {
    WayPassed = WayPassed || (StopLine >= WayLatest && StopLine <= line);
  } else {
    WayWraps++;
    WayPassed = WayPassed || StopLine >= WayLatest || StopLine <= line;
  }
  WayLatest = line;
}

// In the main processor's trace slot while the stop is armed: at every
// opcode fetch, after the trace writer that was there.
void StopAtLine() {
  if (StopChained != Dbg_NoTrace) StopChained();
  if (Stopped) return;
  int32_t line = 0, dot = 0;
  StopProcessor->Beam(line, dot);
  WayTo(line);
  if (line != StopLine) return;
  Stopped = true;
  StopProcessor->EndRun();
}

bool CanStopInFrame(const TMachineProcessor& p) { return p.Slot && p.Beam && p.EndRun; }

// Runs of lines as "A to B" (one line alone: "A"), joined by commas and a
// final "and".
using TLineRun = std::pair<int32_t, int32_t>;
std::string RunsText(const std::vector<TLineRun>& runs) {
  std::string text;
  for (size_t i = 0; i < runs.size(); i++) {
    if (i) text += i + 1 == runs.size() ? " and " : ", ";
    text += std::to_string(runs[i].first);
    if (runs[i].second != runs[i].first) text += " to " + std::to_string(runs[i].second);
  }
  return text;
}

// The runs of the machine's lines along the beam's way through the frame
// last run to a line: from its start up, over the last line to the first
// one at each wrap, to its end.
std::vector<TLineRun> WayRuns(const TMachineProcessor& p) {
  std::vector<TLineRun> runs;
  auto scan = [&](int32_t from, int32_t to) {
    bool inRun = false;
    for (int32_t line = from; line <= to; line++) {
      const bool has = HasLine(p, line);
      if (has && inRun) runs.back().second = line;
      if (has && !inRun) runs.emplace_back(line, line);
      inRun = has;
    }
  };
  if (WayWraps == 0) {
    scan(WayStart, WayLatest);
  } else if (WayWraps == 1 && WayLatest < WayStart) {
    scan(WayStart, kHighestLine);
    scan(kLowestLine, WayLatest);
  } else {
    // Round the whole frame.
    scan(WayStart, kHighestLine);
    scan(kLowestLine, WayStart - 1);
  }
  return runs;
}

// Why frame `frame` did not stop at `line`: the machine has no stop inside
// a frame, no instruction starts on the line though the frame passes it, or
// the frame does not hold the line (its runs of lines say which it holds).
std::string MissedLine(uint32_t frame, int32_t line, bool held, const std::vector<TLineRun>& runs) {
  const std::string f = std::to_string(frame), l = std::to_string(line);
  if (held) return "no instruction of frame " + f + " starts on line " + l;
  std::string text = "frame " + f + " does not hold line " + l;
  if (!runs.empty()) text += " (its lines run from " + RunsText(runs) + ")";
  return text;
}

std::string NoStopInFrame(uint32_t frame) {
  return std::string("the ") + CurrentMachine->Name +
         " has no stop inside a frame; save at a frame's start with --save-state " + std::to_string(frame);
}

}  // namespace

bool Runner_RunFrameToLine(int32_t line) {
  const TMachineProcessor& p = CurrentMachine->Processors[0];
  if (!CanStopInFrame(p)) return false;
  StopProcessor = &p;
  StopChained = *p.Slot;
  StopLine = line;
  Stopped = false;
  // A beam past the machine's lines (the Super Famicom's between two
  // frames) goes on at its first line.
  int32_t dot = 0;
  p.Beam(WayStart, dot);
  if (!HasLine(p, WayStart)) {
    WayStart = kLowestLine;
    while (WayStart < kHighestLine && !HasLine(p, WayStart)) WayStart++;
  }
  WayLatest = WayStart;
  WayWraps = 0;
  WayPassed = WayStart == line;
  const bool armed = p.StopArmed && *p.StopArmed;
  *p.Slot = StopAtLine;
  if (p.StopArmed) *p.StopArmed = true;
  Main_RunFrame();
  *p.Slot = StopChained;
  if (p.StopArmed) *p.StopArmed = armed;
  if (!Stopped) {
    int32_t end = 0;
    p.Beam(end, dot);
    WayTo(end);
  }
  return Stopped;
}

namespace {

// Why --save-state's frame did not stop at its line.
std::string WhyNoStop(const TRunnerOptions& o, uint32_t frame) {
  if (o.Brovel) {
    int32_t first = 0, last = 0;
    RunnerBrovel_StopFrameLines(first, last);
    const int32_t line = o.SaveStateLine;
    return MissedLine(frame, line, line >= first && line <= last, {{first, last}});
  }
  const TMachineProcessor& p = CurrentMachine->Processors[0];
  if (!CanStopInFrame(p)) return NoStopInFrame(frame);
  const bool held = WayPassed && HasLine(p, o.SaveStateLine);
  return MissedLine(frame, o.SaveStateLine, held, held ? std::vector<TLineRun>() : WayRuns(p));
}

}  // namespace

bool Runner_Step(const TRunnerOptions& o, uint32_t frame, TRunnerResult& r) {
  const bool inFrame = o.SaveState && o.SaveStateAt == frame && o.SaveStateInFrame;
  if (o.SaveState && o.SaveStateAt == frame && !inFrame) r.StateError = Runner_SaveOrLoadState(o, true);
  if (r.StateError.empty() && o.LoadState && o.LoadStateAt == frame) r.StateError = Runner_SaveOrLoadState(o, false);
  if (!r.StateError.empty()) return true;
  // --save-state FRAME:LINE: the frame has run to the stop at the line (or
  // ended without reaching it); the state is saved there, and the frame's
  // rest runs below. False when the run ends.
  auto saveAtStop = [&](bool stopped) {
    r.StateError = stopped ? Runner_SaveOrLoadState(o, true) : WhyNoStop(o, frame);
    return r.StateError.empty();
  };
  // The machine's Reset, as the window's command presses it.
  for (uint32_t at : o.Resets) {
    if (at != frame) continue;
    if (o.Brovel)
      RunnerBrovel_Reset();
    else
      Chip_ResetAll();
  }
  if (o.Brovel) {
    // X (bit 8) names no button of Super Brovel's pad.
    const uint8_t buttons = static_cast<uint8_t>(ButtonsAt(o, frame));
    // Super Brovel's frame stops before the line's first instruction, as
    // at a breakpoint. Its lines start at 0: line -1 goes as 65535, which
    // no frame reaches either.
    const uint16_t line = static_cast<uint16_t>(o.SaveStateLine);
    if (inFrame && !saveAtStop(RunnerBrovel_RunFrameToLine(buttons, line))) return true;
    RunnerBrovel_Step(buttons);
    r.Frames = frame + 1;
    size_t count = 0;
    const int16_t* sound = RunnerBrovel_FrameSound(count);
    r.SoundCRC = Runner_SamplesCRC(r.SoundCRC, sound, count);
    if (!o.WavFile.empty()) r.Sound.insert(r.Sound.end(), sound, sound + count);
    return false;
  }
  Runner_HoldButtons(ButtonsAt(o, frame));
  // The stopped part of the frame gives no block of sound: the frame's
  // sound comes whole with its end.
  if (inFrame && !saveAtStop(Runner_RunFrameToLine(o.SaveStateLine))) return true;
  Main_RunFrame();
  r.Frames = frame + 1;
  r.SoundCRC = Runner_SoundBlockCRC(r.SoundCRC);
  if (!o.WavFile.empty()) r.Sound.insert(r.Sound.end(), MixBuffer, MixBuffer + SamplesPerFrame * 2);
  if (!Watching) return false;
  return PollReport(frame, r);
}

namespace {

// Why the state asked for was neither saved nor loaded when the run, of
// `ran` frames, never came to the frame before which it was asked for;
// empty when it did.
std::string StateFrameNotReached(const TRunnerOptions& o, uint32_t ran) {
  const bool save = o.SaveState && o.SaveStateAt >= ran;
  if (!save && !(o.LoadState && o.LoadStateAt >= ran)) return std::string();
  std::string text = "the run of " + std::to_string(ran) + (ran == 1 ? " frame" : " frames");
  if (ran) text += ran == 1 ? " (0)" : " (0 to " + std::to_string(ran - 1) + ")";
  text += " never reaches frame " + std::to_string(save ? o.SaveStateAt : o.LoadStateAt);
  return text + (save ? "; no state was saved" : "; no state was loaded");
}

}  // namespace

void Runner_RunFrames(const TRunnerOptions& o, TRunnerResult& r) {
  r.System = o.Brovel ? static_cast<uint8_t>(RunnerBrovel_NesMode() ? sysNES : sysSFC) : CurrentSystem;
  r.Frames = 0;
  r.SoundCRC = 0;
  auto start = std::chrono::steady_clock::now();
  for (uint32_t frame = 0; frame < o.Frames; frame++)
    if (Runner_Step(o, frame, r) && (o.UntilStatus || !r.StateError.empty())) break;
  r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.FrameCRC = o.Brovel ? RunnerBrovel_FrameCRC() : Runner_FrameCRC();
  if (r.StateError.empty()) r.StateError = StateFrameNotReached(o, r.Frames);
}

namespace {

void Runner_Print(const TRunnerOptions& o, const TRunnerResult& r, FILE* out) {
  const char* name = Machine_ForSystem(r.System)->Name;
  std::fprintf(out, "system: %u (%s)\n", r.System, name ? name : "unnamed");
  if (o.Brovel) std::fprintf(out, "engine: Super Brovel\n");
  std::fprintf(out, "frames: %u\n", r.Frames);
  std::fprintf(out, "seconds: %.6f\n", r.Seconds);
  std::fprintf(out, "fps: %.1f\n", r.Seconds > 0 ? r.Frames / r.Seconds : 0.0);
  std::fprintf(out, "frame_crc32: %08X\n", r.FrameCRC);
  std::fprintf(out, "sound_crc32: %08X\n", r.SoundCRC);
  if (o.UntilStatus || o.CartRAM) {
    if (r.StatusFound) {
      std::fprintf(out, "status: %02X\n", r.Status);
      std::fprintf(out, "text: %s\n", r.Text.c_str());
    } else {
      std::fprintf(out, "status: none\n");
    }
  }
  for (const TRunnerDump& d : o.Dumps) {
    std::fprintf(out, "dump %06X:", d.Address);
    for (uint32_t i = 0; i < d.Length; i++)
      std::fprintf(out, " %02X", o.Brovel ? RunnerBrovel_Peek((d.Address + i) & 0xFFFFFF)
                                          : Bus_DebugRead((d.Address + i) & 0xFFFFFF));
    std::fprintf(out, "\n");
  }
}

}  // namespace

bool Runner_WriteWav(const std::string& name, const std::vector<int16_t>& samples) {
  uint64_t dataBytes = samples.size() * 2ull;
  if (dataBytes > 0xFFFFFFFFull - 36) return false;
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  PutLE(out, static_cast<uint32_t>(36 + dataBytes), 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLE(out, 16, 4);
  PutLE(out, 1, 2);          // PCM
  PutLE(out, 2, 2);          // channels
  PutLE(out, 44100, 4);      // samples per second
  PutLE(out, 44100 * 4, 4);  // bytes per second
  PutLE(out, 4, 2);          // block align
  PutLE(out, 16, 2);         // bits per sample
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  PutLE(out, static_cast<uint32_t>(dataBytes), 4);
  for (int16_t s : samples) PutLE(out, static_cast<uint16_t>(s), 2);
  return Host_WriteFileAtomic(name, out.data(), out.size());
}

namespace {

bool Runner_WriteFiles(const TRunnerOptions& o, const TRunnerResult& r, std::string& error) {
  if (!o.PngFile.empty()) {
    bool written = true;
    if (o.Brovel) {
      written = RunnerBrovel_WritePNG(o.PngFile);
    } else if (CurrentMachine->FrameWidth <= 0) {
      // Nothing to write, but the rest of the run is still of use.
      std::fprintf(stderr, "runner: the %s has no picture; %s not written\n", CurrentMachine->Name,
                   o.PngFile.c_str());
    } else {
      written = WritePNG(o.PngFile, Png_FrameBitmap());
    }
    if (!written) {
      error = "could not write " + o.PngFile;
      return false;
    }
  }
  if (!o.WavFile.empty() && !Runner_WriteWav(o.WavFile, r.Sound)) {
    error = "could not write " + o.WavFile;
    return false;
  }
  return true;
}

void CloseTrace(bool brovel) {
  if (brovel)
    RunnerBrovel_CloseTrace();
  else
    Dbg_CloseTraceFile();
}

}  // namespace

int Runner_Main(const std::vector<std::string>& args) {
  Shell_Init();
  TRunnerOptions o;
  std::string error;
  if (!Runner_ParseOptions(args, o, error)) {
    std::fprintf(stderr, "runner: %s (runner --help lists the options)\n", error.c_str());
    return 2;
  }
  if (o.Help) {
    std::fputs(kRunnerUsage, stdout);
    return 0;
  }
  Console_SetSink(LogToStderr);
  // As the main window does at start-up. Without the colour table every
  // Super Famicom pixel would come out black.
  NES_LoadPalette(Common_DataFile("nes/palette.bin"));
  BuildColourTable(1, DisplayBrightness);
  const bool brovel = o.Brovel && !o.Transfer;
  // The trace writers are installed by the load.
  if (!o.TraceFile.empty() && !(brovel ? RunnerBrovel_OpenTrace(o.TraceFile) : Dbg_OpenTraceFile(o.TraceFile))) {
    std::fprintf(stderr, "runner: could not create %s\n", o.TraceFile.c_str());
    return 1;
  }
  if (!Runner_Load(o, error)) {
    CloseTrace(brovel);
    std::fprintf(stderr, "runner: %s\n", error.c_str());
    return 1;
  }
  if (o.Transfer) {
    TTransferRequest request;
    request.Device = o.TransferDevice;
    request.Port = o.TransferPort;
    request.Folder = o.TransferFolder;
    request.BackupRAM = o.TransferRAM;
    bool sent = Transfer_RunHeadless(request, stdout, error);
    CloseTrace(brovel);
    if (!sent) std::fprintf(stderr, "runner: %s\n", error.c_str());
    return sent ? 0 : 1;
  }
  TRunnerResult r;
  Runner_RunFrames(o, r);
  CloseTrace(brovel);
  if (!r.StateError.empty()) {
    std::fprintf(stderr, "runner: %s\n", r.StateError.c_str());
    return 1;
  }
  Runner_Print(o, r, stdout);
  if (o.Disasm && brovel) RunnerBrovel_List(o.DisasmAddress, o.DisasmCount, stdout);
  if (o.Disasm && !brovel) Dbg_ListInstructions(o.DisasmAddress, static_cast<int32_t>(o.DisasmCount), stdout);
  if (!Runner_WriteFiles(o, r, error)) {
    std::fprintf(stderr, "runner: %s\n", error.c_str());
    return 1;
  }
  if (o.UntilStatus && !(r.StatusFound && r.Status == 0)) return 1;
  return 0;
}
