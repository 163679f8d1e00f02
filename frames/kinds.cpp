/*
 * Numbers each distinct pair of name and type by its place in a vector that only grows, so a
 * number once given stays valid.
 */
#include "kinds.h"

#include "framelimits.h"

namespace zc::frames {

int Kinds::find(std::string_view name, int type) {
  // Search and insertion share one lock, or two threads could both add the same kind.
  std::lock_guard<std::mutex> lock(m_);
  for (std::size_t i = 0; i < k_.size(); ++i)
    if (k_[i].type == type && k_[i].name == name) return static_cast<int>(i);
  if (static_cast<int>(k_.size()) >= KINDSMAX) return -1;
  k_.push_back(Kind{std::string(name), type});
  return static_cast<int>(k_.size()) - 1;
}

std::vector<Kind> Kinds::list() const {
  std::lock_guard<std::mutex> lock(m_);
  return k_;
}

} // namespace zc::frames
