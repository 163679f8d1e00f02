/*
 * Keeps the offsets of the frames whose numbers are multiples of stride_, thinning them when the
 * table is full.
 */
#include "frameindex.h"

#include "framelimits.h"

namespace zc::frames {

void FrameIndex::add(long long offset) {
  if (count_ % stride_ == 0) {
    if (static_cast<int>(off_.size()) == INDEXMAX) {
      // Entry k takes entry 2k: at frame 1048576 the stride goes from 1 to 2 and 524288 offsets
      // remain.
      for (std::size_t k = 0; 2 * k < off_.size(); ++k) off_[k] = off_[2 * k];
      off_.resize(off_.size() / 2);
      stride_ *= 2;
    }
    if (count_ % stride_ == 0) off_.push_back(offset);
  }
  ++count_;
}

void FrameIndex::nearest(long long k, long long& frame, long long& offset) const {
  long long j = k / stride_;
  if (j >= static_cast<long long>(off_.size())) j = static_cast<long long>(off_.size()) - 1;
  frame = j * stride_;
  offset = off_[j];
}

} // namespace zc::frames
