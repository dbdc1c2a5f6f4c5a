// The cartridge boards: one module record per board, attached through the
// mapper-number and board-class tables of nes/nes_machine.cpp. Every record
// is built at compile time (Chip_Record), so it holds its values from
// program start. A board's record lives in the unit named after it; the
// one-latch boards are rows of the table in discrete.cpp.
//
// A new board is one unit here (or one row of the latch table), its record
// below, and a row of the mapper-number table.
#pragma once

#include <cstdint>

#include "frame/chip.h"

// ---- discrete.cpp: NROM and the one-latch boards ----
extern TChipRecord NROMChip;    // "NROM": no register; battery RAM at $6000-$7FFF
extern TChipRecord UNROMChip;   // "UNROM": 16 KB at $8000 (bits 2-0), bank 7 fixed; bus conflicts
extern TChipRecord UOROMChip;   // "UOROM" (iNES 2): 16 KB at $8000 (bits 3-0), bank 15 fixed; bus conflicts
extern TChipRecord UN1ROMChip;  // "UN1ROM" (iNES 94): 16 KB at $8000 (bits 4-2), bank 7 fixed; bus conflicts
extern TChipRecord CNROMChip;   // "CNROM" (iNES 3): 8 KB CHR (bits 1-0); bus conflicts; bits 5-4 kept
extern TChipRecord CPROMChip;   // "CPROM" (iNES 13): 16 KB CHR RAM, 4 KB bank at $1000; bus conflicts
extern TChipRecord BNROMChip;   // "BNROM" (iNES 34): 32 KB PRG (bits 2-0); bus conflicts
extern TChipRecord GNROMChip;   // "GNROM" (iNES 66): 32 KB PRG (bits 5-4), 8 KB CHR (bits 1-0)
extern TChipRecord AOROMChip;   // "AOROM" (iNES 7): 32 KB PRG (bits 2-0), one screen (bit 4)
extern TChipRecord AMROMChip;   // "AMROM": 32 KB PRG (bits 1-0), one screen (bit 4); bus conflicts
extern TChipRecord ANROMChip;   // "ANROM": 32 KB PRG (bits 1-0), one screen (bit 4)
extern TChipRecord AN1ROMChip;  // "AN1ROM": 32 KB PRG (bit 0), one screen (bit 4)

// ---- mmc1.cpp: SKEPROM, the generic MMC1 board ----
extern TChipRecord MMC1Chip;           // "Nintendo MMC1" (iNES 1)
extern TChipRecord MMC1RAMEnableChip;  // "Nintendo MMC1" whose RAM PRG bit 4 switches off
extern TChipRecord MMC1NINAChip;       // "Nintendo MMC1", the NINA loader's copy of MMC1Chip
// serom.cpp: 32 KB of PRG ROM seen whole; no RAM.
extern TChipRecord SEROMChip;  // "SEROM"
extern TChipRecord SHROMChip;  // "SHROM", the same board
// snrom.cpp: 8 KB CHR RAM, battery RAM that CHR0 bit 4 switches off.
extern TChipRecord SNROMChip;  // "SNROM"
// sorom.cpp: two 8 KB RAMs chosen by CHR0 bit 3.
extern TChipRecord SOROMChip;  // "SOROM"
// surom.cpp: 512 KB of PRG ROM, CHR0 bit 4 picks the 256 KB half.
extern TChipRecord SUROMChip;  // "SUROM"
// sxrom.cpp: SUROM's PRG banking plus 32 KB of battery RAM.
extern TChipRecord SXROMChip;  // "SXROM"
// szrom.cpp: 4-bit CHR banks, two 8 KB RAMs chosen by CHR0 bit 4.
extern TChipRecord SZROMChip;  // "SZROM"

// ---- mmc3.cpp: TKEPROM, the generic MMC3 board with battery RAM ----
extern TChipRecord MMC3Chip;  // "Nintendo MMC3" (iNES 4, and 47 with a "74161")
// tqrom.cpp: CHR ROM and 8 KB of CHR RAM side by side (bank bit 6).
extern TChipRecord TQROMChip;  // "TQROM"
// tvrom.cpp: four-screen nametables.
extern TChipRecord TR1ROMChip;  // "TR1ROM"
extern TChipRecord TVROMChip;   // "TVROM"
// txsrom.cpp: nametable pages follow bit 7 of the CHR bank registers.
extern TChipRecord TLSROMChip;  // "TLSROM"
extern TChipRecord TKSROMChip;  // "TKSROM" (iNES 118), with battery RAM
void TxSROM_Mirror();

// ---- mmc6.cpp: HKROM, the MMC6 board ----
extern TChipRecord MMC6Chip;  // "Nintendo MMC6"

// ---- mmc2.cpp / mmc4.cpp: the latch-switched CHR chips ----
extern TChipRecord PNROMChip;  // "PNROM" (iNES 9)
extern TChipRecord MMC4Chip;   // "Nintendo MMC4" (iNES 10), FKROM

// ---- Konami VRC boards (vrc.cpp holds the shared wiring and IRQ counter) ----
extern TChipRecord VRC1Chip;       // "Konami VRC" (iNES 75)
extern TChipRecord VRC2Chip23;     // "Konami VRCII" (iNES 23), A0 bit 0, A1 bit 1
extern TChipRecord VRC2Chip22;     // "Konami VRCII" (iNES 22), A0 bit 1, A1 bit 0, CHR shr 1
extern TChipRecord VRC2ChipNINA;   // "Konami VRCII", A0 bit 1, A1 bit 0
extern TChipRecord VRC3Chip;       // "Konami VRCIII" (iNES 73)
extern TChipRecord VRC4Chip25;     // "Konami VRCIV" (iNES 25), wiring $01
extern TChipRecord VRC4ChipNINA1;  // "Konami VRCIV", wiring $32
extern TChipRecord VRC4Chip27;     // "Konami VRCIV" (iNES 27), wiring $23
extern TChipRecord VRC4Chip21;     // "Konami VRCIV" (iNES 21), wiring $21
extern TChipRecord VRC4ChipNINA4;  // "Konami VRCIV", wiring $76
extern TChipRecord VRC6Chip24;     // "Konami VRCVI" (iNES 24), wiring $10
extern TChipRecord VRC6Chip26;     // "Konami VRCVI" (iNES 26), wiring $01
extern TChipRecord VRC7Chip85;     // "Konami VRCVII" (iNES 85), A0 from bit 4
extern TChipRecord VRC7ChipNINA1;  // "Konami VRCVII", A0 from bit 3

// ---- Jaleco (jaleco.h: register records) ----
extern TChipRecord SS88006Chip;  // "Jaleco SS88006" (iNES 18)
extern TChipRecord JF11Chip;     // "Jaleco JF-11" (iNES 140)
extern TChipRecord JF13Chip;     // "Jaleco JF-13" (iNES 86)
extern TChipRecord JF16Chip;     // "Jaleco JF-16"
extern TChipRecord JF17Chip;     // "Jaleco JF-17" (iNES 72)
extern TChipRecord JF19Chip;     // "Jaleco JF-19" (iNES 92)

// ---- Irem (irem.h) ----
extern TChipRecord TAMS1Chip;  // "Irem TAM-S1" (iNES 97)
extern TChipRecord IF09Chip;   // "Irem IF-09" (iNES 77)
extern TChipRecord IF12Chip;   // "Irem IF-12" (iNES 78)
extern TChipRecord G101Chip;   // "Irem G-101" (iNES 32)
extern TChipRecord H3001Chip;  // "Irem H-3001" (iNES 65)

// ---- Taito (taito.h) ----
extern TChipRecord X1005Chip80;   // "Taito X1-005" (iNES 80)
extern TChipRecord X1005Chip207;  // "Taito X1-005" (iNES 207), nametables from CHR bit 7
extern TChipRecord X1017Chip;     // "Taito X1-017" (iNES 82)
extern TChipRecord TC0190Chip;    // "Taito TC0190" (iNES 33)
extern TChipRecord TC0350Chip;    // "Taito TC0350" (iNES 48)
extern TChipRecord TC0690Chip;    // "Taito TC0690"
extern TChipRecord PAL16R4Chip;   // "PAL16R4", after the TC0190

// ---- Camerica (camerica.cpp) ----
extern TChipRecord BF9093Chip;  // "Camerica BF9093" (iNES 71)
extern TChipRecord BF9096Chip;  // "Camerica BF9096" (iNES 232)
extern TChipRecord BF9097Chip;  // "Camerica BF9097"
extern uint8_t CamericaRegs[2];

// ---- Namcot (namcot.h) ----
extern TChipRecord N163Chip;            // "Namcot 163" (iNES 19)
extern TChipRecord N108Chip206;         // "Namcot 108" (iNES 206)
extern TChipRecord N108ChipFourScreen;  // "Namcot 108", four-screen (NINA)
extern TChipRecord N108Chip76;          // "Namcot 108" (iNES 76), MT
extern TChipRecord N108Chip88;          // "Namcot 108" (iNES 88), DM
extern TChipRecord N108Chip154;         // "Namcot 108" (iNES 154), DM single-screen
extern TChipRecord N108Chip95;          // "Namcot 108" (iNES 95), DB
extern TChipRecord N175Chip;            // "Namcot 175"
extern TChipRecord N340Chip;            // "Namcot 340" (iNES 210)

// ---- Sunsoft (sunsoft.h) ----
extern TChipRecord Sunsoft1CChip;  // "Sunsoft-1" (iNES 184), CHR variant
extern TChipRecord Sunsoft1PChip;  // "Sunsoft-1", PRG variant (NINA)
extern TChipRecord Sunsoft2Chip;   // "Sunsoft-2" (iNES 89, 93)
extern TChipRecord Sunsoft3Chip;   // "Sunsoft-3" (iNES 67)
extern TChipRecord Sunsoft4Chip;   // "Sunsoft-4" (iNES 68)
extern TChipRecord Sunsoft5Chip;   // "Sunsoft-5" (iNES 69)
extern TChipRecord FME7Chip;       // "Sunsoft FME-7" (NINA)

// ---- Tengen (rambo1.h) ----
extern TChipRecord Rambo1Chip;  // "Tengen Rambo-1" (iNES 64)

// ---- Bandai (bandai.h) ----
extern TChipRecord FCG2Chip;      // "Bandai FCG-2" (iNES 16)
extern TChipRecord LZ93D50Chip;   // "Bandai LZ93D50" (iNES 159, with "X24C01P")
extern TChipRecord JUMP2Chip;     // "Bandai LZ93D50" (iNES 153), JUMP2 with battery RAM
extern TChipRecord DATACHChip;    // "Bandai DATACH" (iNES 157, with "X24C02P")
extern TChipRecord X24C01PChip;   // "X24C01P", 128-byte EEPROM
extern TChipRecord X24C02PChip;   // "X24C02P", 256-byte EEPROM
extern TChipRecord OekaKidsChip;  // "Bandai OEKAKIDS" (iNES 96)

// ---- logic74.cpp: discrete-logic latch boards and multicarts ----
extern TChipRecord AVEChip79;        // "74*174/138" (iNES 79)
extern TChipRecord AVEChip113;       // "74*174/138" (iNES 113), mirroring from bit 7
extern TChipRecord LS139Chip;        // "74*139/74" (iNES 87)
extern TChipRecord LS161_32Chip;     // "74*161/32"
extern TChipRecord LS161_138Chip;    // "74*161/138" (iNES 38)
extern TChipRecord Action52Chip;     // "ACTION 52" (iNES 228)
extern TChipRecord RumbleChip;       // "Rumble Station" (iNES 46)
extern TChipRecord ColorDreamsChip;  // "CDI_REVA" (iNES 11)
extern TChipRecord M152Chip70;       // "74*161/161/32" (iNES 70)
extern TChipRecord M152Chip152;      // "74*161/161/32" (iNES 152), single screen from bit 7
extern TChipRecord M180Chip;         // "UNROM" (iNES 180)
extern TChipRecord M240Chip;         // "Mapper 240"
extern uint8_t Logic74Latch[2];

// ---- small_boards.cpp ----
extern TChipRecord TC112Chip;   // "TC-112" (iNES 193)
extern TChipRecord PT8154Chip;  // "PT8154" (iNES 189)
extern TChipRecord M112Chip;    // "Mapper 112"
extern TChipRecord M246Chip;    // "Mapper 246"
extern TChipRecord M47Chip;     // "74161", after "Nintendo MMC3" for iNES 47
extern uint8_t SmallBoardRegs[12];

// ---- mmc5.cpp, nes_event.cpp ----
extern TChipRecord MMC5Chip;      // "Nintendo MMC5" (iNES 5)
extern TChipRecord NESEventChip;  // "NES-EVENT" (iNES 105)
extern uint32_t EventCounter;     // CPU cycles since the counter was released
