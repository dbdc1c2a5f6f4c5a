// Overdump: images copied with more than the game (mirrored banks, blank
// filler). After a load of an image the database does not know, the check
// counts the 64 KB slots the game really needs; when that is fewer than
// the image has, the user is offered a trimmed copy. The running load does
// not change either way.
#pragma once

#include <cstdint>
#include <string>

namespace brovel {

// Counts the 128 values (byte and $7F) over length bytes: the highest
// count, with its value in value (the lowest value on equal counts).
uint32_t Cart_ByteHistogramPeak(const uint8_t* data, uint32_t length, uint8_t& value);
// Slots the image needs, from its last slot and layout.
uint8_t Cart_DetectOverdump(uint32_t last, bool hirom);
// Writes the first count slots (their ROM parts) as an image file, with a
// copier header in front when AutoCreateHeader is set and BackupFormat is
// the Super Wild Card's. False (reported) when it could not be written.
bool Cart_WriteTrimmedImage(const std::string& name, uint32_t count, bool hirom);
// The loader's step: the check, the question and the copy.
void Cart_CheckOverdump();

}  // namespace brovel
