// A few persistent threads that share out the indices 0 .. count of one batch
// of independent jobs; the thread that starts a batch claims indices too.
#pragma once

namespace zc {

class WorkPool {
public:
  // The one pool, started on first use; null when no thread could be started
  // (or the build has no threads).
  static WorkPool* get();
  // Lets another thread run while this one waits on a job.
  static void pause();
  // Begins a batch: the workers run fn(i, ctx) for every index they claim.
  // The previous batch must have ended (wait_idle).
  virtual void start(int count, void (*fn)(int, void*), void* ctx) = 0;
  // The next unclaimed index of the batch if it is at most limit, else -1.
  virtual int claim(int limit) = 0;
  // Returns once no worker is still inside the batch.
  virtual void wait_idle() = 0;

protected:
  ~WorkPool() = default;
};

} // namespace zc
