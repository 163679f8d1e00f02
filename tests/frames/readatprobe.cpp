// The trajectory files' positioned reads as a program, for the Win32 build's
// test under Wine: readatprobe FILE OFFSET N prints the file's size and the
// bytes read at OFFSET, in hex ("size S", "read K HEX"), or the failure.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fileread.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: readatprobe FILE OFFSET N\n");
    return 2;
  }
  std::string why;
  const int fd = zc::frames::openread(argv[1], why);
  if (fd < 0) {
    std::printf("open failed: %s\n", why.c_str());
    return 1;
  }
  const long long offset = std::strtoll(argv[2], nullptr, 10);
  std::vector<char> buf(std::strtoul(argv[3], nullptr, 10));
  std::printf("size %lld\n", zc::frames::filesize(fd));
  const long long k = zc::frames::readat(fd, buf.data(), buf.size(), offset, why);
  if (k < 0) {
    std::printf("read failed: %s\n", why.c_str());
    return 1;
  }
  std::printf("read %lld ", k);
  for (long long i = 0; i < k; ++i) std::printf("%02x", static_cast<unsigned char>(buf[i]));
  std::printf("\n");
  zc::frames::closeread(fd);
  return 0;
}
