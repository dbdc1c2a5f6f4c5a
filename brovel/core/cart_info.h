// CartInfo: the description of the loaded image that the game-pak
// properties window shows and the trace file records: eight texts (title,
// type, size, country, license, version, checksum, CRC-32) with the
// colours of the checksum and the CRC, the copier-header page's caption,
// and the recent-file list with a checksum status per entry.
#pragma once

#include <cstdint>
#include <string>

namespace brovel {

enum class TInfoColour : uint8_t { Normal, Blue, Red };

struct TCartInfo {
  std::string Title, Type, Size, Country, License, Version, Checksum, Crc32;
  TInfoColour ChecksumColour;
  TInfoColour Crc32Colour;  // blue: the database knows the image
  uint8_t Status;           // kRecentChecksumOk / Bad / Verified
  // The header page: its caption (" Header ", " FFE Header ", " GD3 Header ")
  // and whether it is shown (the image had a copier header).
  std::string HeaderCaption;
  bool HeaderShown;
};
extern TCartInfo CartInfo;

constexpr uint32_t kCountryCount = 18;
constexpr uint32_t kPublisherCount = 174;

// "Unknown (NTSC)" above 17.
std::string Cart_CountryText(uint8_t country);
// "Unknown " and the code in decimal for a code without a name.
std::string Cart_PublisherText(uint8_t code);
// True for the PAL countries (2-12 and 17).
bool Cart_CountryIsPal(uint8_t country);
// The type text of the loaded image (before a board name replaces it).
std::string Cart_TypeText();

// The loader's description step: the eight texts (the header copy's
// country, licensee and version change as the database says), the recent
// files, the trace block, then the window is told.
void Cart_Describe();
// Puts path at the top of the recent files with its status.
void Cart_AddRecentFile(const std::string& path, uint8_t status);

}  // namespace brovel
