/*
 * Reads an IPS patch record by record and copies each record's bytes into a target, clipped to the
 * ROM arena and to the target's window. IPS_ApplyTo parses the file and keeps the highest offset a
 * record reaches; IPS_Apply aims it at the whole arena and stores that offset in IPSHighestWrite.
 */
#include "loader/ips.h"

#include <cstdio>
#include <cstring>

#include "frame/rom.h"
#include "platform/host.h"

uint32_t IPSHighestWrite = 0;

namespace {
struct FileCloser {
  FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

bool ReadExact(FILE* f, uint8_t* dest, size_t n) { return std::fread(dest, 1, n, f) == n; }

// One record's bytes at offset, as far as the arena and the window allow. A
// record of no bytes covers nothing.
void Write(TIPSTarget& target, uint32_t offset, const uint8_t* data, uint32_t size) {
  // A record reaching past the arena is dropped whole and leaves HighestWrite alone; an offset of
  // at most 0xFFFFFF plus a size of at most 0xFFFF cannot overflow 32 bits.
  if (size == 0 || offset + size > kRomArenaSize) return;
  if (offset + size > target.HighestWrite) target.HighestWrite = offset + size;
  if (offset >= target.Count) return;
  const uint32_t inside = target.Count - offset;
  std::memcpy(target.Bytes + offset, data, size < inside ? size : inside);
}
}  // namespace

bool IPS_ApplyTo(const std::string& patchName, TIPSTarget& target) {
  target.HighestWrite = 0;
  FileCloser file{Host_OpenRegularFile(patchName)};
  if (!file.f) return false;
  uint8_t magic[5];
  if (!ReadExact(file.f, magic, 5) || std::memcmp(magic, "PATCH", 5) != 0) return false;

  static uint8_t buffer[65536];
  for (;;) {
    uint8_t head[5];
    if (!ReadExact(file.f, head, 3) || std::memcmp(head, "EOF", 3) == 0) break;
    if (!ReadExact(file.f, head + 3, 2)) break;
    // A three-byte big-endian offset: bytes 01 02 03 give 0x010203.
    uint32_t offset = (head[0] << 16) | (head[1] << 8) | head[2];
    uint32_t size = (head[3] << 8) | head[4];
    if (size > 0) {
      if (!ReadExact(file.f, buffer, size)) break;
    } else {
      // A size of 0 marks a run record: a 16-bit count, then one byte repeated that many times.
      uint8_t run[3];
      if (!ReadExact(file.f, run, 3)) break;
      size = (run[0] << 8) | run[1];
      std::memset(buffer, run[2], size);
    }
    Write(target, offset, buffer, size);
  }
  return true;
}

bool IPS_Apply(const std::string& patchName) {
  TIPSTarget arena{ImageBase, kRomArenaSize};
  bool applied = IPS_ApplyTo(patchName, arena);
  IPSHighestWrite = arena.HighestWrite;
  return applied;
}
