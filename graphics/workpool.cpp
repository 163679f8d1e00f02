// The workers are never joined: the pool lives as long as the process, and
// exit() ends them where they wait.
#include "workpool.h"

// mingw-w64's win32 thread model has no std::thread.
#if !defined(_WIN32)
#define ZC_WORKPOOL_THREADS 1
#endif

#if defined(ZC_WORKPOOL_THREADS)
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#endif

namespace zc {

#if defined(ZC_WORKPOOL_THREADS)

namespace {

// More workers than this only wait on the thread that draws.
constexpr unsigned kMaxWorkers = 4;

// Shares the indices of one batch between a few detached threads and the thread that started it.
// start publishes the job under the mutex and raises batch_; each worker wakes, copies the job and
// claims indices from next_ until none is left, while the starting thread may claim too. wait_idle
// must come before the next start, because claim reads count_ without the lock.
class Pool final : public WorkPool {
public:
  void start(int count, void (*fn)(int, void*), void* ctx) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      count_ = count;
      fn_ = fn;
      ctx_ = ctx;
      next_.store(0, std::memory_order_relaxed);
      ++batch_;
    }
    wake_.notify_all();
  }

  int claim(int limit) override {
    if (limit >= count_) limit = count_ - 1;
    int i = next_.load(std::memory_order_relaxed);
    // A failed exchange reloads i, so the limit is tested again before the retry. A count of 0
    // makes the limit -1 and nothing is claimed.
    while (i <= limit)
      if (next_.compare_exchange_weak(i, i + 1, std::memory_order_relaxed)) return i;
    return -1;
  }

  void wait_idle() override {
    std::unique_lock<std::mutex> lock(mu_);
    // seen_ grows by one per worker and batch: with 3 workers the second batch ends at 6. busy_ ==
    // 0 alone would also hold before a slow worker had woken.
    idle_.wait(lock, [this] { return busy_ == 0 && seen_ == workers_ * batch_; });
  }

  bool spawn(unsigned n) {
    for (unsigned k = 0; k < n; ++k) {
      try {
        std::thread(&Pool::run, this).detach();
      } catch (const std::system_error&) {
        break;
      }
      ++workers_;
    }
    return workers_ > 0;
  }

private:
  void run() {
    unsigned long done = 0; // batches this worker has taken part in
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      wake_.wait(lock, [&] { return batch_ != done; });
      done = batch_;
      ++busy_;
      ++seen_;
      void (*fn)(int, void*) = fn_;
      void* ctx = ctx_;
      lock.unlock();
      for (int i = claim(count_); i >= 0; i = claim(count_)) fn(i, ctx);
      lock.lock();
      --busy_;
      idle_.notify_all();
    }
  }

  std::mutex mu_;
  std::condition_variable wake_, idle_;
  unsigned long batch_ = 0, seen_ = 0;
  unsigned workers_ = 0;
  int busy_ = 0;
  int count_ = 0;
  void (*fn_)(int, void*) = nullptr;
  void* ctx_ = nullptr;
  std::atomic<int> next_{0};
};

} // namespace

WorkPool* WorkPool::get() {
  static Pool* pool = [] {
    const unsigned hw = std::thread::hardware_concurrency();
    const unsigned n = hw > 1 ? (hw - 1 < kMaxWorkers ? hw - 1 : kMaxWorkers) : 0;
    Pool* p = new Pool;
    // Deleting is possible only because no thread started; a detached worker would still use the
    // pool.
    if (n == 0 || !p->spawn(n)) {
      delete p;
      return static_cast<Pool*>(nullptr);
    }
    return p;
  }();
  return pool;
}

void WorkPool::pause() { std::this_thread::yield(); }

#else

WorkPool* WorkPool::get() { return nullptr; }

void WorkPool::pause() {}

#endif

} // namespace zc
