/*
 * Fills the shared table gl with functions looked up by name in the current context, so a context
 * must be current before loadgl, and loadgl must return true before anything calls through the
 * table.
 */
#include "glproc.h"

#include <cstdio>

#include "glprocaddress.h"

namespace zc::big {

GLProcs gl;

namespace {

// F is deduced from the table's member, so the cast gives each pointer its own signature.
template <class F> bool get(F& f, const char* name, std::string& err) {
  f = reinterpret_cast<F>(glprocaddress(name));
  if (!f) err = std::string("the GL library has no ") + name;
  return f != nullptr;
}

} // namespace

bool loadgl(std::string& err) {
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0, minor = 0;
  // A string starting with 4.6 gives 46 and passes, 3.2 gives 32 and fails; v is null when no
  // context is current.
  if (!v || std::sscanf(v, "%d.%d", &major, &minor) != 2 || major * 10 + minor < 33) {
    err = std::string("GL 3.3 is needed, the context has ") + (v ? v : "none");
    return false;
  }
  // The chain stops at the first function missing, so err names that one and the entries after it
  // keep what they held.
  return get(gl.CreateShader, "glCreateShader", err) &&
         get(gl.ShaderSource, "glShaderSource", err) &&
         get(gl.CompileShader, "glCompileShader", err) &&
         get(gl.GetShaderiv, "glGetShaderiv", err) &&
         get(gl.GetShaderInfoLog, "glGetShaderInfoLog", err) &&
         get(gl.DeleteShader, "glDeleteShader", err) &&
         get(gl.CreateProgram, "glCreateProgram", err) &&
         get(gl.AttachShader, "glAttachShader", err) &&
         get(gl.LinkProgram, "glLinkProgram", err) &&
         get(gl.GetProgramiv, "glGetProgramiv", err) &&
         get(gl.GetProgramInfoLog, "glGetProgramInfoLog", err) &&
         get(gl.UseProgram, "glUseProgram", err) &&
         get(gl.GetUniformLocation, "glGetUniformLocation", err) &&
         get(gl.UniformMatrix4fv, "glUniformMatrix4fv", err) &&
         get(gl.Uniform1f, "glUniform1f", err) &&
         get(gl.GenBuffers, "glGenBuffers", err) && get(gl.BindBuffer, "glBindBuffer", err) &&
         get(gl.BufferData, "glBufferData", err) &&
         get(gl.BufferSubData, "glBufferSubData", err) &&
         get(gl.GenVertexArrays, "glGenVertexArrays", err) &&
         get(gl.BindVertexArray, "glBindVertexArray", err) &&
         get(gl.VertexAttribPointer, "glVertexAttribPointer", err) &&
         get(gl.EnableVertexAttribArray, "glEnableVertexAttribArray", err);
}

} // namespace zc::big
