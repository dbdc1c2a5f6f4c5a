// SMS_VDP: the module "SMS-PPU", the Master System's video chip, emulated
// dot by dot. A 9-bit H counter walks a 512-entry table of per-dot actions
// (342 dots a line: 0x000-0x127, then 0x1D2-0x1FF); every pair of dots is a
// video-memory access slot whose kind comes from the mode's slot table. The
// mode-4 background and the Graphics I / II backgrounds are fetched into
// shift registers and shifted out pixel by pixel; mode-4 sprites are
// evaluated during the line, fetched in the border and drawn into a sprite
// line at the start of the next one. Finished lines go into the 512 x 480
// frame bitmap, every pixel twice and every row twice.
//
// Time: one dot is 10 scheduler ticks (the Z80's T-state is 15). Outside a
// frame's run the unit's event is one dot, as the hardware does it. While a
// frame runs (SMS_VDP_SetBatched) the dots run behind the processor: the
// event fires only at the dots where the interrupt line can change (0x1EA
// of the line with the frame request, 0x1EC where the line counter runs
// out), one tick after the dot, and every port access of the processor
// first brings the dots up to its own time (SMS_VDP_Sync); a mode-4 line
// that runs whole goes straight into its frame row. A dot due at the same
// tick as a T-state comes after it in both forms.
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/sched.h"
#include "frame/state.h"

constexpr uint32_t kSMSVDPBlockSize = 144;
// Sprite line and overlap counts: X up to 255 plus 7 pixels, rounded up.
constexpr int kSMSSpriteLine = 272;

struct TSMSVDPState {
  // ---- the "VDP1" block ----
  uint16_t H;  // dot counter; the table index is its low 9 bits
  uint16_t V;  // 9 bits
  uint8_t Reg[16];
  uint8_t CRAM[32];
  uint16_t FetchLatch;  // word address of the pending slot, then the word read
  uint16_t Address;     // bits 0-13 address, 14-15 the code bits of the last control word
  uint8_t ReadBuffer;
  uint8_t Status;  // bit 0 second control byte pending, 5 collision, 6 overflow, 7 frame interrupt
  uint8_t Code;    // 0 VRAM read, 1 VRAM write, 2 register write, 3 CRAM write
  uint8_t LatchedH;
  uint8_t LineCounter;
  uint8_t ByteSelect;   // bit 0 of the byte address of the last TMS fetch
  uint16_t Shift[6];    // pixel shift registers: planes 0-3, palette, priority
  uint8_t HScroll;      // of the current line
  uint8_t VScroll;      // latched at line 0
  uint8_t SpriteList[8];
  uint8_t SpriteCount;
  uint8_t EvalStop;     // 0x3F while evaluating, else the terminating sprite
  uint8_t SpriteX[8];
  uint8_t SpriteLine[8];
  uint8_t SpritePattern[8][4];
  uint8_t LastSprite;   // number of the last sprite examined
  uint8_t DisplayState; // 0 line 0x1FF, 1 active, 2 first line below the display, 3 blank
  uint16_t Presence;    // one 1 bit shifted in per sprite found
  uint8_t Requests;     // bit 7 frame, bit 6 line

  // ---- working values of a running line (the block "VDPX") ----
  int16_t OutputRow;    // frame row the current line goes to
  uint16_t SlotWord;    // kind (high byte) and parameter of the pending slot
  uint16_t NameEntry;   // mode 4: the name entry of the column being fetched
  uint16_t PatternAddress;  // byte address of the next pattern fetch
  uint16_t PatternPlanes01; // mode 4: planes 0-1 waiting for planes 2-3
  uint8_t NameLine;     // mode 4: line within the tile of the fetched column
  uint8_t TMSName;      // Graphics I: the name byte
  uint8_t TMSColour;    // the colour byte fetched
  uint8_t TMSCurrentColour;  // the colour of the pixels being shifted out
  uint16_t TMSOffset;   // Graphics II: pattern and colour offset of the column
  uint8_t DrawSet;      // list slots drawn at the next line's start
  uint8_t LineBuffer[256];  // colour bytes of the line's pixels (dots 8-263)
  uint8_t SpriteBuffer[kSMSSpriteLine];
  uint8_t Overlap[kSMSSpriteLine];

  // ---- derived from the registers and the standard (never saved) ----
  uint8_t Mode;           // M4 x 8 + M2 x 4 + M3 x 2 + M1
  uint8_t Background;     // how the mode draws its background
  uint8_t LinesKind;      // 0: 192 lines, 1: 224, 2: 240
  uint8_t Terminator;     // sprite Y 0xD0 ends the evaluation
  uint8_t CRAMMode4;      // colour indexes read CRAM (else the fixed table)
  const uint16_t* Slots;  // the mode's slot table (256 words)
  uint8_t PAL;            // 313-line timing
  uint8_t Batched;        // the dots run behind the processor
  uint8_t SpriteLineClear;  // 1: the sprite line and overlap counts hold only zeros
  uint32_t Pending;       // batched: dots up to and including the event's dot
  // ColorTable's entry of each colour byte (and 0x3F) twice, as two frame
  // pixels; taken when the colour table is built (power-on).
  uint64_t PixelPairs[256];
};

extern TSMSVDPState SMSVDP;
extern TChipRecord SMSVDPChip;
extern TSchedEvent SMSVDPEvent;
extern uint8_t SMSVDPBlock[kSMSVDPBlockSize];
extern TStateBlock SMSVDPStateBlock;
// Levels of the three colour components, 0 to 3.
constexpr uint8_t kSMSColourLevels[4] = {0, 85, 170, 255};
// Graphics I and II colours as colour bytes.
constexpr uint8_t kSMSTMSColours[16] = {0x00, 0x00, 0x08, 0x0C, 0x10, 0x30, 0x01, 0x3C,
                                        0x02, 0x03, 0x05, 0x0F, 0x04, 0x33, 0x15, 0x3F};

// Attach (power-on), reset, the dot event and the save block.
void SMS_VDP_PowerOn();
void SMS_VDP_Reset();
void SMS_VDP_Event();
void SMS_VDP_BeforeSave();
void SMS_VDP_AfterLoad();
// The 313-line timing.
void SMS_VDP_SetPAL();
// The fields of "VDP1" in the block's order, and of the machine's block
// "VDPX": the working values of a running line (output row, slot word,
// fetch words, line buffers).
void SMS_VDP_PackState(TStatePack& p);
constexpr uint32_t kSMSVDPExtraSize = 2 * 6 + 5 + 256 + 2 * kSMSSpriteLine;
void SMS_VDP_PackExtra(TStatePack& p);
// What of a "VDP1" or "VDPX" record the chip cannot take (nullptr: all of
// it): a V counter, access code, byte select, sprite count or display
// state; an output row outside a frame or a line within a tile past 7.
const char* SMS_VDP_CheckState(const uint8_t* data, uint32_t size);
const char* SMS_VDP_CheckExtra(const uint8_t* data, uint32_t size);
// After "VDPX" was unpacked: the sprite line is the loaded one.
void SMS_VDP_ExtraLoaded();
// The output row follows the V counter; the slot word and the line's fetch
// words are cleared (a reset, the PAL switch, and a load until "VDPX"
// brings them).
void SMS_VDP_DeriveWorkingValues();

// "VDPF": the frame bitmap's 480 rows as colour bytes, a pixel pair each
// (0x40: a pixel of the bitmap as cleared, no colour of the table), so the
// rows a load does not reach before the frame is presented are the saved
// ones. A file without it leaves the rows cleared.
constexpr uint32_t kSMSPictureRows = 480;
constexpr uint32_t kSMSPictureBlockSize = kSMSPictureRows * 256;
extern TStateBlock SMSPictureBlock;

// Ports: the data port (0x80), the control port and status (0x81), the V
// counter (0x40) and the latched H counter (0x41). Each brings the dots up
// to the processor's time first.
void SMS_VDP_WriteData(uint32_t port);
void SMS_VDP_WriteControl(uint32_t port);
void SMS_VDP_ReadData(uint32_t port);
void SMS_VDP_ReadStatus(uint32_t port);
void SMS_VDP_ReadV(uint32_t port);
void SMS_VDP_ReadH(uint32_t port);
// Latched H := (H counter shr 1) and 0xFF (the I/O control's TH edge).
void SMS_VDP_LatchH();

// Runs the dots due before the current scheduler time (batched form).
void SMS_VDP_Sync();
// Switches between one event a dot and the batched form at the current
// time; leaving the batched form first brings the dots up to date.
void SMS_VDP_SetBatched(bool batched);
// Ticks from now to the next dot not yet run, and the reverse: the unit's
// event set up so that this dot comes next (for the machine's state block).
uint32_t SMS_VDP_TicksToNextDot();
void SMS_VDP_ScheduleNextDot(uint32_t ticks);

// The colour byte of a colour index through the current CRAM mapping (CRAM
// in mode 4, the fixed Graphics I / II table otherwise).
uint8_t SMS_VDP_ReadCRAM(uint8_t index);
// Each byte and 0x3F looked up in ColorTable (for the viewers).
void SMS_VDP_PaletteToRGB(int count, const uint8_t* colours, uint32_t* pixels);
// ColorTable from the component levels, then "sms/palette.bin" when present.
void SMS_VDP_BuildColorTable();
// Mode, CRAM mapping and interrupt line from the registers.
void SMS_VDP_Recompute();
// Lines of the display in the current mode (192, 224 or 240).
int SMS_VDP_DisplayLines();
// Whether the V counter takes this value in a frame of the current mode: up
// to the mode's jump value, then from where the jump puts it (0x1D5 for
// 192 lines NTSC) to 0x1FF.
bool SMS_VDP_HasLine(int32_t line);
