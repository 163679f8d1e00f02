// The visibility filter of the sphere triangles alone (visibletris.h), on
// spheres of 4 and 16 bands (the argument) about 14 pixels across, seen
// from a table of rotations: no GL or display needed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "spheregrid.h"
#include "visibletris.h"

namespace {

using gltest::Grid;

void BM_VisibleTriangles(benchmark::State& state) {
  const double r = 0.55;
  const Grid g(static_cast<int>(state.range(0)), r);
  const zc::SphereCorners mesh = g.corners(r);
  const int count = static_cast<int>(g.index.size());
  std::vector<GLushort> out(count);
  std::vector<zc::WindowView> views;
  for (int v = 0; v < 16; ++v) {
    zc::WindowView w{};
    w.projection[0] = w.projection[5] = 1.0f / 20;
    w.projection[10] = -1.0f / 100;
    w.projection[15] = 1;
    const double c = std::cos(0.4 * v), s = std::sin(0.4 * v);
    w.modelview[0] = w.modelview[15] = 1;
    w.modelview[5] = w.modelview[10] = static_cast<float>(c);
    w.modelview[6] = static_cast<float>(s);
    w.modelview[9] = static_cast<float>(-s);
    w.modelview[12] = static_cast<float>(v - 8);
    w.modelview[13] = static_cast<float>(3 - v / 2);
    w.viewport[2] = w.viewport[3] = 500;
    w.subpixel_bits = 8;
    w.culled = 2;
    views.push_back(w);
  }
  for (auto _ : state)
    for (const zc::WindowView& w : views)
      benchmark::DoNotOptimize(zc::visible_triangles(w, mesh, g.index.data(), count, out.data()));
}

} // namespace

BENCHMARK(BM_VisibleTriangles)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);
