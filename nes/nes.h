// What the NES / Famicom machine offers the loader, the frame loop and the
// shell. The units behind these declarations live in nes/.
#pragma once

#include <cstdint>
#include <string>

#include "frame/chip.h"
#include "frame/common.h"

// 16-byte iNES header as read from the file.
struct TINESHeader {
  uint8_t Bytes[16];
};
// 48-byte NINA header (file bytes 8-55).
struct TNINAHeader {
  uint8_t Bytes[48];
};
// The disk image file of the Famicom Disk System.
struct TFDSFILE {
  std::string Name;
};

extern TChipRecord NESMachineNTSC;
extern TChipRecord NESMachinePAL;
extern TINESHeader INESHeader;
extern TNINAHeader NINAHeader;
extern TFDSFILE FDSFile;
extern int16_t NESMapperNumber;  // -1 when no board exists for the image's mapper

void NES_LoadINES();
void NES_LoadNINA();
void NES_LoadFDS();
void NES_LoadPalette(const std::string& fileName);
int32_t NES_APU_ClocksForSamples(int32_t samples);
int32_t NES_APU_ReadSamples(int16_t* dest, int32_t maxSamples);
void NES_FDS_InsertDisk(int side, uint32_t delay);

void NINA_Header_TitleText(TShortStr& out);
void NINA_Header_CartTypeText(TShortStr& out);
void NINA_Header_ROMSizeText(TShortStr& out);
void NINA_Header_RAMSizeText(TShortStr& out);
void NINA_Header_VRAMControlText(TShortStr& out);
void NINA_Header_ManufacturerText(TShortStr& out);
void NINA_Header_MaskROMVersionText(TShortStr& out, int shift);
void NINA_Header_CheckSumText(TShortStr& out);

void NES_Write4016(uint32_t address);
void NES_Read4016(uint32_t address);
void NES_Read4017(uint32_t address);
