// The image loader: turns a file name into a running machine. It reads the
// file into the ROM arena, applies a patch, recognises the machine and runs
// that machine's record (frame/machine.h) from the machine table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/image.h"
#include "frame/machine.h"

// Most recent first, at most 10.
extern std::vector<std::string> RecentFiles;

// Called at the end of every successful load when set: the main window points
// it at the inspector's reset, which lives in the GUI.
using TGamePakHook = void (*)();
extern TGamePakHook InspectorResetHook;
// Called at the end of every successful load when set: the frame loop
// restarts its timer and frame count there.
extern TGamePakHook GamePakLoadedHook;

// Loads an image. False when the file could not be opened or its machine
// refuses it (a message box says why; the log has the same in colour 12;
// when the image's patch took part, the reason names it).
// A refusal that the file's size, its first bytes and the data files
// decide comes before the running machine is ended, so that machine goes
// on as if nothing had been opened; a ".ips" patch beside the image is
// applied to that size and those bytes first, as the load applies it. Only
// a refusal the check could not foresee, by the machine's loader on the
// image read, leaves no machine and no image loaded.
bool GamePak_Load(const std::string& fileName);
// Takes the running machine apart: drops the state blocks, empties the
// scheduler and detaches every module (the detach hooks write battery and
// clock files). The image stays in the arena; no machine runs afterwards.
void GamePak_Dismantle();
// The split-file handling of the two copier kinds, ending with the skip of
// the 512-byte copier header.
void GamePak_LoadBlockHeaderParts();
void GamePak_LoadGameDoctorParts();
// ImageKind of the first bytes of a file (at least 16 readable bytes).
uint8_t ImageKind_Detect(const uint8_t* data);

// ---- the machine table: per-system loaders, attach and header report ----

// The record of every machine kind, one row each.
extern const TMachineRecord* const MachineTable[];
extern const int MachineTableSize;
// Program start-up of everything below the shell: the file layer's reports
// into the log, then every machine's Init, once.
// The program, the runner and the test programs call it before anything
// else; a second call does nothing.
void Machine_InitAll();
// The record of a system code; NoMachine when no row has it.
const TMachineRecord* Machine_ForSystem(TSystemCode system);
// ImageSelector of a file name by the name patterns of the machine rows
// (SELECT_BY_KIND when none matches).
uint8_t GamePak_SelectorForName(const std::string& fileName);
// The machine whose images usually carry the name (NoMachine: a name the
// loader does not know; the first bytes still decide).
const TMachineRecord* GamePak_MachineForName(const std::string& fileName);
// Every name pattern of the rows ("*.nes", "sf*" ...): what the open dialog
// offers as the supported files.
std::vector<std::string> GamePak_ImagePatterns();
// The machine an image belongs to, by its selector or, when the name did
// not decide (SELECT_BY_KIND), by its kind; NoMachine when no row takes it.
const TMachineRecord* GamePak_MachineFor(uint8_t selector, uint8_t kind);
// The same for the image read: by ImageSelector and ImageKind.
const TMachineRecord* GamePak_MachineForImage();
// The rows' logo tests on the image's first bytes, in table order: the
// selector of the last row whose test passes, else selector.
uint8_t GamePak_LogoSelector(const uint8_t* image, uint8_t selector);
// The same for the image read: sets ImageSelector.
void GamePak_RunLogoTests(const uint8_t* image);
// Runs the machine's Check on the image read, reads the rest of a split
// copier image (by ImageKind) and runs the per-system loader of the
// image's machine; CurrentMachine becomes that machine. False when the
// check or the loader refused the image (it logged why).
bool GamePak_RunSystemLoader();
// Applies the Format setting to PALMode and attaches the whole-machine module.
void GamePak_AttachMachine();
// Writes the loaded image's header report to the log.
void GamePak_PrintHeader();
