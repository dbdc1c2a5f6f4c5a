// Preparing a transfer: the block list through the current memory map, the
// Game Doctor split ends, and the copier headers.
#include <cstdio>
#include <cstring>
#include <random>

#include "frame/image.h"
#include "frame/machine.h"
#include "frame/rom.h"
#include "sfc/copier.h"
#include "sfc/pcb.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_header.h"
#include "shell/transfer.h"

namespace {

std::mt19937 NameRandom;

// Adds count 8 KB blocks of bank from address on. A block the map shows no
// ROM for (nothing of the arena behind it) refuses the image.
bool AddBlocks(uint8_t bank, uint16_t address, int count, std::string& refusal) {
  for (int i = 0; i < count; i++) {
    uint16_t a = static_cast<uint16_t>(address + i * kTransferBlockSize);
    const uint8_t* block = SFC_HostAddressBank(a, bank);
    if (BlockCount >= kBlockListSize) {
      refusal = "The image needs more than the copier's 1024 blocks of 8 KB; nothing is transferred.";
      return false;
    }
    if (Rom_BytesFrom(block) < kTransferBlockSize) {
      char text[96];
      std::snprintf(text, sizeof(text), "The memory map shows no ROM at $%02X:%04X; nothing is transferred.",
                    bank, a);
      refusal = text;
      return false;
    }
    BlockList[BlockCount++] = block;
  }
  return true;
}

bool IsLoROM(uint8_t mode) { return mode == 0x20 || mode == 0x30; }
bool IsHiROM(uint8_t mode) { return mode == 0x21 || mode == 0x31; }
bool IsExHiROM(uint8_t mode) { return mode == 0x25 || mode == 0x35; }

// The Super Wildcard: the block list and the header with the image's block
// count, the map bits and the battery-RAM bits of the mode byte.
bool PrepareSWC(std::string& refusal) {
  std::memset(SWCHeader, 0, kCopierHeaderSize);
  const uint8_t map = SFCHeaderCopy.MapMode;
  uint8_t mode = 0;
  bool ok = true;
  if (IsLoROM(map)) {
    uint32_t n = CartImage.Mask >> 15;
    for (uint32_t b = 0x80; n < 128 && b <= 0x80 + n && ok; b++)
      ok = AddBlocks(static_cast<uint8_t>(b), 0x8000, 4, refusal);
  } else if (IsHiROM(map)) {
    uint32_t n = CartImage.Mask >> 16;
    for (uint32_t b = 0x40; n < 64 && b <= 0x40 + n && ok; b++)
      ok = AddBlocks(static_cast<uint8_t>(b), 0x0000, 8, refusal);
    mode = 0x30;
  } else if (IsExHiROM(map)) {
    uint32_t n = CartImage.Mask >> 16;
    mode = 0x30;
    // Banks $C0-$FF, then the rest from $40: past 8 MB that would need
    // banks above $FF and more blocks than the list holds.
    if (n > 127) {
      refusal = "The image is larger than the copier's 8 MB; nothing is transferred.";
      ok = false;
    }
    for (uint32_t b = 0xC0; b <= 0xFF && ok; b++) ok = AddBlocks(static_cast<uint8_t>(b), 0x0000, 8, refusal);
    for (uint32_t b = 0x40; n >= 64 && b <= 0x40 + (n - 64) && ok; b++)
      ok = AddBlocks(static_cast<uint8_t>(b), 0x0000, 8, refusal);
  }
  switch (SFCHeaderCopy.RAMSize) {
    case 1: mode |= 0x08; break;  // 2 KB
    case 3: mode |= 0x04; break;  // 8 KB
    case 5: break;                // 32 KB
    default: mode |= 0x2C; break;
  }
  // The block count the loader reads back; each volume file gets its own.
  SWCHeader[0] = static_cast<uint8_t>(BlockCount);
  SWCHeader[1] = static_cast<uint8_t>(BlockCount >> 8);
  SWCHeader[2] = mode;
  SWCHeader[8] = 0xAA;
  SWCHeader[9] = 0xBB;
  SWCHeader[10] = 4;
  return ok;
}

// The Game Doctor: 1 MB files, each ending where SplitEnd says.
struct TSplitter {
  int32_t Next = kGD3FileBlocks;
  void Close() {
    if (FileIndex < kSplitEntries) SplitEnd[FileIndex] = BlockCount;
    Next = BlockCount + kGD3FileBlocks;
    if (FileIndex < kSplitEntries - 1) FileIndex++;
  }
  // A file ends when the blocks reach the next split.
  void Check() {
    if (BlockCount == Next) Close();
  }
};

bool PrepareGD3(std::string& refusal) {
  std::memset(GD3Header, 0, kCopierHeaderSize);
  std::memcpy(GD3Header, "GAME DOCTOR SF 3", 16);
  switch (SFCHeaderCopy.RAMSize) {
    case 1: GD3Header[kGD3RAMTypeOffset] = 0x82; break;  // 2 KB
    case 3: GD3Header[kGD3RAMTypeOffset] = 0x81; break;  // 8 KB
    case 5: GD3Header[kGD3RAMTypeOffset] = 0x80; break;  // 32 KB
    default: break;
  }
  FileIndex = 0;
  TSplitter split;
  const uint8_t map = SFCHeaderCopy.MapMode;
  bool ok = true;
  if (IsLoROM(map)) {
    int32_t n = static_cast<int32_t>(CartImage.Mask >> 15);
    for (int32_t b = 0; n < 128 && b <= n && ok; b++) {
      split.Check();
      ok = AddBlocks(static_cast<uint8_t>(b), 0x8000, 4, refusal);
    }
  } else if (IsHiROM(map)) {
    int32_t n = static_cast<int32_t>(CartImage.Mask >> 16);
    int32_t k = n;
    if (n < 64) {
      // Upper halves of every bank first.
      for (int32_t b = 0; b <= k && ok; b++) {
        split.Check();
        ok = AddBlocks(static_cast<uint8_t>(b), 0x8000, 4, refusal);
      }
      // Upper halves that end half-way into a file: the lower halves of the
      // last 16 banks fill it.
      if (BlockCount == split.Next - 64) {
        for (int32_t b = k - 15; b <= k && ok; b++)
          ok = AddBlocks(static_cast<uint8_t>(0x40 + b), 0x0000, 4, refusal);
        k -= 16;
      }
      split.Close();
      for (int32_t b = 0; b <= k && ok; b++) {
        split.Check();
        ok = AddBlocks(static_cast<uint8_t>(0x40 + b), 0x0000, 4, refusal);
      }
    }
  }
  if (FileIndex < kSplitEntries) SplitEnd[FileIndex] = BlockCount;
  Copier_DefaultHeader(CurrentBoard.Code, GD3Header);
  return ok;
}

}  // namespace

bool Transfer_Prepare(std::string& refusal) {
  refusal.clear();
  TransferBattery = TTransferBattery();  // the machine's own battery RAM
  BlockCount = 0;
  FileIndex = 0;
  std::memset(SplitEnd, 0, sizeof(SplitEnd));
  if (!CurrentMachine->CopierTransfer || ImageSize <= 0) return true;
  bool ok = true;
  if (TransferDevice == COPIER_SWC) ok = PrepareSWC(refusal);
  if (TransferDevice == COPIER_GD3) ok = PrepareGD3(refusal);
  if (!ok) {
    BlockCount = 0;
    FileIndex = 0;
    std::memset(SplitEnd, 0, sizeof(SplitEnd));
  }
  return ok;
}

void Transfer_SeedRandom(uint32_t seed) { NameRandom.seed(seed); }

std::string Transfer_GameDoctorName() {
  char digits[4];
  std::snprintf(digits, sizeof(digits), "%03u", static_cast<unsigned>(NameRandom() % 1000));
  return "SF" + std::to_string(ImageSize >> 17) + digits;
}
