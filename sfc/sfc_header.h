// The internal header of a Super Famicom cartridge: finding it in a plain
// image, the normalised copy the machine set-up works from, and its fields
// as the texts of the header report.
#pragma once

#include <cstdint>

#include "frame/common.h"

// The 48 bytes a cartridge holds at $FFB0-$FFDF; words little-endian.
struct TSFCHeader {
  uint8_t MakerCode[2];    // $FFB0
  uint8_t GameCode[4];     // $FFB2
  uint8_t Reserved[7];     // $FFB6
  uint8_t ExpansionRAM;    // $FFBD: size code
  uint8_t SpecialVersion;  // $FFBE
  uint8_t SubType;         // $FFBF
  uint8_t Title[21];       // $FFC0
  uint8_t MapMode;         // $FFD5
  uint8_t CartType;        // $FFD6: low nibble contents, high nibble coprocessor family
  uint8_t ROMSize;         // $FFD7
  uint8_t RAMSize;         // $FFD8
  uint8_t Destination;     // $FFD9: region code
  uint8_t OldMaker;        // $FFDA: $33 = extended header valid
  uint8_t Version;         // $FFDB
  uint8_t Complement[2];   // $FFDC
  uint8_t Checksum[2];     // $FFDE
};
static_assert(sizeof(TSFCHeader) == 48, "the internal header is 48 bytes");

extern TSFCHeader SFCHeaderCopy;
// Image offset of the header that SFCHeader_Locate chose.
extern uint32_t HeaderOffset;

// The image offset of the internal header: 0x7FB0, 0xFFB0 or 4 MB + 0xFFB0.
// Reads up to 4 MB + 64 KB from image.
uint32_t SFCHeader_Locate(const uint8_t* image);
// Fills SFCHeaderCopy from 48 bytes; an old-style header gets its one-byte
// maker code as two hex characters and the extended-header mark.
void SFCHeader_Load(const uint8_t* source);
bool SFCHeader_BatteryFlags();
bool SFCHeader_HasRAM();
// The coprocessor family (high nibble of the type) when the low nibble is 3
// or more, else 255.
uint8_t SFCHeader_Coprocessor();

void SFCHeader_GetTitle(TShortStr& out);
void SFCHeader_GetMapModeText(TShortStr& out);
void SFCHeader_GetTypeText(TShortStr& out);
void SFCHeader_GetChipText(TShortStr& out);
void SFCHeader_GetROMSizeText(TShortStr& out);
void SFCHeader_GetRAMSizeText(TShortStr& out);
void SFCHeader_GetRegionText(TShortStr& out);
void SFCHeader_GetMakerText(TShortStr& out);
void SFCHeader_GetVersionText(TShortStr& out);
void SFCHeader_GetComplementText(TShortStr& out);
void SFCHeader_GetChecksumText(TShortStr& out);
void SFCHeader_KBitText(uint32_t kilobits, TShortStr& out);
