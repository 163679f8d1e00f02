// MPFR's values of the functions crmath.h rounds correctly, and what the
// checks need to know of each argument: the fast path's double-double and
// error bound, and how close the exact value lies to a rounding midpoint.
#pragma once

#include <cstdint>
#include <vector>

namespace zcmp {

enum class Fn { Exp, Log, Pow, Powi, Sin, Cos, Acos };

struct Arg {
  Fn f;
  double x, y; // y: pow's exponent
  int n;       // powi's exponent
};

// crmath's value.
double crvalue(const Arg& a);
// The exact value rounded to the nearest double (ties to even), subnormals
// and overflow included.
double reference(const Arg& a);
// |exact - h - l|, and the distance of the exact value from the nearest
// rounding midpoint in units of the spacing of doubles there.
double ddgap(const Arg& a, double h, double l);
double midgap(const Arg& a);
// The same distance, absolute (relative = false).
double midgapabs(const Arg& a, bool relative);
// The fast path's double-double h + l and the bound on its error the
// analysis in crmath.h states (false where the fast path does not run), and
// whether the fast path itself decides.
bool fastdd(const Arg& a, double& h, double& l, double& err);
bool fastdecides(const Arg& a);

// Arguments of one kind, drawn with a seed.
struct Range {
  const char* name;
  std::vector<Arg> (*draw)(std::uint64_t seed, int n);
};
// The ranges the core and the stress solver call the functions over, and
// the whole ranges.
const std::vector<Range>& potentialranges();
const std::vector<Range>& wideranges();

const char* name(Fn f);
// Sets MPFR's exponent range for doubles; call once in every thread before
// the others.
void init();

} // namespace zcmp
