// Capture test helpers: scratch directories, outside readers, decoded RGB images.
#include "images.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zctest {

// Gives the capture tests file access, scratch directories and a way to check an image with
// decoders outside the program. decode_magick and decode_pil use run to start a tool that writes a
// binary PPM to stdout, and parse_ppm turns those bytes into an Rgb. run takes stdout from a pipe
// and stderr from a temporary file, so a failure can be reported in why with the tool's own
// message.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Pass one simple command: in "a; b" the time limit would cover only a, and the stderr redirection
// only b.
Run run(const std::string& command) {
  Run r;
  char err_path[] = "/tmp/zc-capture-err-XXXXXX";
  const int fd = mkstemp(err_path);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  // Only the unique name is needed; the shell reopens the file for stderr.
  close(fd);
  // Bounded: a reader that hangs fails its test instead of holding the run.
  const std::string line = "timeout -k 10 300 " + command + " 2>" + err_path;
  if (std::FILE* p = popen(line.c_str(), "r")) {
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int st = pclose(p);
    // A command killed by a signal has no exit status and gives -1, as does a failed popen.
    r.status = (st != -1 && WIFEXITED(st)) ? WEXITSTATUS(st) : -1;
  }
  r.err = read_file(err_path);
  std::remove(err_path);
  return r;
}

ScratchDir::ScratchDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zc-capture-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

bool parse_ppm(const std::string& data, Rgb& image) {
  std::size_t pos = 0;
  // Skips whitespace and # comments, then reads digits; false if none follow.
  auto token = [&](long& value) {
    while (pos < data.size()) {
      if (data[pos] == '#') {
        while (pos < data.size() && data[pos] != '\n') ++pos;
      } else if (std::isspace(static_cast<unsigned char>(data[pos]))) {
        ++pos;
      } else {
        break;
      }
    }
    const std::size_t start = pos;
    while (pos < data.size() && std::isdigit(static_cast<unsigned char>(data[pos]))) ++pos;
    if (pos == start) return false;
    value = std::stol(data.substr(start, pos - start));
    return true;
  };
  if (data.compare(0, 2, "P6") != 0) return false;
  pos = 2;
  long w = 0, h = 0, maxval = 0;
  if (!token(w) || !token(h) || !token(maxval) || maxval != 255 || w <= 0 || h <= 0) return false;
  ++pos; // the single whitespace byte before the raster
  const std::size_t n = std::size_t(w) * std::size_t(h) * 3;
  // A short raster is refused, while extra bytes after it are ignored. The image is changed only
  // once this check has passed.
  if (data.size() < pos + n) return false;
  image.width = int(w);
  image.height = int(h);
  image.bytes.assign(data.begin() + long(pos), data.begin() + long(pos + n));
  return true;
}

bool decode_magick(const std::string& path, Rgb& image, std::string& why) {
  const Run r = run(std::string(ZC_CONVERT) + " " + path + " -depth 8 ppm:-");
  if (r.status != 0 || !parse_ppm(r.out, image)) {
    why = "convert failed (" + std::to_string(r.status) + "): " + r.err;
    return false;
  }
  return true;
}

bool decode_pil(const std::string& path, Rgb& image, std::string& why) {
  // PIL's own decoder, its size and mode, then the raster as a PPM.
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1])\n"
      "assert im.format == 'TIFF' and im.mode == 'RGB', (im.format, im.mode)\n"
      "sys.stdout.buffer.write(b'P6\\n%d %d\\n255\\n' % im.size + im.tobytes())\n";
  // The script sits inside shell double quotes, so it must contain no double quote, dollar sign or
  // backquote.
  const Run r = run(std::string(ZC_PYTHON) + " -c \"" + script + "\" " + path);
  if (r.status != 0 || !parse_ppm(r.out, image)) {
    why = "PIL failed (" + std::to_string(r.status) + "): " + r.err;
    return false;
  }
  return true;
}

} // namespace zctest
