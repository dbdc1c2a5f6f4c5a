// NINA: the texts of the NINA header for the header report and the ROM
// information dialog. Each routine fills out from NINAHeader.
#pragma once

#include "frame/common.h"

void NINA_Header_TitleText(TShortStr& out);
void NINA_Header_CartTypeText(TShortStr& out);
void NINA_Header_ROMSizeText(TShortStr& out);
void NINA_Header_RAMSizeText(TShortStr& out);
void NINA_Header_VRAMControlText(TShortStr& out);
void NINA_Header_ManufacturerText(TShortStr& out);
// shift 0: the PRG mask ROM, 4: the CHR mask ROM.
void NINA_Header_MaskROMVersionText(TShortStr& out, int shift);
void NINA_Header_CheckSumText(TShortStr& out);

