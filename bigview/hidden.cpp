#include "hidden.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "parallel.h"

namespace zc::big {

namespace {

// The margins that make a covered pixel certain: GL snaps a triangle's
// corners to a sub-pixel grid and interpolates in float; a depth buffer of
// 24 bits has its steps; every float on the way rounds.
constexpr double kPixelMargin = 0.05;  // pixels
constexpr double kRelative = 1e-5;     // of a coordinate's size
constexpr double kDepthSteps = 64;     // of 2^-24 of the depth range
constexpr double kClipMargin = 1e-4;   // of the clip volume's depth, kept from its faces
constexpr long long kPixelsMax = 1LL << 24;
constexpr long long kMinRange = 20000; // atoms below which one thread is faster

// floor and ceil of a value already clamped to the int range, without libm.
int down(double u) {
  const int f = static_cast<int>(u);
  return f > u ? f - 1 : f;
}

int up(double u) {
  const int c = static_cast<int>(u);
  return c < u ? c + 1 : c;
}

// The pixel columns (or rows) whose centres may lie within [lo, hi] of eye
// x (or y): p = a e + b maps eye to pixel-centre index; a superset, clamped.
void span(double lo, double hi, double a, double b, int size, int& first, int& last) {
  double u = a * lo + b, v = a * hi + b;
  if (u > v) std::swap(u, v);
  first = std::max(down(std::max(u, -1.0)), 0);
  last = std::min(up(std::min(v, static_cast<double>(size))), size - 1);
}

} // namespace

bool HiddenSpheres::find(const float* xyzr, long long n, float scale, const float* mv,
                         const float* proj, const int* view, std::vector<std::uint32_t>& shown) {
  const float* P = proj;
  const bool axial = P[1] == 0 && P[2] == 0 && P[3] == 0 && P[4] == 0 && P[6] == 0 && P[7] == 0 &&
                     P[8] == 0 && P[9] == 0 && P[11] == 0 && P[15] == 1;
  const int W = view[2], H = view[3];
  if (!axial || P[0] == 0 || P[5] == 0 || P[10] == 0 || W <= 0 || H <= 0 ||
      static_cast<long long>(W) * H > kPixelsMax || !(scale > 0))
    return false;

  // Pixel centre i lies at eye x ((i + 1/2) 2/W - 1 - P12) / P0, and the inverse.
  colx_.resize(W);
  rowy_.resize(H);
  for (int i = 0; i < W; ++i) colx_[i] = static_cast<float>(((i + 0.5) * 2.0 / W - 1.0 - P[12]) / P[0]);
  for (int j = 0; j < H; ++j) rowy_[j] = ((j + 0.5) * 2.0 / H - 1.0 - P[13]) / P[5];
  const double ax = P[0] * W / 2.0, bx = (P[12] + 1.0) * W / 2.0 - 0.5;
  const double ay = P[5] * H / 2.0, by = (P[13] + 1.0) * H / 2.0 - 0.5;
  const double pixel = std::max(1.0 / std::fabs(ax), 1.0 / std::fabs(ay)); // eye units
  const double depth = 2.0 / std::fabs(P[10]);                           // the clip volume's
  const double step = depth * kDepthSteps / 16777216.0;
  auto inclip = [&](double ze) {
    const double z = P[10] * ze + P[14];
    return z > -1.0 + 2 * kClipMargin && z < 1.0 - 2 * kClipMargin;
  };

  eye_.resize(4 * n);
  rows_.resize(2 * n);
  int top = H, last = -1; // the rows any atom reaches
  std::mutex merge;
  parallelranges(n, std::min(n / kMinRange, workers()), [&](long long from, long long to) {
    int lowest = H, highest = -1;
    for (long long a = from; a < to; ++a) {
      const float* s = xyzr + 4 * a;
      float* e = &eye_[4 * a];
      for (int k = 0; k < 3; ++k)
        e[k] = mv[k] * s[0] + mv[4 + k] * s[1] + mv[8 + k] * s[2] + mv[12 + k];
      e[3] = s[3] * scale;
      const double reach = e[3] + pixel * kPixelMargin + kRelative * (std::fabs(e[1]) + e[3]);
      int j0, j1;
      span(e[1] - reach, e[1] + reach, ay, by, H, j0, j1);
      rows_[2 * a] = j0;
      rows_[2 * a + 1] = j1;
      if (j0 <= j1) {
        lowest = std::min(lowest, j0);
        highest = std::max(highest, j1);
      }
    }
    std::lock_guard<std::mutex> lock(merge);
    top = std::min(top, lowest);
    last = std::max(last, highest);
  });
  const int rows = last - top + 1;

  // The covered pixels: each row band its own thread, over every sphere that
  // may be drawn whole (its triangle and its front within the clip volume).
  near_.assign(static_cast<std::size_t>(W) * H, -std::numeric_limits<float>::infinity());
  // The row bands split the rows the atoms reach, not the whole viewport.
  parallelranges(std::max(rows, 0), workers(), [&](long long from, long long to) {
    const long long first = top + from, bottom = top + to;
    for (long long a = 0; a < n; ++a) {
      const int* rr = &rows_[2 * a];
      if (rr[1] < first || rr[0] >= bottom) continue;
      const float* e = &eye_[4 * a];
      if (!inclip(e[2]) || !inclip(e[2] + e[3])) continue;
      const double r = e[3] - pixel * kPixelMargin -
                       kRelative * (std::fabs(e[0]) + std::fabs(e[1]) + e[3]);
      if (!(r > 0)) continue;
      const double inv = 1.0 / r;
      int i0, i1;
      span(e[0] - r, e[0] + r, ax, bx, W, i0, i1);
      const long long j0 = std::max<long long>(rr[0], first), j1 = std::min<long long>(rr[1], bottom - 1);
      for (long long j = j0; j <= j1; ++j) {
        const double dy = rowy_[j] - e[1];
        const double qy = r * r - dy * dy;
        if (qy < 0) continue;
        float* row = &near_[j * W];
        // The surface's height sqrt(q) is at least q / r, a parabola under
        // the sphere: no root to take, and in float, as the margins allow.
        // No branch on the pixel: in a dense scene it would go either way.
        const float ex = e[0], ez = e[2], qf = static_cast<float>(qy), invf = static_cast<float>(inv);
        for (int i = i0; i <= i1; ++i) {
          const float dx = colx_[i] - ex;
          const float q = qf - dx * dx;
          const float h = ez + q * invf;
          row[i] = q >= 0 && h > row[i] ? h : row[i];
        }
      }
    }
  });

  // A sphere is hidden when every pixel it could reach is nearer than its
  // front by the margin; one off the viewport reaches none.
  seen_.assign(n, 0);
  parallelranges(n, std::min(n / kMinRange, workers()), [&](long long from, long long to) {
    for (long long a = from; a < to; ++a) {
      const float* e = &eye_[4 * a];
      const int* rr = &rows_[2 * a];
      const double reach = e[3] + pixel * kPixelMargin +
                           kRelative * (std::fabs(e[0]) + std::fabs(e[1]) + e[3]);
      const double front = e[2] + e[3] + step + kRelative * (depth + std::fabs(e[2]) + e[3]);
      int i0, i1;
      span(e[0] - reach, e[0] + reach, ax, bx, W, i0, i1);
      bool hidden = true;
      for (int j = rr[0]; j <= rr[1] && hidden; ++j) {
        const double dy = rowy_[j] - e[1];
        const double qy = reach * reach - dy * dy;
        if (qy < 0) continue;
        const float* row = &near_[static_cast<std::size_t>(j) * W];
        const float ex = e[0], qf = static_cast<float>(qy);
        const float frontf = std::nextafter(static_cast<float>(front), HUGE_VALF);
        bool covered = true;
        for (int i = i0; i <= i1; ++i) {
          const float dx = colx_[i] - ex;
          covered &= (dx * dx > qf) | (row[i] > frontf);
        }
        hidden = covered;
      }
      seen_[a] = !hidden;
    }
  });
  shown.clear();
  for (long long a = 0; a < n; ++a)
    if (seen_[a]) shown.push_back(static_cast<std::uint32_t>(a));
  return true;
}

} // namespace zc::big
