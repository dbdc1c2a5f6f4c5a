// StateSlots: the hundred state files of the loaded image as the state
// manager lists them. Slot n is the image's name with the extension "Snn"
// (S00 ... S99), in the states folder when one is set, else beside the
// image. For each slot the manager shows the information block of its
// file and, for the selected one, the 128 x 120 thumbnail saved with it.
//
// Every read is bounded by what the file holds: a slot file that is
// missing, unreadable or does not start with "BPS2" is an empty slot; an
// information block cut short reads as zeros past the end of the file; a
// thumbnail is taken only from an "SBMP" chunk of 128 x 120 pixels whose
// rows are all in the file, else the preview stays black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "brovel/core/state_file.h"

namespace brovel {

constexpr uint32_t kStateSlotCount = 100;
constexpr uint32_t kThumbWidth = 128;
constexpr uint32_t kThumbHeight = 120;
constexpr uint32_t kThumbRowBytes = kThumbWidth * 3;             // 24-bit pixels, blue first
constexpr uint32_t kThumbBytes = kThumbRowBytes * kThumbHeight;  // 46,080

// The slots' common name: the image's file name in folder (when folder is
// not empty) or the image's own path, its extension cut back to the dot.
// Empty when there is no image name.
std::string StateSlots_BaseName(const std::string& imagePath, const std::string& folder);
// "S00" ... "S99".
std::string StateSlots_SlotText(uint32_t slot);
// base + the slot text; empty for an empty base.
std::string StateSlots_FileName(const std::string& base, uint32_t slot);

// The information block of a state file held in data (a file's first
// bytes): true when it starts with "BPS2"; the block is then the bytes
// after the 8-byte chunk header, zeros where data ends first.
bool StateSlots_InfoFromBytes(const uint8_t* data, size_t size, TStateFileInfo& info);
// The same for a slot file; false (info zero) for a missing, unreadable or
// foreign file.
bool StateSlots_ReadInfo(const std::string& file, TStateFileInfo& info);

// A text field of the block: its characters up to the first zero byte, at
// most the field's size.
std::string StateSlots_FieldText(const char* field, size_t size);
// "1.02": the major version in decimal, a dot, the minor one in two digits.
std::string StateSlots_VersionText(const TStateFileInfo& info);

// The thumbnail of a slot file into out (kThumbBytes, rows top first as
// the file holds them). The chunk headers are walked from the file's
// start, each next one at the previous one's start + 8 + its length, up
// to an "SBMP" chunk, a chunk of length 0 or the end of the file. True
// when a 128 x 120 thumbnail was copied; out is untouched otherwise.
bool StateSlots_ReadThumbnail(const std::string& file, uint8_t* out);

}  // namespace brovel
