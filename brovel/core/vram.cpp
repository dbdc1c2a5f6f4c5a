/*
 * Builds 32 handler sets for the data and read-back ports at compile time, one per VMAINC bit 7,
 * remapping code and step. VRAM_InstallPorts puts the set matching the current VMAINC into the
 * B-bus tables. Writes store one byte into a plane through Remap and mark its 8-word tile group
 * stale. Reads return a byte of the prefetch latch. Only the stepping port advances the address
 * and, on reads, reloads the latch. The handlers match VMAINC only after VRAM_WriteVMAINC or
 * VRAM_Restore.
 */
#include "brovel/core/vram.h"

#include <array>
#include <utility>

#include "brovel/core/bus.h"
#include "brovel/core/dma.h"
#include "brovel/core/ppu.h"
#include "frame/common.h"

namespace brovel {

namespace {

// Indexed by VMAINC bits 0-1.
constexpr uint16_t kWriteStep[4] = {1, 32, 128, 128};
// Setting 2 steps 64 words after a read, not 128.
constexpr uint16_t kReadStep[4] = {1, 32, 64, 128};

// Rotates the low 8, 9 or 10 bits left by three: for R=1 and a=$0021, (1<<3)|(1)=$0009. Bit 15 is
// always dropped.
template <int R>
constexpr uint32_t Remap(uint16_t a) {
  if constexpr (R == 0) return a & 0x7FFF;
  if constexpr (R == 1) return ((a & 0x7F00) | ((a & 0x1F) << 3) | ((a >> 5) & 7)) & 0x7FFF;
  if constexpr (R == 2) return ((a & 0x7E00) | ((a & 0x3F) << 3) | ((a >> 6) & 7)) & 0x7FFF;
  return ((a & 0x7C00) | ((a & 0x7F) << 3) | ((a >> 7) & 7)) & 0x7FFF;
}

// The data port of plane P in the set (remapping R, step St, stepping port
// T). While an HDMA line step runs, the sets without remapping only step.
template <int R, int St, int T, int P>
void WriteData(uint8_t, uint16_t, uint8_t value) {
  const uint16_t a = PPU.P1.VRAMAddress;
  if (R != 0 || !DMA.HdmaRunning) {
    const uint32_t e = Remap<R>(a);
    PPU.VRAM[P * 32768 + e] = value;
    // One tag per 8 words: word $0123 clears tag $24.
    PPU.TileCacheTags[e >> 3] = 0;
  }
  // T is VMAINC bit 7: 0 steps after the low byte ($2118), 1 after the high byte ($2119).
  if constexpr (T == P) PPU.P1.VRAMAddress = static_cast<uint16_t>(a + kWriteStep[St]);
}

// The read-back port of plane P: the latch's byte as it stood; the stepping
// port then reloads the latch from the address and steps it.
template <int R, int St, int T, int P>
uint8_t ReadData(uint8_t, uint16_t) {
  // Plane 0 takes the latch's low byte, plane 1 its high byte.
  const uint8_t value = static_cast<uint8_t>(PPU.VRAMPrefetch >> (8 * P));
  if constexpr (T == P) {
    const uint16_t a = PPU.P1.VRAMAddress;
    const uint32_t e = Remap<R>(a);
    // The latch is reloaded after its byte was taken, so a read returns the word fetched at the
    // previous step or at the VMADDH write.
    PPU.VRAMPrefetch = static_cast<uint16_t>(PPU.VRAM[e] | (PPU.VRAM[32768 + e] << 8));
    PPU.P1.VRAMAddress = static_cast<uint16_t>(a + kReadStep[St]);
  }
  return PPU_Drive1(value);
}

struct TPortSet {
  TBusWriteHandler WriteLow, WriteHigh;
  TBusReadHandler ReadLow, ReadHigh;
};

template <int Index>
constexpr TPortSet PortSet() {
  // Index bit 4 gives T, bits 2-3 give R and bits 0-1 give St.
  constexpr int T = Index >> 4, R = (Index >> 2) & 3, St = Index & 3;
  return {WriteData<R, St, T, 0>, WriteData<R, St, T, 1>, ReadData<R, St, T, 0>, ReadData<R, St, T, 1>};
}

template <size_t... I>
constexpr std::array<TPortSet, 32> PortSets(std::index_sequence<I...>) {
  return {PortSet<I>()...};
}

// By VMAINC bit 7 (bit 4 of the index), bits 2-3 and bits 0-1.
constexpr std::array<TPortSet, 32> kPortSets = PortSets(std::make_index_sequence<32>());

// VMAINC bit 7 moves to bit 4 and bits 0-3 stay: $80 gives index $10, the set that steps on the
// high byte by one word without remapping.
inline uint32_t SetIndex(uint8_t vmainc) { return ((vmainc >> 3) & 0x10) | (vmainc & 0x0F); }

}  // namespace

uint16_t VRAM_Remap(uint8_t code, uint16_t address) {
  switch (code & 3) {
    case 0: return static_cast<uint16_t>(Remap<0>(address));
    case 1: return static_cast<uint16_t>(Remap<1>(address));
    case 2: return static_cast<uint16_t>(Remap<2>(address));
    default: return static_cast<uint16_t>(Remap<3>(address));
  }
}

void VRAM_InstallPorts() {
  const TPortSet& set = kPortSets[SetIndex(PPU.P1.VMAINC)];
  Bus.BBusWrite[0x18] = set.WriteLow;
  Bus.BBusWrite[0x19] = set.WriteHigh;
  Bus.BBusRead[0x39] = set.ReadLow;
  Bus.BBusRead[0x3A] = set.ReadHigh;
}

void VRAM_WriteVMAINC(uint8_t, uint16_t, uint8_t value) {
  PPU.P1.VMAINC = value;
  VRAM_InstallPorts();
}

void VRAM_WriteVMADDL(uint8_t, uint16_t, uint8_t value) {
  PPU.P1.VRAMAddress = static_cast<uint16_t>((PPU.P1.VRAMAddress & 0xFF00) | value);
}

void VRAM_WriteVMADDH(uint8_t, uint16_t, uint8_t value) {
  PPU.P1.VRAMAddress = static_cast<uint16_t>((PPU.P1.VRAMAddress & 0x00FF) | (value << 8));
  // Unlike the read-back ports, this load uses no remapping.
  const uint32_t e = PPU.P1.VRAMAddress & 0x7FFF;
  PPU.VRAMPrefetch = static_cast<uint16_t>(PPU.VRAM[e] | (PPU.VRAM[32768 + e] << 8));
}

void VRAM_InvalidateTiles() { Common_ZeroBytes(PPU.TileCacheTags, sizeof(PPU.TileCacheTags)); }

void VRAM_Reset() {
  Common_ZeroBytes(PPU.VRAM, sizeof(PPU.VRAM));
  PPU.P1.VMAINC = 0x80;
  PPU.P1.VRAMAddress = 0;
  VRAM_Restore();
}

void VRAM_Restore() {
  VRAM_InvalidateTiles();
  VRAM_InstallPorts();
}

void VRAM_SaveState(uint8_t* out) {
  Common_MoveBytes(out, "VRAM", 4);
  Common_PutLE32(out + 4, kVRAMChunkBody);
  Common_MoveBytes(out + 8, PPU.VRAM, kVRAMChunkBody);
}

void VRAM_LoadState(const uint8_t* body) {
  // Decoded tiles describe the old memory, so every tag is cleared before the copy.
  VRAM_InvalidateTiles();
  Common_MoveBytes(PPU.VRAM, body, kVRAMChunkBody);
}

}  // namespace brovel
