// The baseline TIFF writer: header, image directory and one uncompressed strip.
#include "tifwrite.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace zc {

namespace {

constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kRational = 5;

// The fixed part before the per-sample values: header (8), entry count (2),
// 13 entries (156) and the zero link to a next directory (4).
constexpr std::uint32_t kFixed = 170;

// The layout stores width and height as SHORT and the strip's size as LONG,
// and fewer than 3 samples would need the bits-per-sample values held in
// their entry rather than at an offset; such images are refused, not written
// corrupt.
bool layout_fits(const int* width, const int* height, const int* samples) {
  if (!width || !height || !samples) return false;
  if (*width < 1 || *width > 0xFFFF || *height < 1 || *height > 0xFFFF) return false;
  if (*samples < 3 || *samples > 0xFFFF) return false;
  const std::uint64_t strip = std::uint64_t(*width) * std::uint64_t(*height) * std::uint64_t(*samples);
  return strip + kFixed + 16 + 2 * std::uint64_t(*samples) <= 0xFFFFFFFFu;
}

// Keeps errno from the failure that led here, for the caller's message.
void fail_and_remove(std::FILE* fp, const char* name) {
  const int e = errno;
  std::fclose(fp);
  std::remove(name);
  errno = e;
}

} // namespace

bool Write_Short(std::FILE* fp, std::uint16_t value) {
  const unsigned char b[2] = {static_cast<unsigned char>(value & 0xFF),
                              static_cast<unsigned char>(value >> 8)};
  return std::fwrite(b, 1, 2, fp) == 2;
}

bool Write_Long(std::FILE* fp, std::uint32_t value) {
  const unsigned char b[4] = {
      static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>((value >> 8) & 0xFF),
      static_cast<unsigned char>((value >> 16) & 0xFF), static_cast<unsigned char>(value >> 24)};
  return std::fwrite(b, 1, 4, fp) == 4;
}

// A single SHORT value written as a LONG lands in the field's first two bytes
// with zeros after it, which is where TIFF wants it.
bool Write_Tag(std::FILE* fp, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
               std::uint32_t value) {
  return Write_Short(fp, tag) && Write_Short(fp, type) && Write_Long(fp, count) &&
         Write_Long(fp, value);
}

namespace {

// Everything before the strip; on failure the stream is closed and the file removed.
bool write_header(std::FILE* fp, const char* name, int* width, int* height, int* samples) {
  const std::uint32_t w = std::uint32_t(*width);
  const std::uint32_t h = std::uint32_t(*height);
  const std::uint32_t n = std::uint32_t(*samples);
  const std::uint32_t bps_at = kFixed;
  const std::uint32_t xres_at = bps_at + 2 * n;
  const std::uint32_t yres_at = xres_at + 8;
  const std::uint32_t strip_at = yres_at + 8;

  bool ok = Write_Short(fp, 0x4949) && Write_Short(fp, 42) && Write_Long(fp, 8) &&
            Write_Short(fp, 13) &&
            Write_Tag(fp, 254, kLong, 1, 0) &&
            Write_Tag(fp, 256, kShort, 1, w) &&
            Write_Tag(fp, 257, kShort, 1, h) &&
            Write_Tag(fp, 258, kShort, n, bps_at) &&
            Write_Tag(fp, 259, kShort, 1, 1) &&
            Write_Tag(fp, 262, kShort, 1, 2) &&
            Write_Tag(fp, 273, kLong, 1, strip_at) &&
            Write_Tag(fp, 277, kShort, 1, n) &&
            Write_Tag(fp, 278, kShort, 1, h) &&
            Write_Tag(fp, 279, kLong, 1, w * h * n) &&
            Write_Tag(fp, 282, kRational, 1, xres_at) &&
            Write_Tag(fp, 283, kRational, 1, yres_at) &&
            Write_Tag(fp, 296, kShort, 1, 2) &&
            Write_Long(fp, 0);
  for (std::uint32_t s = 0; ok && s < n; ++s) ok = Write_Short(fp, 8);
  // 72 dots per inch, twice.
  ok = ok && Write_Long(fp, 720000) && Write_Long(fp, 10000) &&
       Write_Long(fp, 720000) && Write_Long(fp, 10000);
  if (!ok) fail_and_remove(fp, name);
  return ok;
}

// The strip and the close; on failure the file is removed.
int write_strip(std::FILE* fp, const char* name, int* width, int* height, int* samples,
                unsigned char* pixels) {
  // OpenGL hands the rows bottom to top; TIFF wants them top to bottom.
  const std::size_t row = std::size_t(*width) * std::size_t(*samples);
  const int h = *height;
  for (int i = 0; i < h; ++i) {
    const unsigned char* src = pixels + std::size_t(h - 1 - i) * row;
    if (std::fwrite(src, 1, row, fp) != row) {
      fail_and_remove(fp, name);
      return 1;
    }
  }
  if (std::fclose(fp) != 0) {
    const int e = errno;
    std::remove(name);
    errno = e;
    return 1;
  }
  return 0;
}

} // namespace

std::FILE* Open_TIFF_WRITE(const char* name, int* width, int* height, int* samples) {
  if (!name || !layout_fits(width, height, samples)) return nullptr;
  std::FILE* fp = std::fopen(name, "wb");
  if (!fp) return nullptr;
  return write_header(fp, name, width, height, samples) ? fp : nullptr;
}

int ImageWrite_TIFF(const char* name, int* width, int* height, int* samples, unsigned char* pixels) {
  if (!pixels) return 1;
  std::FILE* fp = Open_TIFF_WRITE(name, width, height, samples);
  if (!fp) return 1;
  return write_strip(fp, name, width, height, samples, pixels);
}

int ImageCreate_TIFF(const char* name, int* width, int* height, int* samples,
                     unsigned char* pixels) {
  if (!name || !pixels || !layout_fits(width, height, samples)) {
    errno = EINVAL;
    return 1;
  }
  // Created here or not at all: a file that appeared since the name was
  // chosen is never truncated, and a symbolic link is never followed.
  const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0666);
  if (fd < 0) return errno == EEXIST ? 2 : 1;
  std::FILE* fp = fdopen(fd, "wb");
  if (!fp) {
    const int e = errno;
    close(fd);
    std::remove(name);
    errno = e;
    return 1;
  }
  if (!write_header(fp, name, width, height, samples)) return 1;
  return write_strip(fp, name, width, height, samples, pixels);
}

} // namespace zc
