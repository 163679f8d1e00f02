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

#include "placement.h"
#include "visibletris.h"
#include "workpool.h"

#include "kernels.h"
#include "simd4.h"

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

// The same IEEE operations four corners at a time (simd4.h): (r1 sin t)
// cos p, the quotients, and the conversions to float rounding to nearest.
ZC_LANES void rows4(const Verts& o, int i, double r1, double r2, double r3) {
  using namespace simd;
  typedef float f4 __attribute__((vector_size(16)));
  const int n = mesh.n, cols = 2 * n + 1;
  const double q1 = r1 * r1, q2 = r2 * r2, q3 = r3 * r3;
  const double a = r1 * mesh.sint[i], b = r2 * mesh.sint[i];
  const double z = r3 * mesh.cost[i];
  const GLfloat vz = static_cast<GLfloat>(z), nz = static_cast<GLfloat>(z / q3);
  int j = 0;
  for (; j + 4 <= cols; j += 4) {
    const d4 x = a * load(mesh.cosp + j), y = b * load(mesh.sinp + j);
    const f4 vx = __builtin_convertvector(x, f4), vy = __builtin_convertvector(y, f4);
    const f4 nx = __builtin_convertvector(x / q1, f4), ny = __builtin_convertvector(y / q2, f4);
    const int k0 = at(n, i, j);
    store(o.px + k0, __builtin_convertvector(vx, d4));
    store(o.py + k0, __builtin_convertvector(vy, d4));
    store(o.pz + k0, splat(vz));
    for (int l = 0; l < 4; ++l) {
      GLfloat* v = o.vertex + 3 * (k0 + l);
      GLfloat* nv = o.normal + 3 * (k0 + l);
      v[0] = vx[l];
      v[1] = vy[l];
      v[2] = vz;
      nv[0] = nx[l];
      nv[1] = ny[l];
      nv[2] = nz;
    }
  }
  scalarrow(o, i, j, cols, r1, r2, r3);
}

#if defined(ZC_AVX2_BUILD)
ZC_AVX2 void avx2rows(const Verts& o, int i, double r1, double r2, double r3) { rows4(o, i, r1, r2, r3); }
#endif

void build_into(const Verts& o, double r1, double r2, double r3) {
  const int n = mesh.n;
  for (int i = 0; i <= n; ++i) {
#if defined(ZC_AVX2_BUILD)
    if (kernelbuild() == Build::avx2) {
      avx2rows(o, i, r1, r2, r3);
      continue;
    }
#endif
    rows4(o, i, r1, r2, r3);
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

// A batch: each sphere's vertices and visible triangles are found on a few
// threads, each job into its own buffers, while the drawing thread sends the
// spheres before it, in their order, each under the calls of its record. The
// same floats reach GL in the same order and state as for the spheres drawn
// one by one, so the picture is the same.
struct Job {
  const SphereRecord* rec;
  int owner; // the job whose vertices this one shares (equal radii)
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

struct Batch {
  const MatrixCall* view;
  int view_calls;
  bool filter;       // the target is one the filter reasons about
  WindowView target; // with the model-view the spheres are placed from
} batch;

// Never freed, like the pool: exit() can come from inside a GL call (an X I/O
// error) while the workers are still on a batch.
std::vector<std::unique_ptr<Job>>& jobs = *new std::vector<std::unique_ptr<Job>>;

void prepare(int k, const SphereRecord* rec) {
  if (k == static_cast<int>(jobs.size())) jobs.push_back(std::make_unique<Job>());
  Job& j = *jobs[k];
  j.rec = rec;
  const Job* prev = k > 0 ? jobs[k - 1].get() : nullptr;
  const double* r = rec->radius;
  j.owner = prev && prev->rec->radius[0] == r[0] && prev->rec->radius[1] == r[1] &&
                    prev->rec->radius[2] == r[2]
                ? prev->owner
                : k;
  const size_t corners = static_cast<size_t>(mesh.n + 1) * (2 * mesh.n + 1);
  if (j.owner == k && j.vertex.size() < 3 * corners) {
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
}

// The model-view GL will hold for the sphere, worked out as GL makes it.
void placed_view(const SphereRecord& r, WindowView& view) {
  Placed p;
  for (int k = 0; k < 16; ++k) {
    p.m[k] = batch.target.modelview[k];
    p.e[k] = batch.target.modelview_error[k];
  }
  if (r.shifted) {
    const MatrixCall shift{MatrixCall::Translate, {r.shift[0], r.shift[1], r.shift[2], 0}};
    place_calls(p, &shift, 1);
  }
  place_calls(p, batch.view, batch.view_calls);
  const MatrixCall centre{MatrixCall::Translate, {r.centre[0], r.centre[1], r.centre[2], 0}};
  place_calls(p, &centre, 1);
  place_multiply(p, r.frame);
  for (int k = 0; k < 16; ++k) {
    view.modelview[k] = p.m[k];
    view.modelview_error[k] = p.e[k];
  }
}

void run_job(int k, void*) {
  Job& j = *jobs[k];
  Job& o = *jobs[j.owner];
  if (j.owner == k) {
    const double* r = j.rec->radius;
    build_into({j.vertex.data(), j.normal.data(), j.px.data(), j.py.data(), j.pz.data(), j.box},
               r[0], r[1], r[2]);
    j.built.store(1, std::memory_order_release);
  } else {
    // The owner came earlier and is being built already.
    while (o.built.load(std::memory_order_acquire) == 0) WorkPool::pause();
  }
  if (!batch.filter) {
    j.count = mesh.count;
    j.done.store(1, std::memory_order_release);
    return;
  }
  WindowView view = batch.target;
  placed_view(*j.rec, view);
  const SphereCorners corners{mesh.n, o.px.data(), o.py.data(), o.pz.data(), {o.box[0], o.box[1], o.box[2]}};
  j.count = visible_triangles(view, corners, mesh.index, mesh.count, j.shown.data());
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

// The jobs of one run of spheres of one subdivision, whose tables are built.
void draw_run(int jobs_in_run) {
  WorkPool* pool = WorkPool::get();
  if (pool) pool->start(jobs_in_run, run_job, nullptr);
  int mine = 0; // the jobs this thread runs when there is no pool
  for (int k = 0; k < jobs_in_run; ++k) {
    Job& j = *jobs[k];
    while (j.done.load(std::memory_order_acquire) == 0) {
      // Only what is drawn next: the workers are ahead on the rest.
      const int c = pool ? pool->claim(k) : mine++;
      if (c >= 0)
        run_job(c, nullptr);
      else
        WorkPool::pause();
    }
    if (j.count == 0) continue;
    const SphereRecord& r = *j.rec;
    glPushMatrix();
    if (r.shifted) glTranslatef(r.shift[0], r.shift[1], r.shift[2]);
    apply_calls(batch.view, batch.view_calls);
    glTranslatef(r.centre[0], r.centre[1], r.centre[2]);
    glMultMatrixd(r.frame);
    glColor4fv(r.colour);
    if (batch.filter) {
      glVertexPointer(3, GL_FLOAT, 0, j.used_vertex.data());
      glNormalPointer(GL_FLOAT, 0, j.used_normal.data());
      glDrawElements(GL_TRIANGLES, j.count, GL_UNSIGNED_SHORT, j.shown.data());
    } else {
      const Job& o = *jobs[j.owner];
      glVertexPointer(3, GL_FLOAT, 0, o.vertex.data());
      glNormalPointer(GL_FLOAT, 0, o.normal.data());
      glDrawElements(GL_TRIANGLES, j.count, GL_UNSIGNED_SHORT, mesh.index);
    }
    glPopMatrix();
  }
  if (pool) pool->wait_idle();
}

} // namespace

void draw_spheres(const MatrixCall* view, int view_calls, const SphereRecord* spheres, int count) {
  if (count <= 0) return;
  batch.view = view;
  batch.view_calls = view_calls;
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  // Placed on another matrix, the spheres are drawn whole.
  batch.filter = mode == GL_MODELVIEW && window_view(batch.target);
  // Turned on once for the batch: each change of the array state costs the
  // driver a new look at the arrays on the next draw.
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  for (int k = 0; k < count;) {
    const int n = spheres[k].bands;
    int end = k + 1;
    while (end < count && spheres[end].bands == n) ++end;
    if (n >= 1 && n <= SPDIVMAX) {
      if (n != mesh.n) build_tables(n);
      if (mesh.count > 0) {
        for (int q = k; q < end; ++q) prepare(q - k, &spheres[q]);
        draw_run(end - k);
      }
    }
    k = end;
  }
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glColor4fv(spheres[count - 1].colour);
}

void spheremesh(double r1, double r2, double r3, int n, bool visible_only) {
  if (n < 1 || n > SPDIVMAX) return;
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
