// The cost of one drawn frame of a 200-atom graphene flake with spheres of 4
// and 16 bands (the benchmark's argument): drawing alone (plain and with the
// stress ellipsoids), a frame with the calculation running (Gstep 10), the
// frame step alone, a frame while the right button picks, the selection pass
// alone, and the plain and running frames with the information layer on
// (status line, plots, legend, species colours; energy colours and the key
// table apart).
// Needs an X display with GLX, e.g.
//   xvfb-run -s "-screen 0 1280x1024x24 +extension GLX" build/bench/viewer/viewer_bench
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "auxkit.h"
#include "core.h"
#include "glheaders.h"
#include "hud.h"
#include "quietstart.h"
#include "viewer.h"
#include "viewstate.h"

namespace fs = std::filesystem;

namespace {

constexpr double kCell = 3.0e-9;

// A rippled zigzag flake of 10 x 5 rectangular cells of four atoms: 200 atoms.
void write_model(const fs::path& dir) {
  fs::create_directories(dir / "data");
  const double a = 1.42, ax = a * std::sqrt(3.0), ay = 3 * a;
  const double bx[4] = {0, ax / 2, ax / 2, 0}, by[4] = {0, a / 2, 1.5 * a, 2 * a};
  std::ofstream f1(dir / "data/fort1");
  int n = 0;
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 5; ++j)
      for (int k = 0; k < 4; ++k) {
        const double x = i * ax + bx[k] - 5 * ax, y = j * ay + by[k] - 2.5 * ay;
        const double z = 0.3 * std::sin(0.5 * x) * std::cos(0.4 * y);
        f1 << ++n << " 1 " << x * 1e-10 / kCell << ' ' << y * 1e-10 / kCell << ' '
           << z * 1e-10 / kCell << '\n';
      }
  for (int i = 0; i < n; ++i) f1 << "0 0 0\n";
  std::ofstream f3(dir / "data/fort3");
  f3 << n << " Nmole\n"
     << kCell << ' ' << kCell << ' ' << kCell << " Celx,Y,Z\n"
     << "1 1 1 IpbcX,Y,Z\n5e-16 Dt\n100000000 1000 50 Nstep,Nse,Nsg\n1 Iprob\n"
     << "300 0 Temp,Dtemp\n";
  std::ofstream(dir / "data/fort12");
  std::ofstream(dir / "data/fort2");
  std::ofstream(dir / "data/param") << "0.5\n2e10\n0 0 100\n10\n";
}

void frame_rate(benchmark::State& state) {
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
}

void draw(benchmark::State& state, int stress, int running) {
  zc::sim.spdiv = static_cast<int>(state.range(0));
  zc::vs.STRESS = stress ? 0 : 1;
  zc::vs.Intcalc = running ? 0 : 1;
  for (auto _ : state) {
    zc::ModelDraw();
    glFinish();
  }
  zc::vs.Intcalc = 1;
  frame_rate(state);
}

void BM_FramePlain(benchmark::State& state) { draw(state, 0, 0); }
void BM_FrameStress(benchmark::State& state) { draw(state, 1, 0); }
void BM_FrameRunningPlain(benchmark::State& state) { draw(state, 0, 1); }
void BM_FrameRunningStress(benchmark::State& state) { draw(state, 1, 1); }

// The core's share of a running frame.
void BM_FrameStep(benchmark::State& state) {
  zc::vs.Intcalc = 0;
  for (auto _ : state) zc::mdproceed();
  zc::vs.Intcalc = 1;
}

// The right button held over empty space: the selection pass, then the frame.
void BM_FramePicking(benchmark::State& state) {
  zc::sim.spdiv = static_cast<int>(state.range(0));
  zc::vs.STRESS = 1;
  zc::vs.Move = 1;
  for (auto _ : state) {
    zc::selectpass();
    zc::ModelDraw();
    glFinish();
  }
  zc::vs.Move = 0;
  zc::vs.motion = -1;
  frame_rate(state);
}

// The selection pass alone, as it runs while nothing is picked.
void BM_SelectPass(benchmark::State& state) {
  zc::sim.spdiv = static_cast<int>(state.range(0));
  zc::vs.STRESS = 1;
  for (auto _ : state) {
    zc::vs.motion = -1;
    zc::vs.diff_x = zc::vs.diff_y = 0.0f;
    zc::selectpass();
  }
  zc::vs.motion = -1;
}

// The parts of the information layer that stay on while one works.
void draw_with_layer(benchmark::State& state, int running, int colouring, bool help) {
  zc::hud.status = zc::hud.plots = zc::hud.legend = true;
  zc::hud.help = help;
  zc::hud.colouring = colouring;
  draw(state, 0, running);
  zc::hud = zc::HudState{};
}

void BM_FramePlainLayer(benchmark::State& state) {
  draw_with_layer(state, 0, zc::ColourSpecies, false);
}
void BM_FrameRunningPlainLayer(benchmark::State& state) {
  draw_with_layer(state, 1, zc::ColourSpecies, false);
}
void BM_FrameRunningEnergyColours(benchmark::State& state) {
  draw_with_layer(state, 1, zc::ColourEnergy, false);
}
void BM_FramePlainKeyTable(benchmark::State& state) {
  draw_with_layer(state, 0, zc::ColourPlain, true);
}

BENCHMARK(BM_FramePlain)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameStress)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameRunningPlain)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameRunningStress)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FramePicking)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SelectPass)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FramePlainLayer)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameRunningPlainLayer)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameRunningEnergyColours)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FramePlainKeyTable)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

int bench_argc;
char** bench_argv;
bool shown = false;

void on_reshape(int w, int h) {
  zc::ReshapeWindow(w, h);
  shown = true;
}

// The benchmarks run from the toolkit's loop once the window is on screen.
void run() {
  if (!shown) return;
  benchmark::Initialize(&bench_argc, bench_argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::exit(0);
}

void none() {}

} // namespace

int main(int argc, char** argv) {
  bench_argc = argc;
  bench_argv = argv;
  const fs::path dir = fs::temp_directory_path() / ("zc-viewer-bench-" + std::to_string(getpid()));
  write_model(dir);
  fs::current_path(dir);

  zcbench::open_and_load("viewer_bench");
  // Twenty frame steps: the stress display then shows averaged, distinct tensors.
  zc::CalcStart();
  for (int k = 0; k < 20; ++k) zc::mdproceed();
  zc::CalcStop();
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);

  auxReshapeFunc(on_reshape);
  auxIdleFunc(run);
  auxMainLoop(none);
}
