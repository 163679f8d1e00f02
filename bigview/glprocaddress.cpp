#include "glprocaddress.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdint>
#else
#include <GL/glx.h>
#endif

namespace zc::big {

#ifdef _WIN32

// wglGetProcAddress knows only what lies beyond GL 1.1, and some drivers
// answer a small number instead of null for a name they lack; opengl32.dll
// exports GL 1.1 itself.
GLFunction glprocaddress(const char* name) {
  const PROC p = wglGetProcAddress(name);
  const auto v = reinterpret_cast<std::intptr_t>(p);
  if (p && v != 1 && v != 2 && v != 3 && v != -1) return reinterpret_cast<GLFunction>(p);
  const HMODULE gl = GetModuleHandleA("opengl32.dll");
  return gl ? reinterpret_cast<GLFunction>(GetProcAddress(gl, name)) : nullptr;
}

#else

GLFunction glprocaddress(const char* name) {
  return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
}

#endif

} // namespace zc::big
