// Helpers for the capture tests: scratch directories, running the outside
// readers, and RGB images decoded by them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zctest {

// An 8-bit RGB image, rows top to bottom, as viewers show it.
struct Rgb {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bytes;
  const std::uint8_t* at(int x, int y) const { return &bytes[(std::size_t(y) * width + x) * 3]; }
};

struct Run {
  int status = -1; // exit status, or -1 when the command did not end normally
  std::string out;
  std::string err;
};

// Runs a shell command line and collects its exit status, stdout and stderr.
Run run(const std::string& command);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

// A fresh directory under the system's temporary directory, removed on destruction.
class ScratchDir {
public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// Binary PPM (P6, maxval 255) as ImageMagick writes it.
bool parse_ppm(const std::string& data, Rgb& image);
// The file decoded by ImageMagick's convert; false (with a note in why) on failure.
bool decode_magick(const std::string& path, Rgb& image, std::string& why);
// The file decoded by Python's PIL.
bool decode_pil(const std::string& path, Rgb& image, std::string& why);

} // namespace zctest
