/*
 * Reads frame 0 on opening and serves the others through two threads, started on the first call
 * that needs them. The indexer walks the file from the end of frame 0 and records where frames
 * start; the loader takes a requested frame number, reads that frame with load() and puts it in a
 * small cache. They share the index, the cache, the request slots and the end mark under m_, and
 * cv_ announces changes. A frame that cannot be read sets end_, which cuts the count there.
 */
#include "trajectory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "atoms.h"
#include "fileread.h"
#include "framelimits.h"
#include "reader.h"

namespace zc::frames {

namespace {

// The bytes an atom line takes at the least: a character and a blank a token.
long long leastbytes(const Header& h) { return 2LL * std::max(h.layout.ntokens, 1); }

// An empty frame that keeps the storage of the one it was: fresh pages cost a
// fault each, a tenth of a large frame's reading.
void reset(Frame& f) {
  Frame fresh;
  fresh.pos.swap(f.pos);
  fresh.kind.swap(f.kind);
  fresh.value.swap(f.value);
  fresh.id.swap(f.id);
  fresh.pos.clear();
  fresh.kind.clear();
  fresh.value.clear();
  fresh.id.clear();
  f = std::move(fresh);
}

} // namespace

std::unique_ptr<Trajectory> Trajectory::open(const std::string& path, std::string& err,
                                             Report report) {
  const std::string name = shown(path);
  const int fd = openread(path, err);
  if (fd < 0) {
    err = name + ": " + err;
    return nullptr;
  }
  std::unique_ptr<Trajectory> t(new Trajectory);
  t->path_ = path;
  t->fd_ = fd;
  t->report_ = std::move(report);

  Reader r(fd, 0);
  std::string_view first;
  do {
    if (!r.line(first)) {
      err = name + ": " + (r.eof() ? std::string("holds no frame") : r.error());
      return nullptr;
    }
  } while (first.find_first_not_of(" \t") == std::string_view::npos);
  t->format_ = first == "ITEM: TIMESTEP" ? Format::LammpsDump : Format::ExtXYZ;
  r.seek(0);

  // load() starts from the nearest indexed offset, so frame 0 must be in the index first.
  t->index_.add(0);
  auto f = std::make_shared<Frame>();
  std::string why;
  if (!t->load(0, *f, why, r)) {
    err = name + ": frame 0: " + why;
    return nullptr;
  }
  t->after0_ = r.offset();
  // A second reader takes the header again for the quantity names. load() ran while quantities_
  // was empty, so this frame 0 carries no values.
  Reader h(fd, 0);
  Header head;
  bool end;
  if (readheader(t->format_, h, head, why, end))
    for (const Quantity& q : head.layout.quantities) t->quantities_.push_back(q.name);
  // 10 million atoms with ids take 210000000 bytes, which gives a capacity of 3. A frame of no
  // atoms counts as 1 byte, so nothing is divided by 0.
  t->capacity_ = std::clamp<std::size_t>(CACHEBYTES / std::max<std::size_t>(f->bytes(), 1), 2,
                                         CACHEMAX);
  t->cache_[0] = f;
  t->used_.push_back(0);
  t->cached_ = f->bytes();
  t->first_ = f;
  return t;
}

void Trajectory::start() const {
  std::call_once(started_, [this] {
    auto* self = const_cast<Trajectory*>(this);
    index_thread_ = std::thread(&Trajectory::indexer, self);
    load_thread_ = std::thread(&Trajectory::loader, self);
  });
}

Trajectory::~Trajectory() {
  {
    // Set under the lock so that a thread about to wait cannot miss it. Both threads are joined
    // before the descriptor they read is closed.
    std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
  }
  cv_.notify_all();
  if (index_thread_.joinable()) index_thread_.join();
  if (load_thread_.joinable()) load_thread_.join();
  if (fd_ >= 0) closeread(fd_);
}

// endat() and indexer() call this with m_ held, so report_ must not call a method that locks it.
void Trajectory::say(const std::string& line) {
  if (report_)
    report_(line);
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

long long Trajectory::count() const {
  start();
  std::lock_guard<std::mutex> lock(m_);
  return end_ >= 0 ? std::min(end_, index_.count()) : index_.count();
}

bool Trajectory::indexed() const {
  start();
  std::lock_guard<std::mutex> lock(m_);
  return indexed_;
}

void Trajectory::endat(long long k, const std::string& why) {
  {
    // The line goes out before anyone waiting learns of the end.
    std::lock_guard<std::mutex> lock(m_);
    // The smallest end wins: after frame 40 fails, a fault at frame 100 changes and reports
    // nothing.
    if (end_ >= 0 && end_ <= k) return;
    end_ = k;
    say(shown(path_) + ": frame " + std::to_string(k) + ": " + why +
        (k > 0 ? "; the trajectory ends at frame " + std::to_string(k - 1) + "."
               : "; nothing more is shown."));
  }
  cv_.notify_all();
}

// Starts at the nearest indexed frame and skips whole frames up to k: with a stride of 2, frame 7
// is reached from 6. It locks m_ for the lookup, so the caller must not hold it.
bool Trajectory::load(long long k, Frame& f, std::string& err, Reader& r) {
  long long j, off;
  {
    std::lock_guard<std::mutex> lock(m_);
    index_.nearest(k, j, off);
  }
  r.seek(off);
  Header h;
  bool end = false;
  for (;; ++j) {
    if (!readheader(format_, r, h, err, end)) {
      if (end) err = "the file ends before it";
      return false;
    }
    if (j == k) break;
    if (!r.lines(h.n, nullptr)) {
      err = r.error().empty() ? "the file ends before it" : r.error();
      return false;
    }
  }
  const long long size = filesize(fd_);
  // Tested before the arrays are sized. One line is let off because the last may lack its '\n':
  // 100 lines of 5 tokens take at least 999 bytes, and 999 / 10 is 99, just enough.
  if (size >= 0 && (size - r.offset()) / leastbytes(h) < h.n - 1) {
    err = "the file is too short for its " + std::to_string(h.n) + " atoms";
    return false;
  }
  reset(f);
  f.index = k;
  f.step = h.step;
  f.time = h.time;
  f.cell = h.cell;
  std::memcpy(f.origin, h.origin, sizeof f.origin);
  std::memcpy(f.edge, h.edge, sizeof f.edge);
  f.n = h.n;
  f.pos.resize(3 * h.n);
  f.kind.resize(h.n);
  if (h.layout.id >= 0) f.id.resize(h.n);
  int q = -1;
  // The quantity is matched by name, since this frame's columns may differ from those of frame 0.
  // If it is missing, or want is out of range, value stays empty.
  const int want = chosen_.load();
  if (want >= 0 && want < static_cast<int>(quantities_.size()))
    for (std::size_t i = 0; i < h.layout.quantities.size(); ++i)
      if (h.layout.quantities[i].name == quantities_[want]) q = static_cast<int>(i);
  if (q >= 0) f.value.resize(h.n);
  const AtomSink sink{&h, q, &kinds_, &f};
  std::string why;
  const bool ok = r.lines(h.n, [&](const char* b, const char* e, long long first, long long n) {
    return parseatoms(sink, b, e, first, n, why);
  });
  if (!ok) {
    if (!why.empty())
      err = why;
    else if (!r.error().empty())
      err = "atom line " + std::to_string(r.got() + 1) + ": " + r.error();
    else
      err = "the file ends after " + std::to_string(r.got()) + " of its " + std::to_string(h.n) +
            " atom lines";
    f = Frame{};
    return false;
  }
  byid(f);
  return true;
}

void Trajectory::indexer() {
  Reader r(fd_, after0_);
  long long k = 1;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(m_);
      if (stop_) return;
    }
    // Taken before the header but added only once all atom lines are counted, so a frame cut short
    // is not indexed.
    const long long off = r.offset();
    Header h;
    std::string err;
    bool end = false;
    if (!readheader(format_, r, h, err, end)) {
      if (!end) endat(k, err);
      break;
    }
    if (!r.lines(h.n, nullptr)) {
      endat(k, r.error().empty() ? "the file ends after " + std::to_string(r.got()) + " of its " +
                                       std::to_string(h.n) + " atom lines"
                                 : "atom line " + std::to_string(r.got() + 1) + ": " + r.error());
      break;
    }
    {
      std::lock_guard<std::mutex> lock(m_);
      index_.add(off);
    }
    cv_.notify_all();
    ++k;
  }
  {
    std::lock_guard<std::mutex> lock(m_);
    indexed_ = true;
    const long long n = end_ >= 0 ? std::min(end_, index_.count()) : index_.count();
    say("(" + shown(path_) + ": " + std::to_string(n) + (n == 1 ? " frame.)" : " frames.)"));
  }
  cv_.notify_all();
}

void Trajectory::loader() {
  Reader r(fd_, 0);
  for (;;) {
    long long k;
    int gen;
    std::shared_ptr<Frame> f;
    {
      std::unique_lock<std::mutex> lock(m_);
      cv_.wait(lock, [&] { return stop_ || want_ >= 0 || ahead_ >= 0; });
      if (stop_) return;
      // A frame asked for goes before a prefetch. The slot is emptied at once, so a new request
      // can be left while this one loads.
      k = want_ >= 0 ? want_ : ahead_;
      (want_ >= 0 ? want_ : ahead_) = -1;
      const long long n = end_ >= 0 ? std::min(end_, index_.count()) : index_.count();
      if (cache_.count(k) || k < 0 || k >= n) continue;
      // choose() raises generation_, so a frame read across such a change is recognised below and
      // dropped.
      gen = generation_;
      f = std::move(spare_);
    }
    if (!f) f = std::make_shared<Frame>();
    std::string err;
    const bool ok = load(k, *f, err, r);
    if (!ok) {
      endat(k, err);
      continue;
    }
    {
      std::lock_guard<std::mutex> lock(m_);
      if (gen != generation_) continue;
      // Only this thread adds frames after opening, and k was not cached above, so used_ names
      // each cached frame once, least recently used first.
      cache_[k] = f;
      used_.push_back(k);
      cached_ += f->bytes();
      // Frames may grow along the file: the bytes bound the cache as well.
      while (used_.size() > capacity_ || (used_.size() > 2 && cached_ > CACHEBYTES)) {
        // gone keeps the frame alive past the erase. The cache hands out copies only under m_, so
        // a count of 1 cannot rise here.
        const std::shared_ptr<const Frame> gone = cache_[used_.front()];
        cached_ -= gone->bytes();
        cache_.erase(used_.front());
        used_.erase(used_.begin());
        // No one else holds it: the next frame is read into its storage.
        if (gone.use_count() == 1) spare_ = std::const_pointer_cast<Frame>(gone);
      }
    }
    cv_.notify_all();
  }
}

std::shared_ptr<const Frame> Trajectory::frame(long long k) {
  start();
  {
    std::lock_guard<std::mutex> lock(m_);
    const auto it = cache_.find(k);
    if (it != cache_.end()) {
      used_.erase(std::find(used_.begin(), used_.end(), k));
      used_.push_back(k);
      return it->second;
    }
    // There is one slot: a later request replaces one the loader has not taken yet.
    want_ = k;
  }
  cv_.notify_all();
  return nullptr;
}

void Trajectory::prefetch(long long k) {
  start();
  {
    std::lock_guard<std::mutex> lock(m_);
    if (cache_.count(k)) return;
    ahead_ = k;
  }
  cv_.notify_all();
}

std::shared_ptr<const Frame> Trajectory::wait(long long k) {
  for (;;) {
    if (auto f = frame(k)) return f;
    std::unique_lock<std::mutex> lock(m_);
    const long long n = end_ >= 0 ? std::min(end_, index_.count()) : index_.count();
    // Null once k can no longer appear: at or past end_, or past the count when indexing is done.
    if (k < 0 || (k >= n && (indexed_ || (end_ >= 0 && k >= end_)))) return nullptr;
    // It also wakes when want_ is empty, as another caller may have overwritten this request; the
    // loop then asks again.
    cv_.wait(lock, [&] {
      const long long m = end_ >= 0 ? std::min(end_, index_.count()) : index_.count();
      return stop_ || cache_.count(k) || (end_ >= 0 && k >= end_) || (k >= m && indexed_) ||
             (k < m && want_ < 0);
    });
    if (stop_) return nullptr;
  }
}

void Trajectory::waitindexed() {
  start();
  std::unique_lock<std::mutex> lock(m_);
  cv_.wait(lock, [&] { return stop_ || indexed_; });
}

void Trajectory::choose(int q) {
  std::lock_guard<std::mutex> lock(m_);
  chosen_ = q;
  // Frames already handed out live on through their shared pointers.
  cache_.clear();
  used_.clear();
  cached_ = 0;
  ++generation_;
}

} // namespace zc::frames
