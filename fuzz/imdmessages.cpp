// libFuzzer target for the IMD message parser, fed as the client's reader
// feeds it: the first byte picks the model's atom count, the rest is the
// engine's stream (handshake, session information, then messages). Any bytes
// end in a one-line refusal, or in frames of finite numbers of the session's
// shape; no body is read past what its header allows. Anything else traps.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "imdwire.h"

namespace {

void check_line(const std::string& why) {
  if (why.empty() || why.find('\n') != std::string::npos) std::abort();
}

bool finite(const std::vector<float>& v) {
  for (float x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 + zc::IMD_HEADERSIZE) return 0;
  zc::ImdSession s;
  s.natoms = 1 + data[0] % 8;
  const int natoms = s.natoms;
  const uint8_t* p = data + 1;
  const uint8_t* end = data + size;
  std::string why;
  if (!zc::imd_handshake(p, s, why)) {
    check_line(why);
    return 0;
  }
  s.natoms = natoms;
  p += zc::IMD_HEADERSIZE;
  zc::ImdHeader h;
  if (s.version >= 3) {
    if (end - p < static_cast<std::ptrdiff_t>(zc::IMD_HEADERSIZE)) return 0;
    if (!zc::imd_header(p, s, true, h, why)) {
      check_line(why);
      return 0;
    }
    p += zc::IMD_HEADERSIZE;
    if (static_cast<std::size_t>(end - p) < h.body) return 0;
    if (!zc::imd_sessioninfo(p, h.body, s, why)) {
      check_line(why);
      return 0;
    }
    p += h.body;
  }
  zc::ImdFrame f;
  zc::imd_shape(s, f);
  const std::size_t nx = f.x.size(), nv = f.v.size(), nf = f.f.size();
  const std::size_t cap = zc::imd_maxbody(s);
  zc::ImdAssembly a;
  while (end - p >= static_cast<std::ptrdiff_t>(zc::IMD_HEADERSIZE)) {
    if (!zc::imd_header(p, s, false, h, why)) {
      check_line(why);
      return 0;
    }
    if (h.body > cap) std::abort();
    p += zc::IMD_HEADERSIZE;
    if (static_cast<std::size_t>(end - p) < h.body) return 0; // cut short
    const zc::ImdPart part = zc::imd_message(s, a, h, p, f, why);
    if (part == zc::ImdPart::Error) {
      check_line(why);
      return 0;
    }
    p += h.body;
    if (f.x.size() != nx || f.v.size() != nv || f.f.size() != nf) std::abort();
    if (part == zc::ImdPart::Frame) {
      if (!finite(f.x) || !finite(f.v) || !finite(f.f) || !std::isfinite(f.dt) || !std::isfinite(f.time))
        std::abort();
      for (float b : f.box)
        if (!std::isfinite(b)) std::abort();
    }
  }
  return 0;
}
