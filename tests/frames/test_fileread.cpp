// Positioned reads of a sparse file past 4 GiB: the offsets stay 64-bit all
// the way down to the system call.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "fileread.h"
#include "tmpfile.h"

namespace {

TEST(FileRead, OffsetsPastFourGigabytes) {
  ftest::TempFile f("");
  const long long four = (4LL << 30) + 1, ten = 10LL << 30;
  {
    std::ofstream o(f.path(), std::ios::binary | std::ios::in | std::ios::out);
    o.seekp(four);
    o << "four";
    o.seekp(ten);
    o << "ten";
  }
  std::string why;
  const int fd = zc::frames::openread(f.path(), why);
  ASSERT_GE(fd, 0) << why;
  EXPECT_EQ(zc::frames::filesize(fd), ten + 3);
  // Eight bytes asked for at each offset; the file ends after "ten".
  const struct {
    long long offset;
    std::string want;
  } cases[] = {{0, std::string(8, '\0')},
               {four, std::string("four") + std::string(4, '\0')},
               {ten, "ten"},
               {ten + 3, ""},
               {ten + 100, ""}};
  for (const auto& c : cases) {
    char buf[8];
    const long long k = zc::frames::readat(fd, buf, sizeof buf, c.offset, why);
    ASSERT_GE(k, 0) << c.offset << ": " << why;
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(k)), c.want) << c.offset;
  }
  zc::frames::closeread(fd);
}

} // namespace
