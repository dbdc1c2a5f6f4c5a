/*
 * Holds the constant tables quarne looks disk sides up in. KnownDiskKeys and KnownDisks are
 * parallel arrays: key row i selects the side whose expected block CRCs sit in KnownDisks row i,
 * and a static_assert keeps the two lengths equal. kFdsMakers turns the disk-information maker
 * byte into a name through FdsMakerName.
 */
#include "tools/quarne/fds_data.h"

// Only the rows whose values are known here are filled in; every other disk
// side takes the unknown-disk path and shows its CRCs. A row holds no more
// expected values than are known for it, so its later blocks show their CRC
// as well.
namespace {
// Four values cover the header and data blocks of a side's first two files, e.g. 0x7BA0 is file
// 0's header block and 0xE353 its data; a third file onward shows its own CRC.
const uint16_t kAsc001A[] = {0x7BA0, 0xE353, 0xD674, 0x5DA3};
const uint16_t kAscGkuA[] = {0x7BA0, 0xE353, 0xECB8, 0xAD7A};
const uint16_t kAscGkuB[] = {0x6DA1, 0x972C, 0x2669, 0xF4E4};
const uint16_t kFcgDrmB[] = {0x21CB, 0x3FC0, 0x8736, 0x21CA};
const uint16_t kDfcJuk1A[] = {0x7BA0, 0xE353, 0xA0A9, 0xDEA0};
const uint16_t kDfcJuk1B[] = {0xF00A, 0x1F81, 0x047A, 0x954D};

// N comes from the array's type, so CrcCount always equals the list's length and cannot be typed
// by hand.
template <size_t N>
constexpr TKnownDisk Row(const char16_t* name, uint8_t files, const uint16_t (&list)[N]) {
  return TKnownDisk{name, files, list, static_cast<uint32_t>(N)};
}
}  // namespace

// The first two rows differ only in byte 6, the side number, so side A and side B of one disk are
// separate rows with separate lists.
const uint8_t KnownDiskKeys[][8] = {
    {0xB1, 0x30, 0x30, 0x31, 0x20, 0x00, 0x00, 0x00},
    {0xB1, 0x30, 0x30, 0x31, 0x20, 0x00, 0x01, 0x00},
    {0xB1, 0x47, 0x4B, 0x55, 0x20, 0x00, 0x00, 0x00},
    {0xB1, 0x47, 0x4B, 0x55, 0x20, 0x00, 0x01, 0x00},
    {0x01, 0x44, 0x52, 0x4D, 0x20, 0x00, 0x01, 0x00},
    {0xC5, 0x4A, 0x55, 0x4B, 0x20, 0x01, 0x00, 0x00},
    {0xC5, 0x4A, 0x55, 0x4B, 0x20, 0x01, 0x01, 0x00},
};

// Row 1 has a null list and count 0: that side is recognised, but every block of it shows its CRC
// instead of OK or FAIL.
const TKnownDisk KnownDisks[] = {
    Row(u"asc-001.fds", 5, kAsc001A),
    TKnownDisk{u"asc-001.fds", 0, nullptr, 0},
    Row(u"asc-gku.fds", 4, kAscGkuA),
    Row(u"asc-gku.fds", 3, kAscGkuB),
    Row(u"fcg-drm.fds", 19, kFcgDrmB),
    Row(u"dfc-juk-1.fds", 13, kDfcJuk1A),
    Row(u"dfc-juk-1.fds", 27, kDfcJuk1B),
};

// Taken from the array's size, so a new row needs no other count changed; the table now has seven
// rows.
const int KnownDiskCount = static_cast<int>(sizeof(KnownDisks) / sizeof(KnownDisks[0]));
static_assert(sizeof(KnownDiskKeys) / sizeof(KnownDiskKeys[0]) == sizeof(KnownDisks) / sizeof(KnownDisks[0]),
              "one key per known disk side");

namespace {
struct TFdsMaker {
  uint8_t Code;
  const char* Name;
};

const TFdsMaker kFdsMakers[] = {
    {0x00, "-"},
    {0x01, "Nintendo"},
    {0x08, "Capcom"},
    {0x0A, "Jaleco"},
    {0x18, "Hudson Soft"},
    {0x49, "Irem"},
    {0x4A, "Gakken"},
    {0x8B, "BPS"},
    {0x99, "Pack-in-Video"},
    {0x9B, "Tecmo"},
    {0x9C, "Imagineer"},
    {0xA2, "Scorpion"},
    {0xA4, "Konami"},
    {0xA6, "Kawada"},
    {0xA7, "Takara"},
    {0xA8, "Royal"},
    {0xAC, "Toei Animation"},
    {0xAF, "Namco"},
    {0xB1, "ASCII"},
    {0xB2, "Bandai"},
    {0xB3, "Soft Pro"},
    {0xB6, "HAL"},
    {0xBB, "Sunsoft"},
    {0xBC, "Toshiba"},
    {0xC0, "Taito"},
    {0xC1, "Ask Kodansha"},
    {0xC2, "Kemco"},
    {0xC3, "SQUARE"},
    {0xC4, "Tokuma Soft"},
    {0xC5, "Data East"},
    {0xC6, "Tokyo Shoseki"},
    {0xC7, "East Cube"},
    {0xCA, "Konami"},
    {0xCB, "VAP"},
    {0xCC, "USE"},
    {0xCE, "Pony Canyon"},
    {0xD1, "Sofel"},
    {0xD2, "Bothtec"},
    {0xDB, "Hiro"},
    {0xE7, "Athena"},
    {0xEB, "Atlus"},
};
// Pins the table at 41 entries, so adding or removing a maker also means changing this number.
static_assert(sizeof(kFdsMakers) / sizeof(kFdsMakers[0]) == 41, "41 named maker codes");
}  // namespace

// Searches in table order; 0xA4 and 0xCA both give "Konami". An unlisted code falls through to two
// upper-case hex digits, so 0x02 gives "02" and 0xFF gives "FF".
void FdsMakerName(uint8_t code, TShortStr& out) {
  for (const TFdsMaker& m : kFdsMakers) {
    if (m.Code == code) {
      out = TShortStr(m.Name);
      return;
    }
  }
  Common_PStrHexByteU(code, out);
}
