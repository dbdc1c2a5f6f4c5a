// The picture unit driven alone, line after line as the machine's line
// routine drives it: for the unit's tests and its benchmark.
#pragma once

#include "sfc/sfc_ppu.h"

namespace sfc_ppu_test {

// One line as the machine's line routine runs it.
inline void RunLine() {
  SFC_PPU_LineStart();
  SFC_PPU_BeginOBJEvaluation();
  if (SFCVCounter > 0 && !(SFCVBlankFlag & 0x80))
    SFCPPURenderLineProc();
  else
    SFC_PPU_BlankLine();
  SFCPPUOutputLineOffset += 8;
  SFCOBJLineCount = 0;
  if (!((INIDISP | SFCVBlankFlag) & 0x80)) SFC_PPU_EnableOBJEvaluation();
  if (SFCVCounter == 240) SFCPPUOutputLineOffset = (SETINI & 4) ? -184 : -112;
  while (SFCHCounter < 548) SFC_PPU_Tick();
  SFC_PPU_CatchUpOBJ();
  if (!(INIDISP & 0x80)) SFC_PPU_FetchOBJTiles();
  while (SFCHCounter < 682) SFC_PPU_Tick();
  SFCVCounter++;
  SFC_PPU_StepMosaic();
  SFCHCounter = 0;
}

inline void RunFrame() {
  SFCVCounter = 0;
  SFCMosaicCounter = -1;
  SFCPPUFieldOffset = (STAT78 & 0x80) ? 4 : 0;
  STAT77 &= 0x3F;
  while (SFCVCounter < SFCLinesPerFrame) RunLine();
  STAT78 ^= 0x80;
}

}  // namespace sfc_ppu_test
