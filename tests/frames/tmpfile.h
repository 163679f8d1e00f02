// A file with given text in a private temporary folder, gone with the test.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace ftest {

class TempFile {
public:
  explicit TempFile(const std::string& text, const char* name = "traj") {
    char dir[] = "/tmp/zcframes-XXXXXX";
    dir_ = mkdtemp(dir);
    path_ = dir_ + "/" + name;
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~TempFile() { std::filesystem::remove_all(dir_); }
  const std::string& path() const { return path_; }
  const std::string& dir() const { return dir_; }

private:
  std::string dir_, path_;
};

} // namespace ftest
