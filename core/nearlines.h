// The reversed near entries and the near entries as lines, four entries to a
// value (simd4.h): exact negations and copies, the same bits as entry by
// entry.
#pragma once

namespace zc {

// For entries p < n of the fields x, y, z (vector), r (length) and hx, hy, hz
// (direction): the reversed entry n + p gets -x, -y, -z; the lines of both,
// at pos + 4e (x, y, z, r) and dir + 4e (hx, hy, hz, 0), are filled.
struct NearFields {
  double *x, *y, *z;
  const double *r, *hx, *hy, *hz;
};

void nearlines(int n, const NearFields& t, double* pos, double* dir);

} // namespace zc
