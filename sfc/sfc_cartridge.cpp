/*
 * Sets up a loaded Super Famicom image from its header copy. If a Satellaview memory-pack header
 * is found at $7FB0 or $FFB0, the base cartridge is read into the image arena and BSCMCCChip is
 * attached before anything else reads ImageSize, CartImage or the header. Then battery RAM is
 * sized, the ROM and SRAM are mapped by map mode, and a coprocessor is attached by the header's
 * chip code. Last, the tail is mirrored to the power-of-two span, images under 32 KB are repeated,
 * the title is cleaned and the DSP firmware is chosen from that title.
 */
#include "sfc/sfc_cartridge.h"

#include <cstdio>
#include <cstring>

#include "frame/console.h"
#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/image.h"
#include "frame/log.h"
#include "frame/rom.h"
#include "frame/sram.h"
#include "platform/host.h"
#include "sfc/chips/bscmcc.h"
#include "sfc/chips/bsmc.h"
#include "sfc/chips/cx4.h"
#include "sfc/chips/gsu.h"
#include "sfc/chips/obc1.h"
#include "sfc/chips/rtc4513.h"
#include "sfc/chips/sa1.h"
#include "sfc/chips/sdd1.h"
#include "sfc/chips/seta.h"
#include "sfc/chips/spc7110.h"
#include "sfc/chips/srtc.h"
#include "sfc/chips/upd77c25.h"
#include "sfc/chips/xband.h"
#include "sfc/pcb.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_header.h"

std::string BSXBasePath;

namespace {
// The base file is read only up to 2 MB (2 * 1024 * 1024 bytes); anything past that is ignored.
constexpr uint32_t kBaseReadMax = 2 * 1024 * 1024;

// Little-endian: bytes $34, $12 give $1234.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

std::string BaseCartridgePath() {
  return BSXBasePath.empty() ? Common_DataFile("sfc/bsx.sfc") : BSXBasePath;
}

void FallbackMap() {
  if (HeaderOffset < 0x8000)
    SFC_MapROM32K();
  else
    SFC_MapROM64K();
}

bool GameCodeIs(const char* code) { return std::memcmp(SFCHeaderCopy.GameCode, code, 4) == 0; }
}  // namespace

// Byte $28 is XORed with offset >> 15, which is 0 for $7FB0 and 1 for $FFB0, so at $FFB0 a raw $21
// or $31 passes as type $20 or $30. The words at $2C and $2E must be exact complements.
bool BSX_IsPackHeader(uint32_t offset) {
  const uint8_t* h = ImageBase + offset;
  uint16_t field = Word(h + 0x24);
  if (field != 0 && !(field & 0x8000)) return false;
  if (h[0x29] & 0x0F) return false;
  if (h[0x2A] != 0x33) return false;
  uint8_t type = static_cast<uint8_t>(h[0x28] ^ (offset >> 15));
  if (type != 0x20 && type != 0x30) return false;
  return (Word(h + 0x2C) ^ Word(h + 0x2E)) == 0xFFFF;
}

void BSX_LoadBase() {
  ConsoleColour = 12;
  std::string path = BaseCartridgePath();
  FILE* f = Host_OpenRegularFile(path);
  if (!f) {
    Log_FileNotFound(false, path);
    return;
  }
  // Called while CartImage.Data and ImageSize still describe the pack, before the read below
  // overwrites ImageBase and the pointer is moved; a size of 0 or less is passed as 0.
  BSMC_Load(CartImage.Data, ImageSize > 0 ? static_cast<size_t>(ImageSize) : 0);
  ImageName = path;
  ImageDate = Host_FileDosDateTime(path);
  size_t n = std::fread(ImageBase, 1, kBaseReadMax, f);
  std::fclose(f);
  // The size is the count actually read, so a short or failed read leaves a smaller or zero image.
  ImageSize = static_cast<int32_t>(n);
  // The base cartridge lies at the start of the arena and is mapped at once,
  // so the pointer and span are its own, not the pack's.
  CartImage.Data = ImageBase;
  GamePak_SetPowerOfTwoSpan();
  SFC_MapROM32K();
  SFCHeader_Load(SFC_HostAddress(0x00FFB0));
  Chip_Attach(BSCMCCChip);
}

void GamePak_CleanTitle(TShortStr& out, const uint8_t* source, int count) {
  out = TShortStr();
  int length = 0;
  // At most 255 bytes are taken, whatever count is. Byte $7F is kept as it is.
  for (int i = 0; i < count && i < 255 && source[i] != 0; i++) {
    uint8_t c = source[i];
    out.Chars[i] = (c < 0x20 || c >= 0x80) ? '_' : static_cast<char>(c);
    length = i + 1;
  }
  while (length > 0 && out.Chars[length - 1] == ' ') length--;
  out.Len = static_cast<uint8_t>(length);
}

// Both copies run forward, so an overlapping destination repeats the source.
void GamePak_MirrorTail(uint8_t* image, uint32_t size, uint32_t span) {
  // Example: size $180000 and span $200000 give count $80000, copied from image + $100000, so the
  // last 512 KB appear twice.
  if (span <= size) return;
  uint32_t count = span - size;
  uint32_t room = Rom_BytesFrom(image + size);
  if (count > room) count = room;
  Common_MoveBytes(image + size, image + span / 2, count);
}

void GamePak_RepeatImage(uint8_t* image, uint32_t size, uint32_t span) {
  (void)size;
  // Example: span $2000 copies $6000 bytes from image to image + $2000, so the first 8 KB fill 32
  // KB four times.
  if (span >= 0x8000) return;
  uint32_t count = 0x8000 - span;
  uint32_t room = Rom_BytesFrom(image + span);
  if (count > room) count = room;
  Common_MoveBytes(image + span, image, count);
}

void SFC_ChooseDSPFirmware() {
  SETAFirmwareSelect = GameTitle == "2DAN MORITA SHOUGI" ? 1 : 0;
  uint32_t variant = 0x101;
  if (GameTitle == "PILOTWINGS") variant = 0x100;
  if (GameTitle == "DUNGEON MASTER") variant = 0x200;
  if (GameTitle == "SD______GX") variant = 0x300;
  // Later tests win, so these game codes override any title match above.
  if (GameCodeIs("A3TE") || GameCodeIs("A3TJ") || GameCodeIs("A3TP")) variant = 0x400;
  switch (variant) {
    case 0x100: UPD77C25_LoadFirmware1(); break;
    case 0x200: UPD77C25_LoadFirmware3(); break;
    case 0x300: UPD77C25_LoadFirmware4(); break;
    case 0x400: UPD77C25_LoadFirmware5(); break;
    default: UPD77C25_LoadFirmware2(); break;
  }
}

void SFC_SetupCartridge() {
  // 512 bank halves get SFC_ROMRead with no write handler; the mappings below may replace them.
  Bus_SetHandlers(kSFCBankHalfBase, kSFCBankHalfBase + 511, SFC_ROMRead, nullptr);
  BSMC_Clear();
  const bool pack = BSX_IsPackHeader(0x7FB0) || BSX_IsPackHeader(0xFFB0);
  if (pack) BSX_LoadBase();

  // Reset so that the SRAMSize > 0 tests below see only what this header sets.
  SRAMSize = 0;
  GamePak_SetPowerOfTwoSpan();
  // For cart type $13, the chip-1 case below takes this value of 5 as its SRAM size.
  if (SFCHeaderCopy.CartType == 0x13) SFCHeaderCopy.ExpansionRAM = 5;

  RAMFile.Enabled = SFCHeader_BatteryFlags();
  RAMFile.Name = Common_ChangeExt(ImageName, ".srm");
  if (SFCHeader_HasRAM()) SRAM_SetSize(SFCHeaderCopy.RAMSize);

  uint8_t chip = SFCHeader_Coprocessor();
  // Clearing bit $10 sends, for example, $30 and $20 to the same case.
  switch (SFCHeaderCopy.MapMode & ~0x10) {
    case 0x20:
      SFC_MapROM32K();
      if (SRAMSize > 0) SFC_MapSRAMBanks70();
      if (chip == 0) {
        Chip_Attach(UPD77C25Chip);
        // LoROM DSP boards above 1 MB (8 Mbit, size code 10) answer at
        // banks $60-$6F; the smaller ones at $20-$3F.
        if (SFCHeaderCopy.ROMSize > 10)
          UPD77C25_MapBanks60();
        else
          UPD77C25_MapBanks20();
      } else if (chip == 1) {
        // This replaces the size that the header's RAM field set above.
        SRAM_SetSize(SFCHeaderCopy.ExpansionRAM);
        Chip_Attach(GSU2Chip);
      } else if (chip == 2) {
        Chip_Attach(OBC1Chip);
      } else if (chip == 15 && SFCHeaderCopy.SubType == 0x10) {
        Chip_Attach(CX4Chip);
      }
      break;
    case 0x21:
      SFC_MapROM64K();
      if (SRAMSize > 0) PCB_MapSRAMWindows(0x0C0C);
      if (chip == 0) {
        Chip_Attach(UPD77C25Chip);
        UPD77C25_MapBanks00();
      } else if (chip == 5) {
        Chip_Attach(SRTCChip);
      }
      break;
    case 0x22:
      if (chip == 4) {
        SFC_MapROM32K();
        Chip_Attach(SDD1Chip);
        if (SRAMSize > 0) SDD1_MapSRAM();
      } else {
        FallbackMap();
      }
      break;
    case 0x23:
      if (chip == 3) {
        Chip_Attach(SA1Chip);
        if (SRAMSize > 0) SA1_UpdateMaps();
      } else {
        FallbackMap();
      }
      break;
    case 0x25:
      SFC_MapROM64KExt();
      if (SRAMSize > 0) PCB_MapSRAMWindows(0x0F00);
      if (chip == 5) Chip_Attach(SRTCChip);
      break;
    case 0x2A:
      if (chip == 15) {
        SFC_MapROM64K();
        Chip_Attach(SPC7110Chip);
        if ((SFCHeaderCopy.CartType & 0x0F) == 9) Chip_Attach(RTC4513Chip);
      }
      break;
    default:
      FallbackMap();
      break;
  }

  uint32_t size = static_cast<uint32_t>(ImageSize > 0 ? ImageSize : 0);
  GamePak_MirrorTail(CartImage.Data, size, CartImage.Size);
  GamePak_RepeatImage(CartImage.Data, size, CartImage.Size);
  // Must come before SFC_ChooseDSPFirmware, which compares GameTitle.
  GamePak_CleanTitle(GameTitle, SFCHeaderCopy.Title, 21);
  SFC_ChooseDSPFirmware();
  if (GameCodeIs("XBND")) Chip_Attach(XBANDChip);
  // The base cartridge's header may map battery RAM over banks the mapper
  // owns: its map goes on top again.
  if (pack && Chip_IsAttached(BSCMCCChip)) MCC_UpdateMaps();
}
