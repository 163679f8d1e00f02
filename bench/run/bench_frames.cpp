// Whole frame steps (Gstep 10): the cost of one drawn frame's simulation.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core.h"

namespace fs = std::filesystem;

namespace {

// start() writes one fort1 line from each of these, with the coordinates turned into fractions of
// the cell length.
struct Atom {
  int spe;
  double x, y, z; // angstrom
};

// Builds the 60 corners of a truncated icosahedron from three base points, taking every sign
// choice and the three cyclic shifts of the coordinates: the first point gives 4 x 3 = 12 atoms,
// the other two 8 x 3 = 24 each.
std::vector<Atom> c60(double edge, int spe) {
  const double p = (1 + std::sqrt(5.0)) / 2;
  const double base[3][3] = {{0, 1, 3 * p}, {1, 2 + p, 2 * p}, {p, 2, 2 * p + 1}};
  std::vector<Atom> v;
  for (const auto& b : base)
    for (int sx : {1, -1})
      for (int sy : {1, -1})
        for (int sz : {1, -1}) {
          // A zero has no second sign; without this the first base point's atoms would be added
          // twice.
          if (b[0] == 0 && sx < 0) continue;
          const double q[3] = {sx * b[0], sy * b[1], sz * b[2]};
          // Neighbouring base points such as (0, 1, 3p) and (0, -1, 3p) lie 2 apart, hence the
          // scale of edge / 2.
          for (int r = 0; r < 3; ++r)
            v.push_back({spe, q[r % 3] * edge / 2, q[(r + 1) % 3] * edge / 2,
                         q[(r + 2) % 3] * edge / 2});
        }
  return v;
}

// A zigzag graphene sheet of nx by ny rectangular cells of four atoms, centred.
std::vector<Atom> sheet(int nx, int ny, int spe, double z) {
  // A cell is about 2.46 by 4.26 angstrom. Its atom at y = 2a is one bond length from the next
  // cell's first at 3a, so the sheet joins up with itself in a box of nx * ax by ny * ay.
  const double a = 1.42, ax = a * std::sqrt(3.0), ay = 3 * a;
  const double bx[4] = {0, ax / 2, ax / 2, 0}, by[4] = {0, a / 2, 1.5 * a, 2 * a};
  std::vector<Atom> v;
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j)
      for (int k = 0; k < 4; ++k)
        v.push_back({spe, i * ax + bx[k] - nx * ax / 2, j * ay + by[k] - ny * ay / 2, z});
  return v;
}

// Writes the model into a fresh directory, starts the run and takes the first frame step.
void start(const std::vector<Atom>& atoms, double cx, double cy, double cz, const char* pbc) {
  // Static, so that each call can remove the directory left by the call before; the library may
  // call one benchmark several times.
  static std::string dir;
  if (!dir.empty()) fs::remove_all(dir);
  std::string tmpl = (fs::temp_directory_path() / "zc-bench-XXXXXX").string();
  dir = mkdtemp(tmpl.data());
  fs::create_directory(dir + "/data");
  const double cel = cx * 1e-10;
  std::ofstream f3(dir + "/data/fort3");
  f3 << atoms.size() << " Nmole\n" << cel << " " << cy * 1e-10 << " " << cz * 1e-10
     << " Celx,Y,Z\n" << pbc << " IpbcX,Y,Z\n2.5e-16 Dt\n1000000000 10 100 Nstep,Nse,Nsg\n"
     << "1 Iprob\n300.0 0.0 Temp,Dtemp\n";
  f3.close();
  std::ofstream f1(dir + "/data/fort1");
  f1.precision(12);
  // All three coordinates are divided by cx, also where cy and cz differ from it. The velocities
  // follow as a second block in the same atom order.
  for (std::size_t i = 0; i < atoms.size(); ++i)
    f1 << i + 1 << " " << atoms[i].spe << " " << atoms[i].x / cx << " " << atoms[i].y / cx
       << " " << atoms[i].z / cx << "\n";
  for (std::size_t i = 0; i < atoms.size(); ++i)
    f1 << 100.0 * std::sin(1.0 + i) << " " << 100.0 * std::cos(2.0 + i) << " "
       << 100.0 * std::sin(3.0 * i) << "\n";
  f1.close();
  std::ofstream(dir + "/data/fort12") << "0\n";
  std::ofstream(dir + "/data/fort2") << "";

  const fs::path old = fs::current_path();
  fs::current_path(dir);
  // The run prints its start-up lines and a temperature line every frame step.
  std::FILE* keep = std::freopen("/dev/null", "w", stderr);
  (void)keep;
  std::fflush(stdout);
  // Holds the real stdout for the benchmark report. The flushes before each dup2 send buffered
  // text to the target it was printed for.
  const int out = dup(1);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  // The state is global, so values from the previous benchmark would otherwise carry over.
  zc::sim = zc::State{};
  std::snprintf(zc::sim.file1, zc::FNAMELEN, "data/fort1");
  std::snprintf(zc::sim.file2, zc::FNAMELEN, "data/fort2");
  std::snprintf(zc::sim.file3, zc::FNAMELEN, "data/fort3");
  std::snprintf(zc::sim.file12, zc::FNAMELEN, "data/fort12");
  zc::sim.Gstep = 10;
  zc::parame();
  zc::input();
  zc::showatoms();
  zc::cmd1();
  zc::sim.Ns = 1;
  zc::cmd2();
  zc::sim.Ns = 2;
  std::fflush(stdout);
  dup2(out, 1);
  close(out);
  close(null);
  fs::current_path(old);
}

// One pass counts as ten steps, which must match the Gstep set in start().
void frames(benchmark::State& state) {
  for (auto _ : state) {
    zc::cmd3();
    zc::sim.Ns += 1;
  }
  state.counters["atoms"] = zc::sim.Nmole;
  state.counters["steps/s"] =
      benchmark::Counter(10.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FrameC60(benchmark::State& state) {
  start(c60(1.44, 1), 30, 30, 30, "1 1 1");
  frames(state);
}

void BM_FrameGraphene200(benchmark::State& state) {
  const double a = 1.42;
  start(sheet(10, 5, 1, 0.0), 10 * a * std::sqrt(3.0), 5 * 3 * a, 20, "0 0 1");
  frames(state);
}

void BM_FrameC60OnGraphene200(benchmark::State& state) {
  std::vector<Atom> atoms = sheet(7, 5, 1, -3.0);
  // 140 sheet atoms and 60 ball atoms make 200. The ball's lowest atoms are near 4.5 - 3.5 = 1.0,
  // about 4 angstrom above the sheet at -3.
  for (const Atom& c : c60(1.44, 2)) atoms.push_back({2, c.x, c.y, c.z + 4.5});
  const double a = 1.42;
  start(atoms, 7 * a * std::sqrt(3.0), 5 * 3 * a, 30, "0 0 1");
  frames(state);
}

} // namespace

BENCHMARK(BM_FrameC60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameGraphene200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameC60OnGraphene200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
