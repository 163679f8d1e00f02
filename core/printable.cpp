// Escaping of user text in messages.
#include "printable.h"

#include <cstdio>

namespace zc {

std::string printable(std::string_view text) {
  std::string r;
  const std::size_t n = text.size() < SHOWNMAX ? text.size() : SHOWNMAX;
  for (std::size_t i = 0; i < n; ++i) {
    // Through unsigned char, since a negative plain char would be sign-extended and \x%02x would
    // print more than two digits.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      r += "\\\\";
    } else if (c >= 0x20 && c < 0x7f) {
      r += static_cast<char>(c);
    } else {
      // Room for backslash, x, two digits and the terminating null.
      char b[5];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      r += b;
    }
  }
  if (text.size() > n) r += "...";
  return r;
}

} // namespace zc
