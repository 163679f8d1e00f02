# The libraries the build needs, looked for up front so that a missing one
# stops configuration with one line naming the Debian package that has it.

function(zc_missing what package)
  # Short enough that CMake does not wrap it.
  message(FATAL_ERROR "${what} not found: install the Debian package ${package}")
endfunction()

if(NOT ZC_CORE_ONLY AND NOT WIN32)
  find_package(OpenGL QUIET COMPONENTS OpenGL GLX)
  if(NOT OPENGL_INCLUDE_DIR)
    zc_missing("OpenGL headers" libgl-dev)
  endif()
  if(NOT OpenGL_OpenGL_FOUND)
    zc_missing(libOpenGL libopengl-dev)
  endif()
  if(NOT OpenGL_GLX_FOUND)
    zc_missing(GLX libglx-dev)
  endif()
  if(NOT OPENGL_GLU_FOUND)
    zc_missing(GLU libglu1-mesa-dev)
  endif()
  find_package(GLUT QUIET)
  if(NOT GLUT_FOUND)
    zc_missing(freeglut freeglut3-dev)
  endif()
  find_package(X11 QUIET)
  if(NOT X11_FOUND)
    zc_missing(Xlib libx11-dev)
  endif()
endif()

# A cross-build takes GoogleTest from its sources (tests/CMakeLists.txt).
if(ZC_TESTS AND NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    zc_missing(GoogleTest libgtest-dev)
  endif()
  if(NOT TARGET GTest::gmock)
    zc_missing(GoogleMock libgmock-dev)
  endif()
endif()

if(ZC_BENCH AND NOT ZC_SANITIZE AND NOT WIN32)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    zc_missing("Google Benchmark" libbenchmark-dev)
  endif()
endif()

# The Win32 programs read files and follow engines on threads of their own:
# mingw-w64 with the win32 thread model has no std::thread.
if(WIN32)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -std=c++20)
  check_cxx_source_compiles("#include <thread>
int main() { std::thread t([] {}); t.join(); }" ZC_HAVE_STD_THREAD)
  unset(CMAKE_REQUIRED_FLAGS)
  if(NOT ZC_HAVE_STD_THREAD)
    zc_missing("std::thread (mingw-w64 with posix threads)" g++-mingw-w64-x86-64-posix)
  endif()
endif()
