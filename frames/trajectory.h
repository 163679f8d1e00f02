// A trajectory file opened for playing: its first frame read at once, the
// offsets of the others found by a background thread, frames read on demand
// by another and a few kept. Nothing read from the file is trusted: a fault
// in a frame ends the trajectory before that frame, with one line.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame.h"
#include "frameindex.h"
#include "kinds.h"
#include "layout.h"
#include "source.h"

namespace zc::frames {

class Trajectory : public Source {
public:
  using Report = std::function<void(const std::string&)>;

  // Opens path and reads its first frame; nullptr with err (the one line to
  // print, naming the file) when that fails. report takes the lines the
  // background threads have to say (stderr when empty).
  static std::unique_ptr<Trajectory> open(const std::string& path, std::string& err,
                                          Report report = nullptr);
  ~Trajectory() override;

  const std::string& path() const { return path_; }
  Format format() const { return format_; }
  // The first frame, read by open. The background reading starts with the
  // first call of any of the functions after this one.
  std::shared_ptr<const Frame> first() const override { return first_; }
  // Frames found so far; the whole count once indexed() holds.
  long long count() const override;
  bool indexed() const override;
  // Frame k when it is at hand; otherwise asks for it and returns null. A
  // frame past the end or unreadable is never at hand.
  std::shared_ptr<const Frame> frame(long long k) override;
  // Frame k, waiting for it; null when it cannot be read.
  std::shared_ptr<const Frame> wait(long long k) override;
  // Asks for frame k to be read ahead.
  void prefetch(long long k) override;
  // Waits until indexing has finished (tests, benchmarks).
  void waitindexed() override;

  // The quantities the first frame's columns offer for colouring, and the one
  // the frames carry in value (-1: none). Choosing forgets the frames read.
  const std::vector<std::string>& quantities() const override { return quantities_; }
  int quantity() const override { return chosen_; }
  void choose(int q) override;
  std::vector<Kind> kinds() const override { return kinds_.list(); }

private:
  Trajectory() = default;
  bool load(long long k, Frame& f, std::string& err, class Reader& r);
  void indexer();
  void loader();
  void say(const std::string& line);
  void start() const; // the background threads, once
  void endat(long long k, const std::string& why); // the trajectory ends before frame k

  std::string path_;
  int fd_ = -1;
  Format format_ = Format::ExtXYZ;
  Report report_;
  Kinds kinds_;
  std::vector<std::string> quantities_;
  std::atomic<int> chosen_{-1};

  mutable std::mutex m_;
  std::condition_variable cv_;
  FrameIndex index_;
  long long end_ = -1;  // frames before a fault; -1: none found
  bool indexed_ = false;
  long long after0_ = 0; // offset after the first frame
  std::map<long long, std::shared_ptr<const Frame>> cache_;
  std::vector<long long> used_; // cached frames, most recent last
  std::size_t capacity_ = 2;
  std::size_t cached_ = 0; // bytes of the frames in the cache
  long long want_ = -1, ahead_ = -1;
  int generation_ = 0;
  bool stop_ = false;
  std::shared_ptr<const Frame> first_;
  std::shared_ptr<Frame> spare_; // a frame out of the cache that no one holds
  mutable std::once_flag started_;
  mutable std::thread index_thread_, load_thread_;
};

} // namespace zc::frames
