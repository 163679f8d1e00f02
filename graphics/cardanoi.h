// Principal stresses and directions of a symmetric stress tensor, in closed
// form (the trigonometric Cardano solution of its characteristic cubic).
#pragma once

namespace zc {

// In: the tensor's xx, yy, zz, xy, yz, zx components. Out: s1 <= s2 <= s3 and
// the unit directions e1, e2, e3 of s1, s2, s3, orthonormal. A tensor whose
// three principal stresses coincide (the zero tensor, any multiple of the
// identity) gives s1 = s2 = s3 = its mean normal stress and the coordinate
// axes; no finite input gives a result that is not a number.
void cardanoi(double sxx, double syy, double szz, double sxy, double syz, double szx,
              double* s1, double* s2, double* s3, double* e1x, double* e1y, double* e1z,
              double* e2x, double* e2y, double* e2z, double* e3x, double* e3y, double* e3z);

} // namespace zc
