#!/usr/bin/env python3
"""Write a zarncarbon model directory from structure files that ASE reads
(XYZ, extended XYZ, CIF, PDB, POSCAR, LAMMPS data, ...): carbon and copper
atoms, the cell and its periodic axes, velocities from the file or at a
temperature, and optionally a second structure as a second body."""

import argparse
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The generator's constants, checks, velocities and writer.
from zcmodel.cli import check_args  # noqa: E402
from zcmodel.constants import AXES, BOLTZ, MIN_BODY_GAP, NMAX, TMAS, UNITM  # noqa: E402
from zcmodel.errors import Refusal, refuse  # noqa: E402
from zcmodel.geometry import add, dot, min_image, norm, sub  # noqa: E402
from zcmodel.placement import settle_cell, wrap  # noqa: E402
from zcmodel.velocities import thermal_velocities  # noqa: E402
from zcmodel.writer import render, write  # noqa: E402

MIN_APART = 0.5       # closer atoms of one body are taken as a broken file (A)
ALIGN_TOL = 1e-6      # off-diagonal cell entries allowed, relative to the edge
MASS_TOL = 0.1        # amu: a LAMMPS type's mass names its element
ELEMENTS = {"C": 6, "Cu": 29}
MASSES = {"C": 12.011, "Cu": 63.546}


class Body:
    def __init__(self, path, pos, species, vel, period, cell):
        self.path = path
        self.pos = pos          # A, centred: the cell's centre (or the extent's) at 0
        self.species = species
        self.vel = vel          # m/s, or None when the file has none
        self.period = period    # A per axis, None for an open axis
        self.cell = cell        # A per axis from the file, 0 when it gives none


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
            kw["Z_of_type"] = {k + 1: ELEMENTS[t] for k, t in enumerate(types)}
    try:
        atoms = ase.io.read(path, format=fmt, **kw)
    except FileNotFoundError:
        refuse("%s: no such file" % path)
    except Exception as e:  # ASE raises whatever its readers raise
        refuse("%s: cannot be read as a structure (%s)" % (path, str(e).splitlines()[0]
                                                                if str(e) else type(e).__name__))
    if lammps and not types:
        # A LAMMPS data file numbers its types; their masses tell the elements.
        if "masses" not in atoms.arrays:
            refuse("%s: LAMMPS data without masses; name the types with --types, e.g. C,Cu"
                      % path)
        symbols = []
        for i, m in enumerate(atoms.get_masses()):
            hit = [e for e, em in MASSES.items() if abs(m - em) <= MASS_TOL]
            if not hit:
                refuse("%s: atom %d has mass %g, neither carbon nor copper" % (path, i + 1, m))
            symbols.append(hit[0])
        atoms.set_chemical_symbols(symbols)
    return atoms


def velocities(atoms):
    """m/s, or None. zarncarbon's own extended XYZ carries "velo" in A/fs; ASE's
    carries momenta."""
    import ase.units
    if "velo" in atoms.arrays:
        return [tuple(float(c) * 1e5 for c in v) for v in atoms.arrays["velo"]]
    if "momenta" in atoms.arrays:
        f = 1e-10 * ase.units.s
        return [tuple(float(c) * f for c in v) for v in atoms.get_velocities()]
    return None


def body_from(path, fmt, carbon_species, types):
    atoms = read_structure(path, fmt, types)
    n = len(atoms)
    if n == 0:
        refuse("%s: holds no atoms" % path)
    species = []
    for i, sym in enumerate(atoms.get_chemical_symbols()):
        if sym == "C":
            species.append(carbon_species)
        elif sym == "Cu":
            species.append(4)
        else:
            refuse("%s: atom %d is %s; only carbon (species 1 or 2) and copper (4) can be"
                      " imported" % (path, i + 1, sym))
    m = atoms.cell.array
    lengths = [float(math.sqrt(sum(m[k][j] ** 2 for j in range(3)))) for k in range(3)]
    for k in range(3):
        for j in range(3):
            if j != k and abs(m[k][j]) > ALIGN_TOL * max(lengths[k], 1.0):
                a, b, c, al, be, ga = atoms.cell.cellpar()
                refuse("%s: the cell is not a box along x, y and z (edges %.4g %.4g %.4g A,"
                          " angles %.4g %.4g %.4g); the program's cell is rectangular"
                          % (path, a, b, c, al, be, ga))
    pbc = [bool(p) for p in atoms.pbc]
    for k in range(3):
        if pbc[k] and not lengths[k] > 0:
            refuse("%s: periodic along %s without a cell edge" % (path, AXES[k]))
    raw = [tuple(float(c) for c in p) for p in atoms.positions]
    origin = [0.0, 0.0, 0.0]
    if "Origin" in atoms.info:
        origin = [float(c) for c in atoms.info["Origin"]]
    centre = []
    for k in range(3):
        if lengths[k] > 0:
            centre.append(origin[k] + lengths[k] / 2)
        else:
            vals = [p[k] for p in raw]
            centre.append((min(vals) + max(vals)) / 2)
    period = [lengths[k] if pbc[k] else None for k in range(3)]
    pos = [tuple(wrap(p[k] - centre[k], period[k]) for k in range(3)) for p in raw]
    return Body(path, pos, species, velocities(atoms), period, lengths)


def build(args):
    bodies = [body_from(args.file, args.format, args.species, args.types)]
    if args.add_file:
        sp2 = args.add_species
        if sp2 is None:
            sp2 = 2 if 1 in bodies[0].species or 2 in bodies[0].species else 1
        b2 = body_from(args.add_file, args.add_format, sp2, args.types)
        b2.pos = [add(p, tuple(args.shift)) for p in b2.pos]
        bodies.append(b2)
    natoms = sum(len(b.pos) for b in bodies)
    if natoms > NMAX:
        refuse("the model has %d atoms; the program holds at most %d" % (natoms, NMAX))

    # The cell: periodic axes take the period (both bodies must agree), open
    # axes --box, else the first file's edge, else the extent and a margin.
    period = [None, None, None]
    for b in bodies:
        for k in range(3):
            if b.period[k]:
                if period[k] and abs(period[k] - b.period[k]) > 1e-6 * period[k]:
                    refuse("the structures repeat along %s with different periods"
                              " (%.6f and %.6f A)" % (AXES[k], period[k], b.period[k]))
                period[k] = b.period[k]
    allpos = [p for b in bodies for p in b.pos]
    lo = [min(p[k] for p in allpos) for k in range(3)]
    hi = [max(p[k] for p in allpos) for k in range(3)]
    cell = [0.0, 0.0, 0.0]
    for k in range(3):
        want = args.box[k] if args.box else 0.0
        if not want >= 0 or not math.isfinite(want):
            refuse("--box: edge %g must be 0 or more" % want)
        if period[k]:
            if want and abs(want - period[k]) > 1e-6 * period[k]:
                refuse("--box: %s repeats along %s every %.6f A; give that or 0"
                          % (args.file, AXES[k], period[k]))
            cell[k] = period[k]
        elif want:
            cell[k] = want
        elif bodies[0].cell[k] > 0:
            cell[k] = bodies[0].cell[k]
        else:
            cell[k] = max(25.0, math.ceil(hi[k] - lo[k] + 6.0))
        if not period[k] and hi[k] - lo[k] > cell[k]:
            print("importmodel: note: the model is %.1f A wide along %s, more than the cell"
                  % (hi[k] - lo[k], AXES[k]), file=sys.stderr)
    cell, cper = settle_cell(cell, period, {s for b in bodies for s in b.species}, bodies)

    owner = [bi for bi, b in enumerate(bodies) for _ in b.pos]
    allpos = [p for b in bodies for p in b.pos]
    for i in range(len(allpos)):
        for j in range(i + 1, len(allpos)):
            d = norm(min_image(sub(allpos[j], allpos[i]), cper))
            if owner[i] != owner[j] and d < MIN_BODY_GAP:
                refuse("the structures overlap: atoms %d and %d are %.2f A apart (at least"
                          " %.1f A needed); move the second with --shift"
                          % (i + 1, j + 1, d, MIN_BODY_GAP))
            if owner[i] == owner[j] and d < MIN_APART:
                refuse("%s: atoms %d and %d are %.2f A apart" % (
                    bodies[owner[i]].path, i + 1 - (len(bodies[0].pos) if owner[i] else 0),
                    j + 1 - (len(bodies[0].pos) if owner[j] else 0), d))

    spe = [s for b in bodies for s in b.species]
    masses = [TMAS[s] * UNITM for s in spe]
    offsets = [0]
    for b in bodies:
        offsets.append(offsets[-1] + len(b.pos))

    # Velocities: the files' own unless a temperature is asked for (or a file
    # has none): then each body its Maxwell-Boltzmann set, as the generator does.
    rng = random.Random(args.seed)
    vel = []
    kept = True
    for bi, b in enumerate(bodies):
        if args.temp is None and b.vel is not None:
            vel += b.vel
            continue
        kept = False
        t = 300.0 if args.temp is None else args.temp
        free = list(range(len(b.pos)))
        if t > 0 and len(free) == 1:
            refuse("%s: one atom cannot have a temperature at zero momentum (use --temp 0)"
                      % b.path)
        v = thermal_velocities(masses[offsets[bi]:offsets[bi + 1]], free, t, rng)
        vel += v
    if len(bodies) == 2 and any(args.add_velocity):
        for a in range(offsets[1], offsets[2]):
            vel[a] = add(vel[a], tuple(args.add_velocity))

    if args.no_groups:
        groups = []
    else:
        groups = [list(range(offsets[i], offsets[i + 1])) for i in range(len(bodies))]
    return {
        "bodies": bodies, "pos": allpos, "spe": spe, "vel": vel, "cell": cell,
        "pbc": [0 if period[k] else 1 for k in range(3)], "bound": [], "groups": groups,
        "shown": None, "kept": kept, "masses": masses,
    }


def temperature(model):
    """What the program reports at start-up for these velocities."""
    ek = sum(0.5 * m * dot(v, v) for m, v in zip(model["masses"], model["vel"]))
    n = len(model["vel"])
    return (2.0 / 3.0) * ek / (BOLTZ * n) if n else 0.0


def describe(model, args):
    parts = ["%s (%d atoms)" % (os.path.basename(b.path), len(b.pos)) for b in model["bodies"]]
    pbc = "".join(AXES[k] for k in range(3) if model["pbc"][k] == 0)
    return "Imported from %s; %s." % (" and ".join(parts),
                                      "periodic along " + pbc if pbc else "no periodic axis")


def parse_args(argv):
    p = argparse.ArgumentParser(
        prog="importmodel.py",
        description="Write a zarncarbon model (DIR/data/fort3, fort1, fort12, fort2, param) "
                    "from a structure file that ASE reads. Lengths in angstrom.",
        epilog=HELP_EPILOG, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("file", metavar="FILE", help="the structure (XYZ, extended XYZ, CIF, PDB,"
                   " POSCAR, LAMMPS data, or anything else ASE reads)")
    p.add_argument("-o", "--output", metavar="DIR", required=True,
                   help="model directory to write (DIR/data is created)")
    p.add_argument("--format", default=None, metavar="FMT",
                   help="ASE's name of the file's format, when the name does not tell it")
    p.add_argument("--species", type=int, choices=(1, 2), default=1,
                   help="species code of the carbon atoms (default 1)")
    p.add_argument("--types", default=None, metavar="LIST",
                   help="LAMMPS data: the element of each atom type in order, e.g. C,Cu")
    p.add_argument("--box", type=float, nargs=3, default=None, metavar=("X", "Y", "Z"),
                   help="cell edges (A) along the open axes; 0 = the file's or automatic")
    g = p.add_argument_group("second body")
    g.add_argument("--add", dest="add_file", metavar="FILE2", default=None,
                   help="a second structure, as a second body")
    g.add_argument("--add-format", default=None, metavar="FMT", help="its format")
    g.add_argument("--add-species", type=int, choices=(1, 2), default=None,
                   help="species of its carbon atoms (default 2 beside a carbon first body)")
    g.add_argument("--shift", type=float, nargs=3, default=[0.0, 0.0, 0.0],
                   metavar=("DX", "DY", "DZ"), help="move it from where its file puts it")
    g.add_argument("--add-velocity", type=float, nargs=3, default=[0.0, 0.0, 0.0],
                   metavar=("VX", "VY", "VZ"), help="add this velocity (m/s) to its atoms")
    g = p.add_argument_group("temperature and run (as genmodel.py)")
    g.add_argument("--temp", type=float, default=None, metavar="K",
                   help="Maxwell-Boltzmann velocities at K (default: the file's velocities,"
                        " 300 K for a file without)")
    g.add_argument("--seed", type=int, default=1, help="random seed (default 1)")
    g.add_argument("--thermostat", choices=("free", "fixed", "ramp"), default="fixed",
                   help="velocity scaling off, to a fixed target, or ramped (default fixed)")
    g.add_argument("--target", type=float, default=None, metavar="K",
                   help="thermostat target (default --temp, or the files' temperature)")
    g.add_argument("--rate", type=float, default=0.0, metavar="K/S", help="ramp rate")
    g.add_argument("--dt", type=float, default=0.25, metavar="FS",
                   help="time step in femtoseconds (default 0.25)")
    g.add_argument("--frames", type=int, default=2000, metavar="N", help="Nstep (default 2000)")
    g.add_argument("--nse", type=int, default=10, metavar="N", help="energy interval (10)")
    g.add_argument("--nsg", type=int, default=100, metavar="N", help="output interval (100)")
    g.add_argument("--gstep", type=int, default=10, metavar="N",
                   help="integration steps per frame, 1..50 (default 10)")
    g.add_argument("--no-groups", action="store_true",
                   help="write no groups (default: one group per body)")
    g = p.add_argument_group("graphics parameters (data/param)")
    g.add_argument("--sphere0", type=float, default=0.6, metavar="DU")
    g.add_argument("--stress0", type=float, default=1e10, metavar="PA")
    g.add_argument("--eye", type=float, nargs=3, default=[0.0, 0.0, 60.0],
                   metavar=("X", "Y", "Z"))
    p.add_argument("--describe", metavar="TEXT", help="the line written to DIR/README")
    return p.parse_args(argv)


HELP_EPILOG = """\
elements: C becomes species 1 (--species 2 for a second carbon body), Cu
species 4; any other element is refused. The cell must be a box along x, y
and z; a tilted or rotated cell is refused.

cell: the periodic axes and their periods come from the file (extended XYZ
pbc=, CIF and POSCAR are periodic, plain XYZ is not). Positions are taken
relative to the centre of the file's cell (extended XYZ Origin= respected),
or of the structure's extent when the file has no cell. Open axes take --box,
else the file's edge, else the extent plus 6 A (at least 25 A).

velocities: the file's own (extended XYZ velo= in A/fs, as zarncarbon writes
it, or ASE momenta) unless --temp is given or the file has none: then each
body gets Maxwell-Boltzmann velocities at --temp (300 K by default) with zero
momentum, scaled to exactly that temperature, as genmodel.py does.

two bodies: --add FILE2 puts the second structure in the same frame (centred
like the first, then moved by --shift), with its own species code.

refusals (exit status 1, one line on stderr, nothing written): an element
other than C or Cu, a cell that is not a rectangular box, more than 200
atoms, atoms closer than 0.5 A, two bodies closer than 2.0 A, a periodic
edge shorter than twice the model's cutoff, values out of range.

examples:
  importmodel.py -o sheet graphite.cif
  importmodel.py -o again snapshot001/snapshot.xyz --thermostat free
  importmodel.py -o hit slab.vasp --add c60.xyz --shift 0 0 8 \\
      --add-velocity 0 0 -3000 --thermostat free
"""


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    try:
        if args.types:
            args.types = args.types.split(",")
            for t in args.types:
                if t not in ELEMENTS:
                    refuse("--types: %s is not C or Cu" % t)
        # The generator's range checks, with its own second-body options unused.
        check = argparse.Namespace(**vars(args))
        check.add, check.approach, check.gap, check.shift = None, 0.0, None, [0.0] * 3
        check.place, check.move = "above", []
        check.temp = 0.0 if args.temp is None else args.temp
        check_args(check)
        if not args.add_file and (any(args.shift) or any(args.add_velocity)
                                  or args.add_format or args.add_species):
            refuse("--shift, --add-velocity, --add-format and --add-species need --add")
        model = build(args)
        render_args = argparse.Namespace(**vars(args))
        if args.temp is None:
            # The target follows the velocities kept.
            render_args.temp = temperature(model) if model["kept"] else 300.0
        files = render(model, render_args)
        readme = args.describe if args.describe else describe(model, args)
        if "\n" in readme:
            refuse("--describe must be one line")
    except Refusal as e:
        print("importmodel: %s" % e, file=sys.stderr)
        return 1
    try:
        write(args.output, files, readme)
    except OSError as e:
        print("importmodel: cannot write %s: %s" % (args.output, e.strerror), file=sys.stderr)
        return 1
    print("%s: %d atoms; %s" % (os.path.join(args.output, "data"), len(model["pos"]), readme))
    return 0


if __name__ == "__main__":
    sys.exit(main())
