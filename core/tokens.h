// Whitespace-separated tokens of one model file, read in full at start-up.
// Every read names the file and the value on failure.
#pragma once

#include <string>
#include <vector>

namespace zc {

class Tokens {
public:
  // Refuses a file that cannot be opened with "<path> : no such file.", and
  // anything that is not a regular file of bounded size (infile.h).
  explicit Tokens(const char* path);
  // False when nothing is at path; refuses what is there but cannot be read.
  static bool exists(const char* path);

  bool atend() const { return pos_ >= tok_.size(); }
  int geti(const char* what);
  double getd(const char* what);
  // Skips one label token; a label missing at the very end of the file is accepted.
  void label();
  const char* path() const { return path_.c_str(); }

private:
  const std::string& next(const char* what);
  std::string path_;
  std::vector<std::string> tok_;
  std::size_t pos_ = 0;
};

} // namespace zc
