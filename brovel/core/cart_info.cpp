/*
 * Builds the loaded image's description texts from its header, the game database's record and the
 * board table, then updates the recent-file list and writes the trace block. Cart_Describe drives
 * the work: it fills CartInfo in numbered steps, using the country, publisher and type helpers.
 * Before those texts are made, it writes the database's country and version into the header copy.
 * Cart_AddRecentFile puts the newest path in slot 0 and moves a path that is already listed to the
 * top instead of adding it twice.
 */
#include "brovel/core/cart_info.h"

#include "brovel/core/gamedb.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/pcb.h"
#include "brovel/core/settings.h"

namespace brovel {

TCartInfo CartInfo{};

namespace {

// Indexed by the header's country byte, 0-17; Cart_CountryText maps anything higher to an unknown
// NTSC text.
const char* const kCountries[kCountryCount] = {
    "Japan (NTSC)",      "USA (NTSC)",    "Europe (PAL)",   "Sweden (PAL)",    "Finland (PAL)",      "Denmark (PAL)",
    "France (PAL)",      "Netherlands (PAL)", "Spain (PAL)", "Germany (PAL)",  "Italy (PAL)",        "China (PAL)",
    "Indonesia (PAL)",   "Korea (NTSC)",  "Japan / USA (NTSC)", "Canada (NTSC)", "Brazil (NTSC)",   "Australia (PAL)",
};

struct TPublisher {
  uint8_t Code;
  const char* Name;
};
// By code; codes without a row are unknown.
constexpr TPublisher kPublishers[] = {
    {0, "Not Licensed"},
    {1, "Nintendo"},
    {2, "Ajinomoto"},
    {3, "Imagineer/Zoom"},
    {4, "Trigger Development Research Inc."},
    {5, "Zamuse"},
    {6, "Falcom"},
    {8, "Capcom"},
    {9, "Hot-B"},
    {10, "Jaleco"},
    {11, "Coconuts"},
    {12, "Rage Software"},
    {14, "Technos"},
    {15, "Mebio Software"},
    {18, "Gremlin Graphics"},
    {19, "Electronics Arts"},
    {21, "COBRA Team"},
    {22, "Human/Field"},
    {23, "KOEI"},
    {24, "Hudson Soft"},
    {26, "Yanoman"},
    {28, "Tecmo"},
    {29, "Japan Clary Business"},
    {30, "Open System"},
    {31, "Virgin Games"},
    {32, "KSS"},
    {33, "Sunsoft"},
    {34, "Planning Office Wada"},
    {35, "Micro World"},
    {38, "Enix"},
    {40, "Kemco"},
    {41, "Seta Co., Ltd."},
    {42, "Culture Brain"},
    {43, "Irem Japan"},
    {44, "Palsoft"},
    {45, "Visit Co., Ltd."},
    {46, "Intec"},
    {48, "Visual Concepts"},
    {49, "Carrozzeria"},
    {50, "Dynamic"},
    {51, "Nintendo"},
    {52, "Magifact"},
    {53, "Hector"},
    {56, "Capcom Europe"},
    {57, "Accolade Europe"},
    {59, "Arcade Zone"},
    {60, "Empire Software"},
    {61, "Loriciel"},
    {62, "Gremlin Interactive"},
    {64, "Seika Corp."},
    {65, "UBI Soft"},
    {68, "Life Fitness"},
    {70, "System 3"},
    {71, "Spectrum Holobyte"},
    {73, "Irem Corporation"},
    {75, "Raya Systems/Sculptured Software"},
    {76, "Renovation Products"},
    {77, "Black Pearl"},
    {79, "U.S. Gold"},
    {80, "Absolute Entertainment"},
    {81, "Acclaim"},
    {82, "Activision"},
    {83, "American Sammy"},
    {84, "Gametek"},
    {85, "HiTech Expressions"},
    {86, "LJN Toys"},
    {90, "Mindscape Inc."},
    {91, "Domark Group Ltd."},
    {93, "Tradewest Inc."},
    {95, "American Softworks"},
    {96, "Titus"},
    {97, "Virgin Interactive"},
    {98, "Maxis"},
    {101, "Playmates Interactive"},
    {103, "Ocean"},
    {105, "Electronic Arts"},
    {107, "Beam Software"},
    {110, "Elite"},
    {111, "Electro Brain"},
    {112, "Infogrames"},
    {113, "Interplay Productions"},
    {114, "JVC"},
    {115, "Parker Brothers"},
    {117, "STORM"},
    {119, "Mindscape"},
    {120, "THQ Software"},
    {121, "Accolade"},
    {122, "Triffix Entertainment"},
    {124, "Microprose"},
    {127, "Kemco"},
    {128, "Misawa"},
    {129, "Teichiku Co., Ltd"},
    {130, "Namco"},
    {131, "G.Amusements Co., Ltd"},
    {132, "Koei"},
    {134, "Tokuma Shoten Intermedia"},
    {135, "Tsukudu Original"},
    {136, "DATAM-Polystar"},
    {139, "Bullet-Proof Software"},
    {140, "Vic Tokai"},
    {142, "Character Soft"},
    {143, "I'Max"},
    {144, "Takara"},
    {145, "Chunsoft"},
    {146, "Video System"},
    {147, "BEC"},
    {149, "Varie Corporation"},
    {151, "Kaneko"},
    {153, "Pack-in-Video"},
    {154, "Nihon Bussan"},
    {155, "TECMO"},
    {156, "Imagineer"},
    {160, "Telenet"},
    {164, "Konami"},
    {165, "K.Amusement Leasing"},
    {167, "Takara"},
    {169, "Technos Japan"},
    {170, "JVC"},
    {172, "Toei Animation"},
    {173, "Toho"},
    {175, "Namco"},
    {176, "Acclaim"},
    {177, "ASCII / Activision"},
    {178, "Bandai"},
    {180, "Enix America"},
    {182, "Hal America"},
    {186, "Culture Brain"},
    {187, "Sunsoft"},
    {188, "Toshiba EMI"},
    {189, "Sony Imagesoft"},
    {191, "Sammy"},
    {192, "Taito"},
    {194, "Kemco"},
    {195, "Square"},
    {196, "Tokuma Soft"},
    {197, "Data East"},
    {198, "Tonkin House"},
    {200, "KOEI"},
    {202, "Konami USA"},
    {203, "NTVIC"},
    {205, "Meldac"},
    {206, "Pony Canyon"},
    {207, "Sotsu Agency / Sunrise"},
    {208, "Disco / Taito"},
    {209, "Sofel"},
    {210, "Quest Corporation"},
    {211, "Sigma"},
    {212, "Ask Kodansha"},
    {214, "Naxat"},
    {216, "Capcom"},
    {217, "Banpresto"},
    {218, "Tomy"},
    {219, "Acclaim"},
    {221, "NCS"},
    {222, "Human Entertainment"},
    {223, "Altron"},
    {224, "Jaleco"},
    {225, "Yutaka"},
    {226, "Yutaka"},
    {228, "T&E Soft"},
    {229, "EPOCH"},
    {231, "Athena"},
    {232, "Asmik"},
    {233, "Natsume"},
    {234, "King Records"},
    {235, "Atlus"},
    {236, "Sony Music Entertainment"},
    {238, "IGS Corp"},
    {241, "Motown Software"},
    {242, "Left Field Entertainment"},
    {243, "Beam Software"},
    {244, "Tec Magik"},
    {249, "Cybersoft"},
    {251, "Psygnosis"},
};
// Keeps the row count equal to kPublisherCount, 174.
static_assert(sizeof(kPublishers) / sizeof(kPublishers[0]) == kPublisherCount);

std::string Decimal(uint32_t value) { return std::to_string(value); }

// Codes without a case fall back to their number, so 9 gives "MAPPER #9".
std::string NesMapperText(uint8_t mapper) {
  switch (mapper) {
    case 0: return "ROM";
    case 1: return "ROM + MMC1";
    case 2: return "ROM + UNROM";
    case 3: return "ROM + CNROM";
    case 4: return "ROM + MMC3";
    case 5: return "ROM + MMC5";
    case 7: return "ROM + AOROM";
    case 66: return "ROM + GNROM";
    default: return "MAPPER #" + Decimal(mapper);
  }
}

}  // namespace

std::string Cart_CountryText(uint8_t country) {
  return country < kCountryCount ? kCountries[country] : "Unknown (NTSC)";
}

// These are the same indices the table labels PAL; codes above 17 count as NTSC, matching
// Cart_CountryText's fallback.
bool Cart_CountryIsPal(uint8_t country) { return (country >= 2 && country <= 12) || country == 17; }

std::string Cart_PublisherText(uint8_t code) {
  // A linear search in which the first row with the code wins; a code with no row, such as 7,
  // gives "Unknown 7".
  for (const TPublisher& p : kPublishers)
    if (p.Code == code) return p.Name;
  return "Unknown " + Decimal(code);
}

std::string Cart_TypeText() {
  if (Cart.NesMode) return NesMapperText(NesCart.Mapper);
  // The map text, then the chip row's text, and for a DSP chip its variant number in decimal
  // appended.
  return std::string(Cart.CartHiRom ? "HIROM" : "LOROM") + kChipRows[Cart.CartChipType].Text +
         (Cart.CartChipType == kChipDsp ? Decimal(Cart.DspVariant) : std::string());
}

void Cart_AddRecentFile(const std::string& path, uint8_t status) {
  TBrovelSettings& s = Settings;
  // found equal to RecentCount means the path is not listed; the loop keeps the last match.
  uint32_t found = s.RecentCount;
  for (uint32_t i = 0; i < s.RecentCount; i++)
    if (s.RecentFiles[i] == path) found = i;
  // Worked case with entries A, B, C: adding B first closes its gap, giving A, C and a count of 2.
  // The shift below then makes B, A, C with a count of 3.
  if (found < s.RecentCount) {
    for (uint32_t i = found; i + 1 < kRecentFileCount; i++) {
      s.RecentFiles[i] = s.RecentFiles[i + 1];
      s.RecentStatus[i] = s.RecentStatus[i + 1];
    }
    // The shift leaves the last slot a copy of its neighbour, so its status is zeroed.
    s.RecentStatus[kRecentFileCount - 1] = 0;
    s.RecentCount--;
  } else if (s.RecentCount > kRecentFileCount - 1) {
    // For a new path with a full list, the count drops to one below the capacity, so the shift
    // below pushes the oldest entry off the end.
    s.RecentCount = kRecentFileCount - 1;
  }
  for (uint32_t i = kRecentFileCount - 1; i > 0; i--) {
    s.RecentFiles[i] = s.RecentFiles[i - 1];
    s.RecentStatus[i] = s.RecentStatus[i - 1];
  }
  s.RecentFiles[0] = path;
  s.RecentStatus[0] = status;
  s.RecentCount++;
  // Slots past the count may hold copies left by the shifts; emptying them leaves only listed
  // paths.
  for (uint32_t i = s.RecentCount; i < kRecentFileCount; i++) s.RecentFiles[i].clear();
}

void Cart_Describe() {
  TCartInfo& info = CartInfo;
  // h points into Cart.CartHeader, so the writes below change the header copy itself; a country
  // byte above 17 also zeroes licensee and version.
  uint8_t* h = Cart.CartHeader;
  // A CartDbValue of -1 means the database has no record for the image.
  const bool known = Cart.CartDbValue != -1;
  // 1. Title.
  if (known) {
    // The record begins with a length byte followed by the title's bytes; the length is capped at
    // 127.
    const uint8_t length = Cart.CartDbRecord[0] < 127 ? Cart.CartDbRecord[0] : 127;
    info.Title.assign(reinterpret_cast<const char*>(Cart.CartDbRecord + 1), length);
  } else {
    info.Title = Cart.CartTitle.Str();
  }
  info.Crc32Colour = known ? TInfoColour::Blue : TInfoColour::Red;
  // 2. Type: a known board's name replaces it.
  TShortStr board(Cart_TypeText());
  PCB_GetBoardName(Cart.CartBoardId, board);
  info.Type = board.Str();
  // 3. Size.
  if (Cart.NesMode) {
    // The header's fifth byte counts 16K units and its sixth counts 8K units: 2 and 1 give "32K
    // ROM + 8K VROM".
    info.Size = Decimal(NesCart.Header[4] * 16u) + "K ROM";
    if (NesCart.Header[5]) info.Size += " + " + Decimal(NesCart.Header[5] * 8u) + "K VROM";
  } else {
    // Byte counts are shifted to bits: 17 places gives megabits and 7 gives kilobits. So 0x100000
    // bytes read "8MBIT ROM" and 0x10000 reads "512KBIT ROM"; images under 0x20000 bytes use
    // kilobits.
    info.Size = Cart.ImageSize > 0x1FFFF ? Decimal(Cart.ImageSize >> 17) + "MBIT ROM"
                                         : Decimal(Cart.ImageSize >> 7) + "KBIT ROM";
  }
  // Dividing by 128 is the same bytes-to-kilobits step: 8192 gives "64KBIT RAM".
  if (Cart.CartBattery) info.Size += " + " + Decimal(Cart.SramSize / 128) + "KBIT RAM";
  // 4. Checksum.
  if (Cart.NesMode) {
    info.Checksum = "N/A";
    info.ChecksumColour = TInfoColour::Blue;
    info.Status = kRecentChecksumOk;
  } else {
    // Compares the computed checksum against the word stored in the header.
    const bool good = Cart.CartChecksum == Cart_HeaderWord(kHdrChecksum);
    info.Checksum = good ? "OK" : "BAD";
    info.ChecksumColour = good ? TInfoColour::Blue : TInfoColour::Red;
    info.Status = good ? kRecentChecksumOk : kRecentChecksumBad;
  }
  // 5. The database's facts (the machine keeps the region of the image's
  // own header).
  if (h[kHdrCountry] > 17) h[kHdrLicensee] = h[kHdrVersion] = 0;
  if (known) {
    // A verified dump upgrades the text and the status but leaves the checksum colour as the
    // comparison set it.
    if (GameDb_DumpStatus(Cart.CartDbValue) == kDumpVerified) {
      info.Checksum = "GOOD!";
      info.Status = kRecentVerified;
    }
    // Only country and version come from the database; the licensee byte stays the header's.
    h[kHdrCountry] = GameDb_Country(Cart.CartDbValue);
    h[kHdrVersion] = GameDb_Version(Cart.CartDbValue);
  }
  // 6-9.
  info.Country = Cart_CountryText(h[kHdrCountry]);
  info.License = Cart_PublisherText(h[kHdrLicensee]);
  // A version byte of 2 reads "1.2".
  info.Version = "1." + Decimal(h[kHdrVersion]);
  TShortStr crc;
  // The image's CRC-32 as hexadecimal text.
  Common_PStrHex32U(Cart.RomCrc32, crc);
  info.Crc32 = crc.Str();
  // 10.
  if (Cart.GameLoaded) Cart_AddRecentFile(Cart.CartFileName, info.Status);
  // 11.
  CartUnits.TraceWriteLine("\"" + Cart.CartFileName + "\" loaded.");
  // The block lists the texts in the order set above, with CRLF line ends, after the load line.
  CartUnits.TraceWriteText("\r\n---------------- ROM Information ----------------\r\nTitle:    " + info.Title +
                           "\r\nType:     " + info.Type + "\r\nSize:     " + info.Size + "\r\nCountry:  " +
                           info.Country + "\r\nLicense:  " + info.License + "\r\nVersion:  " + info.Version +
                           "\r\nChecksum: " + info.Checksum + "\r\nCRC32:    " + info.Crc32 + "\r\n\r\n");
  // 12.
  CartShell.ShowDescription();
}

}  // namespace brovel
