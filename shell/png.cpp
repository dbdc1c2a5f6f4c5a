#include "shell/png.h"

#include <zlib.h>

#include <vector>

#include "frame/crc32.h"
#include "frame/log.h"
#include "platform/host.h"
#include "shell/video.h"
#include "frame/version.h"

namespace {
// The keyword, a zero byte and the text, in a length-prefixed record.
constexpr TShortStr MakePngText() {
  constexpr char kText[] = "Software\0" MORVANE_PRODUCT " Preview Build 2";
  TShortStr text;
  text.Len = static_cast<uint8_t>(sizeof(kText) - 1);
  for (size_t i = 0; i < sizeof(text.Chars); i++) text.Chars[i] = i < sizeof(kText) - 1 ? kText[i] : 0;
  return text;
}
}  // namespace

constinit TShortStr PngText = MakePngText();

namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// Length, type, data, then the CRC of type and data.
void PutChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t length) {
  PutBE32(out, static_cast<uint32_t>(length));
  out.insert(out.end(), type, type + 4);
  if (length) out.insert(out.end(), data, data + length);
  uint32_t crc = CRC32_Update(CRC32_Update(0, type, 4), data, length);
  PutBE32(out, crc);
}

// Compresses rows into one zlib stream. Each row the caller fills starts
// with the filter byte 0 (no filter).
class RowDeflater {
 public:
  RowDeflater() {
    stream_.zalloc = Z_NULL;
    stream_.zfree = Z_NULL;
    stream_.opaque = Z_NULL;
    ok_ = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    open_ = ok_;
  }
  ~RowDeflater() {
    if (open_) deflateEnd(&stream_);
  }
  void Add(const uint8_t* data, size_t length) { Run(data, length, Z_NO_FLUSH); }
  // Ends the stream; false when anything went wrong on the way.
  bool Finish() {
    Run(nullptr, 0, Z_FINISH);
    return ok_;
  }
  const std::vector<uint8_t>& Output() const { return out_; }

 private:
  void Run(const uint8_t* data, size_t length, int flush) {
    if (!ok_) return;
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(length);
    uint8_t chunk[16384];
    for (;;) {
      stream_.next_out = chunk;
      stream_.avail_out = sizeof(chunk);
      int rc = deflate(&stream_, flush);
      size_t produced = sizeof(chunk) - stream_.avail_out;
      out_.insert(out_.end(), chunk, chunk + produced);
      if (flush == Z_FINISH) {
        if (rc == Z_STREAM_END) return;
        if (rc != Z_OK || produced == 0) break;  // no progress: give up
      } else {
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
        if (stream_.avail_out != 0) return;  // all input taken
      }
    }
    ok_ = false;
  }

  z_stream stream_{};
  bool ok_ = false;
  bool open_ = false;
  std::vector<uint8_t> out_;
};

// Builds the whole file from IHDR's size and the compressed rows, then
// writes it in one go through a temporary file.
bool WriteWholePNG(const std::string& fileName, uint32_t width, uint32_t height, RowDeflater& rows) {
  if (!rows.Finish()) return false;
  std::vector<uint8_t> file(kSignature, kSignature + 8);
  std::vector<uint8_t> ihdr;
  PutBE32(ihdr, width);
  PutBE32(ihdr, height);
  const uint8_t rest[5] = {8, 2, 0, 0, 0};  // depth 8, RGB, deflate, no filter, no interlace
  ihdr.insert(ihdr.end(), rest, rest + 5);
  PutChunk(file, "IHDR", ihdr.data(), ihdr.size());
  PutChunk(file, "IDAT", rows.Output().data(), rows.Output().size());
  PutChunk(file, "tEXt", reinterpret_cast<const uint8_t*>(PngText.Chars), PngText.Len);
  PutChunk(file, "IEND", nullptr, 0);
  return Host_WriteFileAtomic(fileName, file.data(), file.size());
}

}  // namespace

TPngBitmap Png_FrameBitmap() {
  TPngBitmap bitmap;
  bitmap.Rows = FrameLines;
  bitmap.Width = FrameWidth;
  bitmap.Height = FrameHeight;
  return bitmap;
}

bool WritePNG(const std::string& fileName, const TPngBitmap& bitmap) {
  // A machine that never sized its frame has no rows: write nothing rather
  // than an empty picture.
  if (!bitmap.Rows || bitmap.Width <= 0 || bitmap.Height <= 0) return false;
  for (int32_t y = 0; y < bitmap.Height; y++)
    if (!bitmap.Rows[y]) return false;

  const size_t width = static_cast<size_t>(bitmap.Width);
  std::vector<uint8_t> row(1 + width * 3);  // filter byte, then R, G, B per pixel
  RowDeflater deflater;
  for (int32_t y = 0; y < bitmap.Height; y++) {
    const uint32_t* src = bitmap.Rows[y];
    row[0] = 0;
    uint8_t* dst = row.data() + 1;
    for (size_t x = 0; x < width; x++) {
      uint32_t p = src[x];
      *dst++ = static_cast<uint8_t>(p >> 16);
      *dst++ = static_cast<uint8_t>(p >> 8);
      *dst++ = static_cast<uint8_t>(p);
    }
    deflater.Add(row.data(), row.size());
  }
  return WriteWholePNG(fileName, static_cast<uint32_t>(bitmap.Width), static_cast<uint32_t>(bitmap.Height),
                       deflater);
}

bool WritePNG(const uint8_t* const* rows, const std::string& fileName, int32_t height, bool half) {
  constexpr int32_t kSourceWidth = 512;
  if (!rows || height <= 0) return false;
  for (int32_t y = 0; y < height; y++)
    if (!rows[y]) return false;
  const int32_t step = half ? 2 : 1;
  const int32_t width = kSourceWidth / step;
  const int32_t outHeight = height / step;
  if (outHeight <= 0) return false;

  std::vector<uint8_t> row(1 + static_cast<size_t>(width) * 3);
  RowDeflater deflater;
  for (int32_t y = 0; y < outHeight; y++) {
    const uint8_t* src = rows[y * step];
    row[0] = 0;
    uint8_t* dst = row.data() + 1;
    for (int32_t x = 0; x < width; x++) {
      const uint8_t* p = src + static_cast<size_t>(x) * step * 3;  // blue, green, red
      *dst++ = p[2];
      *dst++ = p[1];
      *dst++ = p[0];
    }
    deflater.Add(row.data(), row.size());
  }
  return WriteWholePNG(fileName, static_cast<uint32_t>(width), static_cast<uint32_t>(outHeight), deflater);
}

std::string Png_ScreenshotName(const std::string& imageFileName) {
  // Any name that is taken is passed over, whatever is there.
  std::string candidate = Common_ChangeExt(imageFileName, ".png");
  uint64_t size = 0;
  for (uint32_t n = 2; Host_FileSize(candidate, size) != HOST_READ_MISSING; n++)
    candidate = Common_ChangeExt(imageFileName, (" (" + std::to_string(n) + ").png").c_str());
  return candidate;
}

bool SaveScreenshot(const std::string& imageFileName, const TPngBitmap& bitmap) {
  std::string name = Png_ScreenshotName(imageFileName);
  if (WritePNG(name, bitmap)) return true;
  Host_ReportFileFailure(HOST_FILE_WRITE, "Unable to save screenshot", name);
  return false;
}
