// The Super Famicom as a whole: the two "SFC-EMU" machine records (NTSC and
// PAL) whose attach hooks assemble the console, the frame and line routines,
// the "SFC-CDROM" placeholder and the B-bus stubs of the cartridge slot.
//
// Time: one S-CPU clock is 8192 scheduler units; a line is 682 of
// them, a frame 262 lines for NTSC and PAL alike.
#pragma once

#include "frame/chip.h"
#include "frame/common.h"

extern TChipRecord SFCMachineNTSC;
extern TChipRecord SFCMachinePAL;
extern TChipRecord SFCCDROMChip;
// H position of the current line's memory refresh.
extern uint16_t SFCLineTarget;
// The H position the line's current run of events goes to (0 outside the
// line routine; the S-CPU clock never runs past it), and whether SFC_EndRun
// ended the run early.
extern uint16_t SFCRunTarget;
extern bool SFCRunEnded;
// True while something may call SFC_EndRun (the debugger sets it while a
// breakpoint stop is installed); the frame routine then runs its lines in
// the form that can end early, else in the plain one.
extern bool SFCRunStoppable;

// Program start (the Init of both the console's and the SPC player's row;
// running it again changes nothing): the bus and board tables and the
// processor's wiring.
void SFC_Init();
void SFC_StartMachineNTSC();
void SFC_StartMachinePAL();
void SFC_CDROM_Start();
// Do-nothing handlers on the expansion-port registers that games probe.
void SFC_InstallBBusStubs();
// One frame: 262 lines, then the field bit toggles and the frame is shown.
// When SFC_EndRun ended it inside a line, it returns at once and the next
// call goes on from that point to the end of the frame. True when the frame
// ended.
bool SFC_RunFrame();
// One line: the picture unit's line steps, then scheduler events up to the
// refresh point, H-blank at 548 and the end of the line at 682.
void SFC_RunLine();
// Ends the frame routine's run after the current scheduler event (the
// debugger's breakpoint stop calls it from the 65816's opcode fetch).
void SFC_EndRun();
// A state file is being loaded and its first record of the console itself
// ("CPU1") was applied; every cartridge chip's come before it. Unless the
// block "SFCM" brings the frame routine's place, the routine takes it from
// the picture unit's counters; a chip whose extra block has no record of
// its own before it settles what a file without that block left.
void SFC_ConsoleRecordsLoading();

// The Super Famicom and the SPC music player as the loader, the frame loop
// and the shell see them (sfc_system.cpp).
struct TMachineRecord;
extern const TMachineRecord SFCMachineRecord;
extern const TMachineRecord SPCMachineRecord;
// The properties window's serial: from the internal header.
void Info_SFCVersionText(TShortStr& out);
// The machine record chosen for NTSC or PAL is copied into this slot, and
// the slot is attached.
extern TChipRecord SFCMachineSlot;
