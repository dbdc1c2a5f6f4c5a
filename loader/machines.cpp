// The machine table: one row per machine kind, the only place that knows
// every machine. The loader picks the row of an image here and runs its
// per-system loader, attach step and header report.
#include "debugger/symbols.h"
#include "frame/console.h"
#include "frame/log.h"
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
    .Load = LoadNDS,
    .Attach = AttachNDS,
};

}  // namespace

constinit const TMachineRecord* const MachineTable[] = {
    &NESMachineRecord, &SFCMachineRecord, &SPCMachineRecord, &DMGMachineRecord,
    &AGBMachineRecord, &NDSMachineRecord, &C64MachineRecord, &SMSMachineRecord,
    &SMDMachineRecord, &VCSMachineRecord, &PCEMachineRecord, &APLMachineRecord,
    &IBMMachineRecord,
};
const int MachineTableSize = sizeof(MachineTable) / sizeof(MachineTable[0]);

void Machine_InitAll() {
  static bool done = false;
  if (done) return;
  done = true;
  Log_ConnectFileLayer();
  for (const TMachineRecord* m : MachineTable)
    if (m->Init) m->Init();
}

const TMachineRecord* Machine_ForSystem(TSystemCode system) {
  for (const TMachineRecord* m : MachineTable)
    if (m->System == system) return m;
  return &NoMachine;
}

const TMachineRecord* Machine_ForImage() {
  switch (ImageSelector) {
    case SELECT_AGB: return &AGBMachineRecord;
    case SELECT_D64:
    case SELECT_CRT: return &C64MachineRecord;
    case SELECT_DMG: return &DMGMachineRecord;
    case SELECT_FDS: return &NESMachineRecord;
    case SELECT_NDS: return &NDSMachineRecord;
    case SELECT_SMD: return &SMDMachineRecord;
    case SELECT_SMS: return &SMSMachineRecord;
    case SELECT_SPC: return &SPCMachineRecord;
    case SELECT_PCE: return &PCEMachineRecord;
    case SELECT_VCS: return &VCSMachineRecord;
    case SELECT_APL: return &APLMachineRecord;
    case SELECT_IBM: return &IBMMachineRecord;
    default: break;
  }
  return ImageKind == KIND_INES || ImageKind == KIND_NINA ? &NESMachineRecord : &SFCMachineRecord;
}

bool GamePak_RunSystemLoader() {
  const TMachineRecord* machine = Machine_ForImage();
  // Copier images come in parts: every part is read before the machine
  // sees the image.
  if (machine == &SFCMachineRecord && (ImageKind == KIND_GD3 || ImageKind == KIND_SWC)) {
    if (!GamePak_HeaderPresent("Copier", static_cast<int32_t>(kCopierHeaderSize))) return false;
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
