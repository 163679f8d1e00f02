"""The carbon-carbon bond-order term as LAMMPS parameter files: tersoff/mod,
exact wherever no carbon-carbon distance lies between R1 and R2 (its cutoff
function differs there), and plain tersoff, which shares our cutoff function
and is exact for a lone pair at any distance. With

  eta = 1, n = 1/(2 delta), alpha = 0, h = -1, c1 = a0, c2 = a0 c0^2/d0^2,
  c3 = d0^2, c4 = 0, A = VR0 exp(lamR Re), B = VA0 exp(lamA Re),
  lambda1 = lamR, lambda2 = lamA, R = (R1 + R2)/2, D = (R2 - R1)/2.

Standalone, so the LAMMPS peer tests can run it as a script:
    tersoff.py mod|plain DE S BETA RE R1 R2 DELTA A0 C02 D02
prints the file for those parameters (eV and angstrom)."""

import math
import sys

NAMES = ("de", "s", "beta", "re", "r1", "r2", "delta", "a0", "c02", "d02")

# Parameter set I, carbon-carbon, in eV and angstrom.
BRENNER_I = dict(zip(NAMES, (6.325, 1.29, 1.5, 1.315, 1.7, 2.0, 0.80469, 0.011304, 361.0, 6.25)))


def _pair(p):
    vr0 = p["de"] / (p["s"] - 1.0)
    va0 = p["de"] * p["s"] / (p["s"] - 1.0)
    lamr = math.sqrt(2.0 * p["s"]) * p["beta"]
    lama = math.sqrt(2.0 / p["s"]) * p["beta"]
    return vr0, va0, lamr, lama


def tersoff_mod(p=BRENNER_I):
    vr0, va0, lamr, lama = _pair(p)
    return ("# beta alpha h eta beta_ters lam2 B R D lam1 A n c1 c2 c3 c4 c5\n"
            "C C C 1.0 0.0 -1.0 1.0 1.0 %.17g %.17g %.17g %.17g %.17g %.17g %.17g "
            "%.17g %.17g %.17g 0.0 0.0\n"
            % (lama, va0 * math.exp(lama * p["re"]), (p["r1"] + p["r2"]) / 2,
               (p["r2"] - p["r1"]) / 2, lamr, vr0 * math.exp(lamr * p["re"]),
               1.0 / (2.0 * p["delta"]), p["a0"], p["a0"] * p["c02"] / p["d02"], p["d02"]))


def tersoff_plain(p=BRENNER_I):
    vr0, va0, lamr, lama = _pair(p)
    return ("# m gamma lam3 c d costheta0 n beta lam2 B R D lam1 A\n"
            "C C C 3.0 %.17g 0.0 %.17g %.17g -1.0 1.0 1.0 %.17g %.17g %.17g %.17g %.17g "
            "%.17g\n"
            % (p["a0"], math.sqrt(p["c02"]), math.sqrt(p["d02"]), lama,
               va0 * math.exp(lama * p["re"]), (p["r1"] + p["r2"]) / 2,
               (p["r2"] - p["r1"]) / 2, lamr, vr0 * math.exp(lamr * p["re"])))


def main(argv):
    forms = {"mod": tersoff_mod, "plain": tersoff_plain}
    if len(argv) != 1 + len(NAMES) or argv[0] not in forms:
        print("usage: tersoff.py mod|plain " + " ".join(n.upper() for n in NAMES),
              file=sys.stderr)
        return 2
    try:
        p = dict(zip(NAMES, (float(x) for x in argv[1:])))
    except ValueError as e:
        print("tersoff.py: %s" % e, file=sys.stderr)
        return 2
    sys.stdout.write(forms[argv[0]](p))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
