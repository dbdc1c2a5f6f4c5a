#include "sega/sms/sms_cart.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/image.h"
#include "frame/log.h"
#include "frame/sram.h"
#include "platform/host_file.h"

TSMSCartState SMSCart;
TSMSInstaller SMSCartMapHook = SMS_Plain_Install;

namespace {

constinit TStateBlock bootBlock = State_Block("BIOS", SMSCart.Boot, sizeof(SMSCart.Boot));
// The Sega mapper's four registers or the Codemasters mapper's three.
constinit TStateBlock segaBlock = State_Block("CART", SMSCart.Sega, sizeof(SMSCart.Sega));
constinit TStateBlock codeMastersBlock = State_Block("CART", SMSCart.CodeMasters, sizeof(SMSCart.CodeMasters));

void AttachBoot();
void AttachSega();
void AttachCodeMasters();
void AttachBattery();
void DetachBattery();

}  // namespace

constinit TChipRecord SMSBootChip = Chip_Record("SMS-ROM", AttachBoot);
constinit TChipRecord SMSSegaMapperChip = Chip_Record("CART", AttachSega);
constinit TChipRecord SMSCodeMastersChip = Chip_Record("CodeMasters", AttachCodeMasters);
constinit TChipRecord SMSBatteryChip = Chip_Record("SRAM", AttachBattery, DetachBattery);

namespace {

// ---- lazy page fill ----

// Copies the 256 bytes of a page from the ROM's offset for it. Bytes the
// arena does not hold (a ROM read behind an image that fills the arena) and
// every byte of a ROM that was not read read as 0xFF; a ROM smaller than a
// page repeats within its mask.
void FillPage(uint32_t page, const TRomFile& rom) {
  uint8_t* dest = PageWindow + page * 256;
  if (rom.Size == 0) {
    Common_FillBytes(dest, 0xFF, 256);
    return;
  }
  const uint32_t start = SMSCart.PageOffsets[page] & rom.Mask;
  const uint32_t held = Rom_BytesFrom(rom.Data);
  if (rom.Mask >= 0xFF && start + 256 <= held) {
    Common_MoveBytes(dest, rom.Data + start, 256);
    return;
  }
  for (uint32_t i = 0; i < 256; i++) {
    const uint32_t offset = (start + i) & rom.Mask;
    dest[i] = offset < held ? rom.Data[offset] : 0xFF;
  }
}

void NoWrite(uint32_t) {}

// Pages first..first+count-1 show the ROM from offset on.
void MapPages(uint32_t first, uint32_t count, uint32_t offset, TBusHandler fill) {
  for (uint32_t p = first; p < first + count; p++) {
    ReadHandlers[p] = fill;
    SMSCart.PageOffsets[p] = offset;
    offset += 256;
  }
}

uint32_t BankOffset(uint8_t bank) { return static_cast<uint32_t>(bank & 0x1F) * 0x4000; }

// ---- boot ROM and Sega mapper: the first kilobyte fixed ----

void MapFrame0(const uint8_t regs[4], TBusHandler fill) {
  MapPages(0x00, 0x04, 0x0000, fill);
  MapPages(0x04, 0x3C, BankOffset(regs[1]) + 0x400, fill);
}
void MapFrame1(const uint8_t regs[4], TBusHandler fill) { MapPages(0x40, 0x40, BankOffset(regs[2]), fill); }

void MapSegaFrame2() {
  if (SMSCart.Sega[0] & 0x08) {
    for (uint32_t p = 0x80; p <= 0xBF; p++) {
      ReadHandlers[p] = SMS_BatteryRead;
      WriteHandlers[p] = SMS_BatteryWrite;
    }
    return;
  }
  MapPages(0x80, 0x40, BankOffset(SMSCart.Sega[3]), SMS_CartPageFill);
  for (uint32_t p = 0x80; p <= 0xBF; p++) WriteHandlers[p] = NoWrite;
}

void MapBootFrames() {
  MapFrame0(SMSCart.Boot, SMS_BootPageFill);
  MapFrame1(SMSCart.Boot, SMS_BootPageFill);
  MapPages(0x80, 0x40, BankOffset(SMSCart.Boot[3]), SMS_BootPageFill);
}

// Page 0xFF of the boot ROM and of the Sega mapper: the work-RAM copy of
// every byte, then the registers at 0xFFFC-0xFFFF.
void BootRegisterWrite(uint32_t address) {
  WorkRAM[address & 0x1FFF] = DataBus;
  const uint32_t a = address & 0xFFFF;
  if (a < 0xFFFC) return;
  SMSCart.Boot[a - 0xFFFC] = DataBus;
  if (a == 0xFFFD) MapFrame0(SMSCart.Boot, SMS_BootPageFill);
  if (a == 0xFFFE) MapFrame1(SMSCart.Boot, SMS_BootPageFill);
  if (a == 0xFFFF) MapPages(0x80, 0x40, BankOffset(SMSCart.Boot[3]), SMS_BootPageFill);
}

void SegaRegisterWrite(uint32_t address) {
  WorkRAM[address & 0x1FFF] = DataBus;
  const uint32_t a = address & 0xFFFF;
  if (a < 0xFFFC) return;
  SMSCart.Sega[a - 0xFFFC] = DataBus;
  if (a == 0xFFFD) MapFrame0(SMSCart.Sega, SMS_CartPageFill);
  if (a == 0xFFFE) MapFrame1(SMSCart.Sega, SMS_CartPageFill);
  if (a == 0xFFFC || a == 0xFFFF) MapSegaFrame2();
}

// ---- Codemasters: three whole frames ----

void MapCodeMastersFrame(uint32_t frame) {
  MapPages(frame * 0x40, 0x40, BankOffset(SMSCart.CodeMasters[frame]), SMS_CartPageFill);
}
void CodeMastersWrite0(uint32_t) {
  SMSCart.CodeMasters[0] = DataBus;
  MapCodeMastersFrame(0);
}
void CodeMastersWrite1(uint32_t) {
  SMSCart.CodeMasters[1] = DataBus;
  MapCodeMastersFrame(1);
}
void CodeMastersWrite2(uint32_t) {
  SMSCart.CodeMasters[2] = DataBus;
  MapCodeMastersFrame(2);
}

// ---- records ----

void AttachBoot() {
  SMSCart = TSMSCartState{};
  const std::string name = Common_DataFile("sms/boot.rom");
  Rom_ReadFile(name, SMSCart.BootRom);
  Log_FileNotFound(SMSCart.BootRom.Size != 0, name);
  SMSCart.Boot[0] = 0;
  SMSCart.Boot[1] = 0;
  SMSCart.Boot[2] = 1;
  SMSCart.Boot[3] = 2;
  State_RegisterBlock(bootBlock);
}

void AttachSega() {
  SMSCart.Sega[0] = 0;
  SMSCart.Sega[1] = 0;
  SMSCart.Sega[2] = 1;
  SMSCart.Sega[3] = 2;
  SMSCartMapHook = SMS_Cart_Install;
  State_RegisterBlock(segaBlock);
}

void AttachCodeMasters() {
  SMSCart.CodeMasters[0] = 0;
  SMSCart.CodeMasters[1] = 1;
  SMSCart.CodeMasters[2] = 0;
  SMSCartMapHook = CodeMasters_Install;
  State_RegisterBlock(codeMastersBlock);
}

// The battery file: read at attach (a missing file leaves the 0xFF the
// loader filled), written at detach through a temporary name. A store that
// is all 0xFF creates no file; a file that was there is always written, so
// a save the game erased is kept erased.
void AttachBattery() {
  SMSCart.BatteryFileFound = Host_FileExists(RAMFile.Name);
  SRAM_LoadFile();
}

void DetachBattery() {
  bool used = SMSCart.BatteryFileFound;
  for (int32_t i = 0; i < SRAMSize && !used; i++) used = SRAMBuffer[i] != 0xFF;
  if (used) SRAM_SaveFile();
}

}  // namespace

// ---- installers ----

void SMS_Plain_Install() { MapPages(0x00, 0x80, 0x0000, SMS_CartPageFill); }

void SMS_Cart_Install() {
  WriteHandlers[0xFF] = SegaRegisterWrite;
  MapFrame0(SMSCart.Sega, SMS_CartPageFill);
  MapFrame1(SMSCart.Sega, SMS_CartPageFill);
  MapSegaFrame2();
}

void CodeMasters_Install() {
  Bus_SetHandlers(0x00, 0x3F, nullptr, CodeMastersWrite0);
  Bus_SetHandlers(0x40, 0x7F, nullptr, CodeMastersWrite1);
  Bus_SetHandlers(0x80, 0xBF, nullptr, CodeMastersWrite2);
  for (uint32_t frame = 0; frame < 3; frame++) MapCodeMastersFrame(frame);
}

void SMS_BIOS_Install() {
  WriteHandlers[0xFF] = BootRegisterWrite;
  MapBootFrames();
}

// ---- page handlers ----

void SMS_BootPageFill(uint32_t address) {
  const uint32_t page = (address >> 8) & 0xFF;
  FillPage(page, SMSCart.BootRom);
  ReadHandlers[page] = SMS_PageRead;
  SMS_PageRead(address);
}

void SMS_CartPageFill(uint32_t address) {
  const uint32_t page = (address >> 8) & 0xFF;
  FillPage(page, CartImage);
  ReadHandlers[page] = SMS_PageRead;
  SMS_PageRead(address);
}

void SMS_PageRead(uint32_t address) {
  AccessClass = 1;
  DataBus = PageWindow[address & 0xFFFF];
}

void SMS_BatteryRead(uint32_t address) {
  AccessClass = 6;
  DataBus = SRAMBuffer[address & 0x1FFF];
}

void SMS_BatteryWrite(uint32_t address) {
  AccessClass = 6;
  SRAMBuffer[address & 0x1FFF] = DataBus;
}

bool SMS_BootROMPresent() { return SMSCart.BootRom.Size != 0; }

bool SMS_IsCodeMasters(const TRomFile& image) {
  if (Rom_BytesFrom(image.Data) < 0x7FEA) return false;
  const uint32_t a = Common_GetLE16(image.Data + 0x7FE6);
  const uint32_t b = Common_GetLE16(image.Data + 0x7FE8);
  return a + b == 0x10000;
}
