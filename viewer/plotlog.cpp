// The plots' CSV: one row per frame step held, the target and any value that
// is not finite left empty, so that no NaN is ever printed.
#include "plotlog.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace zc {

namespace {

void put(std::FILE* f, const char* fmt, double v) {
  std::fputc(',', f);
  if (std::isfinite(v)) std::fprintf(f, fmt, v);
}

} // namespace

bool writeplotlog(const History& h, const char* path, std::string& why) {
  const std::string tmp = std::string(path) + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) {
    why = std::strerror(errno);
    return false;
  }
  errno = 0;
  std::fprintf(f, "step,time_s,T_K,target_K,Etot_eV,Ep_eV,Ek_eV,P_GPa\n");
  for (int k = 0; k < h.n; ++k) {
    const int i = (h.head - h.n + k + HISTMAX) % HISTMAX;
    std::fprintf(f, "%d", h.steps[i]);
    put(f, "%.10e", h.t[i]);
    put(f, "%.6f", h.T[i]);
    put(f, "%.6f", h.target[i]);
    put(f, "%.12e", h.E[i]);
    put(f, "%.12e", h.Ep[i]);
    put(f, "%.12e", h.Ek[i]);
    put(f, "%.10e", h.P[i]);
    std::fputc('\n', f);
  }
  bool ok = std::fflush(f) == 0 && !std::ferror(f);
  int err = errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    err = errno;
  }
  std::error_code ec;
  if (ok) {
    std::filesystem::rename(tmp, path, ec);
    if (!ec) return true;
    why = ec.message();
  } else {
    why = std::strerror(err ? err : EIO);
  }
  std::filesystem::remove(tmp, ec);
  return false;
}

} // namespace zc
