// Stand-in for the picture unit's line steps: the counters advance and the
// V-blank edge reaches the S-CPU side; nothing is drawn.
#include "sfc/sfc_ppu_lines.h"

#include "sfc/sfc_cpu.h"
#include "sfc/sfc_ppu.h"
#include "frame/video.h"

// Holds the line counters and flags that the machine's line routine reads, with empty line steps.
// Power-on sets the frame size and blanking flag, the version setters fill the status bits, and
// each line start derives the blanking flag from the current line and passes it to the S-CPU side.
uint16_t SFCHCounter = 0;
uint16_t SFCVCounter = 0;
uint16_t SFCLinesPerFrame = 262;
uint8_t SFCVBlankFlag = 0;
uint16_t SFCMosaicCounter = 0xFFFF;
int32_t SFCPPUFieldOffset = 0;
int32_t SFCPPUOutputLineOffset = 0;
TSFCLineProc SFCPPURenderLineProc = SFC_PPU_BlankLine;
uint8_t INIDISP = 0x8F, SETINI = 0, STAT77 = 0;
uint8_t SFCOBJLineCount = 0;

void SFC_VRAM_Attach() {}
void SFC_PPU_Attach() {
  Video_SetFrameSize(512, 480);
  SFCLinesPerFrame = 262;
  SFCVBlankFlag = 0x80;
}
// Only the low nibble changes; bits 4-7 of STAT77 are kept.
void SFC_PPU_SetPPU1Version(uint8_t version) { STAT77 = static_cast<uint8_t>((STAT77 & 0xF0) | (version & 15)); }
void SFC_PPU_SetPPU2Version(uint8_t version, uint8_t pal) {
  STAT78 = static_cast<uint8_t>((version & 15) | (pal ? 0x10 : 0));
}

void SFC_PPU_LineStart() {
  uint16_t lastVisible = (SETINI & 4) ? 239 : 224;
  SFCVBlankFlag = SFCVCounter > lastVisible ? 0x80 : 0;
  SFC_CPU_SetVBlank(SFCVBlankFlag);
}
void SFC_PPU_Tick() { SFCHCounter++; }
void SFC_PPU_BeginOBJEvaluation() {}
void SFC_PPU_BlankLine() {}
void SFC_PPU_EnableOBJEvaluation() {}
void SFC_PPU_FetchOBJTiles() {}
void SFC_PPU_StepMosaic() {}
