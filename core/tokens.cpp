// Token reader of the model files, naming the file and the value on every failure.
#include "tokens.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "core.h"
#include "infile.h"
#include "printable.h"

namespace zc {

// The whole file is split here, so later reads only walk tok_ and never touch the file again.
Tokens::Tokens(const char* path) : path_(path) {
  std::istringstream in(readfile(path));
  std::string t;
  while (in >> t) tok_.push_back(t);
}

bool Tokens::exists(const char* path) { return checkfile(path); }

// The token is consumed before the caller has parsed it. The reference stays good because tok_ is
// filled only in the constructor.
const std::string& Tokens::next(const char* what) {
  if (atend()) fail(path_.c_str(), "file ends before %s.", what);
  return tok_[pos_++];
}

int Tokens::geti(const char* what) {
  const std::string& t = next(what);
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(t.c_str(), &end, 10);
  if (end == t.c_str() || *end != '\0')
    fail(path_.c_str(), "%s: '%s' is not an integer.", what, printable(t).c_str());
  // A 32-bit long reports overflow only through errno, which strtol sets but never clears, hence
  // the reset above. A 64-bit long holds 3000000000 without an error, so the int bounds are tested
  // too.
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
    fail(path_.c_str(), "%s: '%s' is out of range.", what, printable(t).c_str());
  return static_cast<int>(v);
}

double Tokens::getd(const char* what) {
  const std::string& t = next(what);
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  if (end == t.c_str() || *end != '\0')
    fail(path_.c_str(), "%s: '%s' is not a number.", what, printable(t).c_str());
  // strtod takes inf and nan as whole tokens and turns 1e999 into infinity, so the test above lets
  // them through.
  if (!std::isfinite(v))
    fail(path_.c_str(), "%s: '%s' is not a finite number.", what, printable(t).c_str());
  return v;
}

void Tokens::label() {
  if (!atend()) ++pos_;
}

} // namespace zc
