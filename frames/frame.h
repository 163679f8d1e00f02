// One frame of a trajectory as the viewer draws it: positions, species, one
// chosen per-atom value, the cell and the frame's step and time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zc::frames {

struct Frame {
  long long index = -1;                                  // frame number in the file, from 0
  long long step = -1;                                   // -1 when the file gives none
  double time = std::numeric_limits<double>::quiet_NaN(); // the file's units; NaN: none
  bool cell = false;
  double origin[3] = {0, 0, 0};
  double edge[3][3] = {};                                // cell vectors, one per row
  long long n = 0;
  std::vector<float> pos;                                // 3 n, angstrom
  std::vector<std::uint8_t> kind;                        // n, into the trajectory's kinds
  std::vector<float> value;                              // n, the chosen quantity; empty: none
  std::vector<long long> id;                             // n, the file's atom ids; empty: 1 .. n

  std::size_t bytes() const {
    return pos.size() * sizeof(float) + kind.size() + value.size() * sizeof(float) +
           id.size() * sizeof(long long);
  }
};

// A species or atom type as the file names it ("C", "Cu", or a type number),
// and with the type of a carbon body when both columns are there.
struct Kind {
  std::string name;
  int type = 0; // the file's type number, 0: none
};

} // namespace zc::frames
