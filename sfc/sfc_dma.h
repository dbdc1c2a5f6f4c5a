// SFC_DMA: the S-CPU's eight DMA channels, general DMA and HDMA, run as one
// state machine that takes the bus from the 65816 in slots of 4 S-CPU clocks
// through the clock and hook slots of sfc/sfc_cpu.h. Its state is part of
// the block "CPU1".
#pragma once

#include <cstdint>

// The DMA machine's state. Which transfer routine and byte pattern the
// current channel uses were chosen from its control byte when the channel
// was selected; a state keeps that byte ("CPUT").
struct TSFCDMAState {
  uint8_t Regs[128];  // $4300-$437F as written (16 per channel)
  uint32_t State = 0;  // 0-6
  uint8_t Channel = 0, ChannelBit = 0, UnitIndex = 0;
  uint8_t Countdown = 1, Active = 0;
  uint8_t HDMADoTransfer = 0, HDMAEnabledMask = 0, HDMAActiveMask = 0;
};
extern TSFCDMAState SFCDMAState;
inline uint8_t (&DMARegs)[128] = SFCDMAState.Regs;
inline uint32_t& DMAState = SFCDMAState.State;
inline uint8_t& DMAChannel = SFCDMAState.Channel;
inline uint8_t& DMAChannelBit = SFCDMAState.ChannelBit;
inline uint8_t& DMAUnitIndex = SFCDMAState.UnitIndex;
inline uint8_t& SFCDMACountdown = SFCDMAState.Countdown;
inline uint8_t& SFCDMAActive = SFCDMAState.Active;
inline uint8_t& HDMADoTransfer = SFCDMAState.HDMADoTransfer;
inline uint8_t& HDMAEnabledMask = SFCDMAState.HDMAEnabledMask;
inline uint8_t& HDMAActiveMask = SFCDMAState.HDMAActiveMask;
extern const uint8_t DMAPatternTable[8][4];

// Power-on: the record reset, every register $FF, channel 0 current.
void SFC_DMA_PowerOn();

void SFC_DMA_Request();
// The clock slot while a transfer runs: the machine's next state every
// SFCDMACountdown clocks, counting down in between.
void SFC_DMA_Clock();
// The machine's next state, as SFC_DMA_Clock takes it when its countdown
// runs out (the caller has set SFCDMACountdown to 4).
void SFC_DMA_Slot();
// Up to most slots of the current general transfer one after another, each
// byte as its own slot would move it, when nothing they run reads a clock
// or changes a table: the machine in its general state, A bus to B bus, no
// HDMA channel active on the line, every byte of the unit written to a
// VRAM data port or the work-RAM port, and read from plain memory (ROM,
// the S-DD1's ROM or decoded bytes, work RAM; the run stops before any
// other source). Returns the slots taken: 0 when the next slot is not one
// of these. The caller moves the clocks of the slots taken.
uint32_t SFC_DMA_ClockFreeSlots(uint32_t most);
// The core's bus-cycle slot while a transfer runs: it waits 4 clocks at a
// time and touches nothing.
void SFC_DMA_Stall();
void SFC_DMA_End();
// Whether a restored state agrees with itself: the state and channel in
// range, and a transfer or line-counter step in progress on a channel that
// the masks have active.
bool SFC_DMA_StateValid();
// After a load: the current channel's bit, and its routines chosen with its
// control byte as it stands (SFC_DMA_RestoreControl may choose them with
// another); DMAUnitIndex restarts at 0 (the extra block "CPUX" restores it);
// the clock and bus-cycle slots a transfer, or none, holds.
void SFC_DMA_AfterLoad();
// The control byte the current channel's routines were chosen with when it
// was selected (a later write to the register changes them only at the next
// selection), and the routines chosen with a given one.
uint8_t SFC_DMA_SelectedControl();
void SFC_DMA_RestoreControl(uint8_t control);
// Routines of the S-CPU's hook slots (sfc/sfc_cpu.h) while a transfer
// starts: the clock slot waiting for the clock counter's alignment, the
// bus-cycle slot taking the bus, and the HDMA slot's look at the line's
// active channels after its start.
void SFC_DMA_Align();
void SFC_DMA_Begin();
void SFC_HDMA_Check();
void SFC_HDMA_HBlank();
void SFC_HDMA_InitChannels();
void SFC_DMA_InstallHandlers();
