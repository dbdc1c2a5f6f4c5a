// NES_Machine: where an NES or Famicom image enters the NES machine. The
// image loaders set up the cartridge page mapping from the image header and
// attach the board that the header names; the whole-machine records "NES"
// (NTSC and PAL) assemble work RAM, nametable memory, the picture output, the
// processor and the picture unit.
#pragma once

#include <cstdint>
#include <string>

#include "frame/chip.h"
#include "frame/common.h"

// 16-byte iNES header as read from the file.
struct TINESHeader {
  uint8_t Bytes[16];
};
static_assert(sizeof(TINESHeader) == 16, "iNES header is 16 bytes");

// 48-byte NINA header (file bytes 8-55).
struct TNINAHeader {
  uint8_t Bytes[48];
};
static_assert(sizeof(TNINAHeader) == 48, "NINA header is 48 bytes");

// The disk image file of the Famicom Disk System.
struct TFDSFILE {
  std::string Name;
};

extern TChipRecord NESMachineNTSC;
extern TChipRecord NESMachinePAL;
extern TINESHeader INESHeader;
extern TNINAHeader NINAHeader;
extern TFDSFILE FDSFile;
// The iNES mapper number of the loaded image, or -1 when no board unit
// exists for it (the header report then logs "Mapper not supported!").
extern int16_t INESMapperNumber;

// The image loaders. They take the image from CartImage.Data (past the file
// header) and ImageSize (the bytes that follow the header). Each returns
// false, after logging why in colour 12, when the image cannot be run: its
// header announces more ROM than the file holds or the arena has room for,
// or (disk images) the disk-system BIOS is missing. The caller must then
// stop the load; nothing that could run was attached and the mapping is
// left empty.
// Program start (the machine row's Init): the tables and event nodes of the
// processor and the picture unit, and the mapper's default hooks.
void NES_Init();

bool NES_LoadINES();
bool NES_LoadNINA();
bool NES_LoadFDS();

// The loaders' refusals, which the machine record's Check also makes
// before the running machine is ended; each is false, with the refusal
// logged, when the image cannot run. An iNES header (16 bytes) or a NINA
// header (the 48 bytes from file byte 8) against the present bytes of
// image data behind the file header; room: the arena's bytes from there
// on. The disk system needs its BIOS, "nes/disksys.rom".
bool NES_INESFits(const uint8_t* header, uint64_t present);
bool NES_NINAFits(const uint8_t* header, uint64_t present, uint64_t room);
bool NES_DiskBIOSPresent();

// Takes the disk out and puts side (0-3) in after delay scheduler ticks.
// Does nothing unless the drive "NES-FDS" is attached (nes/nes_fds.cpp).
void NES_FDS_InsertDisk(int side, int32_t delay);

// Cycle hook, PPU address hook and PPU access routines back to their
// defaults; every entry of the $4000-$40FF handler tables to nothing.
void NES_DefaultIOHandlers();
// Places an 8 KB or 16 KB NINA CHR ROM in a 32 KB CHR space filled with $FF,
// at the quarter or half given by header byte 37; returns the new size.
uint32_t NES_PlaceNINACHR(uint32_t size);

void NES_AttachMachineNTSC();
void NES_AttachMachinePAL();

// The NES as the loader, the frame loop and the shell see it (nes_system.cpp).
struct TMachineRecord;
extern const TMachineRecord NESMachineRecord;
// The properties window's serial: from the game database's record.
void Info_NESVersionText(TShortStr& out);
// The machine record chosen for NTSC or PAL is copied into this slot, and
// the slot is attached.
extern TChipRecord NESMachineSlot;
