// The Gear predictor and corrector over one axis of every atom, four atoms
// to an instruction where the processor allows, with the bits of the
// atom-by-atom form (each value is its own sum, in the written order).
#pragma once

namespace zc {

// Predicts x and v from the history a1 (oldest) to a3 with the rows 1 to 3
// of af, writes the predicted acceleration to p, and moves the history on
// (a1 = a2, a2 = a3), for atoms 0 to n - 1.
void gearpredict(int n, const double (&af)[6][6], double* x, double* v, double* a1, double* a2,
                 const double* a3, double* p);

// Corrects x, v and a3 by the difference d = f - p: x + c1 d, v + c2 d, p + c3 d.
void gearcorrect(int n, double c1, double c2, double c3, const double* f, const double* p,
                 double* x, double* v, double* a3);

} // namespace zc
