// Tokens and numbers of trajectory text, with no locale and no allocation.
#include <charconv>
#include <cstdio>

#include "layout.h"

namespace zc::frames {

// from_chars takes no leading '+', so it is dropped first, and the pointer test refuses a token
// such as 1.5x. inf and nan do parse, so callers must test for finite values themselves.
bool tonumber(std::string_view t, double& v) {
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// A number too large for long long gives an error code and so false.
bool toint(std::string_view t, long long& v) {
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

bool split(std::string_view line, std::string_view* tok, int max, int& n) {
  n = 0;
  const char* p = line.data();
  const char* e = p + line.size();
  while (p < e) {
    while (p < e && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
    if (p == e) break;
    const char* b = p;
    while (p < e && *p != ' ' && *p != '\t' && *p != '\r') ++p;
    // Tested only once another token is found, so exactly max tokens with blanks after them pass.
    if (n == max) return false;
    tok[n++] = std::string_view(b, p - b);
  }
  return true;
}

std::string shown(std::string_view t) {
  std::string out;
  std::size_t k = 0;
  for (; k < t.size() && k < 48; ++k) {
    const unsigned char c = static_cast<unsigned char>(t[k]);
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      // The cut counts characters of the input: a tab counts once but prints as \x09.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  if (k < t.size()) out += "...";
  return out;
}

} // namespace zc::frames
