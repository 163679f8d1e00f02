# Cross-build of the Win32 programs with mingw-w64 (Debian: g++-mingw-w64-x86-64).
# MSYS2's MINGW64 environment on Windows has the same prefixed compilers, so the
# file serves there too; ZC_MINGW_PREFIX names other ones (e.g. empty for plain g++).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

if(NOT DEFINED ZC_MINGW_PREFIX)
  set(ZC_MINGW_PREFIX x86_64-w64-mingw32-)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZC_MINGW_PREFIX)

# The viewer's file readers and IMD client need std::thread: Debian's default
# mingw-w64 compilers use the win32 thread model, which has none, so take the
# posix-thread ones beside them (winpthreads linked in statically). MSYS2's
# compilers use posix threads already and have no suffixed names.
find_program(ZC_MINGW_POSIX_CXX ${ZC_MINGW_PREFIX}g++-posix)
if(ZC_MINGW_POSIX_CXX)
  set(ZC_MINGW_THREADS -posix)
else()
  set(ZC_MINGW_THREADS "")
endif()
set(CMAKE_C_COMPILER ${ZC_MINGW_PREFIX}gcc${ZC_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${ZC_MINGW_PREFIX}g++${ZC_MINGW_THREADS})
set(CMAKE_RC_COMPILER ${ZC_MINGW_PREFIX}windres)

if(ZC_MINGW_PREFIX AND EXISTS /usr/x86_64-w64-mingw32)
  set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
endif()

# The Win32 program differs from the X11 one in its double-precision pi.
set(ZC_DOUBLE_PI ON CACHE BOOL "Use a double-precision pi in the cutoff function and the stress solver" FORCE)

# C99 printf and scanf (two-digit exponents) rather than the old msvcrt ones, so the text
# output matches the X11 program's; and no runtime DLLs beside the system's own.
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

