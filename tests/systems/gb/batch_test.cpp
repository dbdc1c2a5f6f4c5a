// The Game Boy's batched paths against one event a step: the picture
// unit's spans of dots (the first fetch of a line, the fine scroll's
// dropped pixels, whole tiles, the line's last tile, the window's
// discarded fetch), its dot event placed at the end of the pixels and its
// OAM scan from a table, the processor's runs of cycles and quiet
// stretches, and the sound unit's silent spans of a square channel, must
// leave every frame, sound, register and memory byte as when every cycle
// and every dot is an event of its own (DMGOneEventAStep).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/video.h"
#include "tests/systems/gb/gb_image.h"

namespace {

using gbimage::ExpectSame;
using gbimage::RunFrames;
using gbimage::TMachineView;
using testing_support::TempFolders;

// A storm of register writes at ever other dots: tile data, maps and OAM
// filled with patterns, the display switched on with the window; then a
// loop steps a 16-bit LFSR (BC) and writes SCX, WX, SCY, WY, OAM bytes and,
// some passes, LCDC (display kept on; window, sprites, their height, tile
// data, maps and background at random) and BGP, with delays of varying
// length between them, and records STAT and LY at $C000-$CFFF.
std::vector<uint8_t> RegisterStorm() {
  std::vector<uint8_t> code = {
      0xF3,              // DI
      0x31, 0xF0, 0xDF,  // LD SP,$DFF0
      0xAF, 0xE0, 0x40,  // XOR A; LDH (LCDC),A: display off
      0x21, 0x00, 0x80,  // LD HL,$8000
      // $8000-$9FFF := ((L xor H) rotated left) + L
      0x7D, 0xAC, 0x07, 0x85, 0x22,  // LD A,L; XOR H; RLCA; ADD A,L; LD (HL+),A
      0x7C, 0xFE, 0xA0, 0x20, 0xF6,  // LD A,H; CP $A0; JR NZ,-10
      0x21, 0x00, 0xFE,              // LD HL,$FE00
      // $FE00-$FE9F := L x 5 + $13
      0x7D, 0x87, 0x87, 0x85, 0xC6, 0x13, 0x22,  // LD A,L; ADD A,A x 2; ADD A,L; ADD A,$13; LD (HL+),A
      0x7D, 0xFE, 0xA0, 0x20, 0xF4,              // LD A,L; CP $A0; JR NZ,-12
      0x3E, 0xE4, 0xE0, 0x47,  // BGP $E4
      0x3E, 0xD2, 0xE0, 0x48,  // OBP0 $D2
      0x3E, 0x1B, 0xE0, 0x49,  // OBP1 $1B
      0x3E, 0x20, 0xE0, 0x4A,  // WY $20
      0x3E, 0x30, 0xE0, 0x4B,  // WX $30
      0x3E, 0xF3, 0xE0, 0x40,  // LCDC $F3: on, window, sprites
      0x01, 0xE1, 0xAC,        // LD BC,$ACE1
      0x21, 0x00, 0xC0,        // LD HL,$C000
  };
  const uint16_t loop = static_cast<uint16_t>(0x150 + code.size());
  const std::vector<uint8_t> body = {
      0xCB, 0x38, 0xCB, 0x19,        // SRL B; RR C
      0x30, 0x04,                    // JR NC,+4
      0x78, 0xEE, 0xB4, 0x47,        // LD A,B; XOR $B4; LD B,A
      0x79, 0xE0, 0x43,              // SCX := C
      0x78, 0xE6, 0x0F, 0x3C,        // LD A,B; AND 15; INC A
      0x3D, 0x20, 0xFD,              // DEC A; JR NZ,-3
      0x78, 0xE0, 0x4B,              // WX := B
      0xF0, 0x41, 0x22,              // STAT -> (HL+)
      0xF0, 0x44, 0x22,              // LY -> (HL+)
      0xCB, 0xA4,                    // RES 4,H: $C000-$CFFF
      0x78, 0xA9, 0xE0, 0x42,        // SCY := B xor C
      0x79, 0xE6, 0x07, 0x3C,        // LD A,C; AND 7; INC A
      0x3D, 0x20, 0xFD,              // DEC A; JR NZ,-3
      0x79, 0xE6, 0x30, 0x20, 0x07,  // LD A,C; AND $30; JR NZ,+7
      0x78, 0x0F, 0xA9, 0xF6, 0x80, 0xE0, 0x40,  // LCDC := (B rotated xor C) or $80
      0x78, 0xE6, 0x07, 0x20, 0x03,  // LD A,B; AND 7; JR NZ,+3
      0x79, 0xE0, 0x47,              // BGP := C
      0x78, 0xE6, 0x7F, 0xE0, 0x4A,  // WY := B and $7F
      0x79, 0xE6, 0x9F, 0x5F,        // LD A,C; AND $9F; LD E,A
      0x16, 0xFE, 0x78, 0x12,        // LD D,$FE; LD A,B; LD (DE),A: an OAM byte
  };
  code.insert(code.end(), body.begin(), body.end());
  code.insert(code.end(), {0xC3, static_cast<uint8_t>(loop), static_cast<uint8_t>(loop >> 8)});
  return gbimage::Make(code);
}

// Runs the image twice, one event a step and batched, and compares.
void ExpectBatchedAsOneEventAStep(const std::string& name, const std::vector<uint8_t>& image,
                                  int frames) {
  SCOPED_TRACE(name);
  TempFolders temp;
  TMachineView views[2];
  for (int pass = 0; pass < 2; pass++) {
    DMGOneEventAStep = pass == 0;
    gbimage::ClearPictureAndVideoRAM();
    ASSERT_TRUE(gbimage::Load(temp, image, name));
    views[pass] = RunFrames(frames);
  }
  DMGOneEventAStep = false;
  ExpectSame(views[0], views[1]);
}

TEST(DMGBatch, SpansAndRunsGiveWhatOneEventAStepGives) {
  ExpectBatchedAsOneEventAStep("storm.gb", RegisterStorm(), 40);
  // Our demo: a scrolled background, the window bar, sprites, OAM DMA
  // every frame, HALT between frames, music.
  ExpectBatchedAsOneEventAStep(
      "demo.gb", testing_support::ReadFile(testing_support::SourceFolder() + "/demo/gb/gb-demo.gb"),
      60);
}

// A sprite at X = 167 shows its first column at pixel 159, in batched
// frames of a program that leaves OAM alone (the OAM scan then comes from
// its table) as in frames of one event a step.
TEST(DMGBatch, SpriteAtX167ShowsItsFirstColumn) {
  const std::vector<uint8_t> code = {
      0xF3, 0xAF, 0xE0, 0x40,        // DI; display off
      0x21, 0x10, 0x80, 0x06, 0x10,  // LD HL,$8010; LD B,16
      0x3E, 0xFF,                    // tile 1: every pixel colour 3
      0x22, 0x05, 0x20, 0xFC,        // LD (HL+),A; DEC B; JR NZ
      0x21, 0x00, 0xFE, 0x06, 0xA0,  // LD HL,$FE00; LD B,160
      0xAF,                          // OAM cleared
      0x22, 0x05, 0x20, 0xFC,        // LD (HL+),A; DEC B; JR NZ
      0x21, 0x00, 0xFE,              // sprite 0: Y 24 (lines 8-15), X 167, tile 1
      0x3E, 0x18, 0x22, 0x3E, 0xA7, 0x22, 0x3E, 0x01, 0x22, 0xAF, 0x22,
      0x3E, 0xE4, 0xE0, 0x48,        // OBP0 $E4
      0x3E, 0xE4, 0xE0, 0x47,        // BGP $E4
      0x3E, 0x83, 0xE0, 0x40,        // display, sprites and background on
      0x18, 0xFE,                    // JR $
  };
  const std::vector<uint8_t> image = gbimage::Make(code);
  ExpectBatchedAsOneEventAStep("x167.gb", image, 4);
  // The batched frame (the bitmap holds each pixel scaled): only pixel 159
  // of lines 8-15 is the sprite's.
  auto pixel = [](int x, int y) { return FrameLines[y * FrameHeight / 144][x * FrameWidth / 160]; };
  EXPECT_NE(pixel(159, 8), pixel(158, 8));
  EXPECT_EQ(pixel(159, 15), pixel(159, 8));
  EXPECT_NE(pixel(159, 16), pixel(159, 8));
  EXPECT_EQ(pixel(159, 7), pixel(158, 8));
}

}  // namespace
