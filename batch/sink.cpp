#include "sink.h"

namespace zc {

std::string vformat(const char* fmt, va_list ap) {
  va_list again;
  va_copy(again, ap);
  char b[512];
  const int n = std::vsnprintf(b, sizeof b, fmt, ap);
  std::string out;
  if (n < 0) {
    out.push_back('?');
  } else if (n < static_cast<int>(sizeof b)) {
    out.append(b, static_cast<std::size_t>(n));
  } else {
    // The terminating zero goes into the string's own spare element.
    out.resize(static_cast<std::size_t>(n));
    std::vsnprintf(out.data(), out.size() + 1, fmt, again);
  }
  va_end(again);
  return out;
}

} // namespace zc
