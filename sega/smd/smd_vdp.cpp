/*
 * Runs the video chip's timing and port protocol for the 68000. One scheduler event visits only
 * the acting dots of each line, counting lines, moving the display state and handing the vertical
 * interrupt to the processor, with HNext naming the dot it acts at. Port writes set Code and
 * Address through control words, then data writes store into video or colour RAM. Save and load
 * move SMDVDP through "VDP2" and rebuild the event and ColorTable from it.
 */
#include "sega/smd/smd_vdp.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/video.h"
#include "sega/smd/smd.h"
#include "sega/smd/smd_cpu.h"

TSMDVDPState SMDVDP;
TSchedEvent SMDVDPEvent;
uint8_t SMDVDPStateData[kSMDVDPStateSize];
TStateBlock SMDVDPStateBlock;

constinit TChipRecord SMDVDPChip = Chip_Record("SMD-PPU", SMD_VDP_PowerOn, nullptr, SMD_VDP_Reset);

namespace {

// The dots of a line that act.
constexpr uint16_t kDotRequest = 0x1E6;
constexpr uint16_t kDotLine = 0x1E8;
constexpr uint16_t kDotInterrupt = 0x1EA;
constexpr uint16_t kDotDisplay = 0x1EC;
constexpr uint16_t kDotsPerLine = 512;

constexpr uint8_t kCodePending = 0x80;
constexpr uint8_t kCodeVRAMWrite = 1;
constexpr uint8_t kCodeCRAMWrite = 3;
constexpr uint16_t kStatusVBlank = 0x0008;
constexpr uint16_t kStatusAfterReset = 0x3400;

// Dots from counter value h to the first acting dot at or after it.
uint16_t DotsToActing(uint16_t h) {
  // Example: h $1E7 gives 1 (to $1E8); h $1ED gives $1E6 + 512 - $1ED = 505, reaching the next
  // line's $1E6. Only h's low 9 bits count.
  const uint16_t index = h & 0x1FF;
  if (index <= kDotRequest) return static_cast<uint16_t>(kDotRequest - index);
  if (index <= kDotDisplay) return index & 1;  // $1E7 -> $1E8, $1E9 -> $1EA ...
  return static_cast<uint16_t>(kDotRequest + kDotsPerLine - index);
}

// The event again, with the next dot (counter h) one dot from now.
void ScheduleFrom(uint16_t h) {
  const uint16_t n = DotsToActing(h);
  // HNext is never masked; 65536 is a multiple of 512, so its low 9 bits stay the dot number
  // through 16-bit wrap. From h 0 the event acts at $1E6, 487 dots (4870 ticks) away.
  SMDVDP.HNext = static_cast<uint16_t>(h + n);
  Sched_CancelEvent(SMDVDPEvent);
  SMDVDPEvent.Delay = kSMDTicksPerDot * (n + 1u);
  Sched_InsertEvent(&SMDVDPEvent);
}

void Event() {
  TSMDVDPState& v = SMDVDP;
  const uint16_t index = v.HNext & 0x1FF;
  switch (index) {
    case kDotRequest:
      // Raised 506 dots after $1EC set the first-blank state, while V still reads $F0; the $1EA
      // four dots later hands it over.
      if (v.Display == SMD_DISPLAY_FIRST_BLANK) {
        v.Request |= 0x80;
        v.Display = SMD_DISPLAY_VBLANK;
      }
      break;
    case kDotLine:
      v.V = (v.V + 1) & 0x1FF;
      break;
    case kDotInterrupt:
      // With register 1 bit 5 clear the request stays set until a later $1EA finds the bit set;
      // handing it clears it.
      if ((v.Reg[1] & 0x20) && (v.Request & 0x80)) {
        v.Request &= 0x7F;
        SMD_CPU_RequestInterrupt(6);
      }
      break;
    default:  // kDotDisplay
      if (v.V == 0xF0) {
        v.Display = SMD_DISPLAY_FIRST_BLANK;
        v.Status |= kStatusVBlank;
      } else if (v.V == 0) {
        v.Display = SMD_DISPLAY_ACTIVE;
        v.Status &= static_cast<uint16_t>(~kStatusVBlank);
      } else if (v.V == 0x1FF) {
        v.Display = SMD_DISPLAY_LAST_LINE;
      }
      break;
  }
  // After $1EC the next acting dot is the next line's $1E6, 512 - 6 = 506 dots (5060 ticks) away;
  // the others are 2 dots apart.
  const uint16_t gap = index == kDotDisplay ? kDotsPerLine - (kDotDisplay - kDotRequest) : 2;
  v.HNext = static_cast<uint16_t>(v.HNext + gap);
  SMDVDPEvent.Delay = kSMDTicksPerDot * gap;
  Sched_InsertEvent(&SMDVDPEvent);
}

// Video RAM as 64 KB: the second byte of a word at $FFFF is at $0000.
inline uint8_t* VRAM() { return VideoRAM; }

uint16_t ReadVRAMWord(uint16_t a) {
  return static_cast<uint16_t>(VRAM()[a] << 8 | VRAM()[static_cast<uint16_t>(a + 1)]);
}

void RebuildColorTable() {
  for (int i = 0; i < 64; i++) ColorTable[i] = SMD_VDP_ColourOf(SMDVDP.CRAM[i]);
}

// A pending first word takes priority, so a following $8xxx is read as a second word. Otherwise
// %10 in bits 15-14 sets register (bits 12-8) to the low byte. A first word gives code bits 1-0
// and address bits 13-0; the second adds address bits 15-14 and code bits 5-2 from bits 7-4,
// clearing the pending bit. Example: $C000 then $0000 gives code 3, colour RAM at 0.
void WriteControl(uint16_t w) {
  TSMDVDPState& v = SMDVDP;
  if (v.Code & kCodePending) {
    v.Address = static_cast<uint16_t>(v.Address | ((w & 3) << 14));
    v.Code = static_cast<uint8_t>(((w & 0xF0) >> 2) | (v.Code & 3));
  } else if ((w & 0xC000) == 0x8000) {
    v.Reg[(w >> 8) & 0x1F] = static_cast<uint8_t>(w);
  } else {
    v.Code = static_cast<uint8_t>((w >> 14) | kCodePending);
    v.Address = w & 0x3FFF;
  }
}

// The address advances by register 15 while the store uses the old one; masking the pending bit
// lets a data write between the two control words use the first word's code.
void WriteData(uint16_t w) {
  TSMDVDPState& v = SMDVDP;
  const uint16_t a = v.Address;
  v.Address = static_cast<uint16_t>(a + v.Reg[15]);
  switch (v.Code & 0x7F) {
    case kCodeVRAMWrite:
      VRAM()[a] = static_cast<uint8_t>(w >> 8);
      VRAM()[static_cast<uint16_t>(a + 1)] = static_cast<uint8_t>(w);
      break;
    case kCodeCRAMWrite: {
      // Address bits 6-1 pick the word: $82, $83 and $102 all give entry 1.
      const int index = (a & 0x7E) >> 1;
      v.CRAM[index] = w;
      ColorTable[index] = SMD_VDP_ColourOf(w);
      break;
    }
    default:  // reads, the other memories and the DMA forms
      break;
  }
}

void BeforeSave() { SMD_VDP_Pack(SMDVDPStateData); }

const char* Check(const uint8_t* data, uint32_t) { return SMD_VDP_Check(data); }

// The record was checked before the file was applied.
void AfterLoad() {
  SMD_VDP_Unpack(SMDVDPStateData);
  Sched_Rebase();
}

}  // namespace

// Example: $0EEE gives 7 in each field and $E0E0E0; the top step is 224.
uint32_t SMD_VDP_ColourOf(uint16_t word) {
  const uint32_t r = (word >> 1) & 7, g = (word >> 5) & 7, b = (word >> 9) & 7;
  return (r * 32) << 16 | (g * 32) << 8 | (b * 32);
}

void SMD_VDP_PowerOn() {
  Video_SetFrameSize(512, 480);
  SMDVDP = TSMDVDPState{};
  RebuildColorTable();
  Sched_SetupEvent(SMDVDPEvent, "SMD-PPU", kSMDTicksPerDot, Event);
  ScheduleFrom(0);
  Bus_SetHandlers(0xC0, 0xDF, SMD_VDP_ReadPort, SMD_VDP_WritePort);
  State_InitBlock(SMDVDPStateBlock, "VDP2", SMDVDPStateData, kSMDVDPStateSize, AfterLoad, BeforeSave);
  SMDVDPStateBlock.Check = Check;
  State_RegisterBlock(SMDVDPStateBlock);
}

void SMD_VDP_Reset() { SMDVDP.Status = kStatusAfterReset; }

void SMD_VDP_ReadPort(uint32_t address) {
  TSMDVDPState& v = SMDVDP;
  switch (address & 0x1F) {
    case 0x00:
    case 0x02:
      // Fetches from video RAM whatever Code says; the odd offsets then give this word's low byte
      // without a fetch or advance.
      v.ReadBuffer = ReadVRAMWord(v.Address);
      v.Address = static_cast<uint16_t>(v.Address + v.Reg[15]);
      DataBus = static_cast<uint8_t>(v.ReadBuffer >> 8);
      break;
    case 0x01:
    case 0x03: DataBus = static_cast<uint8_t>(v.ReadBuffer); break;
    case 0x04: DataBus = static_cast<uint8_t>(v.Status >> 8); break;
    case 0x05: DataBus = static_cast<uint8_t>(v.Status); break;
    default: DataBus = 0; break;
  }
}

void SMD_VDP_WritePort(uint32_t address) {
  switch (address & 0x1F) {
    case 0x00:
    case 0x02: WriteData(SMDWriteValue); break;
    case 0x04:
    case 0x06: WriteControl(SMDWriteValue); break;
    default: break;
  }
}

void SMD_VDP_PeekPort(uint32_t address) {
  switch (address & 0x1F) {
    case 0x00:
    case 0x02: DataBus = VRAM()[SMDVDP.Address]; break;
    default: SMD_VDP_ReadPort(address); break;
  }
}

uint16_t SMD_VDP_HCounter() {
  // Example: right after ScheduleFrom(0), HNext is $1E6 and 4870 ticks remain, so k is 487 and the
  // counter reads 0; with 1 to 10 ticks left it reads HNext.
  if (!Sched_IsPending(SMDVDPEvent)) return SMDVDP.HNext;
  const uint32_t r = SMDVDPEvent.Due - SchedTime;
  // Dots still to run up to the acting one; a dot due now has run (the
  // chip's events come before the processor's at the same time).
  const uint32_t k = r == 0 ? 1 : (r + kSMDTicksPerDot - 1) / kSMDTicksPerDot;
  return static_cast<uint16_t>(SMDVDP.HNext - k + 1);
}

uint32_t SMD_VDP_EventDelay() {
  return Sched_IsPending(SMDVDPEvent) ? SMDVDPEvent.Due - SchedTime : 0;
}

bool SMD_VDP_ActingDotFor(uint16_t h, uint32_t delay, uint16_t& hNext) {
  // h $1E7 with delay 15 gives k 2 and hNext $1E8; delay 25 gives k 3 and false.
  const uint32_t k = delay == 0 ? 1 : (delay + kSMDTicksPerDot - 1) / kSMDTicksPerDot;
  if (k - 1 != DotsToActing(h)) return false;
  hNext = static_cast<uint16_t>(h + k - 1);
  return true;
}

void SMD_VDP_Pack(uint8_t out[kSMDVDPStateSize]) {
  const TSMDVDPState& v = SMDVDP;
  // The stored H counter is the current one, not HNext; Unpack rebuilds the event from it through
  // ScheduleFrom.
  Common_PutLE16(out + 0, SMD_VDP_HCounter());
  Common_PutLE16(out + 2, v.V);
  for (int i = 0; i < 32; i++) out[4 + i] = v.Reg[i];
  for (int i = 0; i < 64; i++) Common_PutLE16(out + 36 + 2 * i, v.CRAM[i]);
  Common_PutLE16(out + 164, v.Status);
  Common_PutLE16(out + 166, v.Address);
  out[168] = v.Code;
  out[169] = v.Display;
  out[170] = v.Request;
}

const char* SMD_VDP_Check(const uint8_t in[kSMDVDPStateSize]) {
  if (Common_GetLE16(in + 2) > 0x1FF) return "line out of range";
  if (in[169] > SMD_DISPLAY_VBLANK) return "display state out of range";
  if ((in[170] & 0x7F) != 0) return "interrupt request out of range";
  if ((in[168] & 0x40) != 0) return "access code out of range";
  return nullptr;
}

bool SMD_VDP_Unpack(const uint8_t in[kSMDVDPStateSize]) {
  // Checking first leaves the chip untouched when a record is refused.
  if (SMD_VDP_Check(in)) return false;
  TSMDVDPState& v = SMDVDP;
  const uint16_t h = Common_GetLE16(in + 0);
  v.V = Common_GetLE16(in + 2);
  for (int i = 0; i < 32; i++) v.Reg[i] = in[4 + i];
  for (int i = 0; i < 64; i++) v.CRAM[i] = Common_GetLE16(in + 36 + 2 * i);
  v.Status = Common_GetLE16(in + 164);
  v.Address = Common_GetLE16(in + 166);
  v.Code = in[168];
  v.Display = in[169];
  v.Request = in[170];
  RebuildColorTable();
  ScheduleFrom(h);
  return true;
}

void SMD_VDP_GetRegisters(uint8_t out[32]) {
  for (int i = 0; i < 32; i++) out[i] = SMDVDP.Reg[i];
}

void SMD_VDP_PaletteToRGB(int32_t count, const uint8_t* source, uint32_t* pixels) {
  // The $3F mask keeps each index within ColorTable's 64 entries.
  for (int32_t i = 0; i < count; i++) pixels[i] = ColorTable[source[i] & 0x3F];
}
