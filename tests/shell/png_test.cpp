/*
 * Checks the PNG writer by reading its files back: ParsePng splits a file into chunks while
 * checking the signature, every length and every CRC, and Inflate unpacks the image data with zlib
 * so single pixel bytes can be compared. The tests cover the frame bitmap taken from the video
 * layer, row sizing from the frame width, refusal of empty bitmaps and unwritable paths with the
 * log line that follows, the naming of screenshots beside the image file, and the 24-bit row form
 * at full and half size. Every file goes into the fixture's temporary folders.
 */
#include "shell/png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/video.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

struct Chunk {
  std::string Type;
  std::vector<uint8_t> Data;
};

// Reads a big-endian 32-bit value, the byte order PNG uses for lengths, sizes and CRCs.
uint32_t BE32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Splits a PNG file into its chunks, checking the signature, every length
// and every CRC (with zlib's own CRC-32, independent of the writer's).
std::vector<Chunk> ParsePng(const std::vector<uint8_t>& file) {
  std::vector<Chunk> chunks;
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  EXPECT_GE(file.size(), 8u);
  if (file.size() < 8) return chunks;
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 8), std::vector<uint8_t>(signature, signature + 8));
  size_t pos = 8;
  // Each chunk is 12 bytes of length, type and CRC plus its data; both checks record the failure
  // and stop rather than read past the end.
  while (pos < file.size()) {
    EXPECT_LE(pos + 12, file.size());
    if (pos + 12 > file.size()) break;
    uint32_t length = BE32(&file[pos]);
    EXPECT_LE(pos + 12 + length, file.size());
    if (pos + 12 + length > file.size()) break;
    Chunk c;
    c.Type.assign(reinterpret_cast<const char*>(&file[pos + 4]), 4);
    c.Data.assign(file.begin() + pos + 8, file.begin() + pos + 8 + length);
    // The CRC covers type and data but not the length field.
    uint32_t crc = crc32(0, &file[pos + 4], 4 + length);
    EXPECT_EQ(BE32(&file[pos + 8 + length]), crc) << "CRC of " << c.Type;
    chunks.push_back(c);
    pos += 12 + length;
  }
  return chunks;
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& data, size_t expected) {
  // 16 spare bytes let a slightly larger result show up as a size mismatch in the caller rather
  // than a buffer error here.
  std::vector<uint8_t> out(expected + 16);
  uLongf outLen = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &outLen, data.data(), static_cast<uLong>(data.size())), Z_OK);
  out.resize(outLen);
  return out;
}

class PngTest : public ::testing::Test {
 protected:
  TempFolders folders;
};

}  // namespace

TEST_F(PngTest, FrameBitmapIsWrittenAsRgbRowsWithValidChunks) {
  Video_SetFrameSize(256, 240);
  FrameLines[0][0] = 0x00112233;
  FrameLines[0][255] = 0xFFA0B0C0;  // the top byte is ignored
  FrameLines[239][7] = 0x00FF0000;
  std::string name = folders.Path("frame.png");
  ASSERT_TRUE(WritePNG(name, Png_FrameBitmap()));

  std::vector<Chunk> chunks = ParsePng(ReadFile(name));
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[0].Type, "IHDR");
  EXPECT_EQ(chunks[1].Type, "IDAT");
  EXPECT_EQ(chunks[2].Type, "tEXt");
  EXPECT_EQ(chunks[3].Type, "IEND");

  const std::vector<uint8_t>& ihdr = chunks[0].Data;
  ASSERT_EQ(ihdr.size(), 13u);
  EXPECT_EQ(BE32(&ihdr[0]), 256u);
  EXPECT_EQ(BE32(&ihdr[4]), 240u);
  // Bit depth 8 and colour type 2 (RGB), then compression, filter and interlace all 0.
  EXPECT_EQ(std::vector<uint8_t>(ihdr.begin() + 8, ihdr.end()), (std::vector<uint8_t>{8, 2, 0, 0, 0}));

  const size_t rowBytes = 1 + 256 * 3;
  std::vector<uint8_t> raw = Inflate(chunks[1].Data, 240 * rowBytes);
  ASSERT_EQ(raw.size(), 240 * rowBytes);
  // Filter type 0 on every row means the bytes after it are the raw pixels.
  for (size_t y = 0; y < 240; y++) EXPECT_EQ(raw[y * rowBytes], 0) << "filter byte of row " << y;
  // 0x00112233 is written as 0x11, 0x22, 0x33: red from bits 16-23, green 8-15, blue 0-7.
  EXPECT_EQ(raw[1], 0x11);
  EXPECT_EQ(raw[2], 0x22);
  EXPECT_EQ(raw[3], 0x33);
  EXPECT_EQ(raw[1 + 255 * 3], 0xA0);
  EXPECT_EQ(raw[1 + 255 * 3 + 1], 0xB0);
  EXPECT_EQ(raw[1 + 255 * 3 + 2], 0xC0);
  EXPECT_EQ(raw[239 * rowBytes + 1 + 7 * 3], 0xFF);
  EXPECT_EQ(raw[239 * rowBytes + 1 + 7 * 3 + 1], 0);

  std::string text(chunks[2].Data.begin(), chunks[2].Data.end());
  // The text chunk is a keyword, a zero byte and the text; the explicit length 37 keeps the
  // embedded zero in the string.
  EXPECT_EQ(text, std::string("Software\0morvane 1.09 Preview Build 2", 37));

  std::vector<uint8_t> file = ReadFile(name);
  // An empty IEND chunk has fixed bytes, CRC included, so the file must end with exactly these 12.
  const std::vector<uint8_t> iend = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  ASSERT_GE(file.size(), 12u);
  EXPECT_EQ(std::vector<uint8_t>(file.end() - 12, file.end()), iend);
}

TEST_F(PngTest, RowIsSizedFromTheFrameWidth) {
  // Wider than the 512 pixels a fixed row buffer would hold.
  Video_SetFrameSize(1024, 3);
  for (int x = 0; x < 1024; x++) FrameLines[2][x] = static_cast<uint32_t>(x) * 0x010101u;
  std::string name = folders.Path("wide.png");
  ASSERT_TRUE(WritePNG(name, Png_FrameBitmap()));
  std::vector<Chunk> chunks = ParsePng(ReadFile(name));
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(BE32(&chunks[0].Data[0]), 1024u);
  const size_t rowBytes = 1 + 1024 * 3;
  std::vector<uint8_t> raw = Inflate(chunks[1].Data, 3 * rowBytes);
  ASSERT_EQ(raw.size(), 3 * rowBytes);
  // Worked: 1023 * 0x010101 = 0x40302FF, so the red byte of the last pixel of row 2 is 0x03.
  EXPECT_EQ(raw[2 * rowBytes + 1 + 1023 * 3], (1023 * 0x010101u >> 16) & 0xFF);
}

TEST_F(PngTest, NothingIsWrittenWithoutRowsOrWhenTheFileCannotBeWritten) {
  std::string name = folders.Path("none.png");
  const uint32_t* noRows[4] = {nullptr, nullptr, nullptr, nullptr};
  // Any null row pointer means the frame has no rows, and nothing is written.
  EXPECT_FALSE(WritePNG(name, TPngBitmap{noRows, 640, 4}));  // a frame that was never sized
  EXPECT_FALSE(WritePNG(name, TPngBitmap{nullptr, 640, 480}));
  uint32_t pixel = 0;
  const uint32_t* oneRow[1] = {&pixel};
  EXPECT_FALSE(WritePNG(name, TPngBitmap{oneRow, 0, 1}));
  // None of the refusals leaves a file behind.
  EXPECT_FALSE(FileExists(name));

  std::string unwritable = folders.Path("no-such-folder/shot.png");
  EXPECT_FALSE(WritePNG(unwritable, TPngBitmap{oneRow, 1, 1}));
  EXPECT_FALSE(FileExists(unwritable));

  LogCapture log;
  // The screenshot name swaps the image's extension for .png, and a failed save logs one line
  // naming the path it tried.
  EXPECT_FALSE(SaveScreenshot(folders.Path("no-such-folder/game.sfc"), TPngBitmap{oneRow, 1, 1}));
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].first, 12);
  EXPECT_EQ(log.Lines()[0].second,
            "Unable to save screenshot (not found): " + folders.Path("no-such-folder/game.png"));
}

TEST_F(PngTest, ScreenshotsTakeTheFirstFreeName) {
  Video_SetFrameSize(8, 8);
  std::string image = folders.Path("game.sfc");
  // The first shot takes game.png and later ones count up from (2).
  ASSERT_TRUE(SaveScreenshot(image, Png_FrameBitmap()));
  ASSERT_TRUE(SaveScreenshot(image, Png_FrameBitmap()));
  ASSERT_TRUE(SaveScreenshot(image, Png_FrameBitmap()));
  EXPECT_TRUE(FileExists(folders.Path("game.png")));
  EXPECT_TRUE(FileExists(folders.Path("game (2).png")));
  EXPECT_TRUE(FileExists(folders.Path("game (3).png")));
  std::remove(folders.Path("game (2).png").c_str());
  // After a deletion the lowest free number is reused.
  EXPECT_EQ(Png_ScreenshotName(image), folders.Path("game (2).png"));
  // A name taken by something else than a file is passed over too.
  std::filesystem::create_directories(folders.Path("game (2).png"));
  // With (2) a folder and (3) a file, the first free number is 4.
  EXPECT_EQ(Png_ScreenshotName(image), folders.Path("game (4).png"));
  // A name without an extension gets one.
  EXPECT_EQ(Png_ScreenshotName(folders.Path("dir.v2/image")), folders.Path("dir.v2/image.png"));
}

TEST_F(PngTest, TwentyFourBitFormWritesFullOrHalfSize) {
  // 512-pixel rows of blue, green, red bytes; pixel x of row y = (y, x, x+1).
  const int height = 6;
  std::vector<std::vector<uint8_t>> storage(height, std::vector<uint8_t>(512 * 3));
  std::vector<const uint8_t*> rows(height);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < 512; x++) {
      storage[y][x * 3] = static_cast<uint8_t>(y);
      storage[y][x * 3 + 1] = static_cast<uint8_t>(x);
      storage[y][x * 3 + 2] = static_cast<uint8_t>(x + 1);
    }
    rows[y] = storage[y].data();
  }
  struct Case {
    bool Half;
    uint32_t Width, Height;
  };
  for (Case c : {Case{false, 512, 6}, Case{true, 256, 3}}) {
    std::string name = folders.Path(c.Half ? "half.png" : "full.png");
    // Rows are 512 pixels of blue, green, red bytes; half size keeps every other pixel of every
    // other row.
    ASSERT_TRUE(WritePNG(rows.data(), name, height, c.Half));
    std::vector<Chunk> chunks = ParsePng(ReadFile(name));
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(BE32(&chunks[0].Data[0]), c.Width);
    EXPECT_EQ(BE32(&chunks[0].Data[4]), c.Height);
    const size_t rowBytes = 1 + c.Width * 3;
    std::vector<uint8_t> raw = Inflate(chunks[1].Data, c.Height * rowBytes);
    ASSERT_EQ(raw.size(), c.Height * rowBytes);
    // Output pixel 5 of output row 1 (source row 2 and pixel 10 at half size).
    const int step = c.Half ? 2 : 1;
    const uint8_t* p = &raw[rowBytes + 1 + 5 * 3];
    // Worked at half size: output pixel 5 of row 1 is source pixel 10 of row 2, stored as blue 2,
    // green 10, red 11, so the PNG holds red 11, green 10, blue 2.
    EXPECT_EQ(p[0], 5 * step + 1) << "red";
    EXPECT_EQ(p[1], 5 * step) << "green";
    EXPECT_EQ(p[2], step) << "blue: the source row";
  }
}
