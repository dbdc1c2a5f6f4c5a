#include "brovel/core/gamepak.h"

#include <sys/types.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "brovel/core/battery.h"
#include "brovel/core/breakpoints.h"
#include "brovel/core/cart_info.h"
#include "brovel/core/cpu.h"
#include "brovel/core/gamedb.h"
#include "brovel/core/gd3.h"
#include "brovel/core/io.h"
#include "brovel/core/overdump.h"
#include "brovel/core/pcb.h"
#include "brovel/core/settings.h"
#include "frame/crc32.h"
#include "platform/host.h"

namespace brovel {

uint8_t RomImage[kRomImageSize];
uint8_t BatteryRAM[kBatteryRAMSize];
uint8_t CopierHeader[512];
TCartState Cart{};
TNesCartState NesCart{};

constexpr std::array<uint8_t, 128> BuildRomSizeTable() {
  std::array<uint8_t, 128> table{};
  for (uint32_t n = 0; n < 128; n++) {
    uint32_t p = 1;
    while (p <= n) p <<= 1;
    table[n] = static_cast<uint8_t>(p);
  }
  return table;
}
constinit const std::array<uint8_t, 128> RomSizeTable = BuildRomSizeTable();
static_assert(BuildRomSizeTable()[0] == 1 && BuildRomSizeTable()[3] == 4 && BuildRomSizeTable()[47] == 64 &&
              BuildRomSizeTable()[127] == 128);

namespace {

void Nothing() {}
void NothingFill(uint8_t) {}
void NothingText(const std::string&) {}
std::string NoName(const std::string&, const std::string&) { return std::string(); }

const char* const kLoadCaption = "Load Gamepak";

}  // namespace

constinit TCartUnits CartUnits = {
    Nothing, NothingFill, nullptr, Nothing, Nothing, Nothing, Nothing, Nothing, nullptr, nullptr,
    Nothing, Nothing, Nothing, Nothing, Nothing, Nothing, NothingText, NothingText,
};
constinit TCartShell CartShell = {Nothing, NoName, Nothing, Nothing};

// ---- helpers ----

uint8_t Cart_CopierHeaderKind(const uint8_t* header) {
  if (Common_SameBytes(header, "GAME DOCTOR SF 3", 16)) return 3;
  if (header[8] == 0xAA && header[9] == 0xBB) return 2;
  return 1;
}

void Cart_TitleText(const uint8_t* title21, TShortStr& out) {
  char text[21];
  for (int i = 0; i < 21; i++) {
    const uint8_t c = title21[i];
    text[i] = (c < 32 || c == 0xFF) ? ' ' : static_cast<char>(c);
  }
  int length = 21;
  while (length > 0 && text[length - 1] == ' ') length--;
  Common_PStrFromBuffer(out, text, static_cast<size_t>(length));
}

bool Cart_ByteInList(const uint8_t* list, uint8_t value) {
  for (uint32_t i = 1; i <= list[0]; i++)
    if (list[i] == value) return true;
  return false;
}

uint32_t Cart_NextPowerOfTwo(uint32_t n) {
  uint32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

uint16_t Cart_SumSlots(uint32_t count, uint32_t start) {
  uint32_t sum = 0;
  for (uint32_t slot = 0; slot < count; slot++) {
    const uint8_t* p = RomImage + slot * kSlotSize;
    for (uint32_t i = start; i < kSlotSize; i++) sum += p[i];
  }
  return static_cast<uint16_t>(sum);
}

const uint8_t* Cart_RomAddress(uint8_t bank, uint16_t address) {
  return reinterpret_cast<const uint8_t*>(Bus.RomBankBase[bank] + address);
}

void Cart_SetBanks(uint32_t first, uint32_t last, bool lo, bool hi, TBusReadHandler read, TBusWriteHandler write) {
  for (uint32_t bank = first; bank <= last; bank++) {
    if (lo) {
      if (read) Bus.CartBankRead[bank] = read;
      if (write) Bus.CartBankWrite[bank] = write;
    }
    if (hi) {
      if (read) Bus.CartBankRead[256 + bank] = read;
      if (write) Bus.CartBankWrite[256 + bank] = write;
    }
  }
}

void Cart_SetPages(uint32_t first, uint32_t last, TBusReadHandler read, TBusWriteHandler write) {
  for (uint32_t page = first; page <= last; page++) {
    if (read) Bus.CartPageRead[page] = read;
    if (write) Bus.CartPageWrite[page] = write;
  }
}

// ---- bus handlers ----

namespace {
constexpr uint32_t kBatteryMask = kBatteryRAMSize - 1;
inline uint8_t& SramHi(uint8_t bank, uint16_t address) {
  return BatteryRAM[(bank * 0x2000u + address - 0x6000u) & Cart.SramMask & kBatteryMask];
}
inline uint8_t& SramLo(uint8_t bank, uint16_t address) {
  return BatteryRAM[(Cart.SramBankBase[bank & 3] + (address & Cart.SramMask)) & kBatteryMask];
}
}  // namespace

uint8_t Cart_ReadSramHi(uint8_t bank, uint16_t address) {
  LineClock += 1;
  return Bus.OpenBusValue = SramHi(bank, address);
}
void Cart_WriteSramHi(uint8_t bank, uint16_t address, uint8_t value) {
  LineClock += 1;
  SramHi(bank, address) = value;
}
uint8_t Cart_ReadSramLo(uint8_t bank, uint16_t address) {
  LineClock += 1;
  return Bus.OpenBusValue = SramLo(bank, address);
}
void Cart_WriteSramLo(uint8_t bank, uint16_t address, uint8_t value) {
  LineClock += 1;
  SramLo(bank, address) = value;
}
uint8_t Cart_ReadXbandStatus(uint8_t, uint16_t address) {
  return address == 0xC1B2 ? 0x46 : address == 0xC1BC ? 0x08 : 0;
}
void Cart_IgnoreWrite(uint8_t, uint16_t, uint8_t) {}
uint8_t Cart_ReadConst80(uint8_t, uint16_t) { return 0x80; }

uint8_t SFX_ReadRAM8K(uint8_t, uint16_t address) { return Bus.OpenBusValue = BatteryRAM[address & 0x1FFF]; }
void SFX_WriteRAM8K(uint8_t, uint16_t address, uint8_t value) { BatteryRAM[address & 0x1FFF] = value; }
uint8_t SFX_ReadRAMBank(uint8_t bank, uint16_t address) {
  return Bus.OpenBusValue = BatteryRAM[(bank * 0x10000u + address) & Cart.SramMask & kBatteryMask];
}
void SFX_WriteRAMBank(uint8_t bank, uint16_t address, uint8_t value) {
  BatteryRAM[(bank * 0x10000u + address) & Cart.SramMask & kBatteryMask] = value;
}

// ---- split files ----

namespace {

// Opens a part of the image and its size; nullptr when it cannot be read.
FILE* OpenImageFile(const std::string& path, uint64_t& size) {
  FILE* f = Host_OpenRegularFile(path);
  if (!f) return nullptr;
  if (fseeko(f, 0, SEEK_END) != 0) {
    std::fclose(f);
    return nullptr;
  }
  const off_t end = ftello(f);
  size = end > 0 ? static_cast<uint64_t>(end) : 0;
  std::rewind(f);
  return f;
}

void CloseImage() {
  if (Cart.ImageFile) std::fclose(Cart.ImageFile);
  Cart.ImageFile = nullptr;
}

uint32_t ClampSize(uint64_t size) { return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size); }

}  // namespace

uint32_t Cart_ReadSplit(uint8_t* buffer, uint32_t count) {
  if (!Cart.ImageFile) return 0;
  uint32_t got = static_cast<uint32_t>(std::fread(buffer, 1, count, Cart.ImageFile));
  // A part that ends inside the chunk continues it from the next part.
  while (Cart.SplitLastPart == 0 && got < count) {
    CloseImage();
    Cart.SplitIndex++;
    std::string ext(1, '.');
    ext += std::to_string(Cart.SplitIndex);
    const std::string next = Common_ChangeExt(Cart.CartFileName, ext.c_str());
    uint64_t size = 0;
    Cart.ImageFile = OpenImageFile(next, size);
    if (!Cart.ImageFile) break;
    if (size % 8192 == 512 && std::fread(CopierHeader, 1, 512, Cart.ImageFile) == 512) {
      size -= 512;
      if (!(CopierHeader[2] & 0x40)) Cart.SplitLastPart = 1;
    }
    Cart.ImageSize = ClampSize(static_cast<uint64_t>(Cart.ImageSize) + size);
    got += static_cast<uint32_t>(std::fread(buffer + got, 1, count - got, Cart.ImageFile));
  }
  return got;
}

// ---- the steps of a load ----

namespace {

inline uint8_t* Slot(uint32_t n) { return RomImage + n * kSlotSize; }
inline uint16_t ImageWord(uint32_t offset) {
  return static_cast<uint16_t>(RomImage[offset] | (RomImage[offset + 1] << 8));
}
inline bool ValidVector(uint16_t vector) { return vector >= 0x8000 && vector <= 0xFFF8; }

void AddCrc(const uint8_t* data, uint32_t length) { Cart.RomCrc32 = CRC32_Update(Cart.RomCrc32, data, length); }

constexpr char kSpcSignature[] = "SNES-SPC700 Sound File Data";
constexpr char kNotValid[] = "Not a valid Gamepak  ";

constexpr char kInesSignature[] = "NES\x1A";

// What makes the open file one the machine cannot run, found from its first
// bytes before anything of the loaded cartridge changes; empty when it may
// be loaded. header gets the bytes of its copier header (0 or 512): a file
// 512 bytes past a multiple of 8 KB holds one, unless it starts with the
// iNES signature, which no copier header does (an iNES image of that
// length is one cut short or padded, never one behind a copier header).
// The file is left at its start.
std::string RefusalOf(FILE* file, uint64_t size, const std::string& upperExt, uint32_t& header) {
  header = 0;
  if (size == 0) return "The specified file could not be loaded.\rThe file is empty.  ";
  uint8_t start[512 + 32];
  const size_t got = std::fread(start, 1, sizeof(start), file);
  std::rewind(file);
  // Bytes past the end read $FF, as RomImage holds them.
  Common_FillBytes(start + got, 0xFF, static_cast<uint32_t>(sizeof(start) - got));
  if (size % 8192 == 512 && !Common_SameBytes(start, kInesSignature, 4)) header = 512;
  if (size <= header) return "The specified file could not be loaded.\rIt holds a copier header and no image.  ";
  if (header && Cart_CopierHeaderKind(start) == 2 && start[10] != 4) return kNotValid;
  // An SPC music file (66,048 bytes and more) begins with its signature.
  if (upperExt == ".SPC" || Common_SameBytes(start, kSpcSignature, sizeof(kSpcSignature) - 1))
    return "The specified file could not be loaded.\rIt is an SPC music file, not a Gamepak image.  ";
  const uint8_t* image = start + header;
  if (Common_SameBytes(image, kInesSignature, 4)) {
    const uint32_t prg = image[4] * 0x4000u, chr = image[5] * 0x2000u;
    if (prg == 0 || prg > kNesPrgLimit || chr > kNesChrLimit) return kNotValid;
    // An NES program runs from its ROM alone: one cut short is refused,
    // where a Super Famicom image reads $FF past its end.
    const uint64_t holds = size - header > 16 ? size - header - 16 : 0;
    if (prg + chr > holds)
      return "The specified file could not be loaded.\rThe iNES header announces " + std::to_string(prg + chr) +
             " bytes of ROM, the image holds " + std::to_string(holds) + ".  ";
  }
  return std::string();
}

// Step 1: a Game Boy cartridge into a running Super Game Boy; true when it
// went in.
bool LoadGameboy(const std::string& name) {
  if (!(Cart.CartTitle == "Super GAMEBOY" || Cart.CartTitle == "Super GAMEBOY2")) {
    Host_MessageBox("Could not find hardware device \"Super Game Boy\".  ", kLoadCaption, HOST_ICON_WARNING);
    return false;
  }
  size_t got = 0;
  const THostRead result = Host_ReadFile(name, RomImage + kGameboyOffset, 4u << 20, got);
  if (result != HOST_READ_OK) {
    if (result == HOST_READ_FAILED) Host_LogFileFailure(HOST_FILE_READ, "Unable to read Game Boy cartridge", name);
    return false;
  }
  CartUnits.ApuResetCore();
  CPU_PowerOn();
  return true;
}

// Step 6: the cartridge view and the buffers start empty.
void ResetView() {
  for (uint32_t n = 0; n < 256; n++)
    Bus.RomBankBase[n] = Bus.RomBankBase[256 + n] =
        reinterpret_cast<uintptr_t>(RomImage + ((n * kSlotSize) & 0x7F0000));
  Cart_ResetView();
  Cart.CartChipType = kChipNone;
  Common_FillBytes(RomImage, 0xFF, kRomImageSize);
  Common_FillBytes(BatteryRAM, 0xFF, kBatteryRAMSize);
  Cart.RomAddressOf = Cart_RomAddress;
  Cart.RomCrc32 = 0;
  // Nothing of the previous cartridge decides anything of this one.
  Common_FillPointers(Cart.SramBankBase, 0u, 4);
  Cart.CartLastBank = 0;
  Cart.CartBoardId = 0;
  Cart.CartChecksum = 0;
  Cart.ChecksumStart = 0;
  Cart.NesMode = 0;
}

// The map from the reset vectors and the checksum pairs; headerAtLoRom
// tells whether the header was taken from the LoROM place.
void DetectMap(bool& headerAtLoRom) {
  uint32_t header = 0x7FC0;
  const uint16_t extended = ImageWord(0x40FFFC);
  if (extended >= 0x8000 && extended < 0xFFF8) {
    header = 0x40FFC0;
    Cart.CartHiRom = 1;
  } else {
    Cart.CartHiRom = 0;
    if (ValidVector(ImageWord(0xFFFC))) {
      const bool hiSum = (ImageWord(0xFFDC) ^ ImageWord(0xFFDE)) == 0xFFFF;
      const bool loSum = (ImageWord(0x7FDC) ^ ImageWord(0x7FDE)) == 0xFFFF;
      if (!ValidVector(ImageWord(0x7FFC)) || (hiSum && !loSum)) {
        header = 0xFFC0;
        Cart.CartHiRom = 1;
      }
    }
  }
  headerAtLoRom = header == 0x7FC0;
  Common_MoveBytes(Cart.CartHeader, RomImage + header, 32);
  if (Common_SameBytes(Cart.CartHeader, "BATMAN--REVENGE JOKER", 21)) Cart.CartHiRom = 0;
  if (Common_SameBytes(Cart.CartHeader, "YUYU NO QUIZ DE GO!GO", 21)) Cart.CartAllowDeinterleave = 0;
}

// The plain path (step 7): the first 64 KB, the iNES test, the map.
void ReadPlainHeader(bool& headerAtLoRom) {
  // The probe reads must not move the split reading on: it starts again
  // from the first part afterwards.
  const uint8_t lastPart = Cart.SplitLastPart;
  const uint32_t imageSize = Cart.ImageSize;
  Cart_ReadSplit(RomImage, 0x10000);
  if (Cart.ImageSize >= 0x400000 && Cart.ImageFile && Cart.SplitIndex == 1 &&
      fseeko(Cart.ImageFile, static_cast<off_t>(Cart.HeaderBytes) + 0x400000, SEEK_SET) == 0)
    (void)std::fread(RomImage + kGameboyOffset, 1, 0x10000, Cart.ImageFile);

  Common_MoveBytes(NesCart.Header, RomImage, 16);
  if (Common_SameBytes(RomImage, kInesSignature, 4)) {
    Cart.NesMode = 1;
    Common_ZeroBytes(Cart.CartHeader, 32);
    Common_MoveBytes(Cart.CartHeader, "NES Emulator", 12);
    Cart.HeaderBytes += 16;
    Cart.ImageSize = Cart.ImageSize > 16 ? Cart.ImageSize - 16 : 0;
  } else {
    Cart.NesMode = 0;
    Cart.CartAllowDeinterleave = 1;
    DetectMap(headerAtLoRom);
  }
  Cart_TitleText(Cart.CartHeader + kHdrTitle, Cart.CartTitle);

  if (Cart.SplitIndex != 1 || !Cart.ImageFile) {
    CloseImage();
    uint64_t size = 0;
    Cart.ImageFile = OpenImageFile(Cart.CartFileName, size);
    Cart.SplitIndex = 1;
    Cart.SplitLastPart = lastPart;
    Cart.ImageSize = Cart.NesMode ? (imageSize > 16 ? imageSize - 16 : 0) : imageSize;
  }
  if (Cart.ImageFile) std::fseek(Cart.ImageFile, static_cast<long>(Cart.HeaderBytes), SEEK_SET);
}

// Slots after last up to the power of two repeat the slots from its half:
// whole slots, or only their upper halves.
void MirrorSlots(uint32_t last, bool upperOnly) {
  const uint32_t size = RomSizeTable[last], half = size / 2;
  const uint32_t start = upperOnly ? 0x8000 : 0;
  for (uint32_t slot = last + 1, from = half; slot < size; slot++, from++)
    Common_MoveBytes(Slot(slot) + start, Slot(from) + start, kSlotSize - start);
}

void RepeatBankBases(uint32_t period) { Common_RepeatPointers(Bus.RomBankBase, period, 256); }

// Banks $C0-$FF see slots 0-63 and banks $00-$3F slots 64-127.
void ExtendedBankBases() {
  Common_MoveLongs(Bus.RomBankBase + 0xC0, Bus.RomBankBase + 0x00, 0x40);
  Common_MoveLongs(Bus.RomBankBase + 0x00, Bus.RomBankBase + 0x40, 0x40);
}

// 64 KB reads into slots 0-127 until the file ends.
void ReadLinearSlots() {
  for (uint32_t n = 0; n < 128; n++) {
    const uint32_t got = Cart_ReadSplit(Slot(n), kSlotSize);
    if (got == 0) break;
    AddCrc(Slot(n), got);
    Cart.CartLastBank = n;
    if (got < kSlotSize) break;
  }
  MirrorSlots(Cart.CartLastBank, false);
}

void PlaceHiRom() {
  ReadLinearSlots();
  Cart.ChecksumStart = 0;
  if (Cart.CartHeader[kHdrRomSize] == 13) {
    if (Cart.CartChipType == kChipSpc7110)
      RepeatBankBases(64);
    else
      ExtendedBankBases();
  } else {
    RepeatBankBases(RomSizeTable[Cart.CartLastBank]);
  }
}

void PlaceSdd1() {
  ReadLinearSlots();
  Cart.ChecksumStart = 0;
  // $8000-$FFFF of bank n shows the file's 32 KB bank n.
  for (uint32_t n = 0; n < 0x40; n++)
    Bus.RomBankBase[n] = reinterpret_cast<uintptr_t>(RomImage) + n * 0x8000 - 0x8000;
  Common_MoveLongs(Bus.RomBankBase + 0x80, Bus.RomBankBase, 0x80);
}

void PlaceExtendedLoRom() {
  for (uint32_t n = 64; n < 96; n++) Cart_ReadSplit(Slot(n) + 0x8000, 0x8000);
  for (uint32_t n = 64; n < 96; n++) Cart_ReadSplit(Slot(n), 0x8000);
  for (uint32_t n = 0; n < 64; n++) Cart_ReadSplit(Slot(n) + 0x8000, 0x8000);
  for (uint32_t n = 0; n < 64; n++) Cart_ReadSplit(Slot(n), 0x8000);
  Common_MoveBytes(Slot(96), Slot(64), 32 * kSlotSize);
  AddCrc(RomImage, 96 * kSlotSize);
  Cart.CartLastBank = 95;
  Cart.ChecksumStart = 0;
  Cart.CartHiRom = 1;
  ExtendedBankBases();
}

void PlaceInterleavedHiRom() {
  // The file holds all upper halves first, then all lower halves. At most
  // 128 slots: RomSizeTable ends there, and so does the HiROM area.
  Cart.CartLastBank = std::min<uint32_t>((Cart.ImageSize - 1) >> 16, 127);
  for (uint32_t n = 0; n <= Cart.CartLastBank; n++) Cart_ReadSplit(Slot(n) + 0x8000, 0x8000);
  for (uint32_t n = 0; n <= Cart.CartLastBank; n++) Cart_ReadSplit(Slot(n), 0x8000);
  AddCrc(RomImage, (Cart.CartLastBank + 1) * kSlotSize);
  Cart.ChecksumStart = 0;
  Cart.CartHiRom = 1;
  RepeatBankBases(RomSizeTable[Cart.CartLastBank]);
  MirrorSlots(Cart.CartLastBank, false);
}

void PlaceLoRom() {
  for (uint32_t n = 0; n < 128; n++) {
    const uint32_t got = Cart_ReadSplit(Slot(n), 0x8000);
    if (got == 0) break;
    Common_RepeatBytes(Slot(n), Cart_NextPowerOfTwo(got), kSlotSize);
    AddCrc(Slot(n), got);
    Cart.CartLastBank = n;
    if (got < 0x8000) break;
  }
  Cart.ChecksumStart = 0x8000;
  MirrorSlots(Cart.CartLastBank, true);
  const uint32_t size = RomSizeTable[Cart.CartLastBank];
  if (Cart.CartChipType == kChipSuperFx) {
    Common_RepeatBytes(RomImage, size * kSlotSize, 0x400000);
    // Banks $40-$5F see the image linearly: slot 64 + k holds banks 2k and
    // 2k + 1 of the file.
    for (uint32_t k = 0; k < 32; k++) Common_MoveBytes(Slot(64 + k), Slot(2 * k) + 0x8000, kSlotSize);
    Common_MoveLongs(Bus.RomBankBase + 0x80, Bus.RomBankBase, 0x80);
  } else {
    RepeatBankBases(size);
  }
}

// The NES branch of the placing step.
void PlaceNes() {
  Common_FillPointers(Bus.CartBankRead, CartUnits.NesBusRead ? CartUnits.NesBusRead : &OpenBusRead, 512);
  Common_FillPointers(Bus.CartBankWrite, CartUnits.NesBusWrite ? CartUnits.NesBusWrite : &OpenBusWrite, 512);
  const uint8_t flags = NesCart.Header[6];
  NesCart.NameTableMask = (flags & 8) ? 0x2FFF : (flags & 1) ? 0x27FF : 0x2BFF;
  NesCart.PrgData = RomImage + kNesPrgOffset;
  NesCart.ChrData = RomImage + kNesChrOffset;
  NesCart.Mapper = static_cast<uint8_t>((NesCart.Header[7] & 0xF0) | (flags >> 4));
  Common_FillPointers(Bus.RomBankBase, reinterpret_cast<uintptr_t>(RomImage), 256);
  const uint32_t prg = Cart_ReadSplit(NesCart.PrgData, NesCart.Header[4] * 0x4000u);
  AddCrc(NesCart.PrgData, prg);
  const uint32_t chr = Cart_ReadSplit(NesCart.ChrData, NesCart.Header[5] * 0x2000u);
  AddCrc(NesCart.ChrData, chr);
  Cart_SetPages(0x60, 0x7F, SFX_ReadRAM8K, SFX_WriteRAM8K);
  Cart.CartBattery = (flags >> 1) & 1;
  Cart.SramSize = 8 * 1024;
  CartUnits.NesMapperInit();
  CartUnits.NesDecodePatterns();
}

// Step 9: the first matching layout.
void PlaceImage(bool headerAtLoRom) {
  const uint8_t map = Cart.CartHeader[kHdrMap], romSize = Cart.CartHeader[kHdrRomSize];
  if (Cart.NesMode) {
    PlaceNes();
    return;
  }
  if (Cart.CartHiRom)
    PlaceHiRom();
  else if (Cart.CartChipType == kChipSdd1)
    PlaceSdd1();
  else if (romSize == 13)
    PlaceExtendedLoRom();
  else if (Cart.CartAllowDeinterleave && (map == 0x21 || map == 0x31) && romSize >= 9 && romSize <= 12 && headerAtLoRom)
    PlaceInterleavedHiRom();
  else
    PlaceLoRom();
  Cart.CartChecksum = Cart_SumSlots(RomSizeTable[Cart.CartLastBank], Cart.ChecksumStart);
}

// Step 12: the battery RAM windows of the header.
void InstallBatteryWindows() {
  if (!Cart.CartBattery || Cart.CartGd3) return;
  const uint8_t sizeByte = Cart.CartHeader[kHdrSramSize];
  Cart.SramSize = (sizeByte >= 1 && sizeByte <= 4) ? 1024u << sizeByte : 32 * 1024;
  if (Cart.CartHiRom) {
    for (uint32_t group : {0x2, 0x3, 0xA, 0xB}) {
      Bus.ChipWindowRead[group] = Cart_ReadSramHi;
      Bus.ChipWindowWrite[group] = Cart_WriteSramHi;
    }
    return;
  }
  Common_FillPointers(Cart.SramBankBase, 0u, 4);
  if (Cart.CartChipType == kChipNone) Common_FillPointers(Bus.CartBankRead, &OpenBusRead, 128);
  Cart_SetBanks(0x70, 0x7F, true, false, Cart_ReadSramLo, Cart_WriteSramLo);
  if (Cart.CartHeader[kHdrRomSize] < 13) {
    Common_MoveLongs(Bus.CartBankRead + 128, Bus.CartBankRead, 128);
    Common_MoveLongs(Bus.CartBankWrite + 128, Bus.CartBankWrite, 128);
  }
  if (sizeByte == 7) {
    // 128 KB seen 32 KB a bank, by bank and 3.
    for (uint32_t i = 0; i < 4; i++) Cart.SramBankBase[i] = i * 0x8000;
  }
}

// Step 17.
void SetRegion() {
  const bool pal = Cart_CountryIsPal(Cart.CartHeader[kHdrCountry]);
  Cart.Stat78 = pal ? 0x73 : 0x63;
  Cart.SoundLineLimit = pal ? 294 : 244;
  Cart.LinesPerFrame = pal ? 312 : 262;
}

// Step 19.
void PowerOn() {
  const bool trusted = Cart.CartChecksum == Cart_HeaderWord(kHdrChecksum) || Cart.CartDbValue != -1;
  CartUnits.WorkRamInit(trusted ? Settings.WMInitialValue : 0);
  if (Cart.CartChipType == kChipBsxPack && CartUnits.WorkRam) {
    Common_ZeroBytes(CartUnits.WorkRam + 0x1FFD0, 0x2F);
    CartUnits.WorkRam[0x1FFFF] = 6;
  }
  if (Cart.NesMode) {
    CartUnits.NesPictureReset();
  } else {
    CartUnits.PpuReset();
    IO_Reset();
    CartUnits.DmaPowerOn();
  }
  CartUnits.ApuReset();
  CPU_PowerOn();
  CartUnits.ResetFrameCounter();
}

// Step 20: an extended header's maker code.
void DecodeLicensee() {
  if (Cart.CartHeader[kHdrLicensee] != 0x33) return;
  const uint8_t* code = Cart.RomAddressOf(0, 0xFFB0);
  auto digit = [](uint8_t c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  const int high = digit(code[0]), low = digit(code[1]);
  if (high >= 0 && low >= 0) Cart.CartHeader[kHdrLicensee] = static_cast<uint8_t>(high * 16 + low);
}

// Step 23: "autoexec.bin" runs in place of the reset vector.
void StartAutoexec() {
  if (Cart.NesMode || !CartUnits.WorkRam) return;
  const std::string path = Settings_ProgramFolder() + "autoexec.bin";
  size_t got = 0;
  const THostRead result = Host_ReadFile(path, CartUnits.WorkRam + 0x8000, 0x8000, got);
  if (result != HOST_READ_OK) {
    if (result == HOST_READ_FAILED) Host_LogFileFailure(HOST_FILE_READ, "Unable to read start program", path);
    return;
  }
  TCPURegs regs;
  CPU_GetRegisters(regs);
  regs.PC = 0x8000;
  regs.PB = 0x7E;
  CPU_SetRegisters(regs);
}

}  // namespace

bool Cart_Load(const std::string& name) {
  // 1.
  std::string ext = Common_ExtOf(name);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (ext == ".GB") return LoadGameboy(name);
  // 2. The outgoing cartridge's battery files.
  if (Cart.BsxBaseUnit) Cart_SaveBsxSram();
  if (Cart.CartBattery && !Cart_SaveBackupRAM()) return false;

  // 3. A file that cannot be opened, or that the machine cannot run, leaves
  // the loaded cartridge running.
  uint64_t fileSize = 0;
  FILE* file = OpenImageFile(name, fileSize);
  if (!file) {
    Host_LogFileFailure(HOST_FILE_READ, "Unable to read image file", name);
    Host_MessageBox("The specified file could not be loaded.\rMake sure the path and filename are correct.  \r\r" +
                        name + ": " + Host_FileErrorText(Host_LastFileError()),
                    kLoadCaption, HOST_ICON_ERROR);
    return false;
  }
  uint32_t copierHeader = 0;
  if (const std::string refusal = RefusalOf(file, fileSize, ext, copierHeader); !refusal.empty()) {
    std::fclose(file);
    Host_MessageBox(refusal, kLoadCaption, HOST_ICON_ERROR);
    return false;
  }
  CloseImage();
  Cart.ImageFile = file;
  Cart.CartFileName = name;
  Cart.SplitLastPart = 1;
  Cart.SplitIndex = 1;
  Cart.HeaderBytes = 0;
  Cart.ImageSize = ClampSize(fileSize);
  Cart.GameLoaded = 0;
  Cart.CartGd3 = 0;

  // 4. The copier header as RefusalOf found it (one of another type was
  // refused there).
  CartInfo.HeaderShown = false;
  if (copierHeader) {
    if (std::fread(CopierHeader, 1, 512, Cart.ImageFile) != 512) Common_FillBytes(CopierHeader, 0, 512);
    Cart.HeaderBytes += 512;
    switch (Cart_CopierHeaderKind(CopierHeader)) {
      case 2:
        CartInfo.HeaderCaption = " FFE Header ";
        Cart.SplitLastPart = (CopierHeader[2] & 0x40) ? 0 : 1;
        break;
      case 3:
        CartInfo.HeaderCaption = " GD3 Header ";
        Cart.CartGd3 = 1;
        break;
      default:
        CartInfo.HeaderCaption = " Header ";
        break;
    }
    Cart.ImageSize -= Cart.HeaderBytes;
    CartInfo.HeaderShown = true;
  }

  // 5.
  CartUnits.ClearFrameBuffer();
  CartShell.Repaint();
  Cart.CartFileDate = Host_FileDosDateTime(name);
  Settings.LastDirectory = std::filesystem::path(name).parent_path().string();

  // 6.
  ResetView();

  // 7. The image data.
  bool headerAtLoRom = false;
  if (Cart.CartGd3) {
    Cart_LoadGd3();
  } else {
    ReadPlainHeader(headerAtLoRom);
    Cart.GameLoaded = 1;
  }
  // 8.
  Cart_DetectChip();
  // 9.
  if (!Cart.CartGd3) PlaceImage(headerAtLoRom);
  // 10.
  CloseImage();
  Cart_LookupDatabase(Cart.RomCrc32, Cart.ImageSize, Cart.CartDbRecord, Cart.CartDbValue);
  Cart.CartSizeClass = (RomSizeTable[Cart.CartLastBank] - 1u) >> 4;

  if (!Cart.NesMode) {
    // 11.
    if (Cart.CartDbValue == -1 && !Cart.CartGd3) Cart_CheckOverdump();
    // 12, 13.
    Cart_WireEarlyChip();
    InstallBatteryWindows();
    Cart_WireChip();
    Cart_WireSpecialTitles();
    // 14. A known board rewires the view: the database wins over the header.
    Cart.CartBoardId = 0;
    if (Cart.CartDbValue != -1 && !Cart.CartGd3) {
      Cart.CartBoardId = GameDb_Board(Cart.CartDbValue);
      if (Cart.CartBoardId) PCB_InstallBoardMap(Cart.CartBoardId);
    }
  }
  // 15. BatteryRAM bounds whatever a row or a board asked for.
  Cart.SramSize = std::min(Cart.SramSize, kBatteryRAMSize);
  Cart.SramMask = (Cart.SramSize - 1) & (kBatteryRAMSize - 1);
  // 16. An NES image's battery file is read back as well: it is written
  // when the next image loads.
  Cart.BatteryFileName = Cart_BatteryFileName(name);
  if (Cart.CartBattery) Cart_LoadBackupRAM();
  // 17.
  SetRegion();
  // 18.
  Cart_InstallView();
  if (kChipRows[Cart.CartChipType].AfterCopy) kChipRows[Cart.CartChipType].AfterCopy();
  // 19.
  PowerOn();
  // 20.
  DecodeLicensee();
  // 21.
  Cart_Describe();
  // 22.
  CartUnits.RestartTrace();
  BreakpointTable.Count = 0;
  // 23.
  StartAutoexec();
  // 24.
  CartShell.RefreshInspector();
  return Cart.GameLoaded != 0;
}

}  // namespace brovel
