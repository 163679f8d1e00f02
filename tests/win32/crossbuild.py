"""Makes (or refreshes) the mingw-w64 cross-build that the Wine tests run, and a
native headless runner with the Win32 build's double-precision pi to compare
it with; both with the bit-identity record's digests printed (record_digests).
Status 77 when mingw-w64 or Wine is missing."""

import os
import shutil
import subprocess
import sys

from winetools import BUILD, NATIVE_DPI, SKIP, SOURCE, WINE


def cmake(*args):
    print("+ cmake " + " ".join(args), flush=True)
    subprocess.run(["cmake", *args], check=True)


def configure(build, *options):
    cache = os.path.join(build, "CMakeCache.txt")
    if stale(cache):
        os.remove(cache)
        shutil.rmtree(os.path.join(build, "CMakeFiles"), ignore_errors=True)
    if not os.path.exists(cache):
        cmake("-S", SOURCE, "-B", build, *options)


def stale(cache):
    """A cross-build configured before the toolchain took the posix-thread
    compiler (the win32-thread one has no std::thread)."""
    if not os.path.exists(cache) or not shutil.which("x86_64-w64-mingw32-g++-posix"):
        return False
    with open(cache) as f:
        text = f.read()
    return "CMAKE_TOOLCHAIN_FILE" in text and "ZC_MINGW_POSIX_CXX:" not in text


def main():
    if not shutil.which("x86_64-w64-mingw32-g++") or not WINE:
        print("skipped: needs x86_64-w64-mingw32-g++ and wine")
        return SKIP
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 2))
    configure(BUILD, "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(SOURCE, "cmake/mingw-w64-x86_64.cmake"))
    cmake("-S", SOURCE, "-B", BUILD, "-DZC_RECORD_DIGESTS=ON")
    cmake("--build", BUILD, "-j", jobs)
    targets = subprocess.run(["cmake", "--build", BUILD, "--target", "help"], check=True,
                             stdout=subprocess.PIPE, text=True).stdout
    for probe in ("auxprobe", "readatprobe"):
        if probe in targets:
            cmake("--build", BUILD, "-j", jobs, "--target", probe)
    configure(NATIVE_DPI, "-DZC_DOUBLE_PI=ON", "-DZC_CORE_ONLY=ON", "-DZC_TESTS=OFF",
              "-DZC_BENCH=OFF")
    cmake("-S", SOURCE, "-B", NATIVE_DPI, "-DZC_RECORD_DIGESTS=ON")
    cmake("--build", NATIVE_DPI, "-j", jobs, "--target", "zarncarbon-batch", "record_digests")
    return 0


if __name__ == "__main__":
    sys.exit(main())
