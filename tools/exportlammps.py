#!/usr/bin/env python3
"""Write a LAMMPS run (data.lmp, in.lmp) with the KIM model zarncarbon_C_Cu
for any structure that ASE reads, of any size: carbon and copper atoms, a
second carbon body chosen by tag, type column or index range, periodic axes
from the file or the options, velocities from the file or drawn at a
temperature. The input script comes from zarncarbon-batch --lammps-script, so
that it is the one the runner's own export writes."""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zcmodel.constants import BOLTZ, TMAS, UNITM  # noqa: E402
from zcmodel.errors import Refusal, refuse  # noqa: E402

ELEMENTS = {"C": 6, "Cu": 29}
MASS_TOL = 0.1      # amu: a LAMMPS type's mass names its element
CHUNK = 100000      # atoms formatted (and velocities drawn) at a time
LEAST_OPEN = 24.0   # A: an open axis's box is never thinner (LAMMPS's neighbour bins)
HERE = os.path.dirname(os.path.abspath(__file__))


def parse_args(argv):
    p = argparse.ArgumentParser(
        prog="exportlammps.py", description=__doc__.split("\n\n")[0],
        epilog="The KIM model must be installed (cmake --install build) or "
               "KIM_API_PORTABLE_MODELS_DIR must point at build/kim-collection.")
    p.add_argument("file", help="structure file (any format ASE reads)")
    p.add_argument("-o", "--output", required=True, metavar="DIR",
                   help="directory for data.lmp and in.lmp (made if missing)")
    p.add_argument("--format", help="ASE format name, when the file name does not tell")
    p.add_argument("--types", help="element of each type of a LAMMPS data file without "
                   "masses, e.g. C,Cu")
    p.add_argument("--second-body", metavar="SEL",
                   help="carbon atoms of the second body (LAMMPS type 2, KIM species user01): "
                   "tag=N (ASE tags), type=N (the file's type column, e.g. zarncarbon's XYZ), "
                   "index=A:B[,C:D...] (atom numbers from 0, B excluded)")
    p.add_argument("--pbc", nargs=3, type=int, metavar=("X", "Y", "Z"),
                   help="1 periodic, 0 open, per axis (default: the file's)")
    p.add_argument("--temp", type=float, metavar="K",
                   help="Maxwell-Boltzmann velocities at K, zero momentum per body "
                   "(default: the file's velocities, or rest)")
    p.add_argument("--seed", type=int, default=1, help="seed of the velocities (default 1)")
    p.add_argument("--dt", type=float, default=0.25, metavar="FS",
                   help="time step in fs (default 0.25)")
    p.add_argument("--steps", type=int, default=1000, help="steps of the run (default 1000)")
    p.add_argument("--every", type=int, default=10, metavar="N",
                   help="steps between thermo lines and thermostat actions (default 10)")
    p.add_argument("--dump", type=int, default=1000, metavar="N",
                   help="steps between trajectory frames (default 1000)")
    p.add_argument("--thermostat", choices=("off", "fixed", "ramp"), default="off")
    p.add_argument("--target", type=float, default=0.0, metavar="K",
                   help="thermostat target, or the ramp's start (K)")
    p.add_argument("--rate", type=float, default=0.0, metavar="K/PS",
                   help="ramp rate in K per ps")
    p.add_argument("--batch", metavar="PATH",
                   help="zarncarbon-batch to write in.lmp with (default: $ZC_BATCH, then "
                   "build-run/ and build/ of this source tree, then PATH)")
    return p.parse_args(argv)


def find_batch(given):
    for c in (given, os.environ.get("ZC_BATCH"),
              os.path.join(HERE, "..", "build-run", "zarncarbon-batch"),
              os.path.join(HERE, "..", "build", "zarncarbon-batch")):
        if c and os.path.isfile(c) and os.access(c, os.X_OK):
            return c
        if c and c == given:
            refuse("%s: no such program" % given)
    found = shutil.which("zarncarbon-batch")
    if not found:
        refuse("zarncarbon-batch not found: build it, or name it with --batch")
    return found


def read_structure(path, fmt, types):
    try:
        import ase.io
    except ImportError:
        refuse("ASE is needed to read structure files (Debian: python3-ase)")
    kw = {}
    lammps = fmt == "lammps-data" or (fmt is None and path.endswith((".lmp", ".data")))
    if lammps:
        fmt = "lammps-data"
        kw["style"] = "atomic"
        if types:
            try:
                kw["Z_of_type"] = {k + 1: ELEMENTS[t] for k, t in enumerate(types.split(","))}
            except KeyError as e:
                refuse("--types: %s is neither C nor Cu" % e)
    if not os.path.isfile(path):
        refuse("%s: no such file" % path)
    try:
        atoms = ase.io.read(path, format=fmt, **kw)
    except Exception as e:  # ASE raises whatever its readers raise
        first = str(e).splitlines()[0] if str(e) else type(e).__name__
        refuse("%s: cannot be read as a structure (%s)" % (path, first))
    if isinstance(atoms, list):
        atoms = atoms[-1]
    if lammps and not types:
        # A LAMMPS data file numbers its types; their masses tell the elements.
        if "masses" not in atoms.arrays:
            refuse("%s: LAMMPS data without masses; name the types with --types, e.g. C,Cu"
                   % path)
        import numpy as np
        m = atoms.get_masses()
        z = np.zeros(len(atoms), dtype=int)
        for e, em in (("C", 12.011), ("Cu", 63.546)):
            z[np.abs(m - em) <= MASS_TOL] = ELEMENTS[e]
        if (z == 0).any():
            i = int(np.argmax(z == 0))
            refuse("%s: atom %d has mass %g, neither carbon nor copper" % (path, i + 1, m[i]))
        atoms.set_atomic_numbers(z)
    return atoms


def lammps_types(atoms, sel, path):
    """1 carbon of the first body, 2 of the second, 3 copper."""
    import numpy as np
    z = atoms.arrays["numbers"]
    bad = np.flatnonzero((z != 6) & (z != 29))
    if len(bad):
        refuse("%s: atom %d is %s; only carbon and copper are known to the model"
               % (path, bad[0] + 1, atoms[int(bad[0])].symbol))
    t = np.where(z == 29, 3, 1).astype(np.int8)
    if not sel:
        return t
    kind, _, value = sel.partition("=")
    second = np.zeros(len(atoms), dtype=bool)
    try:
        if kind == "tag":
            second = atoms.get_tags() == int(value)
        elif kind == "type":
            if "type" not in atoms.arrays:
                refuse("%s: --second-body type=: the file has no type column" % path)
            second = atoms.arrays["type"] == int(value)
        elif kind == "index":
            for part in value.split(","):
                a, _, b = part.partition(":")
                a, b = int(a), int(b)
                if not 0 <= a < b <= len(atoms):
                    refuse("--second-body: %d:%d is not a range within 0:%d" % (a, b, len(atoms)))
                second[a:b] = True
        else:
            refuse("--second-body: '%s' is none of tag=N, type=N, index=A:B" % sel)
    except ValueError:
        refuse("--second-body: '%s' does not give whole numbers" % sel)
    if (second & (z != 6)).any():
        refuse("--second-body: atom %d is not carbon" % (np.argmax(second & (z != 6)) + 1))
    if not second.any():
        refuse("--second-body: '%s' selects no atom" % sel)
    t[second] = 2
    return t


def box(atoms, pbc, path):
    """Bounds per axis (A); the atoms' own positions are wrapped into periodic ones."""
    import numpy as np
    cell = atoms.get_cell()
    lengths = cell.lengths()
    diag = np.diag(np.diag(cell[:]))
    if pbc.any() and np.abs(cell[:] - diag).max() > 1e-6 * max(lengths.max(), 1.0):
        refuse("%s: the cell is not a box along x, y and z" % path)
    pos = atoms.arrays["positions"]
    if not np.isfinite(pos).all():
        refuse("%s: a position is not a finite number" % path)
    bounds = []
    for a in range(3):
        if pbc[a]:
            L = float(cell[a, a])
            if not L > 0:
                refuse("%s: axis %s is periodic but the cell has no edge along it"
                       % (path, "xyz"[a]))
            x = pos[:, a] % L
            x[x >= L] -= L
            pos[:, a] = x
            bounds.append((0.0, L))
        else:
            lo, hi = float(pos[:, a].min()) - 1.0, float(pos[:, a].max()) + 1.0
            if hi - lo < LEAST_OPEN:
                mid = (lo + hi) / 2
                lo, hi = mid - LEAST_OPEN / 2, mid + LEAST_OPEN / 2
            bounds.append((lo, hi))
    return bounds, pos


def file_velocities(atoms):
    """velocity(s, e) in A/ps of atoms s..e-1, or None. zarncarbon's own extended
    XYZ carries "velo" in A/fs; ASE's files carry momenta."""
    import ase.units
    if "velo" in atoms.arrays:
        velo = atoms.arrays["velo"]
        return lambda s, e: velo[s:e] * 1e3
    if "momenta" in atoms.arrays:
        p, m = atoms.arrays["momenta"], atoms.get_masses()
        return lambda s, e: p[s:e] / m[s:e, None] * (ase.units.fs * 1e3)
    return None


class Thermal:
    """Maxwell-Boltzmann velocities at temp for each body (type), zero momentum
    each, scaled so that zarncarbon measures temp exactly: (2/3) sum(1/2 m v^2) /
    (k N) with its mass unit and Boltzmann constant. Drawn CHUNK atoms at a time
    from generators of their own, twice: once for the sums, once to write."""

    def __init__(self, types, temp, seed):
        import numpy as np
        self.types, self.temp, self.seed = types, temp, seed
        self.mass = np.array([0.0, TMAS[1], TMAS[2], TMAS[4]]) * UNITM  # kg per type
        n = np.zeros(4)
        mw, mw2 = np.zeros((4, 3)), np.zeros(4)
        for s in range(0, len(types), CHUNK):
            t, w = self.draw(s)
            for b in (1, 2, 3):
                on = t == b
                mw[b] += self.mass[b] * w[on].sum(axis=0)
                mw2[b] += self.mass[b] * (w[on] ** 2).sum()
                n[b] += on.sum()
        self.vc, self.f = np.zeros((4, 3)), np.zeros(4)
        for b in (1, 2, 3):
            if n[b] < 2:
                continue  # one atom of a body cannot move at zero momentum
            self.vc[b] = mw[b] / (self.mass[b] * n[b])
            ek = 0.5 * (mw2[b] - self.mass[b] * n[b] * (self.vc[b] ** 2).sum())
            if ek > 0:
                self.f[b] = np.sqrt(temp / ((2.0 / 3.0) * ek / (BOLTZ * n[b])))

    def draw(self, s):
        """Types and unscaled velocities (m/s) of the chunk starting at atom s."""
        import numpy as np
        t = self.types[s:s + CHUNK]
        g = np.random.default_rng([self.seed, s // CHUNK]).standard_normal((len(t), 3))
        return t, g * np.sqrt(BOLTZ * self.temp / self.mass[t])[:, None]

    def __call__(self, s, e):
        t, w = self.draw(s)
        return (w - self.vc[t]) * self.f[t][:, None] * 1e-2  # A/ps


def write_data(f, what, bounds, pos, types, velocity, path):
    import numpy as np
    n = len(types)
    f.write("%s\n\n%d atoms\n3 atom types\n\n" % (what, n))
    for a, (lo, hi) in enumerate(bounds):
        f.write("%r %r %slo %shi\n" % (lo, hi, "xyz"[a], "xyz"[a]))
    f.write("\nMasses\n\n1 %r # C, carbon of the first body\n2 %r # C, carbon of the second "
            "body\n3 %r # Cu, copper\n" % (TMAS[1], TMAS[2], TMAS[4]))
    f.write("\nAtoms # atomic\n\n")
    for s in range(0, n, CHUNK):
        e = min(n, s + CHUNK)
        p = pos[s:e]
        f.write("".join(map("%d %d %r %r %r\n".__mod__, zip(
            range(s + 1, e + 1), types[s:e].tolist(), *p.T.tolist()))))
    f.write("\nVelocities\n\n")
    for s in range(0, n, CHUNK):
        e = min(n, s + CHUNK)
        v = velocity(s, e)
        if not np.isfinite(v).all():
            refuse("%s: a velocity is not a finite number" % path)
        f.write("".join(map("%d %r %r %r\n".__mod__, zip(range(s + 1, e + 1), *v.T.tolist()))))


def printable(s):
    return "".join(c if " " <= c <= "~" else "?" for c in s)[:120]


def description(args, n, pbc, velocities):
    lines = ["what %s exported by tools/exportlammps.py: %d atoms" % (printable(args.file), n),
             "velocities %s" % velocities,
             "atoms %d" % n,
             "boundary %s" % " ".join("p" if p else "m" for p in pbc),
             "timestep %r" % (args.dt * 1e-3),
             "every %d" % args.every,
             "steps %d" % args.steps,
             "dump %d" % args.dump,
             "thermostat %s" % args.thermostat,
             "target %r" % args.target,
             "rate %r" % args.rate,
             "masses %r %r %r" % (TMAS[1], TMAS[2], TMAS[4])]
    return "\n".join(lines) + "\n"


def input_script(batch, desc, tmpdir):
    path = os.path.join(tmpdir, "run.txt")
    with open(path, "w") as f:
        f.write(desc)
    p = subprocess.run([batch, "--lammps-script", path], capture_output=True, text=True,
                       stdin=subprocess.DEVNULL)
    if p.returncode != 0:
        last = p.stderr.strip().splitlines()[-1] if p.stderr.strip() else "status %d" % p.returncode
        refuse("the run cannot be written: %s" % last.split(" : ", 1)[-1])
    return p.stdout


def export(args):
    import numpy as np
    for name in ("dt", "temp", "target", "rate"):
        x = getattr(args, name)
        if x is not None and not np.isfinite(x):
            refuse("--%s is not a finite number" % name)
    if args.temp is not None and args.temp < 0:
        refuse("--temp is below 0 K")
    batch = find_batch(args.batch)
    atoms = read_structure(args.file, args.format, args.types)
    if len(atoms) == 0:
        refuse("%s: no atoms" % args.file)
    pbc = np.array(args.pbc if args.pbc else atoms.pbc, dtype=bool)
    types = lammps_types(atoms, args.second_body, args.file)
    bounds, pos = box(atoms, pbc, args.file)
    if args.temp is not None:
        velocity = Thermal(types, args.temp, args.seed)
        how = ("Maxwell-Boltzmann at %r K (zarncarbon's measure), zero momentum per body, "
               "seed %d" % (args.temp, args.seed))
    else:
        velocity = file_velocities(atoms)
        how = "the file's" if velocity is not None else "none: the atoms start at rest"
        if velocity is None:
            velocity = lambda s, e: np.zeros((e - s, 3))  # noqa: E731

    out = args.output
    if os.path.islink(out) and not os.path.exists(out):
        refuse("%s: is a symbolic link to nothing" % out)
    made = False
    if not os.path.isdir(out):
        if os.path.exists(out):
            refuse("%s: is not a directory" % out)
        try:
            os.mkdir(out)
            made = True
        except OSError as e:
            refuse("%s: cannot be made (%s)" % (out, e.strerror))
    tmp = tempfile.mkdtemp(prefix=".export-", dir=out)
    try:
        script = input_script(batch, description(args, len(types), pbc, how), tmp)
        # No file name in the title: ASE takes counts from a title with a header
        # word ("atoms.xyz").
        what = "structure exported by tools/exportlammps.py"
        for name, write in (("in.lmp", lambda f: f.write(script)),
                            ("data.lmp", lambda f: write_data(f, what, bounds, pos, types,
                                                              velocity, args.file))):
            try:
                with open(os.path.join(tmp, name), "w") as f:
                    write(f)
            except OSError as e:
                refuse("%s: write error on %s (%s)" % (out, name, e.strerror))
        for name in ("data.lmp", "in.lmp"):
            os.replace(os.path.join(tmp, name), os.path.join(out, name))
    except BaseException:
        shutil.rmtree(tmp, ignore_errors=True)
        if made:
            shutil.rmtree(out, ignore_errors=True)
        raise
    shutil.rmtree(tmp, ignore_errors=True)
    return len(types)


def main(argv=None):
    # A file-size limit is a write error like a full disk, not a silent death.
    if hasattr(signal, "SIGXFSZ"):
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    args = parse_args(sys.argv[1:] if argv is None else argv)
    try:
        n = export(args)
    except Refusal as e:
        print("exportlammps: %s" % e, file=sys.stderr)
        return 255
    print("LAMMPS run of %d atoms written to %s (data.lmp, in.lmp)" % (n, args.output))
    return 0


if __name__ == "__main__":
    sys.exit(main())
