/*
 * Wires the machine's units together at program start and performs the machine's side of a Reset.
 * Brovel_StartUp first runs each unit's init. It then takes the two CPU instances and points the
 * hooks and CartUnits entries at routines of other units, so later calls between units go through
 * those pointers. Brovel_Reset does nothing without a loaded cartridge.
 */
#include "brovel/core/startup.h"

#include "brovel/core/apu.h"
#include "brovel/core/bus.h"
#include "brovel/core/coproc.h"
#include "brovel/core/busb.h"
#include "brovel/core/cpu.h"
#include "brovel/core/display.h"
#include "brovel/core/dsp1.h"
#include "brovel/core/dsp_if.h"
#include "brovel/core/dma.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/gfx.h"
#include "brovel/core/io.h"
#include "brovel/core/joypad.h"
#include "brovel/core/nes_picture.h"
#include "brovel/core/pcb.h"
#include "brovel/core/ppu.h"
#include "brovel/core/ppu2.h"
#include "brovel/core/rts.h"
#include "brovel/core/st010.h"
#include "brovel/core/tracelog.h"
#include "brovel/core/wram.h"
#include "frame/common.h"

namespace brovel {

namespace {

// Reached only through IO_RtsImageResetHook; clears the first 32 bytes of the image.
void ClearIOImage() { Common_ZeroBytes(RTS.IOImage, 32); }
// Installed as CartUnits.ResetFrameCounter; the counter is set to 0 before the pending frame is
// dropped.
void ResetFrameCounter() {
  FrameLoop.FrameCounter = 0;
  FrameLoop_DropFrame();
}
void TraceLine(const std::string& line) { TraceLog_WriteLine(TShortStr(line)); }
void TraceText(const std::string& text) { TraceLog_WriteText(TShortStr(text)); }

}  // namespace

void Brovel_StartUp() {
  BUS_Init();
  Cart_Init();
  BUSB_Init();
  Joypad_Init();
  Display_Init();
  GFX_Init();
  FrameLoop_Init();
  Coproc_Init();
  DMA_Init();
  APU_Init();
  DSP1_Init();
  DSP_PowerOn();
  ST010_Init();
  SCPU = CPU_SCPUInstance();
  SA1CPU = CPU_SA1Instance();
  IO_CounterLatchHook = PPU2_LatchCounters;
  Joypad_ScopeLatchHook = PPU2_ScopeLatch;
  IO_RtsImageResetHook = ClearIOImage;
  CartUnits.ClearFrameBuffer = GFX_ClearFrameBuffer;
  CartUnits.WorkRamInit = WRAM_Init;
  CartUnits.WorkRam = WRAM.WorkRAM;
  CartUnits.PpuReset = PPU_PowerOn;
  CartUnits.DmaPowerOn = DMA_PowerOn;
  CartUnits.ResetFrameCounter = ResetFrameCounter;
  CartUnits.RestartTrace = TraceLog_Restart;
  // The trace routines are assigned after this call, so they replace any that NES_InstallUnits may
  // have put in CartUnits.
  NES_InstallUnits();
  CartUnits.TraceWriteLine = TraceLine;
  CartUnits.TraceWriteText = TraceText;
  PPU_Reset();
}

void Brovel_Reset() {
  if (!Cart.GameLoaded) return;
  // Only these five chip types call a reset, and only when their kChipRows row has one; every
  // other type goes to default and does nothing here.
  switch (Cart.CartChipType) {
    case kChipSa1:
    case kChipSpc7110:
    case kChipSuperFx:
    case kChipSdd1:
    case kChipDsp:
      if (kChipRows[Cart.CartChipType].Reset) kChipRows[Cart.CartChipType].Reset();
      break;
    default: break;
  }
  // NES mode replaces the picture, I/O and DMA resets with the NES picture routine.
  if (Cart.NesMode) {
    CartUnits.NesPictureReset();
  } else {
    PPU_Reset();
    IO_Reset();
    DMA_InstallHandlers();
  }
  CartUnits.ApuReset();
  CPU_Reset();
  // Dropped last, once every unit is back at its reset state.
  FrameLoop_DropFrame();
}

}  // namespace brovel
