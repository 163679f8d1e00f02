// Immediate mode sent every vertex of every facet through its own calls and
// had GL shade each shared vertex up to four times; here the facets become
// one indexed list over the (n + 1) x (2n + 1) grid of surface points.
#include "spheremesh.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "matrixlog.h"
#include "visibletris.h"
#include "workpool.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define ZC_SPHERE_AVX2 1
#include <immintrin.h>
#endif

namespace zc {

namespace {

// The sphere's angles use pi rounded to single precision in every build.
constexpr double kSpherePi = static_cast<double>(3.1415927f);

constexpr int kRows = SPDIVMAX + 1;     // polar angles 0 .. n
constexpr int kCols = 2 * SPDIVMAX + 1; // azimuths 0 .. 2n
constexpr int kMaxIndices = 2 * SPDIVMAX * SPDIVMAX * 2 * 3;
static_assert(kRows * kCols <= 65536, "vertex indices are 16-bit");

struct Mesh {
  int n = 0; // bands the tables hold; 0 before the first draw
  double sint[kRows], cost[kRows];
  double sinp[kCols], cosp[kCols];
  GLushort index[kMaxIndices];
  int count = 0;
  double r1 = 0, r2 = 0, r3 = 0; // radii the vertices hold
  bool filled = false;
  GLfloat vertex[kRows * kCols * 3];
  GLfloat normal[kRows * kCols * 3];
  // The vertices again, by coordinate and widened, for the visibility filter.
  double px[kRows * kCols], py[kRows * kCols], pz[kRows * kCols];
  double box[3];
  GLushort shown[kMaxIndices]; // the triangles of one draw that can reach a pixel
};

Mesh mesh;

inline GLushort at(int n, int i, int j) { return static_cast<GLushort>(i * (2 * n + 1) + j); }

// The angles, computed as the immediate-mode loop computed them, and the
// facets. Facet (i, j) runs (i, j), (i+1, j), (i+1, j+1), (i, j+1), without
// the third corner on the last band and the fourth on the first; GL cuts a
// polygon c0 c1 .. into the triangles (c[k+1], c[k+2], c0), which keeps c0
// last, where flat shading takes its colour from.
void build_tables(int n) {
  const double h = kSpherePi / n;
  for (int i = 0; i <= n; ++i) {
    mesh.sint[i] = std::sin(i * h);
    mesh.cost[i] = std::cos(i * h);
  }
  for (int j = 0; j <= 2 * n; ++j) {
    mesh.sinp[j] = std::sin(j * h);
    mesh.cosp[j] = std::cos(j * h);
  }
  int k = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < 2 * n; ++j) {
      GLushort c[4];
      int m = 0;
      c[m++] = at(n, i, j);
      c[m++] = at(n, i + 1, j);
      if (i != n - 1) c[m++] = at(n, i + 1, j + 1);
      if (i != 0) c[m++] = at(n, i, j + 1);
      for (int t = 0; t + 2 < m; ++t) {
        mesh.index[k++] = c[t + 1];
        mesh.index[k++] = c[t + 2];
        mesh.index[k++] = c[0];
      }
    }
  mesh.count = k;
  mesh.n = n;
  mesh.filled = false;
}

// Where one set of vertices goes: GL's floats and the filter's doubles.
struct Verts {
  GLfloat* vertex;
  GLfloat* normal;
  double *px, *py, *pz;
  double* box;
};

// Corners j0 .. j1 of row i: vertex (r1 sin t cos p, r2 sin t sin p, r3 cos t)
// and normal (x / r1^2, y / r2^2, z / r3^2), as floats, and the vertex again
// widened for the visibility filter.
__attribute__((always_inline)) inline void scalarrow(const Verts& o, int i, int j0, int j1, double r1, double r2, double r3) {
  const int n = mesh.n;
  const double q1 = r1 * r1, q2 = r2 * r2, q3 = r3 * r3;
  for (int j = j0; j < j1; ++j) {
    const double x = r1 * mesh.sint[i] * mesh.cosp[j];
    const double y = r2 * mesh.sint[i] * mesh.sinp[j];
    const double z = r3 * mesh.cost[i];
    const int k = at(n, i, j);
    GLfloat* v = o.vertex + 3 * k;
    GLfloat* nv = o.normal + 3 * k;
    v[0] = static_cast<GLfloat>(x);
    v[1] = static_cast<GLfloat>(y);
    v[2] = static_cast<GLfloat>(z);
    nv[0] = static_cast<GLfloat>(x / q1);
    nv[1] = static_cast<GLfloat>(y / q2);
    nv[2] = static_cast<GLfloat>(z / q3);
    o.px[k] = v[0];
    o.py[k] = v[1];
    o.pz[k] = v[2];
  }
}

#if defined(ZC_SPHERE_AVX2)

// The same IEEE operations four corners at a time: (r1 sin t) cos p, the
// quotients, and the conversions to float rounding to nearest.
__attribute__((target("avx2"))) void avx2row(const Verts& o, int i, double r1, double r2, double r3) {
  const int n = mesh.n, cols = 2 * n + 1;
  const double q1 = r1 * r1, q2 = r2 * r2, q3 = r3 * r3;
  const __m256d a = _mm256_set1_pd(r1 * mesh.sint[i]), b = _mm256_set1_pd(r2 * mesh.sint[i]);
  const double z = r3 * mesh.cost[i];
  const GLfloat vz = static_cast<GLfloat>(z), nz = static_cast<GLfloat>(z / q3);
  const __m256d vq1 = _mm256_set1_pd(q1), vq2 = _mm256_set1_pd(q2);
  int j = 0;
  for (; j + 4 <= cols; j += 4) {
    const __m256d x = _mm256_mul_pd(a, _mm256_loadu_pd(mesh.cosp + j));
    const __m256d y = _mm256_mul_pd(b, _mm256_loadu_pd(mesh.sinp + j));
    const __m128 vx = _mm256_cvtpd_ps(x), vy = _mm256_cvtpd_ps(y);
    const __m128 nx = _mm256_cvtpd_ps(_mm256_div_pd(x, vq1));
    const __m128 ny = _mm256_cvtpd_ps(_mm256_div_pd(y, vq2));
    alignas(16) float fx[4], fy[4], gx[4], gy[4];
    _mm_store_ps(fx, vx);
    _mm_store_ps(fy, vy);
    _mm_store_ps(gx, nx);
    _mm_store_ps(gy, ny);
    const int k0 = at(n, i, j);
    _mm256_storeu_pd(o.px + k0, _mm256_cvtps_pd(vx));
    _mm256_storeu_pd(o.py + k0, _mm256_cvtps_pd(vy));
    _mm256_storeu_pd(o.pz + k0, _mm256_set1_pd(vz));
    for (int l = 0; l < 4; ++l) {
      GLfloat* v = o.vertex + 3 * (k0 + l);
      GLfloat* nv = o.normal + 3 * (k0 + l);
      v[0] = fx[l];
      v[1] = fy[l];
      v[2] = vz;
      nv[0] = gx[l];
      nv[1] = gy[l];
      nv[2] = nz;
    }
  }
  scalarrow(o, i, j, cols, r1, r2, r3);
}

const bool kAvx2 = __builtin_cpu_supports("avx2");

#endif

void build_into(const Verts& o, double r1, double r2, double r3) {
  const int n = mesh.n;
  for (int i = 0; i <= n; ++i) {
#if defined(ZC_SPHERE_AVX2)
    if (kAvx2) {
      avx2row(o, i, r1, r2, r3);
      continue;
    }
#endif
    scalarrow(o, i, 0, 2 * n + 1, r1, r2, r3);
  }
  o.box[0] = o.box[1] = o.box[2] = 0;
  const int corners = (n + 1) * (2 * n + 1);
  for (int k = 0; k < corners; ++k) {
    o.box[0] = std::fabs(o.px[k]) > o.box[0] ? std::fabs(o.px[k]) : o.box[0];
    o.box[1] = std::fabs(o.py[k]) > o.box[1] ? std::fabs(o.py[k]) : o.box[1];
    o.box[2] = std::fabs(o.pz[k]) > o.box[2] ? std::fabs(o.pz[k]) : o.box[2];
  }
}

void build_vertices(double r1, double r2, double r3) {
  build_into({mesh.vertex, mesh.normal, mesh.px, mesh.py, mesh.pz, mesh.box}, r1, r2, r3);
  mesh.r1 = r1;
  mesh.r2 = r2;
  mesh.r3 = r3;
  mesh.filled = true;
}

void draw_arrays(const GLfloat* vertex, const GLfloat* normal, int count, const GLushort* index) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, vertex);
  glNormalPointer(GL_FLOAT, 0, normal);
  glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, index);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

// Deferred spheres: while the atoms are sent, each sphere is recorded with
// the state its draw depends on; its vertices and visible triangles are then
// found on a few threads, each job into its own buffers, and the spheres drawn
// in their order under the same colour, their matrices made again by the same
// calls (matrixlog.h). The same floats reach GL in the same order and state,
// so the picture is the same.
struct Job {
  double r1, r2, r3;
  WindowView view;
  GLfloat colour[4];
  bool flush_after; // a glFlush followed this sphere
  int owner;        // the job whose vertices this one shares (equal radii)
  MatrixOp place[MATRIXLOG_MAXOPS]; // how its matrix was made
  int places;
  std::vector<GLfloat> vertex, normal;
  std::vector<double> px, py, pz;
  double box[3];
  std::vector<GLushort> shown;
  int count;
  // The corners the kept triangles use, renumbered in their order of first use.
  std::vector<GLfloat> used_vertex, used_normal;
  std::vector<int> renumber;
  std::atomic<int> built{0}, done{0};
};

bool deferring = false;
// Never freed, like the pool: exit() can come from inside a GL call (an X I/O
// error) while the workers are still on a batch.
std::vector<std::unique_ptr<Job>>& jobs = *new std::vector<std::unique_ptr<Job>>;
int used = 0; // jobs recorded since the last draw

bool record(double r1, double r2, double r3) {
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  if (mode != GL_MODELVIEW || mesh.count == 0) return false;
  if (used == static_cast<int>(jobs.size())) jobs.push_back(std::make_unique<Job>());
  Job& j = *jobs[used];
  j.places = matrixlog_path(j.place, MATRIXLOG_MAXOPS);
  if (j.places < 0) return false;
  if (used > 0) {
    // Nothing but the model-view has changed since the sphere before.
    j.view = jobs[used - 1]->view;
    glGetFloatv(GL_MODELVIEW_MATRIX, j.view.modelview);
  } else if (!window_view(j.view)) {
    return false;
  }
  glGetFloatv(GL_CURRENT_COLOR, j.colour);
  j.r1 = r1;
  j.r2 = r2;
  j.r3 = r3;
  j.flush_after = false;
  const Job* prev = used > 0 ? jobs[used - 1].get() : nullptr;
  j.owner = prev && prev->r1 == r1 && prev->r2 == r2 && prev->r3 == r3 ? prev->owner : used;
  const size_t corners = static_cast<size_t>(mesh.n + 1) * (2 * mesh.n + 1);
  if (j.owner == used && j.vertex.size() < 3 * corners) {
    j.vertex.resize(3 * corners);
    j.normal.resize(3 * corners);
    j.px.resize(corners);
    j.py.resize(corners);
    j.pz.resize(corners);
  }
  if (j.shown.size() < static_cast<size_t>(mesh.count)) j.shown.resize(mesh.count);
  if (j.renumber.size() < corners) {
    j.used_vertex.resize(3 * corners);
    j.used_normal.resize(3 * corners);
    j.renumber.resize(corners);
  }
  j.built.store(0, std::memory_order_relaxed);
  j.done.store(0, std::memory_order_relaxed);
  ++used;
  return true;
}

void run_job(int k, void*) {
  Job& j = *jobs[k];
  Job& o = *jobs[j.owner];
  if (j.owner == k) {
    build_into({j.vertex.data(), j.normal.data(), j.px.data(), j.py.data(), j.pz.data(), j.box},
               j.r1, j.r2, j.r3);
    j.built.store(1, std::memory_order_release);
  } else {
    // The owner came earlier and is being built already.
    while (o.built.load(std::memory_order_acquire) == 0) WorkPool::pause();
  }
  const SphereCorners corners{mesh.n, o.px.data(), o.py.data(), o.pz.data(), {o.box[0], o.box[1], o.box[2]}};
  j.count = visible_triangles(j.view, corners, mesh.index, mesh.count, j.shown.data());
  // GL shades each vertex on its own, and would shade every one in the range
  // the indices span: only the used ones are sent, the same floats, and the
  // triangles keep their corners' order.
  const int all = (mesh.n + 1) * (2 * mesh.n + 1);
  int* renumber = j.renumber.data();
  for (int v = 0; v < all; ++v) renumber[v] = -1;
  int m = 0;
  GLushort* shown = j.shown.data();
  for (int q = 0; q < j.count; ++q) {
    const int v = shown[q];
    if (renumber[v] < 0) {
      for (int c = 0; c < 3; ++c) {
        j.used_vertex[3 * m + c] = o.vertex[3 * v + c];
        j.used_normal[3 * m + c] = o.normal[3 * v + c];
      }
      renumber[v] = m++;
    }
    shown[q] = static_cast<GLushort>(renumber[v]);
  }
  j.done.store(1, std::memory_order_release);
}

void draw_jobs() {
  if (used == 0) return;
  WorkPool* pool = WorkPool::get();
  if (pool) pool->start(used, run_job, nullptr);
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  if (mode != GL_MODELVIEW) glMatrixMode(GL_MODELVIEW);
  // Turned on once for the batch: each change of the array state costs the
  // driver a new look at the arrays on the next draw.
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  int mine = 0; // the jobs this thread runs when there is no pool
  for (int k = 0; k < used; ++k) {
    Job& j = *jobs[k];
    while (j.done.load(std::memory_order_acquire) == 0) {
      // Only what is drawn next: the workers are ahead on the rest.
      const int c = pool ? pool->claim(k) : mine++;
      if (c >= 0)
        run_job(c, nullptr);
      else
        WorkPool::pause();
    }
    if (j.count > 0) {
      glPushMatrix();
      matrixlog_replay(j.place, j.places);
      glColor4fv(j.colour);
      glVertexPointer(3, GL_FLOAT, 0, j.used_vertex.data());
      glNormalPointer(GL_FLOAT, 0, j.used_normal.data());
      glDrawElements(GL_TRIANGLES, j.count, GL_UNSIGNED_SHORT, j.shown.data());
      glPopMatrix();
    }
    if (j.flush_after) glFlush();
  }
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  if (mode != GL_MODELVIEW) glMatrixMode(static_cast<GLenum>(mode));
  glColor4fv(colour);
  if (pool) pool->wait_idle();
  used = 0;
}

} // namespace

void spheremesh_defer(bool on) {
  if (!on) draw_jobs();
  deferring = on && WorkPool::get() != nullptr;
  matrixlog_record(deferring);
}

void spheremesh_flush_point() {
  if (used > 0)
    jobs[used - 1]->flush_after = true;
  else
    glFlush();
}

void spheremesh(double r1, double r2, double r3, int n, bool visible_only) {
  if (n < 1 || n > SPDIVMAX) return;
  if (deferring) {
    // The tables are shared by every sphere recorded.
    if (visible_only && (used == 0 || n == mesh.n)) {
      if (n != mesh.n) build_tables(n);
      if (record(r1, r2, r3)) return;
    }
    // What is drawn now comes after what was recorded, which is put in place
    // from the matrix current when recording began.
    if (used > 0) {
      GLint mode = 0;
      glGetIntegerv(GL_MATRIX_MODE, &mode);
      if (mode != GL_MODELVIEW) glMatrixMode(GL_MODELVIEW);
      const bool unwound = matrixlog_unwind();
      draw_jobs();
      if (unwound) matrixlog_restore();
      if (mode != GL_MODELVIEW) glMatrixMode(static_cast<GLenum>(mode));
    }
  }
  if (n != mesh.n) build_tables(n);
  // Plain spheres all share one set of vertices.
  if (!mesh.filled || r1 != mesh.r1 || r2 != mesh.r2 || r3 != mesh.r3)
    build_vertices(r1, r2, r3);
  if (mesh.count == 0) return;
  const GLushort* index = mesh.index;
  int count = mesh.count;
  WindowView view;
  if (visible_only && window_view(view)) {
    const SphereCorners corners{n, mesh.px, mesh.py, mesh.pz, {mesh.box[0], mesh.box[1], mesh.box[2]}};
    count = visible_triangles(view, corners, mesh.index, mesh.count, mesh.shown);
    index = mesh.shown;
    if (count == 0) return;
  }
  draw_arrays(mesh.vertex, mesh.normal, count, index);
}

} // namespace zc
