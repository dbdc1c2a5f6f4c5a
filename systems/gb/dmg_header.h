// The Game Boy cartridge header: the logo test that recognises an image,
// the loader's copy of the header and its fields as the texts of the header
// report (also printed by plivet).
#pragma once

#include <cstdint>

#include "frame/common.h"

// Image bytes $134-$14F; the global checksum ($14E-$14F, big-endian in the
// image) is kept as a native number.
struct TDMGHeader {
  uint8_t Title[16];        // $134
  uint8_t NewLicensee[2];   // $144
  uint8_t SGBFlag;          // $146
  uint8_t CartType;         // $147
  uint8_t ROMSize;          // $148
  uint8_t RAMSize;          // $149
  uint8_t Destination;      // $14A
  uint8_t OldLicensee;      // $14B: $33 = use the new code
  uint8_t Version;          // $14C
  uint8_t HeaderChecksum;   // $14D
  uint16_t GlobalChecksum;  // $14E, native order
};
static_assert(sizeof(TDMGHeader) == 28, "the Game Boy header copy is 28 bytes");

extern TDMGHeader DMGHeader;
extern const uint8_t DMGLogo[48];

// True when the 48 bytes at image + $104 are the Game Boy logo.
bool DMG_Header_LogoOK(const uint8_t* image);
// Copies image bytes $134-$14F into DMGHeader.
void DMG_Header_Copy(const uint8_t* image);
uint16_t DMG_Header_MakerCode();
bool DMG_HasRAM(uint8_t type);
bool DMG_HasBattery(uint8_t type);
uint32_t DMG_RAMBytes(uint8_t code);
void DMG_SizeText(uint64_t k, TShortStr& out);

void DMG_Header_TitleText(TShortStr& out);
void DMG_Header_CartTypeText(TShortStr& out);
void DMG_Header_ROMSizeText(TShortStr& out);
void DMG_Header_RAMSizeText(TShortStr& out);
void DMG_Header_DestinationText(TShortStr& out);
void DMG_Header_LicenseeText(TShortStr& out);
void DMG_Header_VersionText(TShortStr& out);
void DMG_Header_ComplementCheckText(TShortStr& out);
void DMG_Header_CheckSumText(TShortStr& out);
