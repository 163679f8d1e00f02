// The TIFF writer's files byte for byte, read back by outside decoders, and its failures.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "images.h"
#include "tifwrite.h"

namespace fs = std::filesystem;
using zctest::Rgb;
using zctest::ScratchDir;

namespace {

// Bottom-up input rows, as glReadPixels hands them, of an image whose every
// pixel differs: at (x, y), counted from the top-left corner, it is
// (6x, 8y, 255 - x - y) for 3 samples, with 9 in any further sample.
std::vector<unsigned char> gl_rows(int w, int h, int n = 3) {
  std::vector<unsigned char> p(std::size_t(w) * h * n);
  for (int r = 0; r < h; ++r) {
    const int y = h - 1 - r;
    for (int x = 0; x < w; ++x) {
      unsigned char* q = &p[(std::size_t(r) * w + x) * n];
      q[0] = static_cast<unsigned char>(6 * x);
      q[1] = static_cast<unsigned char>(8 * y);
      q[2] = static_cast<unsigned char>(255 - x - y);
      for (int s = 3; s < n; ++s) q[s] = 9;
    }
  }
  return p;
}

// The same image as a viewer should show it (3 samples).
Rgb shown(int w, int h) {
  Rgb im{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      im.bytes.push_back(static_cast<unsigned char>(6 * x));
      im.bytes.push_back(static_cast<unsigned char>(8 * y));
      im.bytes.push_back(static_cast<unsigned char>(255 - x - y));
    }
  return im;
}

int write(const std::string& name, int w, int h, int n, std::vector<unsigned char>& pixels) {
  return zc::ImageWrite_TIFF(name.c_str(), &w, &h, &n, pixels.data());
}

std::uint32_t le16(const std::string& f, std::size_t at) {
  return std::uint8_t(f[at]) | std::uint32_t(std::uint8_t(f[at + 1])) << 8;
}
std::uint32_t le32(const std::string& f, std::size_t at) {
  return le16(f, at) | le16(f, at + 2) << 16;
}

std::string hex(const std::string& bytes) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : bytes) {
    s += d[c >> 4];
    s += d[c & 15];
    s += ' ';
  }
  return s;
}

} // namespace

// Every byte before the strip of a 500 x 500 capture.
TEST(TiffLayout, HeaderOfA500By500ImageByteForByte) {
  ScratchDir dir;
  auto pixels = gl_rows(500, 500);
  ASSERT_EQ(write(dir / "a.tif", 500, 500, 3, pixels), 0);
  const std::string f = zctest::read_file(dir / "a.tif");
  ASSERT_EQ(f.size(), 192u + 500u * 500u * 3u);

  const unsigned char expect[192] = {
      0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, 0x0D, 0x00,
      0xFE, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // NewSubfileType
      0x00, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0xF4, 0x01, 0x00, 0x00, // ImageWidth 500
      0x01, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0xF4, 0x01, 0x00, 0x00, // ImageLength 500
      0x02, 0x01, 0x03, 0x00, 0x03, 0x00, 0x00, 0x00, 0xAA, 0x00, 0x00, 0x00, // BitsPerSample @170
      0x03, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, // Compression none
      0x06, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, // Photometric RGB
      0x11, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, // StripOffsets 192
      0x15, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, // SamplesPerPixel 3
      0x16, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0xF4, 0x01, 0x00, 0x00, // RowsPerStrip 500
      0x17, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0xB0, 0x71, 0x0B, 0x00, // StripByteCounts 750000
      0x1A, 0x01, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0xB0, 0x00, 0x00, 0x00, // XResolution @176
      0x1B, 0x01, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0xB8, 0x00, 0x00, 0x00, // YResolution @184
      0x28, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, // ResolutionUnit inch
      0x00, 0x00, 0x00, 0x00,                                                 // no next directory
      0x08, 0x00, 0x08, 0x00, 0x08, 0x00,                                     // 8, 8, 8
      0x80, 0xFC, 0x0A, 0x00, 0x10, 0x27, 0x00, 0x00,                         // 720000 / 10000
      0x80, 0xFC, 0x0A, 0x00, 0x10, 0x27, 0x00, 0x00,
  };
  const std::string want(reinterpret_cast<const char*>(expect), sizeof expect);
  EXPECT_EQ(hex(f.substr(0, 192)), hex(want));
}

// The size-dependent entries, the offsets and the row order for square,
// non-square and degenerate images, and for an extra sample per pixel.
TEST(TiffLayout, EntriesOffsetsAndRowOrderFollowTheSize) {
  struct Case {
    int w, h, n;
  };
  const Case cases[] = {{500, 500, 3}, {7, 3, 3}, {3, 7, 3}, {1, 1, 3}, {640, 480, 3}, {5, 2, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "x" + std::to_string(c.n));
    ScratchDir dir;
    auto pixels = gl_rows(c.w, c.h, c.n);
    ASSERT_EQ(write(dir / "a.tif", c.w, c.h, c.n, pixels), 0);
    const std::string f = zctest::read_file(dir / "a.tif");
    const std::uint32_t n = c.n, strip_bytes = c.w * c.h * n;
    const std::uint32_t strip_at = 186 + 2 * n;
    ASSERT_EQ(f.size(), strip_at + strip_bytes);
    ASSERT_EQ(le16(f, 8), 13u);

    // tag, type, count, value
    const std::uint32_t entries[13][4] = {
        {254, 4, 1, 0},           {256, 3, 1, std::uint32_t(c.w)}, {257, 3, 1, std::uint32_t(c.h)},
        {258, 3, n, 170},         {259, 3, 1, 1},                  {262, 3, 1, 2},
        {273, 4, 1, strip_at},    {277, 3, 1, n},                  {278, 3, 1, std::uint32_t(c.h)},
        {279, 4, 1, strip_bytes}, {282, 5, 1, 170 + 2 * n},        {283, 5, 1, 178 + 2 * n},
        {296, 3, 1, 2},
    };
    for (int e = 0; e < 13; ++e) {
      const std::size_t at = 10 + 12 * e;
      EXPECT_EQ(le16(f, at), entries[e][0]) << "entry " << e;
      EXPECT_EQ(le16(f, at + 2), entries[e][1]) << "entry " << e;
      EXPECT_EQ(le32(f, at + 4), entries[e][2]) << "entry " << e;
      EXPECT_EQ(le32(f, at + 8), entries[e][3]) << "entry " << e;
    }
    EXPECT_EQ(le32(f, 166), 0u);
    for (std::uint32_t s = 0; s < n; ++s) EXPECT_EQ(le16(f, 170 + 2 * s), 8u);
    EXPECT_EQ(le32(f, 170 + 2 * n), 720000u);
    EXPECT_EQ(le32(f, 174 + 2 * n), 10000u);
    EXPECT_EQ(le32(f, 178 + 2 * n), 720000u);
    EXPECT_EQ(le32(f, 182 + 2 * n), 10000u);

    // The strip opens with the first pixel of the last input row, the top-left one.
    const std::size_t last_row = std::size_t(c.h - 1) * c.w * n;
    EXPECT_EQ(f.substr(strip_at, n),
              std::string(reinterpret_cast<const char*>(&pixels[last_row]), n));
    // Output row i is input row h - 1 - i, unchanged.
    for (int i = 0; i < c.h; ++i) {
      const std::size_t row = std::size_t(c.w) * n;
      const std::string in(reinterpret_cast<const char*>(&pixels[(c.h - 1 - i) * row]), row);
      ASSERT_EQ(f.substr(strip_at + i * row, row), in) << "output row " << i;
    }
  }
}

// Outside readers: libtiff's tools take the file without a warning, and
// ImageMagick and PIL show it upright, unmirrored and with its colours.
TEST(TiffReaders, ReadersAgreeOnANonSquareImage) {
  ScratchDir dir;
  const std::string file = dir / "image.tif";
  const int w = 40, h = 30;
  auto pixels = gl_rows(w, h);
  ASSERT_EQ(write(file, w, h, 3, pixels), 0);

  const auto info = zctest::run(std::string(ZC_TIFFINFO) + " -D " + file);
  EXPECT_EQ(info.status, 0);
  EXPECT_EQ(info.err, "");
  for (const char* line : {"Image Width: 40 Image Length: 30", "Resolution: 72, 72 pixels/inch",
                           "Bits/Sample: 8", "Compression Scheme: None",
                           "Photometric Interpretation: RGB color", "Samples/Pixel: 3",
                           "Rows/Strip: 30", "Planar Configuration: single image plane"})
    EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;

  const auto dump = zctest::run(std::string(ZC_TIFFDUMP) + " " + file);
  EXPECT_EQ(dump.status, 0);
  EXPECT_EQ(dump.err, "");
  const std::string dumped =
      "Magic: 0x4949 <little-endian> Version: 0x2a <ClassicTIFF>\n"
      "Directory 0: offset 8 (0x8) next 0 (0)\n"
      "SubFileType (254) LONG (4) 1<0>\n"
      "ImageWidth (256) SHORT (3) 1<40>\n"
      "ImageLength (257) SHORT (3) 1<30>\n"
      "BitsPerSample (258) SHORT (3) 3<8 8 8>\n"
      "Compression (259) SHORT (3) 1<1>\n"
      "Photometric (262) SHORT (3) 1<2>\n"
      "StripOffsets (273) LONG (4) 1<192>\n"
      "SamplesPerPixel (277) SHORT (3) 1<3>\n"
      "RowsPerStrip (278) SHORT (3) 1<30>\n"
      "StripByteCounts (279) LONG (4) 1<3600>\n"
      "XResolution (282) RATIONAL (5) 1<72>\n"
      "YResolution (283) RATIONAL (5) 1<72>\n"
      "ResolutionUnit (296) SHORT (3) 1<2>\n";
  EXPECT_NE(dump.out.find(dumped), std::string::npos) << dump.out;

  const auto id = zctest::run(std::string(ZC_IDENTIFY) + " -format '%m %w %h %z %[colorspace] %x %y %U' " + file);
  EXPECT_EQ(id.status, 0) << id.err;
  EXPECT_EQ(id.out, "TIFF 40 30 8 sRGB 72 72 PixelsPerInch");

  const Rgb want = shown(w, h);
  Rgb magick, pil;
  std::string why;
  ASSERT_TRUE(zctest::decode_magick(file, magick, why)) << why;
  ASSERT_TRUE(zctest::decode_pil(file, pil, why)) << why;
  for (const Rgb* got : {&magick, &pil}) {
    SCOPED_TRACE(got == &pil ? "PIL" : "ImageMagick");
    ASSERT_EQ(got->width, w);
    ASSERT_EQ(got->height, h);
    // The corners, by value: top-left (0,0,255), top-right, bottom-left.
    EXPECT_EQ(std::vector<int>(got->at(0, 0), got->at(0, 0) + 3), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(std::vector<int>(got->at(39, 0), got->at(39, 0) + 3), (std::vector<int>{234, 0, 216}));
    EXPECT_EQ(std::vector<int>(got->at(0, 29), got->at(0, 29) + 3), (std::vector<int>{0, 232, 226}));
    EXPECT_TRUE(got->bytes == want.bytes) << "pixels differ from the image shown";
  }
}

// Anything the writer cannot write in full is reported and leaves no file.
class TiffWriteFailure : public ::testing::Test {
protected:
  ScratchDir dir;
  std::vector<unsigned char> pixels = gl_rows(500, 500);
};

TEST_F(TiffWriteFailure, UncreatableFileGivesOneAndNoFile) {
  // Root passes any permission check, but not a path through a regular file
  // or a missing directory.
  zctest::write_file(dir / "plain", "x");
  for (const std::string& name : {dir / "plain/image001.tif", dir / "missing/image001.tif"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(write(name, 500, 500, 3, pixels), 1);
    std::error_code ec;
    EXPECT_FALSE(fs::exists(fs::symlink_status(name, ec)));
  }
  EXPECT_EQ(zctest::read_file(dir / "plain"), "x");
}

TEST_F(TiffWriteFailure, FullDeviceGivesOneAndRemovesTheName) {
  const std::string name = dir / "image001.tif";
  fs::create_symlink("/dev/full", name);
  EXPECT_EQ(write(name, 500, 500, 3, pixels), 1);
  EXPECT_FALSE(fs::exists(fs::symlink_status(name)));
  // So is the header alone, which fits in the stream's buffer and fails only at the close.
  fs::create_symlink("/dev/full", name);
  std::vector<unsigned char> one(3);
  EXPECT_EQ(write(name, 1, 1, 3, one), 1);
  EXPECT_FALSE(fs::exists(fs::symlink_status(name)));
}

// A short write in the middle of the strip: the file-size limit stops root too.
TEST_F(TiffWriteFailure, ShortWriteInTheStripGivesOneAndRemovesTheFile) {
  const std::string name = dir / "image001.tif";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100000, 100000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(99);
    _exit(write(name, 500, 500, 3, pixels));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_FALSE(fs::exists(name));
}

// Images the fixed layout cannot describe are refused before any file is made.
TEST_F(TiffWriteFailure, SizesTheLayoutCannotHoldAreRefused) {
  struct Case {
    int w, h, n;
  };
  const Case cases[] = {{0, 10, 3}, {10, 0, 3}, {-1, 10, 3}, {65536, 1, 3}, {10, 10, 2}, {10, 10, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "x" + std::to_string(c.n));
    EXPECT_EQ(write(dir / "a.tif", c.w, c.h, c.n, pixels), 1);
    EXPECT_FALSE(fs::exists(dir / "a.tif"));
  }
}

// Creating only: whatever already holds the name is left as it is, with 2;
// a fresh name gets the same bytes as the plain writer gives.
TEST(TiffCreate, TakenNamesAreLeftAloneAndAFreeOneIsWritten) {
  ScratchDir dir;
  std::vector<unsigned char> pixels = gl_rows(40, 30);
  int w = 40, h = 30, n = 3;
  zctest::write_file(dir / "file.tif", "earlier run");
  fs::create_directory(dir / "dir.tif");
  fs::create_symlink("target.tif", dir / "dangling.tif");
  for (const char* taken : {"file.tif", "dir.tif", "dangling.tif"}) {
    SCOPED_TRACE(taken);
    EXPECT_EQ(zc::ImageCreate_TIFF((dir / taken).c_str(), &w, &h, &n, pixels.data()), 2);
  }
  EXPECT_EQ(zctest::read_file(dir / "file.tif"), "earlier run");
  EXPECT_FALSE(fs::exists(dir / "target.tif"));

  ASSERT_EQ(zc::ImageCreate_TIFF((dir / "new.tif").c_str(), &w, &h, &n, pixels.data()), 0);
  ASSERT_EQ(write(dir / "plain.tif", 40, 30, 3, pixels), 0);
  EXPECT_EQ(zctest::read_file(dir / "new.tif"), zctest::read_file(dir / "plain.tif"));
  errno = 0;
  EXPECT_EQ(zc::ImageCreate_TIFF((dir / "missing/new.tif").c_str(), &w, &h, &n, pixels.data()), 1);
  EXPECT_EQ(errno, ENOENT);
}
