/*
 * Keeps the state of the loaded image and the helpers that the per-system loaders share.
 * GamePak_SkipHeader moves CartImage.Data and shrinks ImageSize. GamePak_SetPowerOfTwoSpan sizes
 * CartImage from ImageSize, so calling it after the skip leaves the header out of the span. The
 * header report writes through the log: GamePak_BeginReport logs the hex rows and the title, then
 * the caller adds GamePak_LogField lines.
 */
#include "frame/image.h"

#include "frame/log.h"
#include "frame/sram.h"

std::string ImageName;
uint32_t ImageDate = 0;
int32_t ImageSize = 0;
bool PatchApplied = false;
uint8_t ImageSelector = SELECT_BY_KIND;
uint8_t ImageKind = 0;
TSystemCode CurrentSystem = sysNone;
bool PALMode = false;
// Starts with no size and no mask, with its data at the start of the arena, where the image is
// read.
TRomFile CartImage{0, 0, RomArena};
uint32_t ImageCRC = 0;
TShortStr GameTitle;
std::string RTCFileName;
int32_t VideoFormat = 2;


void GamePak_SkipHeader(uint32_t count) {
  // A file shorter than its header leaves no image data, never a negative size.
  uint32_t size = ImageSize > 0 ? static_cast<uint32_t>(ImageSize) : 0;
  // Data always moves by the full count; only ImageSize is clamped.
  CartImage.Data += count;
  // Example: ImageSize 1040 with count 512 gives 528, and count 2000 gives 0.
  ImageSize = static_cast<int32_t>(count < size ? size - count : 0);
}

void GamePak_SetPowerOfTwoSpan() {
  // Example: ImageSize 1536 gives Size 2048 and Mask 0x7FF; ImageSize 0 gives Size 1 and Mask 0.
  CartImage.Size = Rom_NextPow2(static_cast<uint32_t>(ImageSize > 0 ? ImageSize : 0));
  CartImage.Mask = CartImage.Size - 1;
}

TImageProbe GamePak_LoadedImage() { return {ImageName, ImageBase, ImageSize, ImageSelector, ImageKind}; }

bool GamePak_HeaderFits(const TImageProbe& image, const char* what, int32_t headerBytes) {
  // An image exactly as long as its header passes.
  if (image.Size >= headerBytes) return true;
  TShortStr line(what);
  Common_PStrAppendPChar(line, " image refused: \"");
  Common_PStrAppend(line, Common_FileNameOnly(image.Name));
  Common_PStrAppendPChar(line, "\" is too short: ");
  Common_PStrAppendDecimal(line, image.Size);
  Common_PStrAppendPChar(line, " bytes, its header needs ");
  Common_PStrAppendDecimal(line, headerBytes);
  Common_PStrAppendPChar(line, ".");
  Log_Refusal(line);
  return false;
}

void GamePak_SetBatteryFile(const char* ext) { RAMFile.Name = Common_ChangeExt(ImageName, ext); }

bool Region_IsPAL(uint8_t region) { return (region >= 2 && region <= 11) || region == 17; }

void GamePak_VideoStandardText(uint8_t region, TShortStr& out) {
  out = TShortStr(Region_IsPAL(region) ? "PAL" : "NTSC");
}

// ---- header report ----

const char* const kInternalHeaderTitle = "------------------- Internal Header -------------------";

// The label is base + rowOffset, so with base 0x7FC0 the row at offset 16 is labelled 0x7FD0.
void GamePak_DumpRow(const uint8_t* data, uint32_t base, uint32_t rowOffset, TShortStr& out) {
  Common_PStrHex24U(base + rowOffset, out);
  Common_PStrAppendChar(out, ':');
  const uint8_t* row = data + rowOffset;
  // Always reads 16 bytes, so data must hold 16 bytes past rowOffset.
  for (int i = 0; i < 16; i++) {
    Common_PStrAppendChar(out, ' ');
    Common_PStrAppendHexByteU(out, row[i]);
  }
  Common_PStrAppendPChar(out, "  ");
  // Bytes 32 to 126 are shown as characters and every other byte as '.'.
  for (int i = 0; i < 16; i++)
    Common_PStrAppendChar(out, (row[i] >= 32 && row[i] <= 126) ? static_cast<char>(row[i]) : '.');
}

void GamePak_LogEmptyLine() {
  TShortStr crlf;
  Common_PStrAppendCRLF(crlf);
  Log_Text(crlf);
}

void GamePak_LogField(const char* label, const TShortStr& value) {
  TShortStr line(label);
  Common_PStrAppend(line, value);
  Log_Line(line);
}

void GamePak_LogField(const char* label, TTextProc text) {
  TShortStr value;
  // The callback fills the value, which is then logged after the label.
  text(value);
  GamePak_LogField(label, value);
}

void GamePak_BeginReport(const uint8_t* data, uint32_t base, uint32_t count, const char* title) {
  GamePak_LogEmptyLine();
  // Rows are whole, so count 40 dumps rows 0, 16 and 32, which is 48 bytes.
  for (uint32_t row = 0; row < count; row += 16) {
    TShortStr line;
    GamePak_DumpRow(data, base, row, line);
    Log_Line(line);
  }
  GamePak_LogEmptyLine();
  // Log_Line leaves ConsoleColour alone, so the caller's field lines that follow also show in
  // colour 15.
  Log_ColourLine(15, title);
}
