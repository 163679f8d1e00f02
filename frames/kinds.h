// The species and types a trajectory names, numbered in the order they first
// appear; shared by the threads that read its atom lines.
#pragma once

#include <mutex>
#include <string_view>
#include <vector>

#include "frame.h"

namespace zc::frames {

class Kinds {
public:
  // The number of the kind, a new one if unseen; -1 beyond KINDSMAX.
  int find(std::string_view name, int type);
  std::vector<Kind> list() const;

private:
  mutable std::mutex m_;
  std::vector<Kind> k_;
};

} // namespace zc::frames
