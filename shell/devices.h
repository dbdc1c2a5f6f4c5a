// Controller-port devices: the serial protocols of the NES pads, the Family
// BASIC keyboard with its data-recorder lines, the Super Famicom pad, mouse,
// Super Scope, Turbo File, Super Turbo File and NTT data pad. Each attach
// routine installs its hooks (shell/ports.h) and resets its state; the hooks
// it does not name keep what Input_AttachDevices set.
#pragma once

#include <cstdint>

// ---- device state ----
extern uint8_t NESPadShift1, NESPadShift2;    // 8-bit shift registers, A first
extern uint8_t FamilyKeyboardRow;             // 0-9
extern uint8_t TapeInBit;                     // 0 or 2 (bit 1 of $4016)
extern int32_t TapeOutLevel;                  // data-recorder output level
extern uint16_t SFCPadShift1, SFCPadShift2;   // 16-bit, B first
extern uint8_t SFCMouseSpeed;                 // 0-2; reset only at start-up
extern uint32_t SFCMouseShift;                // report being shifted out
extern uint8_t SFCMouseReport[4];             // X byte, Y byte, status byte, 0 (shared by both ports)
extern uint8_t ScopeButtons;                  // 7 fire, 6 cursor, 5 turbo, 4 pause, 1 off-screen
extern uint8_t ScopeMask;                     // applied after every latch; bit 7 = turbo switch
extern uint8_t ScopeAttached;                 // pointer tracking on
extern uint8_t ScopeShift;
extern uint16_t TurboFileShift;
extern uint32_t SuperTurboFileShift;
extern uint32_t NTTPadShift1, NTTPadShift2;

// ---- attach routines ----
void NESPadAttach();
void NESPadAttach2();
// The Game Boy pad on port 1 (player 1's map, the NES pad's report).
void DMGPadAttach();
// The Mega Drive pad on port 1: Port1Read gives the buttons held in one
// byte (bit 0 Up, 1 Down, 2 Left, 3 Right, 4 B, 5 C on the X key, 6 A,
// 7 Start), read whenever the machine reads its data port.
void SMDPadAttach();
uint32_t SMDPad_Read1(uint32_t value);
void FamilyKeyboardAttach();
void SFCPadAttach();
void SFCPadAttach2();
void SFCMouseAttach();
void SFCMouseAttach2();
void ScopeAttach();
void TurboFileAttach();
void SuperTurboFileAttach();
void NTTPadAttach();
void NTTPadAttach2();

// ---- the hook routines (installed by the attach routines) ----
void NESPad_Strobe1();
void NESPad_Strobe2();
uint32_t NESPad_Read1(uint32_t value);
uint32_t NESPad_Read2(uint32_t value);
void FamilyKeyboard_Write(uint32_t changed);
uint32_t FamilyKeyboard_Read4016(uint32_t value);
uint32_t FamilyKeyboard_Read4017(uint32_t value);
void SFCPad_Strobe1();
void SFCPad_Strobe2();
uint32_t SFCPad_Read1(uint32_t value);
uint32_t SFCPad_Read2(uint32_t value);
void SFCMouse_Strobe();
uint32_t SFCMouse_Read(uint32_t value);
void Scope_Strobe();
uint32_t Scope_Read(uint32_t value);
void TurboFile_Strobe();
uint32_t TurboFile_Read(uint32_t value);
void SuperTurboFile_Strobe();
uint32_t SuperTurboFile_Read(uint32_t value);
void NTTPad_Strobe1();
void NTTPad_Strobe2();
uint32_t NTTPad_Read1(uint32_t value);
uint32_t NTTPad_Read2(uint32_t value);

// ---- Super Scope inputs from the main window ----
void ScopeFireDown();
void ScopeFireUp();
void ScopeCursorDown();
void ScopeCursorUp();
void ScopePause();
void ScopeToggleTurbo();
// Pointer position in frame coordinates; once per Super Famicom frame while
// a scope button is held.
void ScopeAim(int32_t x, int32_t y);

// ---- data-recorder lines for the tape ----
// Tape input: bit 1 of $4016 reads 1 while the sample is negative.
void TapeIn_SetSample(int16_t sample);
// The keyboard's output level as a sample.
int16_t TapeOut_Sample();
// The output level after count scheduler ticks of decay toward 0.
int32_t TapeOut_Decay(int32_t level, uint32_t count);
