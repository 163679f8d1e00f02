// The frame-rate cap and the single frame step: pacing of the frames, never their numbers.
#include "framecap.h"

#include <chrono>
#include <cstdio>
#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

#include "auxkit.h"
#include "core.h"
#include "runstate.h"
#include "spring.h"
#include "viewer.h"
#include "viewopts.h"
#include "viewstate.h"

namespace zc {

namespace {

using Clock = std::chrono::steady_clock;

// Short enough that keys and buttons still feel immediate at 2 frames per second.
constexpr auto kNap = std::chrono::milliseconds(5);

void nap(Clock::duration d) {
  const long us =
      static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
  if (us <= 0) return;
#ifdef _WIN32
  Sleep(static_cast<DWORD>((us + 999) / 1000));
#else
  timespec t{us / 1000000, (us % 1000000) * 1000};
  nanosleep(&t, nullptr);
#endif
}

} // namespace

void FrameCap() {
  rs.cap = (rs.cap + 1) % NFRAMECAPS;
  rs.due = Clock::now();
  if (FRAMECAPS[rs.cap] == 0)
    std::fprintf(stderr, "(Frame rate: no cap.)\n");
  else
    std::fprintf(stderr, "(Frame rate: at most %d frames per second.)\n", FRAMECAPS[rs.cap]);
}

bool framedue() {
  const int fps = FRAMECAPS[rs.cap];
  if (fps == 0) return true;
  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
  const auto now = Clock::now();
  if (now < rs.due) {
    nap(std::min<Clock::duration>(rs.due - now, kNap));
    return false;
  }
  // A frame that came late does not make the next ones come early.
  rs.due += period;
  if (rs.due < now) rs.due = now + period;
  return true;
}

// Long enough that waking costs nothing, short enough for anything the
// toolkit does on a timer.
constexpr int kIdleWaitMs = 100;

bool idlewait() {
  if (!vo.idlewait || !vs.Intcalc || vs.Move || vs.Drag || spring.on) return false;
  auxWaitEvent(kIdleWaitMs);
  return true;
}

void StepFrame() {
  State& s = sim;
  if (!vs.Intcalc) {
    CalcStop();
    return;
  }
  if (rs.finished) {
    std::fprintf(stderr, "(Single step: the run has ended; Escape or Q quits.)\n");
    return;
  }
  rs.stepped = 1;
  // Before the start it starts the run as s would, then takes that first step.
  if (s.Ns == 0) s.Ns = 1;
  std::fprintf(stderr, "(Single step %d.)\n", s.Ns);
  vs.Intcalc = 0;
  mdproceed();
  vs.Intcalc = 1;
}

} // namespace zc
