// A fixture that attaches the sound unit alone ("SFC-APU": S-DSP, SPC700,
// APU RAM) in a clean frame, for the sound tests.
#pragma once

#include <gtest/gtest.h>

#include "frame/chip.h"
#include "loader/gamepak.h"
#include "sfc/sfc_apu.h"
#include "sfc/sfc_dsp.h"
#include "sfc/sfc_smp.h"
#include "tests/support/test_support.h"

class SoundUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    GamePak_Dismantle();
    std::fill(std::begin(APURAM), std::end(APURAM), 0);
    Chip_Attach(SFCAPUChip);
    SFC_DSP_ClearOutput();
  }
  void TearDown() override { GamePak_Dismantle(); }
  // Puts code at address and starts the SPC700 there (boot program hidden).
  void Program(uint16_t address, std::initializer_list<uint8_t> code) {
    uint16_t a = address;
    for (uint8_t b : code) APURAM[a++] = b;
    SFC_SMP_WriteControl(0x00);
    TSPC700Registers r{};
    r.SP = 0xEF;
    r.PC = address;
    SFC_SMP_SetRegisters(r);
  }
  void Steps(uint32_t n) {
    for (uint32_t i = 0; i < n; i++) SFC_APU_Step();
  }
  void Instructions(int n) {
    for (int i = 0; i < n; i++) {
      do SFC_APU_Step();
      while (!SFC_SMP_AtInstructionStart());
    }
  }
  void SetDSP(uint8_t reg, uint8_t value) {
    SFC_DSP_WriteAddress(reg);
    SFC_DSP_WriteRegister(value);
  }

  testing_support::TempFolders temp;
};
