// The SETA DSP board: a µPD96050 (the µPD77C25 core with its larger sizes)
// behind the module "SETA-DSP", its ports in banks $60-$67 and $E0-$E7, the
// window onto its data RAM (the battery store) in banks $68-$6F and $E8-$EF,
// and its two firmware images, A and B, which the user supplies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/chip.h"
#include "sfc/chips/upd77c25_core.h"

extern TChipRecord SETADSPChip;
// 0 firmware image A, 1 image B, any other value none.
extern uint8_t SETAFirmwareSelect;

constexpr uint32_t kUPD96050Period = 8192;  // ticks per instruction
constexpr uint32_t kSETABlockSize = 48;

void SETA_Attach();
void SETA_MapMemory();
void SETA_MapPorts();
// Maps the ports; the chosen image itself is read by the machine's attach
// step (SETA_ReadFirmware), once the board is known.
void SETA_LoadFirmware();
void SETA_Event();
// Takes DSPEvent out of the event list and registers "SETA", "SETR" (data
// RAM bytes 4096-8191, beyond the board's 4 KB battery file) and "DSPE".
void UPD96050_RegisterState();

void SETA_PortRead(uint32_t address);
void SETA_PortWrite(uint32_t address);
// The S-CPU's window onto the data RAM: byte address and $FFF of the store.
void UPD96050_ReadRAMByte(uint32_t address);
void UPD96050_WriteRAMByte(uint32_t address);

// The packed image: a 16-bit dictionary length L and L bytes of 3-byte
// entries, then 16384 program codes (a byte below $F0 names that entry, $Fn
// and a second byte c entry n x 256 + c), then 4096 data words. Every read
// is checked against the image; false (with the reason) when one falls
// outside or a code names no entry.
bool SETA_UnpackFirmware(const uint8_t* image, size_t size, const char*& reason);
// Clears both ROMs and reads "sfc/seta-a.bin" or "sfc/seta-b.bin" by
// SETAFirmwareSelect (as UPD77C25_ReadFirmware); any other choice leaves the
// ROMs as they are.
void SETA_ReadFirmware();

// The block "SETA" (48 bytes).
extern uint8_t SETABlock[kSETABlockSize];
void UPD96050_BeforeSave();
void UPD96050_AfterLoad();
