/*
 * Fits Super Brovel's machine to the runner's engine calls: load, run frames with player 1's
 * buttons held, stop inside a frame at a line, and read back the frame, sound, memory and
 * disassembly. Buttons reach the machine as key presses and releases, sent only for bits that
 * changed since the last call; Held remembers the last bits between frames. RunFrameToLine records
 * the line it began on so StopFrameLines can report the lines it ran through.
 */
#include "bench/runner_brovel.h"

#include "brovel/core/bus.h"
#include "brovel/core/cpu.h"
#include "brovel/core/disasm.h"
#include "brovel/core/display.h"
#include "brovel/core/dsp.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/gfx.h"
#include "brovel/core/joypad.h"
#include "brovel/core/settings.h"
#include "brovel/core/startup.h"
#include "brovel/core/tracelog.h"
#include "frame/crc32.h"
#include "platform/host.h"
#include "shell/png.h"

using namespace brovel;

namespace {

// The runner's button bits (A B Select Start Up Down Left Right) as the
// pad's keys.
constexpr uint8_t kKeys[8] = {kKeyA, kKeyB, kKeySelect, kKeyStart, kKeyUp, kKeyDown, kKeyLeft, kKeyRight};
uint8_t Held = 0;
// The line the last frame run to a line began on.
int32_t StopFrameFirst = 0;

void HoldButtons(uint8_t buttons) {
  for (int b = 0; b < 8; b++) {
    const uint8_t bit = static_cast<uint8_t>(1u << b);
    // Only bits that differ from Held are sent: Held 0x01 and buttons 0x03 send one key-down, for
    // B (bit 1), and nothing for A.
    if ((buttons ^ Held) & bit) {
      const uint8_t key = Joypad.Joypad1.Keys[kKeys[b]];
      if (buttons & bit)
        Input_KeyDown(key);
      else
        Input_KeyUp(key);
    }
  }
  Held = buttons;
}

}  // namespace

void RunnerBrovel_StartUp() {
  Brovel_StartUp();
  Display_LoadColourCurve(Settings_ProgramFolder() + "Colormap.dat");
  Display_SetBrightness(50);
}

bool RunnerBrovel_Load(const std::string& image) {
  RunnerBrovel_StartUp();
  const bool loaded = Cart_Load(image);
  // With Held cleared, the first frame's buttons after a load are all sent as new presses.
  Held = 0;
  return loaded;
}

bool RunnerBrovel_NesMode() { return Cart.NesMode != 0; }

void RunnerBrovel_Step(uint8_t buttons) {
  HoldButtons(buttons);
  FrameLoop_RunFrame();
}

bool RunnerBrovel_RunFrameToLine(uint8_t buttons, uint16_t line) {
  HoldButtons(buttons);
  StopFrameFirst = FrameLoop.InFrame ? Bus.VCounter : 0;
  return FrameLoop_RunFrameToLine(line);
}

void RunnerBrovel_StopFrameLines(int32_t& first, int32_t& last) {
  first = StopFrameFirst;
  last = FrameLoop_LinesPerFrame() - 1;
}

void RunnerBrovel_Reset() { Brovel_Reset(); }

uint32_t RunnerBrovel_FrameCRC() {
  uint32_t crc = 0;
  // One CRC is chained over every row in order, starting from 0.
  for (int r = 0; r < kFrameRowCount; r++) crc = CRC32_Update(crc, GFX.FrameRows[r], kFrameRowBytes);
  return crc;
}

const int16_t* RunnerBrovel_FrameSound(size_t& count) {
  // FrameBytes counts bytes, so halving it gives the number of 16-bit values.
  count = Dsp.FrameBytes / 2;
  return Dsp.Output;
}

uint8_t RunnerBrovel_Peek(uint32_t address) {
  return BUS_PeekByte(static_cast<uint8_t>(address >> 16), static_cast<uint16_t>(address));
}

void RunnerBrovel_List(uint32_t address, uint32_t count, FILE* out) {
  CPU_GetRegisters(DisasmRegs);
  // The listing keeps the current registers and replaces only the bank and PC: $01:8000 gives PB
  // $01 and PC $8000.
  DisasmRegs.PB = static_cast<uint8_t>(address >> 16);
  DisasmRegs.PC = static_cast<uint16_t>(address);
  DisasmTrackFlags = 1;
  TShortStr line;
  for (uint32_t i = 0; i < count; i++) {
    line.Len = 0;
    W65SC816_DisassembleLine(line);
    std::fprintf(out, "%.*s\n", static_cast<int>(line.Len), line.Chars);
  }
}

bool RunnerBrovel_WritePNG(const std::string& name) {
  const uint8_t* rows[kFrameRowCount];
  for (int r = 0; r < kFrameRowCount; r++) rows[r] = GFX.FrameRows[r];
  return WritePNG(rows, name, kFrameRowCount, false);
}

bool RunnerBrovel_OpenTrace(const std::string& name) {
  if (!TraceLog_Open(name)) return false;
  TraceLog_SetEnabled(true);
  return true;
}

void RunnerBrovel_CloseTrace() { TraceLog_Close(); }
