// The Game Boy Advance cartridge header: the logo test, the loader's copy
// of the header and its texts for the header report.
#pragma once

#include <cstdint>

#include "frame/common.h"

// Image bytes $A0-$BF: title (12), game code (4), maker code (2), the rest;
// the software version is byte 28.
extern uint8_t AGBHeader[32];
extern const uint8_t AGBLogo[156];

// True when the 156 bytes at image + 4 are the logo.
bool AGB_Header_LogoOK(const uint8_t* image);
void AGB_Header_TitleText(TShortStr& out);
void AGB_Header_GameCodeText(TShortStr& out);
void AGB_Header_VersionText(TShortStr& out);
void AGB_Header_MakerText(TShortStr& out);
