/*
 * Draws atoms as spheres, each worked out per pixel inside a single triangle. init builds the
 * program and the vertex array and must succeed first; upload then turns the atoms into three
 * vertices apiece, and draw sends them under GL's current matrices. In a large orthographic scene
 * draw asks hidden_ which atoms can be seen and sends only those through an index list. That list
 * is kept between draws and holds only while atoms, scale, matrices and viewport stay the same.
 */
#include "impostor.h"

#include "glproc.h"
#include "parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace zc::big {

namespace {

const char* kVertex = R"(#version 330
layout(location = 1) in vec4 atom;   // centre, radius
layout(location = 2) in vec4 colour;
uniform mat4 mv, proj;
uniform float scale, persp;
out vec3 eyepos;
flat out vec3 centre;
flat out float radius;
flat out vec4 tint;
const vec2 corners[3] = vec2[3](vec2(0.0, 2.0), vec2(-1.7320508, -1.0), vec2(1.7320508, -1.0));
void main() {
  vec2 corner = corners[gl_VertexID % 3];
  vec4 c = mv * vec4(atom.xyz, 1.0);
  float r = atom.w * scale;
  float h = r;
  if (persp > 0.5) {
    // The quad in the centre's plane must hold the sphere's whole outline,
    // which grows with the view angle off the axis and with nearness.
    float d = length(c.xyz);
    float z = max(-c.z, 1e-6);
    h = d > 1.001 * r ? r * d / sqrt(d * d - r * r) * (d / z) * 1.05 : 0.0;
  }
  centre = c.xyz;
  radius = r;
  tint = colour;
  eyepos = c.xyz + vec3(corner * h, 0.0);
  gl_Position = proj * vec4(eyepos, 1.0);
}
)";

// Solves |o + t d - centre| = radius for t; d has unit length, so the leading term is 1, and the
// minus sign picks the nearer crossing. The orthographic ray starts two radii in front: through
// the centre b = -2r and disc = r * r, so t = r and the hit lies one radius in front. Depth comes
// from the hit point, not the flat triangle, so that touching spheres cut into each other
// properly.
const char* kFragment = R"(#version 330
in vec3 eyepos;
flat in vec3 centre;
flat in float radius;
flat in vec4 tint;
uniform mat4 proj;
uniform float persp;
out vec4 fragcolour;
void main() {
  vec3 at = eyepos;
  vec3 o, d;
  if (persp > 0.5) {
    o = vec3(0.0);
    d = normalize(at);
  } else {
    o = vec3(at.xy, centre.z + 2.0 * radius);
    d = vec3(0.0, 0.0, -1.0);
  }
  vec3 oc = o - centre;
  float b = dot(oc, d);
  float disc = b * b - (dot(oc, oc) - radius * radius);
  if (disc < 0.0) discard;
  vec3 p = o + (-b - sqrt(disc)) * d;
  vec3 n = (p - centre) / radius;
  vec4 clip = proj * vec4(p, 1.0);
  gl_FragDepth = 0.5 * (gl_DepthRange.diff * (clip.z / clip.w) + gl_DepthRange.near +
                        gl_DepthRange.far);
  const vec3 light = vec3(0.267, 0.535, 0.802);
  float diffuse = max(dot(n, light), 0.0);
  // Blinn's highlight, its power by squaring: a software rasteriser pays
  // dearly for pow.
  vec3 v = persp > 0.5 ? -d : vec3(0.0, 0.0, 1.0);
  float s1 = max(dot(n, normalize(light + v)), 0.0);
  float s2 = s1 * s1, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8, s32 = s16 * s16;
  float s64 = s32 * s32, shine = s64 * s64; // about Phong's 40
  fragcolour = vec4(tint.rgb * (0.25 + 0.75 * diffuse) + vec3(0.3 * shine), 1.0);
}
)";

// Draws that do not look for hidden spheres after a look that left out less
// than a quarter of them: the look's cost at most a quarter of its own.
constexpr int kRestDraws = 3;

bool compile(unsigned shader, const char* src, std::string& err) {
  gl.ShaderSource(shader, 1, &src, nullptr);
  gl.CompileShader(shader);
  GLint ok = 0;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = "";
    gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
    err = std::string("a sphere shader does not compile: ") + log;
  }
  return ok != 0;
}

} // namespace

bool Impostors::init(std::string& err) {
  if (!loadgl(err)) return false;
  const unsigned vs = gl.CreateShader(GL_VERTEX_SHADER), fs = gl.CreateShader(GL_FRAGMENT_SHADER);
  if (!compile(vs, kVertex, err) || !compile(fs, kFragment, err)) return false;
  prog_ = gl.CreateProgram();
  gl.AttachShader(prog_, vs);
  gl.AttachShader(prog_, fs);
  gl.LinkProgram(prog_);
  // An attached shader is only marked here; GL frees it with the program.
  gl.DeleteShader(vs);
  gl.DeleteShader(fs);
  GLint ok = 0;
  gl.GetProgramiv(prog_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = "";
    gl.GetProgramInfoLog(prog_, sizeof log, nullptr, log);
    err = std::string("the sphere shaders do not link: ") + log;
    return false;
  }
  mv_ = gl.GetUniformLocation(prog_, "mv");
  proj_ = gl.GetUniformLocation(prog_, "proj");
  scale_ = gl.GetUniformLocation(prog_, "scale");
  persp_ = gl.GetUniformLocation(prog_, "persp");


  // The caller's bindings are put back at the end. Each buffer is bound just before its
  // VertexAttribPointer, which records the buffer bound at that moment.
  GLint vao = 0, buf = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buf);
  gl.GenVertexArrays(1, &vao_);
  gl.BindVertexArray(vao_);
  gl.GenBuffers(1, &atoms_);
  gl.BindBuffer(GL_ARRAY_BUFFER, atoms_);
  gl.VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
  gl.EnableVertexAttribArray(1);
  gl.GenBuffers(1, &colours_);
  gl.BindBuffer(GL_ARRAY_BUFFER, colours_);
  // GL_TRUE scales the bytes, so 255 reaches the shader as 1.0.
  gl.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, nullptr);
  gl.EnableVertexAttribArray(2);
  gl.BindVertexArray(static_cast<unsigned>(vao));
  gl.BindBuffer(GL_ARRAY_BUFFER, static_cast<unsigned>(buf));
  return true;
}

void Impostors::upload(const float* xyzr, const std::uint8_t* rgba, long long n) {
  GLint buf = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buf);
  gl.BindBuffer(GL_ARRAY_BUFFER, atoms_);
  // Each atom three times, one a corner: one draw of plain vertices runs far
  // faster in Mesa's software path than as many instances.
  three_.resize(static_cast<std::size_t>(12 * n));
  corner_colours_.resize(static_cast<std::size_t>(3 * n));
  // The ranges can run side by side because atom a writes only floats 12a .. 12a + 11 and colours
  // 3a .. 3a + 2.
  parallelfor(n, [&](long long from, long long to) {
    for (long long a = from; a < to; ++a) {
      std::uint32_t w;
      std::memcpy(&w, rgba + 4 * a, 4);
      for (int v = 0; v < 3; ++v) {
        std::memcpy(&three_[12 * a + 4 * v], xyzr + 4 * a, 4 * sizeof(float));
        corner_colours_[3 * a + v] = w;
      }
    }
  });
  // The same count again (the next frame of a trajectory) fills the buffers
  // GL has: new ones would be allocated and paged in afresh every frame.
  const GLsizeiptr bytes = static_cast<GLsizeiptr>(three_.size() * sizeof(float));
  const GLsizeiptr colours = static_cast<GLsizeiptr>(corner_colours_.size() * 4);
  // allocated_ starts at -1, which no count equals, so the first upload allocates.
  if (n == allocated_) {
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, bytes, three_.data());
    gl.BindBuffer(GL_ARRAY_BUFFER, colours_);
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, colours, corner_colours_.data());
  } else {
    gl.BufferData(GL_ARRAY_BUFFER, bytes, three_.data(), GL_DYNAMIC_DRAW);
    gl.BindBuffer(GL_ARRAY_BUFFER, colours_);
    gl.BufferData(GL_ARRAY_BUFFER, colours, corner_colours_.data(), GL_DYNAMIC_DRAW);
    allocated_ = n;
  }
  gl.BindBuffer(GL_ARRAY_BUFFER, static_cast<unsigned>(buf));
  n_ = n;
  xyzr_ = xyzr;
  // New positions make the kept list stale even when the view has not moved.
  found_ = false;
}

void Impostors::draw(float scale, bool persp) {
  if (n_ == 0) return;
  float mv[16], proj[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, mv);
  glGetFloatv(GL_PROJECTION_MATRIX, proj);
  GLint prog = 0, vao = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &prog);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
  // This saves only the enables changed below; program and vertex array are restored by hand.
  glPushAttrib(GL_ENABLE_BIT);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  gl.UseProgram(prog_);
  gl.UniformMatrix4fv(mv_, 1, GL_FALSE, mv);
  gl.UniformMatrix4fv(proj_, 1, GL_FALSE, proj);
  gl.Uniform1f(scale_, scale);
  gl.Uniform1f(persp_, persp ? 1.0f : 0.0f);
  gl.BindVertexArray(vao_);
  GLint view[4];
  glGetIntegerv(GL_VIEWPORT, view);
  // The hidden spheres are found again only when the view or the atoms change.
  const bool same = found_ && scale == scale_at_ && !std::memcmp(mv, mv_at_, sizeof mv) &&
                    !std::memcmp(proj, proj_at_, sizeof proj) && !std::memcmp(view, view_at_, sizeof view);
  const bool cull = n_ >= cullfrom_ && !persp;
  bool look = cull && !same;
  if (look && rest_ > 0) {
    // The last look found few hidden: drawing them all costs less than looking.
    --rest_;
    look = false;
    // With the list dropped, this draw sends all atoms instead of those an earlier view showed.
    found_ = false;
  }
  if (look) {
    found_ = hidden_.find(xyzr_, n_, scale, mv, proj, view, shown_);
    // With 100000 atoms and 80000 shown, 4 * 20000 is below 100000 and the next three looks are
    // skipped; with 75000 shown the sides are equal and none is.
    if (found_ && 4 * (static_cast<std::size_t>(n_) - shown_.size()) < static_cast<std::size_t>(n_))
      rest_ = kRestDraws;
    if (found_) {
      corners_.resize(3 * shown_.size());
      // Atom 5 becomes indices 15, 16, 17. In an indexed draw gl_VertexID is the index itself, so
      // the shader still finds its corner.
      for (std::size_t k = 0; k < shown_.size(); ++k)
        for (int v = 0; v < 3; ++v) corners_[3 * k + v] = 3 * shown_[k] + v;
    }
    std::memcpy(mv_at_, mv, sizeof mv);
    std::memcpy(proj_at_, proj, sizeof proj);
    std::memcpy(view_at_, view, sizeof view);
    scale_at_ = scale;
  }
  // The indices are read from client memory, as vao_ has no element buffer bound. An empty list is
  // a valid result: nothing is drawn and sent_ is 0.
  if (cull && found_) {
    // In the atoms' order, as drawing them all would meet them.
    if (!corners_.empty())
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(corners_.size()), GL_UNSIGNED_INT,
                     corners_.data());
    sent_ = static_cast<long long>(shown_.size());
  } else {
    // Also the way out when find gave no list.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(3 * n_));
    sent_ = n_;
  }
  gl.BindVertexArray(static_cast<unsigned>(vao));
  gl.UseProgram(static_cast<unsigned>(prog));
  glPopAttrib();
}

} // namespace zc::big
