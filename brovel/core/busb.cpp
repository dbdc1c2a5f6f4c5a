/*
 * Fills the B bus's read and write dispatch tables, which BusB_Read and BusB_Write index by the
 * register's low byte, and offers a read of page $21 for peeking. BUSB_Init first sets all 256
 * slots to open bus, then overrides the registers that have handlers, and installs the
 * video-memory ports last. BusB_Peek runs the real read between a copy and a restore of the state
 * that a read port can advance.
 */
#include "brovel/core/busb.h"

#include "brovel/core/bg.h"
#include "brovel/core/bus.h"
#include "brovel/core/mode7.h"
#include "brovel/core/oam.h"
#include "brovel/core/ppu.h"
#include "brovel/core/ppu2.h"
#include "brovel/core/vram.h"
#include "brovel/core/window.h"
#include "brovel/core/wram.h"

namespace brovel {

void BUSB_Init() {
  TBusReadHandler* r = Bus.BBusRead;
  TBusWriteHandler* w = Bus.BBusWrite;
  for (int i = 0; i < 256; i++) {
    r[i] = OpenBusRead;
    w[i] = OpenBusWrite;
  }
  // These reads answer with the picture chip's open-bus byte rather than the plain open-bus value.
  for (int i : {0x04, 0x05, 0x06, 0x08, 0x09, 0x0A, 0x14, 0x15, 0x16, 0x18, 0x19, 0x1A, 0x24, 0x25, 0x26, 0x28,
                0x29, 0x2A})
    r[i] = PPU_OpenBusRead;

  w[0x00] = PPU_WriteINIDISP;
  w[0x01] = OAM_WriteOBJSEL;
  w[0x02] = OAM_WriteOAMADDL;
  w[0x03] = OAM_WriteOAMADDH;
  w[0x04] = OAM_WriteOAMDATA;
  w[0x05] = BG_WriteBGMODE;
  w[0x06] = BG_WriteMOSAIC;
  for (int i = 0x07; i <= 0x0A; i++) w[i] = BG_WriteBGSC;
  w[0x0B] = w[0x0C] = BG_WriteBGNBA;
  for (int i = 0x0D; i <= 0x14; i++) w[i] = BG_WriteScroll;
  w[0x15] = VRAM_WriteVMAINC;
  w[0x16] = VRAM_WriteVMADDL;
  w[0x17] = VRAM_WriteVMADDH;
  w[0x1A] = Mode7_WriteM7SEL;
  for (int i = 0x1B; i <= 0x20; i++) w[i] = Mode7_WriteMatrix;
  w[0x21] = PPU2_WriteCGADD;
  w[0x22] = PPU2_WriteCGDATA;
  for (int i = 0x23; i <= 0x25; i++) w[i] = Window_WriteSelect;
  for (int i = 0x26; i <= 0x29; i++) w[i] = Window_WritePosition;
  w[0x2A] = w[0x2B] = Window_WriteLogic;
  for (int i = 0x2C; i <= 0x2F; i++) w[i] = Window_WriteScreen;
  w[0x30] = PPU2_WriteCGWSEL;
  w[0x31] = PPU2_WriteCGADSUB;
  w[0x32] = PPU2_WriteCOLDATA;
  w[0x33] = PPU2_WriteSETINI;

  // $2134-$2136 share one reader for the three product bytes.
  r[0x34] = r[0x35] = r[0x36] = Mode7_ReadProduct;
  r[0x37] = PPU2_ReadSLHV;
  r[0x38] = OAM_ReadOAMDATA;
  r[0x3B] = PPU2_ReadCGDATA;
  r[0x3C] = PPU2_ReadOPHCT;
  r[0x3D] = PPU2_ReadOPVCT;
  r[0x3E] = PPU_ReadSTAT77;
  r[0x3F] = PPU2_ReadSTAT78;

  r[0x80] = WRAM_ReadData;
  w[0x80] = WRAM_WriteData;
  w[0x81] = w[0x82] = w[0x83] = WRAM_WriteAddress;
  // Must stay after the defaults above, which would otherwise replace the port handlers it
  // installs.
  VRAM_InstallPorts();
}

uint8_t BusB_Peek(uint8_t bank, uint16_t address) {
  // When page $21 is routed to another handler, the peek answers what that handler answers.
  if (Bus.SysPageRead[0x21] != BusB_Read) return Bus.SysPageRead[0x21](bank, address);
  const TSFCPPU1Block p1 = PPU.P1;
  const TSFCPPU2Block p2 = PPU.P2;
  const uint16_t prefetch = PPU.VRAMPrefetch;
  const TOAMState oam = OAM;
  const TPPU2State ppu2 = PPU2;
  const uint32_t wmadd = WRAM.WMADD;
  const uint8_t value = BusB_Read(bank, address);
  PPU.P1 = p1;
  PPU.P2 = p2;
  PPU.VRAMPrefetch = prefetch;
  OAM = oam;
  PPU2 = ppu2;
  WRAM.WMADD = wmadd;
  return value;
}

}  // namespace brovel
