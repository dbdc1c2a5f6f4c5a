// plivet: prints the internal header of every Game Boy image that matches a
// file mask. An image is recognised by the logo at $104.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/common.h"

constexpr size_t kPlivetReadSize = 512;
// A file shorter than this cannot hold the whole header.
constexpr size_t kPlivetMinimumSize = 0x150;

// The first bytes of the file being looked at; cleared before every file.
extern uint8_t HeaderBuffer[kPlivetReadSize];

// True when name matches pattern, where * stands for any run of characters
// and ? for one character.
bool Plivet_MaskMatch(const char* pattern, const char* name);
// The regular files of the mask's folder whose names match its last part,
// sorted by name; dot files are passed over. folder gets the mask's folder
// part ("" or ending in '/'). Returns 0, or the errno value of the folder
// that cannot be read.
int Plivet_FindFiles(const std::string& mask, std::string& folder, std::vector<std::string>& names);

// plivet's own publisher names: its table lacks "4X" and names "14", "32"
// and "50" in its own way; a code it does not list is "Not Licensed".
void Plivet_MakerName(uint16_t code, TShortStr& out);
// The licensee and RAM-size lines of the report, from DMGHeader.
void Plivet_LicenseeText(TShortStr& out);
void Plivet_RAMSizeText(TShortStr& out);

// Prints the report of the image in HeaderBuffer (already copied to
// DMGHeader) under the file's name.
void Plivet_PrintReport(const std::string& name, FILE* out);
// The usage line, which --help prints.
constexpr char kPlivetSyntax[] = "SYNTAX: plivet filemask\n";
// What follows the usage line when more than one name was given.
constexpr char kPlivetQuoteHint[] =
    "Give one mask, in quotes (plivet '*.gb'), so that the shell does not turn it into file names.\n";
// The program: argv[1] is the file mask. Reports go to out, errors (each
// naming its file or the mask, and why it could not be opened) to err;
// returns the exit code: 0 when files were looked at, 1 when one could not
// be read or none matches, 2 without a mask or with more than one
// argument.
int plivet_Main(int argc, const char* const* argv, FILE* out, FILE* err);
