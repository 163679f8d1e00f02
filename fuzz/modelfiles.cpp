// libFuzzer target of the model-file readers: one input is the six files of
// a model (data/fort3, fort1, fort12, fort2, param, and fort13 when present)
// separated by NUL bytes. Each is read as the programs read it; a model the
// readers accept then takes its first two frame steps. A refusal must be one
// line naming a model file; an accepted model must print no number that is
// not finite and reach finite energies. Anything else aborts, so libFuzzer
// reports it with the input.
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core.h"
#include "finite.h"
#include "glparam.h"

namespace {

struct Refused {};

const char* const kFiles[] = {"data/fort3", "data/fort1", "data/fort12",
                              "data/fort2", "data/param", "data/fort13"};
constexpr int kNFiles = sizeof kFiles / sizeof kFiles[0];

int capture = -1; // the file that takes both streams while a model is read
// The model's folder, and the fuzzer's own (whose corpus paths may be relative).
int modeldir = -1, owndir = -1;

void put(const char* path, const uint8_t* p, size_t n) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) abort();
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w <= 0) abort();
    p += w;
    n -= static_cast<size_t>(w);
  }
  close(fd);
}

std::string captured() {
  std::string text;
  char b[4096];
  lseek(capture, 0, SEEK_SET);
  for (ssize_t r; (r = read(capture, b, sizeof b)) > 0;) text.append(b, static_cast<size_t>(r));
  return text;
}

bool says_nonfinite(const std::string& text) {
  for (const char* bad : {"nan", "inf", "NAN", "INF", "NaN", "Inf"})
    if (text.find(bad) != std::string::npos) return true;
  return false;
}

// The last line: "<model file> : <problem>".
bool one_line_naming_a_file(const std::string& text) {
  if (text.empty() || text.back() != '\n') return false;
  const size_t start = text.rfind('\n', text.size() - 2);
  const std::string last = text.substr(start == std::string::npos ? 0 : start + 1);
  for (const char* f : kFiles)
    if (last.rfind(std::string(f) + " : ", 0) == 0) return true;
  return false;
}

// What a trajectory or an export of the model would print: positions in
// angstrom, velocities in m/s, the target.
bool finite_outputs() {
  const zc::State& s = zc::sim;
  const double len = s.Runit * 1e10, vel = s.Runit / s.Tunit;
  for (int i = 0; i < s.Nmole; ++i)
    for (double v : {s.X[i] * len, s.Y[i] * len, s.Z[i] * len, s.Vx[i] * vel, s.Vy[i] * vel,
                     s.Vz[i] * vel})
      if (!std::isfinite(v)) return false;
  return std::isfinite(s.Temp);
}

void run_model() {
  zc::State& s = zc::sim;
  s = zc::State{};
  zc::setpaths();
  double ex = 0, ey = 0, ez = 0;
  zc::glparam(ex, ey, ez);
  s.Ns = 0;
  zc::cmd0();
  zc::cmd1();
  s.Ns = 1;
  zc::cmd2();
  s.Ns = 2;
  zc::cmd3();
}

} // namespace

// The fuzz build's refusal: unwinds to the target instead of ending the process.
void zc::fail(const char* file, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  failline(file, fmt, ap);
  va_end(ap);
  throw Refused{};
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/zc-fuzz-XXXXXX";
  if (!mkdtemp(dir)) abort();
  owndir = open(".", O_RDONLY | O_DIRECTORY);
  modeldir = open(dir, O_RDONLY | O_DIRECTORY);
  if (owndir < 0 || modeldir < 0 || mkdirat(modeldir, "data", 0700) != 0) abort();
  capture = openat(modeldir, "streams", O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (capture < 0) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fchdir(modeldir) != 0) abort();
  size_t at = 0;
  for (int k = 0; k < kNFiles; ++k) {
    const void* nul = at < size ? std::memchr(data + at, 0, size - at) : nullptr;
    const size_t end = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
    if (k == kNFiles - 1 && at >= size)
      unlink(kFiles[k]); // no list of shown atoms: every atom shown
    else
      put(kFiles[k], data + at, end > at ? end - at : 0);
    at = end < size ? end + 1 : size;
  }

  std::fflush(stdout);
  std::fflush(stderr);
  const int out = dup(1), err = dup(2);
  if (ftruncate(capture, 0) != 0) abort();
  dup2(capture, 1);
  dup2(capture, 2);
  bool refused = false;
  try {
    run_model();
  } catch (const Refused&) {
    refused = true;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(out, 1);
  dup2(err, 2);
  close(out);
  close(err);

  if (fchdir(owndir) != 0) abort();
  const std::string text = captured();
  if (refused) {
    if (!one_line_naming_a_file(text)) {
      std::fprintf(stderr, "refusal without its line:\n%s", text.c_str());
      abort();
    }
  } else if (says_nonfinite(text) || !zc::finite_energies() || !finite_outputs()) {
    std::fprintf(stderr, "an accepted model lost its numbers:\n%s", text.c_str());
    abort();
  }
  return 0;
}
