// Link-time wrappers that log the GL calls of the shapes.
#include "glrecord.h"

namespace gltrace {

// Records GL calls in order and can rebuild primitives from the record. Each wrapper appends to
// this log or updates the array pointers, then passes the call on to GL only if forward is set, so
// shapes can be logged without a context. The log only grows here, so a caller wanting one shape's
// calls clears it first.
std::vector<Call> calls;
bool forward = false;

// Borrowed pointers, read only at the draw call, so the arrays must still be alive then. Null
// means that no array of a readable layout is set.
const GLfloat* vertex_array = nullptr;
const GLfloat* normal_array = nullptr;

// An indexed draw, logged as the Begin, Normal, Vertex, ..., End it stands for.
void log_elements(GLenum mode, GLsizei count, const GLushort* index) {
  calls.push_back({Op::Begin, mode});
  for (GLsizei k = 0; k < count; ++k) {
    // Three floats per entry: index 2 reads elements 6, 7 and 8.
    const GLfloat* n = normal_array + 3 * index[k];
    const GLfloat* v = vertex_array + 3 * index[k];
    calls.push_back({Op::Normal, 0, 0, {n[0], n[1], n[2], 0.0f}});
    calls.push_back({Op::Vertex, 0, 0, {v[0], v[1], v[2], 0.0f}});
  }
  calls.push_back({Op::End});
}

// Replays the log as GL would. The current normal starts at GL's default (0, 0, 1) and carries
// over from vertex to vertex and across Begin. The fresh flag tells whether a normal was given
// since the last vertex or Begin: Begin, Normal, Vertex, Vertex gives both vertices the same
// normal, flagged true then false.
std::vector<Prim> primitives() {
  std::vector<Prim> out;
  Vec3 normal{0.0f, 0.0f, 1.0f};
  bool fresh = false;
  for (const Call& c : calls) {
    switch (c.op) {
    case Op::Begin:
      out.push_back(Prim{c.a, {}, {}, {}});
      fresh = false;
      break;
    case Op::Normal:
      normal = {c.v[0], c.v[1], c.v[2]};
      fresh = true;
      break;
    case Op::Vertex:
      // A vertex logged before the first Begin has no primitive to join and is dropped.
      if (!out.empty()) {
        out.back().vertices.push_back({c.v[0], c.v[1], c.v[2]});
        out.back().normals.push_back(normal);
        out.back().fresh_normal.push_back(fresh);
      }
      fresh = false;
      break;
    default:
      break;
    }
  }
  return out;
}

// Exact float comparison over the whole log: a colour that was later replaced still counts.
bool colour_set(const float* rgba) {
  for (const Call& c : calls)
    if (c.op == Op::Color && c.v == std::array<float, 4>{rgba[0], rgba[1], rgba[2], rgba[3]})
      return true;
  return false;
}

} // namespace gltrace

using gltrace::Call;
using gltrace::calls;
using gltrace::forward;
using gltrace::Op;

extern "C" {
// The linker's wrap option sends calls of glX to __wrap_glX and resolves __real_glX to the
// library's function; C linkage keeps these names unmangled.
void __real_glBegin(GLenum);
void __real_glEnd();
void __real_glVertex3f(GLfloat, GLfloat, GLfloat);
void __real_glVertex3fv(const GLfloat*);
void __real_glNormal3fv(const GLfloat*);
void __real_glColor4fv(const GLfloat*);
void __real_glLineWidth(GLfloat);
void __real_glPolygonMode(GLenum, GLenum);
void __real_glEnable(GLenum);
void __real_glDisable(GLenum);
void __real_glVertexPointer(GLint, GLenum, GLsizei, const void*);
void __real_glNormalPointer(GLenum, GLsizei, const void*);
void __real_glDrawElements(GLenum, GLsizei, GLenum, const void*);

// The sphere's arrays are tightly packed float triples with 16-bit indices.
void __wrap_glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* p) {
  gltrace::vertex_array = size == 3 && type == GL_FLOAT && stride == 0 ? static_cast<const GLfloat*>(p)
                                                               : nullptr;
  if (forward) __real_glVertexPointer(size, type, stride, p);
}
void __wrap_glNormalPointer(GLenum type, GLsizei stride, const void* p) {
  gltrace::normal_array = type == GL_FLOAT && stride == 0 ? static_cast<const GLfloat*>(p) : nullptr;
  if (forward) __real_glNormalPointer(type, stride, p);
}
void __wrap_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* index) {
  // Other index types, or an unreadable array, leave no log entry, but the draw is still
  // forwarded.
  if (type == GL_UNSIGNED_SHORT && gltrace::vertex_array && gltrace::normal_array)
    gltrace::log_elements(mode, count, static_cast<const GLushort*>(index));
  if (forward) __real_glDrawElements(mode, count, type, index);
}

void __wrap_glBegin(GLenum mode) {
  calls.push_back({Op::Begin, mode});
  if (forward) __real_glBegin(mode);
}
void __wrap_glEnd() {
  calls.push_back({Op::End});
  if (forward) __real_glEnd();
}
void __wrap_glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  calls.push_back({Op::Vertex, 0, 0, {x, y, z, 0.0f}});
  if (forward) __real_glVertex3f(x, y, z);
}
void __wrap_glVertex3fv(const GLfloat* v) {
  calls.push_back({Op::Vertex, 0, 0, {v[0], v[1], v[2], 0.0f}});
  if (forward) __real_glVertex3fv(v);
}
void __wrap_glNormal3fv(const GLfloat* v) {
  calls.push_back({Op::Normal, 0, 0, {v[0], v[1], v[2], 0.0f}});
  if (forward) __real_glNormal3fv(v);
}
void __wrap_glColor4fv(const GLfloat* v) {
  calls.push_back({Op::Color, 0, 0, {v[0], v[1], v[2], v[3]}});
  if (forward) __real_glColor4fv(v);
}
void __wrap_glLineWidth(GLfloat w) {
  calls.push_back({Op::LineWidth, 0, 0, {w, 0.0f, 0.0f, 0.0f}});
  if (forward) __real_glLineWidth(w);
}
void __wrap_glPolygonMode(GLenum face, GLenum mode) {
  calls.push_back({Op::PolygonMode, face, mode});
  if (forward) __real_glPolygonMode(face, mode);
}
void __wrap_glEnable(GLenum cap) {
  calls.push_back({Op::Enable, cap});
  if (forward) __real_glEnable(cap);
}
void __wrap_glDisable(GLenum cap) {
  calls.push_back({Op::Disable, cap});
  if (forward) __real_glDisable(cap);
}
}
