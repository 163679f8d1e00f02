// The trajectory player on large models in a 1000 x 1000 window: a frame
// drawn while the model turns (10^4, 10^5, 10^6 atoms), and scrubbing, each
// frame read from the file and drawn (10^6 atoms, 100 frames of a LAMMPS
// dump), and the reading alone. The trajectories are written to a temporary folder first.
// Needs an X display with GLX, e.g.
//   xvfb-run -s "-screen 0 1280x1024x24 +extension GLX" build/bench/play/play_bench
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <filesystem>
#include <string>

#include "hidden.h"
#include "play.h"
#include "trajectory.h"
#include "playstate.h"
#include "viewer.h"
#include "viewstate.h"

namespace fs = std::filesystem;
using zc::big::ps;

namespace {

fs::path tmpdir;

// A block of atoms on a simple cubic grid 1.6 A apart, every seventh copper,
// each frame shifted a little: n atoms, frames frames (four distinct ones,
// repeated, so writing stays quick).
std::string writedump(long long n, int frames) {
  const fs::path path = tmpdir / ("block" + std::to_string(n) + "x" + std::to_string(frames) + ".dump");
  if (fs::exists(path)) return path;
  const int m = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(n))));
  const double a = 1.6, L = m * a;
  std::string text[4];
  for (int v = 0; v < 4; ++v) {
    std::string& t = text[v];
    char line[128];
    for (long long i = 0; i < n; ++i) {
      const long long x = i % m, y = (i / m) % m, z = i / (static_cast<long long>(m) * m);
      const double w = 0.15 * std::sin(0.3 * x + 0.2 * y + 0.1 * z + v);
      const int cu = i % 7 == 0;
      const int k = std::snprintf(line, sizeof line, "%lld %d %s %.4f %.4f %.4f\n", i + 1,
                                  cu ? 3 : 1, cu ? "Cu" : "C", x * a + w, y * a - w, z * a + w);
      t.append(line, k);
    }
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  for (int k = 0; k < frames; ++k) {
    std::fprintf(f,
                 "ITEM: TIMESTEP\n%d\nITEM: NUMBER OF ATOMS\n%lld\nITEM: BOX BOUNDS pp pp pp\n"
                 "0 %g\n0 %g\n0 %g\nITEM: ATOMS id type element x y z\n",
                 100 * k, n, L, L, L);
    std::fwrite(text[k % 4].data(), 1, text[k % 4].size(), f);
  }
  std::fclose(f);
  return path;
}

bool opened = false;

void open(long long n, int frames) {
  const std::string path = writedump(n, frames);
  if (!opened) {
    zc::big::playstart(path.c_str(), "play_bench", 1000, 1000);
    opened = true;
  } else {
    std::string err;
    ps.traj = zc::frames::Trajectory::open(path, err, [](const std::string&) {});
    ps.shown = ps.traj->wait(0);
    ps.styles.clear();
    ps.drawn = nullptr;
    zc::big::prepare();
    zc::big::fitplay(true);
  }
  ps.shown = ps.traj->wait(0);
  zc::big::prepare();
}

// The second argument 0: every sphere drawn, the hidden ones too (as before
// they were left out); 1: the hidden ones left out from CULLFROM atoms on. The
// sent counter is the spheres drawn a frame.
void setcull(benchmark::State& state) {
  ps.spheres.cullfrom(state.range(1) != 0 ? zc::big::CULLFROM : std::numeric_limits<long long>::max());
}

void sentcounter(benchmark::State& state, double sent) {
  state.counters["sent"] = sent / static_cast<double>(std::max<long long>(state.iterations(), 1));
}

// The scene of the turning frames. ZC_PLAY_SHEETS=DIR: DIR/sheetsN.dump
// (gentraj.py, one frame of N atoms) instead of the block, a scene of less depth.
void scene(long long n) {
  const char* sheets = std::getenv("ZC_PLAY_SHEETS");
  if (!sheets) {
    open(n, 1);
    return;
  }
  const std::string path = std::string(sheets) + "/sheets" + std::to_string(n) + ".dump";
  if (!opened) {
    zc::big::playstart(path.c_str(), "play_bench", 1000, 1000);
    opened = true;
  } else {
    std::string err;
    ps.traj = zc::frames::Trajectory::open(path, err, [](const std::string&) {});
    ps.styles.clear();
  }
  ps.shown = ps.traj->wait(0);
  ps.drawn = nullptr;
  zc::big::prepare();
  zc::big::fitplay(true);
}

void BM_DrawTurning(benchmark::State& state) {
  scene(state.range(0));
  setcull(state);
  double sent = 0;
  for (auto _ : state) {
    zc::vs.spin_x += 2.0f;
    zc::big::PlayDraw();
    glFinish();
    sent += static_cast<double>(ps.spheres.sent());
  }
  sentcounter(state, sent);
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Scrub(benchmark::State& state) {
  const int frames = 100;
  open(state.range(0), frames);
  ps.traj->waitindexed();
  setcull(state);
  long long k = 0;
  double sent = 0;
  using Clock = std::chrono::steady_clock;
  double waited = 0, prepared = 0;
  for (auto _ : state) {
    k = (k + 1) % frames;
    const auto t0 = Clock::now();
    ps.shown = ps.traj->wait(k);
    ps.traj->prefetch((k + 1) % frames);
    const auto t1 = Clock::now();
    zc::big::prepare();
    const auto t2 = Clock::now();
    zc::big::PlayDraw();
    glFinish();
    sent += static_cast<double>(ps.spheres.sent());
    waited += std::chrono::duration<double>(t1 - t0).count();
    prepared += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["fps"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
  // Where a frame's time goes: waiting for its reading, making its drawing data.
  state.counters["wait_ms"] = 1e3 * waited / n;
  state.counters["prepare_ms"] = 1e3 * prepared / n;
  sentcounter(state, sent);
}

// Reading alone: each frame of the scrub waited for, the next one asked for ahead.
void BM_Read(benchmark::State& state) {
  const int frames = 100;
  std::string err;
  auto t = zc::frames::Trajectory::open(writedump(state.range(0), frames), err,
                                        [](const std::string&) {});
  t->waitindexed();
  long long k = 0;
  for (auto _ : state) {
    k = (k + 1) % frames;
    benchmark::DoNotOptimize(t->wait(k));
    t->prefetch((k + 1) % frames);
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Finding the hidden spheres alone, in the view of the last frame drawn.
void BM_FindHidden(benchmark::State& state) {
  scene(state.range(0));
  zc::vs.spin_x += 30.0f;
  zc::big::PlayDraw();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  zc::spincontrol(0);
  float mv[16], proj[16];
  int view[4];
  glGetFloatv(GL_MODELVIEW_MATRIX, mv);
  glGetFloatv(GL_PROJECTION_MATRIX, proj);
  glGetIntegerv(GL_VIEWPORT, view);
  glPopMatrix();
  zc::big::HiddenSpheres hidden;
  std::vector<std::uint32_t> shown;
  for (auto _ : state)
    benchmark::DoNotOptimize(hidden.find(ps.xyzr.data(), ps.drawn->n, zc::vs.scale, mv, proj, view, shown));
  state.counters["shown"] = static_cast<double>(shown.size());
}

// The same frame's drawing data made again and drawn: a scrub without the reading.
void BM_Redraw(benchmark::State& state) {
  open(state.range(0), 1);
  for (auto _ : state) {
    ps.stale = true;
    zc::big::PlayDraw();
    glFinish();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_FindHidden)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Redraw)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Read)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK(BM_DrawTurning)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Scrub)->Args({1000000, 1})->Args({1000000, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

} // namespace

int main(int argc, char** argv) {
  char dir[] = "/tmp/zcplaybench-XXXXXX";
  tmpdir = mkdtemp(dir);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(tmpdir);
  return 0;
}
