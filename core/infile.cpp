// Regular, bounded model files.
#include "infile.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core.h"

namespace zc {

bool checkfile(const char* path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (st.type() == fs::file_type::not_found || st.type() == fs::file_type::none) return false;
  if (st.type() != fs::file_type::regular) fail(path, "not a regular file.");
  const auto size = fs::file_size(path, ec);
  if (!ec && size > static_cast<std::uintmax_t>(FILEMAX))
    fail(path, "larger than %lld bytes.", FILEMAX);
  return true;
}

std::string readfile(const char* path) {
  if (!checkfile(path)) fail(path, "no such file.");
  std::ifstream in(path);
  if (!in) fail(path, "no such file.");
  // Read one byte past the limit: a file that grew since the check is still
  // refused, never read without bound.
  std::string text(static_cast<std::size_t>(FILEMAX) + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) fail(path, "read error.");
  const auto got = static_cast<std::size_t>(in.gcount());
  if (got > static_cast<std::size_t>(FILEMAX)) fail(path, "larger than %lld bytes.", FILEMAX);
  text.resize(got);
  return text;
}

} // namespace zc
