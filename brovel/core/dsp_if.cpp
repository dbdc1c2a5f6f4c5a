/*
 * Ties the DSP's data and status ports to its programs, so that each completed transfer runs one
 * program step through DSP_Resume. RunFixed drives every fixed-shape command: it takes the inputs,
 * computes, then hands out the outputs. DSP_CartReset sets the status select and starts the
 * variant's loop, and DSP_PowerOn zeroes the interface and the four programs' cells.
 */
#include "brovel/core/dsp_if.h"

#include "brovel/core/dsp1.h"
#include "brovel/core/dsp2.h"
#include "brovel/core/dsp3.h"
#include "brovel/core/dsp4.h"
#include "brovel/core/gamepak.h"

namespace brovel {

TDspState DSP;

namespace {

// For example, HiROM select $10 and address $7000 give $70 and $10, which is nonzero, so the
// status register answers.
bool IsStatus(uint16_t address) { return ((address >> 8) & DSP.DspStatusSelect) != 0; }

void RunFixed() {
  TDspState& d = DSP;
  if (d.Step < d.Fixed->Inputs) {
    d.In[d.Step++] = d.DspData;
    // Each input transfer returns here until the last one, which computes and falls through so the
    // first output is stored in the same step.
    if (d.Step < d.Fixed->Inputs) return;
    d.Outputs = d.Out;
    d.OutCount = d.Fixed->Outputs;
    d.OutIndex = 0;
    d.Fixed->Compute();
    // A Compute that sets OutCount to 0 ends the command at once, without storing an output.
    if (d.OutCount == 0) {
      DSP_FinishNow();
      return;
    }
  }
  // The transfer consumed the previous output (or brought the last input).
  d.DspData = d.Outputs[d.OutIndex++];
  if (d.OutIndex >= d.OutCount) DSP_FinishAfterOutput();
}

}  // namespace

void DSP_Resume() {
  if (DSP.DspResumePoint) DSP.DspResumePoint();
}

uint8_t DSP_ReadPort(uint8_t, uint16_t address) {
  TDspState& d = DSP;
  if (IsStatus(address)) return d.DspStatus;
  uint8_t value;
  if (d.DspStatus & kDspStatusByte) {
    value = static_cast<uint8_t>(d.DspData);
  } else if (!(d.DspStatus & kDspStatusPhase)) {
    // The low byte alone completes no transfer: only the phase flips, and the program step waits
    // for the high byte.
    d.DspStatus ^= kDspStatusPhase;
    return static_cast<uint8_t>(d.DspData);
  } else {
    value = static_cast<uint8_t>(d.DspData >> 8);
    d.DspStatus ^= kDspStatusPhase;
  }
  DSP_Resume();
  return value;
}

void DSP_WritePort(uint8_t, uint16_t address, uint8_t value) {
  TDspState& d = DSP;
  if (IsStatus(address)) return;
  if (d.DspStatus & kDspStatusByte) {
    d.DspData = static_cast<uint16_t>((d.DspData & 0xFF00) | value);
  } else if (!(d.DspStatus & kDspStatusPhase)) {
    d.DspData = static_cast<uint16_t>((d.DspData & 0xFF00) | value);
    d.DspStatus ^= kDspStatusPhase;
    return;
  } else {
    d.DspData = static_cast<uint16_t>((d.DspData & 0x00FF) | (value << 8));
    d.DspStatus ^= kDspStatusPhase;
  }
  DSP_Resume();
}

void DSP_Start(TDspStep loop) {
  DSP.DspStartRoutine = loop;
  loop();
}

void DSP_BeginFixed(const TDspFixedCommand& command, uint16_t code) {
  DSP.Fixed = &command;
  DSP.Code = code;
  DSP.Step = 0;
  DspWaitWord(RunFixed);
}

void DSP_CartReset() {
  DSP.DspStatusSelect = Cart.CartHiRom ? 0x10 : 0x40;
  switch (Cart.DspVariant) {
    case 2: DSP_Start(DSP2_CommandLoop); break;
    case 3: DSP_Start(DSP3_CommandLoop); break;
    case 4: DSP_Start(DSP4_CommandLoop); break;
    default: DSP_Start(DSP1_CommandLoop); break;
  }
}

void DSP_PowerOn() {
  DSP = TDspState{};
  DSP1_PowerOn();
  DSP2_PowerOn();
  DSP3_PowerOn();
  DSP4_PowerOn();
}

}  // namespace brovel
