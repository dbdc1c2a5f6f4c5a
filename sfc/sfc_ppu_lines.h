// The picture unit's line steps and line state that the machine's line
// routine and the S-CPU side call. The picture unit provides them; until it
// is linked in, sfc_ppu_lines_stub.cpp stands in with the counters and the
// V-blank edge only.
#pragma once

#include <cstdint>

using TSFCLineProc = void (*)();

extern uint16_t SFCHCounter;       // S-CPU clocks within the line, 0-682
extern uint16_t SFCVCounter;       // current line, 0-261
extern uint16_t SFCLinesPerFrame;  // 262 for NTSC and PAL alike
extern uint8_t SFCVBlankFlag;      // $80 on lines below the visible area
extern uint16_t SFCMosaicCounter;
extern int32_t SFCPPUFieldOffset;
extern int32_t SFCPPUOutputLineOffset;
extern TSFCLineProc SFCPPURenderLineProc;
extern uint8_t INIDISP, SETINI, STAT77;
extern uint8_t SFCOBJLineCount;    // count of SFCOBJLineList

// Video memory: the low bytes of the 32768 words, then the high bytes.
void SFC_VRAM_Attach();
void SFC_PPU_Attach();
void SFC_PPU_SetPPU1Version(uint8_t version);
void SFC_PPU_SetPPU2Version(uint8_t version, uint8_t pal);

void SFC_PPU_LineStart();
void SFC_PPU_Tick();
void SFC_PPU_BeginOBJEvaluation();
void SFC_PPU_BlankLine();
void SFC_PPU_EnableOBJEvaluation();
void SFC_PPU_FetchOBJTiles();
void SFC_PPU_StepMosaic();
