// A log of the GL calls the shapes make, kept by link-time wrappers; they
// pass each call on to GL only when a context is current.
#pragma once

#include <GL/gl.h>

#include <array>
#include <vector>

namespace gltrace {

enum class Op { Begin, End, Vertex, Normal, Color, LineWidth, PolygonMode, Enable, Disable };

struct Call {
  Op op;
  GLenum a = 0, b = 0;
  std::array<float, 4> v{};
  bool operator==(const Call&) const = default;
};

extern std::vector<Call> calls;
extern bool forward;

// The arrays of the last glVertexPointer and glNormalPointer (float triples),
// which an indexed draw is logged from as Begin, Normal, Vertex, ..., End.
extern const GLfloat* vertex_array;
extern const GLfloat* normal_array;
void log_elements(GLenum mode, GLsizei count, const GLushort* index);

using Vec3 = std::array<float, 3>;

// One glBegin .. glEnd, with the normal current at each vertex and whether it
// was sent since the vertex before.
struct Prim {
  GLenum mode;
  std::vector<Vec3> vertices, normals;
  std::vector<bool> fresh_normal;
};

std::vector<Prim> primitives();
bool colour_set(const float* rgba); // a glColor4fv with these values was logged

} // namespace gltrace
