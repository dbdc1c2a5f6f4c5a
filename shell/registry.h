// The stored user choices ("morvane.ini": recent files, key maps, options),
// the values the program keeps under its own key. The file is in the INI
// form of the settings files the desktop's toolkit writes, so files written
// by earlier versions load: top-level values in the section "[General]",
// one "name=value" line each, strings with backslash escapes and quotes
// where needed, binary values as "@ByteArray(...)", a text starting with
// "@" written as "@@...". Read and written whole through the file layer;
// lines and sections the program does not know are kept as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TRegistrySection {
  std::string Name;                // without the brackets
  std::vector<std::string> Lines;  // as in the file: values, comments, blank lines
};

struct TRegistry {
  std::vector<TRegistrySection> Sections;
};

// Reads the file through the file layer. False when there is none or it
// cannot be read (logged; such a file is kept and not written over): reg is
// then empty.
bool Registry_Load(const std::string& path, TRegistry& reg);
// Writes the file through the file layer; false (reported) when that failed.
bool Registry_Save(const std::string& path, const TRegistry& reg);

// Values of "[General]". A read gives false when the name is absent (or, for
// the binary form, when the value is not one).
bool Registry_ReadString(const TRegistry& reg, const std::string& name, std::string& value);
bool Registry_ReadBinary(const TRegistry& reg, const std::string& name, std::vector<uint8_t>& value);
void Registry_WriteString(TRegistry& reg, const std::string& name, const std::string& value);
void Registry_WriteBinary(TRegistry& reg, const std::string& name, const uint8_t* data, size_t size);
void Registry_WriteInteger(TRegistry& reg, const std::string& name, int64_t value);
void Registry_WriteBool(TRegistry& reg, const std::string& name, bool value);
void Registry_Remove(TRegistry& reg, const std::string& name);
