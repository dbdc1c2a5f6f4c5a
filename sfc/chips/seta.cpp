/*
 * Attaches a board with a uPD96050 DSP. ROM goes into the bank halves of kSETAMap, and the DSP's
 * data and status ports and its RAM get bus handlers from banks $60 and $68 and from their $E0 and
 * $E8 counterparts. A scheduled event steps the DSP once per period. The DSP's registers are saved
 * in the "SETA" block and its RAM past the battery's 4 KB in "SETR". SETA_UnpackFirmware turns a
 * dictionary-coded firmware file into the program and data ROMs.
 */
#include "sfc/chips/seta.h"

#include "frame/bus.h"
#include "frame/sram.h"
#include "sfc/chips/upd77c25.h"
#include "sfc/sfc_bus.h"

constinit TChipRecord SETADSPChip = Chip_Record("SETA-DSP", SETA_Attach, nullptr, UPD96050_Reset);
uint8_t SETAFirmwareSelect = 0;
uint8_t SETABlock[kSETABlockSize];

namespace {

// ROM in the upper halves of every bank; the rest reads open bus.
const uint8_t kSETAMap[24] = {'/', '/', '/', '/', '/', '/', '/', '/', '/', '/', '/', '/',
                              '/', '/', '/', '/', 0,   0,   0,   0,   0,   0,   0,   0};

constinit TStateBlock SETAStateBlock =
    State_Block("SETA", SETABlock, kSETABlockSize, UPD96050_AfterLoad, UPD96050_BeforeSave);
// The battery file and "SRAM" keep the board's 4 KB; the DSP addresses 8 KB.
constexpr uint32_t kBatteryBytes = 4096;
// The bus handlers below mask addresses with 0xFFF, so they reach only the first 4 KB, never this
// upper part.
constinit TStateBlock SETARAMBlock =
    State_Block("SETR", SRAMBuffer + kBatteryBytes, kUPD96050RAMBytes - kBatteryBytes);

void PackBlock(TStatePack& p) { UPD77C25_PackRegisters(p, false); }

}  // namespace

void SETA_MapMemory() {
  SFC_MapROM32K();
  SFC_ApplyMemoryMap(kSETAMap);
}

void UPD96050_RegisterState() {
  Sched_CancelEvent(DSPEvent);
  State_RegisterBlock(SETAStateBlock);
  State_RegisterBlock(SETARAMBlock);
  DSP_RegisterEventBlock();
}

void SETA_MapPorts() {
  SFC_SetBankHalfReads(SETA_PortRead, 0x60 * 2, 8);
  SFC_SetBankHalfWrites(SETA_PortWrite, 0x60 * 2, 8);
  SFC_SetBankHalfReads(SETA_PortRead, 0xE0 * 2, 8);
  SFC_SetBankHalfWrites(SETA_PortWrite, 0xE0 * 2, 8);
  SFC_SetBankHalfReads(UPD96050_ReadRAMByte, 0x68 * 2, 8);
  SFC_SetBankHalfWrites(UPD96050_WriteRAMByte, 0x68 * 2, 8);
  SFC_SetBankHalfReads(UPD96050_ReadRAMByte, 0xE8 * 2, 8);
  SFC_SetBankHalfWrites(UPD96050_WriteRAMByte, 0xE8 * 2, 8);
}

void SETA_LoadFirmware() { SETA_MapPorts(); }

void SETA_Attach() {
  UPD77C25 = TUPD77C25State{};
  SETA_MapMemory();
  UPD96050_RegisterState();
  SETA_LoadFirmware();
  Sched_SetupEvent(DSPEvent, "UPD96050", kUPD96050Period, SETA_Event);
  Sched_AddEvent(DSPEvent);
}

void SETA_Event() {
  UPD96050_Step();
  Sched_InsertEvent(&DSPEvent);
}

void SETA_PortRead(uint32_t address) {
  // Addresses with bit 14 set read open bus. Otherwise bit 0 picks the status register (odd) or
  // the data register (even).
  if (address & 0x4000) {
    Bus_OpenBusRead(address);
    return;
  }
  DataBus = (address & 1) ? UPD77C25_ReadStatus() : UPD77C25_ReadData();
}

void SETA_PortWrite(uint32_t address) {
  // Only even addresses with bit 14 clear reach the data register; all other writes are dropped.
  if (!(address & 0x4001)) UPD77C25_WriteData(DataBus);
}

void UPD96050_ReadRAMByte(uint32_t address) {
  // The mask repeats the battery's 4 KB every 4096 addresses.
  DataBus = SRAMBuffer[address & 0xFFF];
  AccessClass = SFC_CLASS_SRAM;
}

void UPD96050_WriteRAMByte(uint32_t address) { SRAMBuffer[address & 0xFFF] = DataBus; }

void UPD96050_BeforeSave() { State_RunPack(SETABlock, kSETABlockSize, false, PackBlock); }
// Every field is masked where the core uses it.
void UPD96050_AfterLoad() { State_RunPack(SETABlock, kSETABlockSize, true, PackBlock); }

bool SETA_UnpackFirmware(const uint8_t* image, size_t size, const char*& reason) {
  reason = "cut short";
  size_t at = 0;
  // Written as n <= size - at so that no sum can overflow. The value of at never passes size,
  // because every read is checked first.
  auto has = [&](size_t n) { return n <= size - at; };
  if (!has(2)) return false;
  // The layout is a little-endian 16-bit dictionary length, then a dictionary of 3-byte entries (a
  // remainder under 3 is skipped), then one code per program word, then the little-endian data
  // words.
  const uint32_t length = image[0] | (image[1] << 8);
  at = 2;
  if (!has(length)) return false;
  const uint8_t* dictionary = image + at;
  const uint32_t entries = length / 3;
  at += length;
  for (uint32_t i = 0; i < kUPD96050ProgramWords; i++) {
    if (!has(1)) return false;
    uint32_t index = image[at++];
    if (index >= 0xF0) {
      if (!has(1)) return false;
      // Codes from 0xF0 up take a second byte to form a 12-bit index: F1 23 gives entry 0x123.
      index = ((index & 0xF) << 8) | image[at++];
    }
    if (index >= entries) {
      reason = "a program code names no dictionary entry";
      return false;
    }
    const uint8_t* e = dictionary + 3 * index;
    UPD77C25ProgramROM[i] = 0xFF000000u | e[0] | (e[1] << 8) | (e[2] << 16);
  }
  if (!has(2 * kUPD96050DataWords)) return false;
  for (uint32_t i = 0; i < kUPD96050DataWords; i++, at += 2)
    UPD77C25DataROM[i] = static_cast<uint16_t>(image[at] | (image[at + 1] << 8));
  return true;
}

void SETA_ReadFirmware() {
  // Selects 0 and 1 pick the two firmware files; any other value loads none.
  if (SETAFirmwareSelect > 1) return;
  DSP_ReadFirmwareFile(SETAFirmwareSelect == 0 ? "sfc/seta-a.bin" : "sfc/seta-b.bin", kUPD96050ProgramWords,
                       kUPD96050DataWords, SETA_UnpackFirmware);
}
