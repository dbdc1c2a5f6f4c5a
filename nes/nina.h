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

// The three-letter code of a licensee number ("" when unknown).
const char* NINA_LicenseeCode(uint8_t licensee);
// Text of a region code 0-15 (code 0: the licensee's own code).
void NINA_RegionText(uint8_t region, TShortStr& out);
