/*
 * Maps the adapter's text memory onto memory page 22 and its 6845 index, data, mode and status
 * registers onto ports $3B0-$3BA. TextRead and TextWrite fold the 32 KB page onto 4 KB of
 * VideoRAM. The register routines work on IBMMDA, saved as "MDA1", while the text memory is saved
 * in "MTXT".
 */
#include "systems/ibmpc/ibm_mda.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/state.h"
#include "systems/ibmpc/ibm_bus.h"

TIBMMDA IBMMDA;
uint8_t IBM_MDAFont[kIBMMDAFontSize];
constinit TChipRecord IBMMDAChip = Chip_Record("IBM-MDA", IBM_MDA_Init);

namespace {

constexpr uint32_t kTextPage = 22;

TStateBlock block;
TStateBlock textBlock;

// Masking with $FFF folds the page, so $B1234 and $B0234 both reach byte $234.
void TextRead(uint32_t address) { DataBus = VideoRAM[address & (kIBMMDATextSize - 1)]; }
void TextWrite(uint32_t address) { VideoRAM[address & (kIBMMDATextSize - 1)] = DataBus; }

void WriteIndex(uint16_t, uint8_t value) { IBMMDA.Index = value; }
// R0-R15 take the byte; R16-R31 ignore it.
void WriteRegister(uint16_t, uint8_t value) {
  const int r = IBMMDA.Index & 0x1F;
  if (r < 16) IBMMDA.CRTC[r] = value;
}
// Only the cursor address (R14, R15) and the light pen (R16, R17) read back.
uint8_t ReadRegister(uint16_t) {
  const int r = IBMMDA.Index & 0x1F;
  return r >= 14 && r <= 17 ? IBMMDA.CRTC[r] : 0;
}
void WriteMode(uint16_t, uint8_t value) { IBMMDA.Mode = value; }
uint8_t ReadStatus(uint16_t) { return IBMMDA.Status; }

}  // namespace

void IBM_MDA_Init() {
  IBMMDA = TIBMMDA{};
  Common_ZeroBytes(VideoRAM, kIBMMDATextSize);
  Common_ZeroBytes(IBM_MDAFont, kIBMMDAFontSize);
  Common_LoadFile(Common_DataFile("ibm/char.bin"), kIBMMDAFontSize, IBM_MDAFont);
  ReadHandlers[kTextPage] = TextRead;
  // The folded page has no plain array view, so the processor must go through the handler.
  IBMReadPages[kTextPage] = nullptr;
  WriteHandlers[kTextPage] = TextWrite;
  // The pairs $3B0/$3B1 through $3B6/$3B7 all reach the same index and register.
  for (uint16_t port = 0x3B0; port < 0x3B8; port += 2) {
    IBM_SetPortWrite(port, WriteIndex);
    IBM_SetPortWrite(static_cast<uint16_t>(port + 1), WriteRegister);
    IBM_SetPortRead(static_cast<uint16_t>(port + 1), ReadRegister);
  }
  IBM_SetPortWrite(0x3B8, WriteMode);
  IBM_SetPortRead(0x3BA, ReadStatus);
  State_InitBlock(block, "MDA1", &IBMMDA, sizeof(IBMMDA));
  State_RegisterBlock(block);
  State_InitExtraBlock(textBlock, "MTXT", VideoRAM, kIBMMDATextSize);
  State_RegisterBlock(textBlock);
}
