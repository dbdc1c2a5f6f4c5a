// Super Brovel's NES mode with arbitrary boards and programs: byte 0 picks
// the mapper (the served ones and mapper 5), bytes 1-3 the PRG count
// (0-7; 0 is refused by the loader and then started by hand), the CHR count
// (0-3) and header byte 6's low nibble; the rest is, in turn, a list of
// register writes (3 bytes each: page, low byte, value; its length in byte
// 4) and the program and character data, repeated to fill the image. The
// writes go through the bus, a line is drawn after every eighth, and one
// frame runs the program.
#include <algorithm>
#include <vector>

#include "brovel/core/dma.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/gfx.h"
#include "brovel/core/io.h"
#include "brovel/core/nes_mappers.h"
#include "brovel/core/nes_picture.h"
#include "frame/common.h"
#include "tests/fuzz/brovel_input.h"

namespace {

constexpr uint8_t kMappers[] = {0, 1, 2, 3, 4, 5, 7, 11, 33, 64, 66};
// The pages the writes reach: the picture's, the stubs', the cartridge RAM
// and mapper 66's, and the board registers.
constexpr uint8_t kPages[] = {0x20, 0x40, 0x60, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xDF, 0xE0, 0xFF, 0x00};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_brovel::Setup("nes");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brovel;
  if (size < 5) return 0;
  const uint8_t mapper = kMappers[data[0] % sizeof(kMappers)];
  const uint8_t prg = data[1] & 7, chr = data[2] & 3;
  const size_t writes = std::min<size_t>(data[4], (size - 5) / 3);
  const uint8_t* list = data + 5;
  const uint8_t* fill = list + 3 * writes;
  const size_t fillSize = size - 5 - 3 * writes;

  std::vector<uint8_t> image(16 + (prg ? prg : 1) * 0x4000u + chr * 0x2000u, 0xEA);
  image[0] = 'N';
  image[1] = 'E';
  image[2] = 'S';
  image[3] = 0x1A;
  image[4] = prg ? prg : 1;
  image[5] = chr;
  image[6] = static_cast<uint8_t>((mapper << 4) | (data[3] & 0x0F));
  image[7] = static_cast<uint8_t>(mapper & 0xF0);
  for (size_t i = 16; fillSize && i < image.size(); i++) image[i] = fill[(i - 16) % fillSize];
  const std::string path = fuzz_brovel::Folder + "game.nes";
  fuzz_brovel::WriteAll(path, image.data(), image.size());
  Cart_Load(path);
  Cart.CartBattery = 0;
  if (!Cart.GameLoaded || !Cart.NesMode) return 0;
  if (prg == 0) {
    // No PRG: the board starts on an empty store.
    NesCart.Header[4] = 0;
    NES_MapperInit();
    Common_MoveLongs(Bus.SysPageWrite + 0x60, Bus.CartPageWrite + 0x60, 0xA0);
  }

  for (size_t i = 0; i < writes; i++) {
    const uint8_t* w = list + 3 * i;
    const uint16_t address = static_cast<uint16_t>((kPages[w[0] % sizeof(kPages)] << 8) | w[1]);
    BUS_WriteByte(0, address, w[2]);
    if (i % 8 == 7) {
      Bus.VCounter = static_cast<uint16_t>(1 + w[1] % 224);
      GFX.FrameRow = 2 * (Bus.VCounter - 1);
      FrameLoop.LineRenderer();
    }
    // A started sprite DMA runs to its end.
    while (IO.MDMAEN) DMA.DmaContinuation();
  }
  FrameLoop_RunFrame();
  return 0;
}
