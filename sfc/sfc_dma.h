// SFC_DMA: the S-CPU's eight DMA channels, general DMA and HDMA, run as one
// state machine that takes the bus from the 65816 in slots of 4 S-CPU clocks
// through the clock and hook slots of sfc/sfc_cpu.h. Its state is part of
// the block "CPU1".
#pragma once

#include <cstdint>

extern uint8_t DMARegs[128];
extern uint32_t DMAState;  // 0-6
extern uint8_t DMAChannel, DMAChannelBit, DMAUnitIndex;
extern uint8_t SFCDMACountdown, SFCDMAActive;
extern uint8_t HDMADoTransfer, HDMAEnabledMask, HDMAActiveMask;
extern const uint8_t DMAPatternTable[8][4];

void SFC_DMA_Request();
// The clock slot while a transfer runs: the machine's next state every
// SFCDMACountdown clocks, counting down in between.
void SFC_DMA_Clock();
// The core's bus-cycle slot while a transfer runs: it waits 4 clocks at a
// time and touches nothing.
void SFC_DMA_Stall();
void SFC_DMA_End();
// Whether a restored state agrees with itself: the state and channel in
// range, and a transfer or line-counter step in progress on a channel that
// the masks have active.
bool SFC_DMA_StateValid();
// Re-selects the current channel's routines from the saved channel and
// state; DMAUnitIndex restarts at 0 (the extra block "CPUX" restores it).
void SFC_DMA_AfterLoad();
void SFC_HDMA_HBlank();
void SFC_HDMA_InitChannels();
void SFC_DMA_InstallHandlers();
