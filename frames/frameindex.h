// Where frames start in the file. At most INDEXMAX offsets are kept: past
// that every other one is dropped and the stride doubles, so a file of any
// number of frames costs a bounded index, and a frame is found from the
// nearest kept offset before it.
#pragma once

#include <vector>

namespace zc::frames {

class FrameIndex {
public:
  // The offset of frame count(), the next one.
  void add(long long offset);
  long long count() const { return count_; }
  // The kept frame nearest before frame k (at most k), and its offset.
  void nearest(long long k, long long& frame, long long& offset) const;
  long long stride() const { return stride_; }

private:
  std::vector<long long> off_;
  long long stride_ = 1;
  long long count_ = 0;
};

} // namespace zc::frames
