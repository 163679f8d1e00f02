// Fuzz target for both trajectory readers: the input is a whole file (the
// first byte chooses whether it starts as a LAMMPS dump, so that both parsers
// get reached); every frame it holds is indexed and read, with and without a
// quantity chosen.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "trajectory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int fd = memfd_create("trajectory", 0);
  if (fd < 0) return 0;
  if (data[0] & 1) {
    static const char head[] = "ITEM: TIMESTEP\n";
    if (write(fd, head, sizeof head - 1) < 0) return close(fd), 0;
  }
  if (write(fd, data + 1, size - 1) < 0) return close(fd), 0;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  std::string err;
  auto t = zc::frames::Trajectory::open(path, err, [](const std::string&) {});
  if (t) {
    t->waitindexed();
    for (long long k = 0; k < t->count() && k < 16; ++k) t->wait(k);
    if (!t->quantities().empty()) {
      t->choose(static_cast<int>(data[0] >> 1) % static_cast<int>(t->quantities().size()));
      t->wait(0);
    }
  }
  t.reset();
  close(fd);
  return 0;
}
