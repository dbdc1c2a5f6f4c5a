/*
 * Saves and restores a real-time snapshot through the RTS.File buffer. The writer fills a 256 KB
 * image with a fill pattern and copies work RAM into it. It interleaves video memory into words,
 * refreshes the three register images from the units, and adds the palette, sprite memory, a
 * processor record with an interrupt-style stack frame and a cartridge record. The reader checks
 * the header and length, replays the register images through the units' write handlers and copies
 * the memories back. It then rebuilds the units' derived state and takes the processor registers
 * from the record and the stack frame.
 */
#include "brovel/core/rts.h"

#include "brovel/core/bg.h"
#include "brovel/core/bus.h"
#include "brovel/core/cpu.h"
#include "brovel/core/dma.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/io.h"
#include "brovel/core/oam.h"
#include "brovel/core/ppu.h"
#include "brovel/core/ppu2.h"
#include "brovel/core/vram.h"
#include "brovel/core/wram.h"
#include "frame/common.h"
#include "platform/host.h"

namespace brovel {

TRTSState RTS{};

namespace {

// Offsets inside the image, which follows the 512-byte header; work RAM starts at offset 0.
constexpr uint32_t kVRAMAt = 0x20000;
constexpr uint32_t kCPUAt = 0x3E000;
constexpr uint32_t kCPUCopyAt = 0x3E020;
constexpr uint32_t kBBusAt = 0x3E100;
constexpr uint32_t kIOAt = 0x3E200;
constexpr uint32_t kDMAAt = 0x3E300;
constexpr uint32_t kCGRAMAt = 0x3E400;
constexpr uint32_t kOAMAt = 0x3E600;
constexpr uint32_t kCartAt = 0x3F000;

inline uint8_t* Header() { return RTS.File; }
inline uint8_t* Image() { return RTS.File + kRTSHeaderSize; }

// The B-bus registers the reader writes back, and those written twice.
bool BBusApplied(uint32_t r) {
  // r is the low byte of $21rr. Numbers outside these ranges, such as $04, $18-$19 and $22, are
  // never replayed; palette, sprite and video memory are copied directly instead.
  return r <= 0x03 || (r >= 0x05 && r <= 0x17) || (r >= 0x1A && r <= 0x21) || (r >= 0x23 && r <= 0x33) ||
         (r >= 0x40 && r <= 0x43) || (r >= 0x81 && r <= 0x83);
}
// These receive the same byte twice; FillBBusImage stores only the high byte of each.
bool BBusTwice(uint32_t r) { return (r >= 0x0D && r <= 0x14) || (r >= 0x1B && r <= 0x20); }
// Registers 0-10 of each 16-byte channel block below $80; for example $1B (11) is skipped.
bool DMAApplied(uint32_t r) { return r < 0x80 && (r & 15) <= 10; }

// The B-bus image bytes of the registers the units hold one byte for.
void FillBBusImage() {
  // Bytes not set here, such as $32 and $34 onward, keep whatever the image last held.
  uint8_t* b = RTS.BBusImage;
  const TSFCPPU1Block& a = PPU.P1;
  const TSFCPPU2Block& p2 = PPU.P2;
  b[0x00] = p2.INIDISP;
  b[0x01] = a.OBJSEL;
  b[0x02] = a.OAMADDL;
  b[0x03] = a.OAMADDH;
  b[0x05] = a.BGMODE;
  b[0x06] = a.MOSAIC;
  for (int i = 0; i < 4; i++) b[0x07 + i] = a.BGSC[i];
  b[0x0B] = a.BG12NBA;
  b[0x0C] = a.BG34NBA;
  for (int i = 0; i < 8; i++) b[0x0D + i] = static_cast<uint8_t>(a.BGOFS[i] >> 8);
  b[0x15] = a.VMAINC;
  b[0x16] = static_cast<uint8_t>(a.VRAMAddress);
  b[0x17] = static_cast<uint8_t>(a.VRAMAddress >> 8);
  b[0x1A] = a.M7SEL;
  for (int i = 0; i < 6; i++) b[0x1B + i] = static_cast<uint8_t>(a.M7[i] >> 8);
  b[0x21] = p2.CGADD;
  // The thirteen registers $2123-$212F, in register order.
  const uint8_t windows[13] = {a.W12SEL, a.W34SEL, a.WOBJSEL, a.WH0, a.WH1, a.WH2, a.WH3,
                               a.WBGLOG, a.WOBJLOG, a.TM,     a.TS,  a.TMW, a.TSW};
  Common_MoveBytes(b + 0x23, windows, 13);
  b[0x30] = p2.CGWSEL;
  b[0x31] = p2.CGADSUB;
  b[0x33] = p2.SETINI;
  // The 24-bit work RAM address goes to $2181-$2183, low byte first.
  b[0x81] = static_cast<uint8_t>(WRAM.WMADD);
  b[0x82] = static_cast<uint8_t>(WRAM.WMADD >> 8);
  b[0x83] = static_cast<uint8_t>(WRAM.WMADD >> 16);
}

void FillIOImage() {
  uint8_t* b = RTS.IOImage;
  b[0x00] = IO.NMITIMEN;
  b[0x01] = IO.WRIO;
  b[0x02] = IO.WRMPYA;
  b[0x03] = IO.WRMPYB;
  b[0x04] = static_cast<uint8_t>(IO.WRDIV);
  b[0x05] = static_cast<uint8_t>(IO.WRDIV >> 8);
  b[0x06] = IO.WRDIVB;
  b[0x07] = static_cast<uint8_t>(IO.HTIME);
  b[0x08] = static_cast<uint8_t>(IO.HTIME >> 8);
  b[0x09] = static_cast<uint8_t>(IO.VTIME);
  b[0x0A] = static_cast<uint8_t>(IO.VTIME >> 8);
  b[0x0B] = IO.MDMAEN;
  b[0x0C] = IO.HDMAEN;
  b[0x0D] = IO.MEMSEL;
}

void FillDMAImage() {
  for (uint32_t r = 0; r < 0x80; r++)
    if (DMAApplied(r)) RTS.DMAImage[r] = DMA.DmaRegs[r];
}

// $0E for LoROM, $0D for HiROM; with battery RAM and-ed with 7 (8 KB) or
// 3 (32 KB), and for LoROM with $0D.
uint8_t MapCode() {
  // Worked values: LoROM with 8 KB gives $0E & 7 = 6, then & $0D = 4; LoROM with 32 KB gives 2 &
  // $0D = 0; HiROM gives 5 for 8 KB and 1 for 32 KB. LoROM with any other battery size gives $0E &
  // $0D = $0C.
  uint8_t code = Cart.CartHiRom ? 0x0D : 0x0E;
  if (!Cart.CartBattery) return code;
  if (Cart.SramSize == 8 * 1024) code &= 7;
  if (Cart.SramSize == 32 * 1024) code &= 3;
  if (!Cart.CartHiRom) code &= 0x0D;
  return code;
}

void PutProcessor(uint8_t* at, const TCPURegs& r) {
  at[0] = r.DB;
  at[1] = r.P;
  Common_PutLE16(at + 2, r.A);
  Common_PutLE16(at + 4, r.X);
  Common_PutLE16(at + 6, r.Y);
  Common_PutLE16(at + 8, r.S);
  Common_PutLE16(at + 10, r.D);
  // Fourteen bytes in all: the bank, the status, then five words and a zero word.
  Common_PutLE16(at + 12, 0);
}

}  // namespace

void Cart_WriteRTS(const std::string& name) {
  Common_ZeroBytes(Header(), kRTSHeaderSize);
  Header()[8] = 0xAA;
  Header()[9] = 0xBB;
  Header()[10] = 0x08;
  uint8_t* image = Image();
  // i & 2 produces $FF $FF $00 $00 in every 4 bytes; the copies below overwrite the pattern
  // wherever they land.
  for (uint32_t i = 0; i < kRTSImageSize; i++) image[i] = (i & 2) ? 0x00 : 0xFF;
  Common_MoveBytes(image, WRAM.WorkRAM, kWorkRAMSize);
  // Video memory holds low bytes in its first 32 KB and high bytes in its second; the image
  // interleaves them as little-endian words.
  for (uint32_t w = 0; w < 32768; w++) {
    image[kVRAMAt + 2 * w] = PPU.VRAM[w];
    image[kVRAMAt + 2 * w + 1] = PPU.VRAM[32768 + w];
  }
  FillBBusImage();
  FillIOImage();
  FillDMAImage();
  Common_MoveBytes(image + kBBusAt, RTS.BBusImage, 256);
  Common_MoveBytes(image + kIOAt, RTS.IOImage, 256);
  Common_MoveBytes(image + kDMAAt, RTS.DMAImage, 256);
  for (int i = 0; i < 256; i++) Common_PutLE16(image + kCGRAMAt + 2 * i, PPU.P2.CGRAM[i]);
  Common_MoveBytes(image + kOAMAt, PPU.P1.OAM, 544);

  TCPURegs regs;
  CPU_GetRegisters(regs);
  // The frame is written into the image after the work RAM copy, so only the image changes.
  // Example: S = $01FF becomes $01FB, and P, PC low, PC high and PB land at $01FC-$01FF, which is
  // where the reader pulls them from.
  regs.S = static_cast<uint16_t>(regs.S - 4);
  image[(regs.S + 1u) & 0x1FFFF] = regs.P;
  image[(regs.S + 2u) & 0x1FFFF] = static_cast<uint8_t>(regs.PC);
  image[(regs.S + 3u) & 0x1FFFF] = static_cast<uint8_t>(regs.PC >> 8);
  image[(regs.S + 4u) & 0x1FFFF] = regs.PB;
  PutProcessor(image + kCPUAt, regs);
  PutProcessor(image + kCPUCopyAt, regs);

  uint8_t* cart = image + kCartAt;
  Common_PutLE16(cart + 2, 0x1030);
  Common_PutLE16(cart + 4, 0x1000);
  Common_PutLE16(cart + 6, 0);
  Common_PutLE16(cart + 8, MapCode());
  cart[10] = 1;
  // ROM size in 8 KB units, rounded up: $180000 bytes give $C0, and one byte more gives $C1.
  Common_PutLE16(cart + 11, static_cast<uint16_t>((Cart.ImageSize + 0x1FFF) >> 13));
  Common_MoveBytes(cart + 16, RomImage + 0xFFC0, 20);

  if (!Host_WriteFileAtomic(name, RTS.File, sizeof(RTS.File)))
    Host_ReportFileFailure(HOST_FILE_WRITE, "Unable to write real-time save", name);
}

void Cart_ReadRTS(const std::string& name) {
  size_t got = 0;
  const THostRead result = Host_ReadFile(name, RTS.File, sizeof(RTS.File), got);
  // Only a failed read is reported; any other non-OK result, or a file shorter than the header,
  // returns silently.
  if (result == HOST_READ_FAILED) Host_ReportFileFailure(HOST_FILE_READ, "Unable to read real-time save", name);
  if (result != HOST_READ_OK || got < kRTSHeaderSize) return;
  // The header is checked before the length, so a short file with a foreign header also stays
  // silent.
  if (Header()[8] != 0xAA || Header()[9] != 0xBB || Header()[10] != 0x08) return;
  // File already holds the partial read, but no unit and none of the three images has been touched
  // yet.
  if (got < sizeof(RTS.File)) {
    Host_MessageBox("Unexpected end of file ", "Load Realtime Save", HOST_ICON_ERROR);
    return;
  }
  const uint8_t* image = Image();
  Common_MoveBytes(WRAM.WorkRAM, image, kWorkRAMSize);
  // The images stay in RTS, so the next save starts from them.
  Common_MoveBytes(RTS.BBusImage, image + kBBusAt, 256);
  Common_MoveBytes(RTS.IOImage, image + kIOAt, 256);
  Common_MoveBytes(RTS.DMAImage, image + kDMAAt, 256);
  // One pass covers all three images; for each r the B-bus write comes first, then the $4200-$420D
  // write, then the DMA register.
  for (uint32_t r = 0; r < 256; r++) {
    if (BBusApplied(r)) {
      const uint16_t address = static_cast<uint16_t>(0x2100 | r);
      BusB_Write(0, address, RTS.BBusImage[r]);
      if (BBusTwice(r)) BusB_Write(0, address, RTS.BBusImage[r]);
    }
    if (r <= 0x0D) IO_Write42xx(0, static_cast<uint16_t>(0x4200 | r), RTS.IOImage[r]);
    if (DMAApplied(r)) DMA_WriteReg(static_cast<uint8_t>(r), RTS.DMAImage[r]);
  }
  // The memories are copied after the replay and bypass their write handlers, so the derived forms
  // below are rebuilt from them.
  for (int i = 0; i < 256; i++) PPU.P2.CGRAM[i] = Common_GetLE16(image + kCGRAMAt + 2 * i);
  Common_MoveBytes(PPU.P1.OAM, image + kOAMAt, 544);
  for (uint32_t w = 0; w < 32768; w++) {
    PPU.VRAM[w] = image[kVRAMAt + 2 * w];
    PPU.VRAM[32768 + w] = image[kVRAMAt + 2 * w + 1];
  }
  VRAM_InvalidateTiles();
  // The map rows the backgrounds hold came from the old video memory.
  BG_Restore();
  PPU2_Restore();
  OAM_DecodeAll();

  // E is cleared, so the processor resumes in native mode.
  TCPURegs regs{};
  const uint8_t* record = image + kCPUAt;
  regs.DB = record[0];
  regs.P = record[1];
  regs.A = Common_GetLE16(record + 2);
  regs.X = Common_GetLE16(record + 4);
  regs.Y = Common_GetLE16(record + 6);
  regs.S = Common_GetLE16(record + 8);
  regs.D = Common_GetLE16(record + 10);
  regs.E = 0;
  // The record's P is replaced by the frame's P; PC and PB come from the restored work RAM, and S
  // rises by 4, undoing the writer's lowering.
  regs.P = WRAM.WorkRAM[(regs.S + 1u) & 0x1FFFF];
  regs.PC = static_cast<uint16_t>(WRAM.WorkRAM[(regs.S + 2u) & 0x1FFFF] | (WRAM.WorkRAM[(regs.S + 3u) & 0x1FFFF] << 8));
  regs.PB = WRAM.WorkRAM[(regs.S + 4u) & 0x1FFFF];
  regs.S = static_cast<uint16_t>(regs.S + 4);
  CPU_SetRegisters(regs);
}

}  // namespace brovel
