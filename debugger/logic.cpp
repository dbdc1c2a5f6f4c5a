/*
 * Records sixteen interrupt and status lines at a fixed period and draws them as waveforms.
 * Logic_Start sets up LogicEvent and resets the recorder. Each event runs Sample, which stores one
 * Logic_Probe word (channel n in bit n, from kLogicChannelTable) and re-adds the event until
 * kLogicSamples words are held, then sets Done. Logic_Draw and the readout functions do nothing
 * until Done, and they read the samples from a clamped scroll offset.
 */
#include "debugger/logic.h"

#include <cstdio>

#include "frame/console.h"
#include "frame/machine.h"
#include "nes/nes_cpu.h"
#include "nes/nes_mapper.h"
#include "nes/nes_ppu.h"
#include "sfc/sfc_cpu.h"

constinit TLogicRecorder LogicRecorder{};
constinit TSchedEvent LogicEvent{};

namespace {

uint8_t Bit(uint32_t value, uint32_t bit) { return static_cast<uint8_t>((value >> bit) & 1); }

// Each probe gets its channel number x 3.
uint8_t ProbeSFCNMI(uint32_t) { return SFCNMILine != 0; }
uint8_t ProbeSFCIRQ(uint32_t) { return SFCIRQLines != 0; }
// Reads bit 7 of the shared line mask.
uint8_t ProbeSFCTimer(uint32_t) { return Bit(SFCIRQLines, 7); }
// Channels 3-6: the cartridge chips' lines 0-3.
uint8_t ProbeSFCCartridge(uint32_t arg) { return Bit(SFCIRQLines, arg / 3 - 3); }
uint8_t ProbeSFCVBlank(uint32_t) { return Bit(SFCCPUState.HVBJOY, 7); }
uint8_t ProbeSFCHBlank(uint32_t) { return Bit(SFCCPUState.HVBJOY, 6); }
uint8_t ProbeSFCNMIFlag(uint32_t) { return Bit(SFCCPUState.RDNMI, 7); }
uint8_t ProbeSFCAutoJoy(uint32_t) { return Bit(SFCCPUState.HVBJOY, 0); }
uint8_t ProbeSFCDMA(uint32_t) { return SFCCPUState.MDMAEN != 0; }
uint8_t ProbeSFCHDMA(uint32_t) { return SFCCPUState.HDMAEN != 0; }
// The NES picture unit sets the flag when a frame starts; the probe takes
// it, so each frame start shows as one high sample.
uint8_t ProbeNESFrameStart(uint32_t) {
  const uint8_t started = LogicFrameStart != 0;
  // Clearing here means a second probe in the same frame reads 0.
  LogicFrameStart = 0;
  return started;
}
uint8_t ProbeNESNMI(uint32_t) { return NESNMILine != 0; }
uint8_t ProbeNESIRQ(uint32_t) { return NESIRQLine != 0; }

// Once the buffer is full, Done is set and the event is not re-added, so recording ends.
void Sample() {
  TLogicRecorder& r = LogicRecorder;
  if (r.Count < kLogicSamples) r.Samples[r.Count++] = Logic_Probe();
  if (r.Count >= kLogicSamples) {
    r.Done = 1;
    return;
  }
  Sched_AddEvent(LogicEvent);
}

constexpr uint32_t kGreen = 0x00FF00;

// Glyphs are 8 pixels wide, and the loop stops before a character would cross the right edge. At
// most 16 rows are drawn, clipped at the bottom, and unset glyph bits are painted with
// ConsolePalette[0].
void DrawText(uint32_t* pixels, int32_t x, int32_t y, const char* text, uint32_t colour) {
  const int32_t height = ConsoleGlyphHeight < 16 ? ConsoleGlyphHeight : 16;
  for (; *text && x + 8 <= kLogicWidth; text++, x += 8) {
    // Each glyph is ConsoleGlyphHeight bytes, one per row, indexed by the unsigned character code.
    const uint8_t* glyph = &ConsoleFont[static_cast<uint8_t>(*text) * static_cast<uint32_t>(ConsoleGlyphHeight)];
    for (int32_t row = 0; row < height && y + row < kLogicHeight; row++)
      for (int32_t bit = 0; bit < 8; bit++)
        pixels[(y + row) * kLogicWidth + x + bit] = (glyph[row] & (0x80 >> bit)) ? colour : ConsolePalette[0];
  }
}

}  // namespace

// The order of the rows sets the bit order: row n is bit n of each sample. The four cartridge rows
// share one probe and rely on its argument.
constinit const TLogicChannel kLogicChannelTable[kLogicChannels] = {
    {'A', "NMI", ProbeSFCNMI},          {'B', "IRQ", ProbeSFCIRQ},          {'C', "H/V IRQ", ProbeSFCTimer},
    {'D', "CART 0", ProbeSFCCartridge}, {'E', "CART 1", ProbeSFCCartridge}, {'F', "CART 2", ProbeSFCCartridge},
    {'G', "CART 3", ProbeSFCCartridge}, {'H', "VBLANK", ProbeSFCVBlank},    {'I', "HBLANK", ProbeSFCHBlank},
    {'J', "RDNMI", ProbeSFCNMIFlag},    {'K', "AUTO JOY", ProbeSFCAutoJoy}, {'L', "DMA", ProbeSFCDMA},
    {'M', "HDMA", ProbeSFCHDMA},        {'N', "NES FRM", ProbeNESFrameStart}, {'O', "NES NMI", ProbeNESNMI},
    {'P', "NES IRQ", ProbeNESIRQ},
};

uint16_t Logic_Probe() {
  uint16_t sample = 0;
  // For example, with only NMI and VBLANK high, bits 0 and 7 are set, giving 0081.
  for (uint32_t ch = 0; ch < kLogicChannels; ch++)
    if (kLogicChannelTable[ch].Probe(ch * 3)) sample = static_cast<uint16_t>(sample | (1u << ch));
  return sample;
}

void Logic_Start() {
  // Cancelled first so that a recording already running does not leave its event queued.
  Sched_CancelEvent(LogicEvent);
  // A LogicPeriod of zero falls back to kLogicPeriod.
  const uint32_t period = CurrentMachine->LogicPeriod ? CurrentMachine->LogicPeriod : kLogicPeriod;
  Sched_SetupEvent(LogicEvent, "LOGIC", period, Sample);
  LogicRecorder.Count = 0;
  LogicRecorder.Done = 0;
  Sched_AddEvent(LogicEvent);
}

bool Logic_Draw(uint32_t scroll, uint32_t* pixels) {
  const TLogicRecorder& r = LogicRecorder;
  if (!r.Done) return false;
  if (scroll > static_cast<uint32_t>(kLogicScrollMax)) scroll = kLogicScrollMax;
  for (int32_t i = 0; i < kLogicWidth * kLogicHeight; i++) pixels[i] = 0;
  for (int32_t ch = 0; ch < kLogicChannels; ch++) {
    // Each channel takes a 16-pixel band: a high sample is a dot at row 2 and a low one at row 13.
    const int32_t top = ch * 16;
    const char letter[2] = {kLogicChannelTable[ch].Letter, 0};
    DrawText(pixels, 0, top, letter, ConsolePalette[14]);
    char name[9];
    // "%-8.8s" pads or cuts the name to exactly 8 characters.
    std::snprintf(name, sizeof name, "%-8.8s", kLogicChannelTable[ch].Name);
    DrawText(pixels, 16, top, name, ConsolePalette[7]);
    for (int32_t column = 0; column < kLogicColumns; column++) {
      const uint32_t index = scroll + static_cast<uint32_t>(column);
      const uint32_t bit = (r.Samples[index] >> ch) & 1;
      const int32_t x = kLogicLabelWidth + column;
      pixels[(top + (bit ? 2 : 13)) * kLogicWidth + x] = kGreen;
      // A change from the previous sample draws a vertical line across rows 2-13; the sample at
      // index 0 has no previous one.
      if (index > 0 && bit != ((r.Samples[index - 1] >> ch) & 1u))
        for (int32_t row = 2; row <= 13; row++) pixels[(top + row) * kLogicWidth + x] = kGreen;
    }
  }
  return true;
}

bool Logic_ReadoutText(uint32_t scroll, int32_t x, int32_t y, char binary[24], char hex[16]) {
  // x must lie on waveform columns 1 to kLogicColumns - 1, and y inside the picture.
  if (!LogicRecorder.Done || x < kLogicLabelWidth + 1 || x > kLogicLabelWidth + kLogicColumns - 1 || y < 0 ||
      y >= kLogicHeight)
    return false;
  if (scroll > static_cast<uint32_t>(kLogicScrollMax)) scroll = kLogicScrollMax;
  const uint16_t sample = LogicRecorder.Samples[scroll + static_cast<uint32_t>(x - kLogicLabelWidth)];
  // Keeps only the bit of the channel under the pointer, one 16-pixel band each: y 115 is band 7,
  // so sample 0081 masks to 0080.
  const uint16_t masked = static_cast<uint16_t>(sample & (1u << (y / 16)));
  char* out = binary;
  *out++ = 'B';
  // A space goes before each group of four bits from bit 15, giving "B 0000 0000 1000 0001" in 21
  // characters plus the terminator.
  for (int32_t bit = 15; bit >= 0; bit--) {
    if ((bit & 3) == 3) *out++ = ' ';
    *out++ = static_cast<char>('0' + ((sample >> bit) & 1));
  }
  *out = 0;
  // For example "H 0081 0080": the whole sample, then the masked bit.
  std::snprintf(hex, 16, "H %04X %04X", sample, masked);
  return true;
}

bool Logic_DrawReadout(uint32_t scroll, int32_t x, int32_t y, uint32_t* pixels) {
  char binary[24], hex[16];
  if (!Logic_ReadoutText(scroll, x, y, binary, hex)) return false;
  // Drawn 8 pixels right of the waveform, with the binary text at row 0 and the hex text at row
  // 16.
  DrawText(pixels, kLogicLabelWidth + kLogicColumns + 8, 0, binary, ConsolePalette[15]);
  DrawText(pixels, kLogicLabelWidth + kLogicColumns + 8, 16, hex, ConsolePalette[15]);
  return true;
}
