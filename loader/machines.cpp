// The machine table: one row per machine kind, the only place that knows
// every machine. The loader picks the row of an image here and runs its
// per-system loader, attach step and header report.
#include <strings.h>

#include <cstring>

#include "debugger/symbols.h"
#include "frame/console.h"
#include "frame/log.h"
#include "frame/startup.h"
#include "frame/video.h"
#include "loader/gamepak.h"
#include "nes/nes_machine.h"
#include "sega/smd/smd.h"
#include "sfc/copier.h"
#include "sega/sms/sms.h"
#include "sfc/sfc_machine.h"
#include "systems/agb/agb.h"
#include "systems/apple2/apple2.h"
#include "systems/c64/c64.h"
#include "systems/gb/dmg.h"
#include "systems/ibmpc/ibmpc.h"
#include "systems/pce/pce.h"
#include "systems/vcs/vcs.h"

namespace {

// The Nintendo DS can be selected but has nothing to run yet.
bool LoadNDS() {
  CurrentSystem = sysNDS;
  return true;
}
void AttachNDS() {}

constinit const TMachineRecord NDSMachineRecord = {
    .System = sysNDS,
    .Name = "Nintendo DS",
    .Names = {{"*.nds", SELECT_NDS}},
    .Load = LoadNDS,
    .Attach = AttachNDS,
    .Format = "NDS",
};

}  // namespace

// In this order the loader runs the logo tests (the Game Boy's before the
// Game Boy Advance's, so an image that passes both is a Game Boy Advance
// image) and lists the name patterns (those that decide the machine first).
constinit const TMachineRecord* const MachineTable[] = {
    &C64MachineRecord, &NESMachineRecord, &NDSMachineRecord, &SMSMachineRecord, &SPCMachineRecord,
    &SMDMachineRecord, &PCEMachineRecord, &VCSMachineRecord, &APLMachineRecord, &IBMMachineRecord,
    &DMGMachineRecord, &AGBMachineRecord, &SFCMachineRecord,
};
const int MachineTableSize = sizeof(MachineTable) / sizeof(MachineTable[0]);

void Machine_InitAll() {
  static bool done = false;
  if (done) return;
  done = true;
  Frame_Init();
  for (const TMachineRecord* m : MachineTable)
    if (m->Init) m->Init();
}

const TMachineRecord* Machine_ForSystem(TSystemCode system) {
  for (const TMachineRecord* m : MachineTable)
    if (m->System == system) return m;
  return &NoMachine;
}

namespace {

bool NameMatches(const char* pattern, const std::string& fileName) {
  if (pattern[0] == '*') return strcasecmp(Common_ExtOf(fileName).c_str(), pattern + 1) == 0;
  const std::string name = Common_FileNameOnly(fileName);
  const size_t prefix = std::strlen(pattern) - 1;  // the pattern ends in '*'
  return name.size() >= prefix && strncasecmp(name.c_str(), pattern, prefix) == 0;
}

// The first row pattern the name matches: extensions ("*.spc") before
// prefixes ("sf*"), so a name such as "sfx.spc" goes by its extension.
const TMachineName* PatternForName(const std::string& fileName, const TMachineRecord** machine) {
  for (const bool prefixes : {false, true}) {
    for (const TMachineRecord* m : MachineTable) {
      for (const TMachineName& n : m->Names) {
        if (!n.Pattern || (n.Pattern[0] != '*') != prefixes || !NameMatches(n.Pattern, fileName)) continue;
        if (machine) *machine = m;
        return &n;
      }
    }
  }
  return nullptr;
}

}  // namespace

const TMachineRecord* GamePak_MachineFor(uint8_t selector, uint8_t kind) {
  for (const TMachineRecord* m : MachineTable) {
    if (selector == SELECT_BY_KIND) {
      if (m->Kinds & (1u << kind)) return m;
      continue;
    }
    if (m->LogoTest && m->LogoSelector == selector) return m;
    for (const TMachineName& n : m->Names)
      if (n.Pattern && n.Selector == selector) return m;
  }
  return &NoMachine;
}

const TMachineRecord* GamePak_MachineForImage() { return GamePak_MachineFor(ImageSelector, ImageKind); }

uint8_t GamePak_SelectorForName(const std::string& fileName) {
  const TMachineName* n = PatternForName(fileName, nullptr);
  return n ? n->Selector : static_cast<uint8_t>(SELECT_BY_KIND);
}

const TMachineRecord* GamePak_MachineForName(const std::string& fileName) {
  const TMachineRecord* machine = &NoMachine;
  PatternForName(fileName, &machine);
  return machine;
}

std::vector<std::string> GamePak_ImagePatterns() {
  // The extensions that decide the machine, then those that leave it to the
  // first bytes, then the prefixes.
  std::vector<std::string> patterns;
  for (int pass = 0; pass < 3; pass++)
    for (const TMachineRecord* m : MachineTable)
      for (const TMachineName& n : m->Names) {
        if (!n.Pattern) continue;
        const int group = n.Pattern[0] != '*' ? 2 : n.Selector == SELECT_BY_KIND ? 1 : 0;
        if (group == pass) patterns.emplace_back(n.Pattern);
      }
  return patterns;
}

uint8_t GamePak_LogoSelector(const uint8_t* image, uint8_t selector) {
  for (const TMachineRecord* m : MachineTable)
    if (m->LogoTest && m->LogoTest(image)) selector = m->LogoSelector;
  return selector;
}

void GamePak_RunLogoTests(const uint8_t* image) { ImageSelector = GamePak_LogoSelector(image, ImageSelector); }

bool GamePak_RunSystemLoader() {
  const TMachineRecord* machine = GamePak_MachineForImage();
  if (!machine->Load) return false;
  // The check the loader made on the file's first bytes before it ended
  // the running machine, now on the image read: the same bytes and size,
  // its patch applied to both.
  if (machine->Check && !machine->Check(GamePak_LoadedImage())) return false;
  // Copier images come in parts: every part is read before the machine
  // sees the image.
  if (machine == &SFCMachineRecord && (ImageKind == KIND_GD3 || ImageKind == KIND_SWC)) {
    if (ImageKind == KIND_GD3)
      GamePak_LoadGameDoctorParts();
    else
      GamePak_LoadBlockHeaderParts();
  }
  if (!machine->Load()) return false;
  CurrentMachine = machine;
  if (machine->SymbolSection) Sym_Activate(machine->SymbolSection);
  return true;
}

void GamePak_AttachMachine() {
  if (VideoFormat == 0) PALMode = false;
  if (VideoFormat == 1) PALMode = true;
  if (CurrentMachine->FrameWidth > 0)
    Video_SetFrameSize(CurrentMachine->FrameWidth, CurrentMachine->FrameHeight);
  if (CurrentMachine->Attach) CurrentMachine->Attach();
}

void GamePak_PrintHeader() {
  ConsoleColour = 7;
  if (CurrentMachine->PrintHeader) CurrentMachine->PrintHeader();
}
