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
try:
    # The generator's constants, checks, velocities and writer.
    from zcmodel.cli import check_args
    from zcmodel.constants import AXES, BOLTZ, MIN_BODY_GAP, NMAX, TMAS, UNITM
    from zcmodel.errors import Refusal, refuse
    from zcmodel.geometry import add, dot, min_image, norm, sub
    from zcmodel.limits import AA, CLIGHT, EDGEMAX, EDGEMIN, MINSEP, OPENMARGIN
    from zcmodel.modelcheck import check_model
    from zcmodel.placement import settle_cell, wrap
    from zcmodel.structread import read_file, read_structure
    from zcmodel.velocities import thermal_velocities
    from zcmodel.writer import render, write
except Exception as e:  # a broken checkout, e.g. the program's headers missing
    print("importmodel: %s" % e, file=sys.stderr)
    sys.exit(255)

BAD = 255             # the status of every refusal, as the program's
ALIGN_TOL = 1e-6      # off-axis cell components allowed, relative to the vector's length
MASS_TOL = 0.1        # amu: a LAMMPS type's mass names its element
ELEMENTS = {"C": 6, "Cu": 29}
MASSES = {"C": TMAS[1], "Cu": TMAS[4]}
LAMMPS = ("lammps-data", "lammps-dump-text")


NOTES = []  # printed once the model is written: a refusal stays one line


def note(text):
    NOTES.append("importmodel: note: " + text)


class Body:
    def __init__(self, path, pos, species, vel, period, cell):
        self.path = path
        self.pos = pos          # A, centred: the cell's centre (or the extent's) at 0
        self.species = species
        self.vel = vel          # m/s, or None when the file has none
        self.period = period    # A per axis, None for an open axis
        self.cell = cell        # A per axis from the file, 0 when it gives none


def finite(values):
    return all(isinstance(c, (int, float)) and math.isfinite(c) for c in values)


def vectors(reply, key, n, path, what):
    """reply[key] as n finite 3-vectors, or None when the file has none."""
    rows = reply.get(key)
    if rows is None:
        return None
    if not isinstance(rows, list) or len(rows) != n:
        refuse("%s: %ss for %d atoms, not %d" % (
            path, what, len(rows) if isinstance(rows, list) else 0, n))
    for i, r in enumerate(rows):
        if not isinstance(r, list) or len(r) != 3:
            refuse("%s: atom %d: the %s is not three numbers" % (path, i + 1, what))
        if not finite(r):
            refuse("%s: atom %d: the %s (%s) is not finite" % (
                path, i + 1, what, " ".join("%g" % c for c in r)))
    return [tuple(float(c) for c in r) for r in rows]


def box(reply, path):
    """Edge (A) and periodicity of each axis x, y, z from the file's cell: a box
    whose vectors lie along the axes in any order (a, b, c need not be x, y,
    z), or no vector at all along an axis (an edge of 0)."""
    m = reply["cell"]
    if not (isinstance(m, list) and len(m) == 3 and all(
            isinstance(r, list) and len(r) == 3 and finite(r) for r in m)):
        refuse("%s: the cell is not three finite vectors" % path)
    pbc = reply["pbc"]
    edge, per, shift = [0.0] * 3, [False] * 3, [0.0] * 3
    taken = [None] * 3
    for k in range(3):
        length = math.sqrt(sum(c * c for c in m[k]))
        if not length > 0:
            if pbc[k]:
                refuse("%s: periodic along the cell's vector %s, which has no length"
                       % (path, "abc"[k]))
            continue
        j = max(range(3), key=lambda a: abs(m[k][a]))
        off = [abs(m[k][a]) for a in range(3) if a != j]
        if max(off) > ALIGN_TOL * length:
            refuse("%s: the cell is not a box along x, y and z: its vector %s = (%.6g %.6g %.6g)"
                   " A lies along no axis; the program's cell is rectangular"
                   % ((path, "abc"[k]) + tuple(m[k])))
        if taken[j] is not None:
            refuse("%s: the cell's vectors %s and %s both lie along %s; the program's cell is"
                   " a box" % (path, "abc"[taken[j]], "abc"[k], AXES[j]))
        taken[j] = k
        edge[j] = abs(m[k][j])
        shift[j] = m[k][j] / 2  # from the cell's corner to its centre, either sign
        per[j] = bool(pbc[k])
    return edge, per, shift


def origin_of(reply, path):
    """The cell's corner: extended XYZ Origin=, else ASE's cell displacement
    (a LAMMPS box that does not start at 0)."""
    o = reply.get("origin")
    if o is not None:
        if not (isinstance(o, list) and len(o) == 3 and finite(o)):
            refuse("%s: Origin= must be three finite numbers, not %s"
                   % (path, " ".join(str(c) for c in o) if isinstance(o, list) else o))
        return [float(c) for c in o]
    d = reply.get("celldisp") or [0.0, 0.0, 0.0]
    if not (len(d) == 3 and finite(d)):
        refuse("%s: the cell's displacement is not three finite numbers" % path)
    return [float(c) for c in d]


def lammps_species(reply, symbols, path, carbon):
    """Species of a LAMMPS file's atoms by their type: copper 4; the carbon
    types, in the order of their numbers, the body's carbon species and then
    the other one (the export writes species 1, 2 as types 1, 2)."""
    types = reply.get("types")
    if not isinstance(types, list) or len(types) != len(symbols):
        refuse("%s: the atom types cannot be told" % path)
    ctypes = sorted({t for t, s in zip(types, symbols) if s == "C"})
    if len(ctypes) > 2:
        refuse("%s: carbon has %d atom types (%s); the program has two carbon species"
               % (path, len(ctypes), " ".join("%d" % t for t in ctypes)))
    code = {t: (carbon, 3 - carbon)[r] for r, t in enumerate(ctypes)}
    return [4 if s == "Cu" else code[t] for t, s in zip(types, symbols)]


def column_species(reply, symbols, path):
    """Species from an extended XYZ type column (as this program writes it)."""
    types = reply.get("types")
    if not isinstance(types, list) or len(types) != len(symbols):
        refuse("%s: the type column does not give one code per atom" % path)
    for i, (t, s) in enumerate(zip(types, symbols)):
        if (s == "C" and t not in (1, 2)) or (s == "Cu" and t != 4):
            refuse("%s: atom %d is %s of type %d; the type column gives species codes (1 or 2"
                   " for carbon, 4 for copper), or --species sets them" % (path, i + 1, s, t))
    return list(types)


def check_spread(pos, period, what):
    """Positions on open axes no farther apart than the largest cell and its
    margins on both sides hold: a wider model cannot be written, and the
    arithmetic on such widths would overflow."""
    wide = (EDGEMAX + 2 * OPENMARGIN) / AA
    for k in range(3):
        if period[k]:
            continue
        vals = [p[k] for p in pos]
        width = max(vals) - min(vals)
        if not width <= wide:
            refuse("%s lie %.6g A apart along %s, more than the program's largest cell and its"
                   " margins hold (%g A)" % (what, width, AXES[k], wide))


def edge_in_range(edge, what):
    if not EDGEMIN <= edge * AA <= EDGEMAX:
        refuse("%s would be %.6g A, outside the program's %g..%g A" % (
            what, edge, EDGEMIN / AA, EDGEMAX / AA))


def lammps_boundary(path):
    """Periodic axes of a LAMMPS data file, which does not say them itself: the
    boundary command of the in.lmp beside it that reads it (as the export
    writes them), or None."""
    script = os.path.join(os.path.dirname(path), "in.lmp")
    if not os.path.isfile(script):
        return None
    try:
        text = read_file(script).decode("utf-8", errors="replace")
    except Refusal:
        return None
    boundary = None
    for line in text.splitlines():
        w = line.split("#")[0].split()
        if len(w) == 4 and w[0] == "boundary":
            boundary = [t == "p" for t in w[1:]]
        if len(w) >= 2 and w[0] == "read_data" and os.path.basename(w[1]) == \
                os.path.basename(path):
            return boundary
    return None


def periodic_axes(text):
    if text == "none":
        return [False] * 3
    if not text or any(c not in AXES for c in text) or len(set(text)) != len(text):
        refuse("--periodic: %s is not a set of axes such as xy, or none" % text)
    return [a in text for a in AXES]


def body_from(path, fmt, carbon_species, default_species, types, periodic):
    """One structure file as a body. carbon_species is the option's code (None
    when not given): it wins over the file's own codes, which win over
    default_species."""
    lammps = fmt == "lammps-data" or (fmt is None and path.endswith((".lmp", ".data")))
    if lammps:
        fmt = "lammps-data"
    reply = read_structure(path, fmt, NMAX, types)
    fmt = reply["format"]
    n = reply["n"]
    if n == 0:
        refuse("%s: holds no atoms" % path)
    symbols = reply["symbols"]
    if fmt == "lammps-data" and not types:
        # A LAMMPS data file numbers its types; their masses tell the elements.
        masses = reply.get("masses")
        if not masses:
            refuse("%s: LAMMPS data without masses; name the types with --types, e.g. C,Cu"
                   % path)
        symbols = []
        for i, m in enumerate(masses):
            hit = [e for e, em in MASSES.items() if abs(m - em) <= MASS_TOL]
            if not hit:
                refuse("%s: atom %d has mass %g, neither carbon nor copper" % (path, i + 1, m))
            symbols.append(hit[0])
    for i, sym in enumerate(symbols):
        if sym not in ("C", "Cu"):
            refuse("%s: atom %d is %s; only carbon (species 1 or 2) and copper (4) can be"
                   " imported" % (path, i + 1, sym))
    carbon = carbon_species or default_species
    if fmt in LAMMPS:
        species = lammps_species(reply, symbols, path, carbon)
    elif reply.get("types") is not None and carbon_species is None:
        species = column_species(reply, symbols, path)
    else:
        species = [carbon if s == "C" else 4 for s in symbols]

    raw = vectors(reply, "positions", n, path, "position")
    edge, per, shift = box(reply, path)
    if periodic is None and fmt == "lammps-data":
        periodic = lammps_boundary(path)
        if periodic is None:
            note("%s does not say which axes repeat; taken as periodic along x, y and z"
                 " (--periodic names them)" % path)
    if periodic is not None:
        for k in range(3):
            if periodic[k] and not edge[k] > 0:
                refuse("%s: periodic along %s without a cell edge" % (path, AXES[k]))
        per = list(periodic)
    origin = origin_of(reply, path)
    check_spread(raw, [edge[k] if per[k] else None for k in range(3)], path + ": the atoms")
    centre = []
    for k in range(3):
        if edge[k] > 0:
            centre.append(origin[k] + shift[k])
        else:
            vals = [p[k] for p in raw]
            centre.append(min(vals) + (max(vals) - min(vals)) / 2)
    for k in range(3):
        if per[k]:
            edge_in_range(edge[k], "%s: the periodic edge along %s" % (path, AXES[k]))
    period = [edge[k] if per[k] else None for k in range(3)]
    pos = [tuple(wrap(p[k] - centre[k], period[k]) for k in range(3)) for p in raw]
    vel = vectors(reply, "velocities", n, path, "velocity")
    for i, v in enumerate(vel or []):
        if not dot(v, v) < CLIGHT * CLIGHT:
            refuse("%s: atom %d: the velocity (%.4g m/s) is not below the speed of light"
                   % (path, i + 1, norm(v)))
    return Body(path, pos, species, vel, period, edge)


def build(args):
    periodic = periodic_axes(args.periodic) if args.periodic is not None else None
    bodies = [body_from(args.file, args.format, args.species, 1, args.types, periodic)]
    if args.add_file:
        # Beside a carbon body, the other carbon species.
        first = [s for s in bodies[0].species if s in (1, 2)]
        sp2 = 3 - first[0] if first and len(set(first)) == 1 else 2 if first else 1
        b2 = body_from(args.add_file, args.add_format, args.add_species, sp2, args.types,
                       periodic)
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
    check_spread(allpos, period, "the atoms of the model")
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
            if cell[k] * AA > EDGEMAX:
                refuse("the structure is %.6g A wide along %s: with room around it the cell"
                       " would be more than the program's %g A" % (hi[k] - lo[k], AXES[k],
                                                                   EDGEMAX / AA))
        if not period[k] and hi[k] - lo[k] > cell[k]:
            note("the model is %.1f A wide along %s, more than the cell" % (hi[k] - lo[k],
                                                                             AXES[k]))
    for k in range(3):
        edge_in_range(cell[k], "the cell edge along %s" % AXES[k])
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
            if owner[i] == owner[j] and d < MINSEP:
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
        for i, w in enumerate(v):
            if not finite(w):
                refuse("--temp %g K: the velocities would not be finite" % t)
            if not dot(w, w) < CLIGHT * CLIGHT:
                refuse("--temp %g K: atom %d would move at %.4g m/s, not below the speed of"
                       " light" % (t, offsets[bi] + i + 1, norm(w)))
        vel += v
    if len(bodies) == 2 and any(args.add_velocity):
        for a in range(offsets[1], offsets[2]):
            vel[a] = add(vel[a], tuple(args.add_velocity))
            if not dot(vel[a], vel[a]) < CLIGHT * CLIGHT:
                refuse("--add-velocity: atom %d would move at %g m/s, not below the speed of"
                       " light" % (a + 1, norm(vel[a])))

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


class Parser(argparse.ArgumentParser):
    """A bad option is one line and the status of every refusal."""
    def error(self, message):
        print("importmodel: %s (--help lists the options)" % message, file=sys.stderr)
        sys.exit(BAD)


def parse_args(argv):
    p = Parser(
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
    p.add_argument("--species", type=int, choices=(1, 2), default=None,
                   help="species code of the carbon atoms (default: the file's type column"
                        " where it has one, else 1)")
    p.add_argument("--types", default=None, metavar="LIST",
                   help="LAMMPS data, or a dump without an element column: the element of"
                        " each atom type in order, e.g. C,C,Cu")
    p.add_argument("--periodic", default=None, metavar="AXES",
                   help="the axes along which the structures repeat, e.g. xy, or none"
                        " (default: as the files say)")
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
species 4; any other element is refused. The species codes a file carries
are kept unless --species / --add-species is given: the type column of an
extended XYZ file (as zarncarbon writes it), and in LAMMPS data or dumps the
carbon atom types in the order of their numbers (the first the body's carbon
species, the second the other one, as the export writes species 1 and 2).

cell: a box whose vectors lie along x, y and z, in any order; a tilted or
rotated cell is refused. The periodic axes and their periods come from the
file (extended XYZ pbc=, CIF and POSCAR are periodic, plain XYZ is not;
LAMMPS data take the boundary of the in.lmp beside them that reads them,
else all three), or from --periodic. Positions are taken relative to the
centre of the file's cell, whose corner is extended XYZ Origin= or the
LAMMPS box's lower bounds; without a cell, relative to the centre of the
structure's extent. Open axes take --box, else the file's edge, else the
extent plus 6 A (at least 25 A).

velocities: the file's own (extended XYZ velo= in A/fs, as zarncarbon writes
it, or ASE momenta and LAMMPS velocities) unless --temp is given or the file
has none: then each body gets Maxwell-Boltzmann velocities at --temp (300 K
by default) with zero momentum, scaled to exactly that temperature, as
genmodel.py does.

two bodies: --add FILE2 puts the second structure in the same frame (centred
like the first, then moved by --shift), with its own species code.

bounds: a structure file is at most 32 MiB and declares at most 200 atoms
(the XYZ, POSCAR and LAMMPS counts are checked before ASE reads the file);
ASE reads it in a child process held to 1 GiB of memory and 20 s of
processor time (60 s in all).

refusals (exit status 255, one line on stderr, nothing written): an element
other than C or Cu, a cell that is not a box, more than 200 atoms, atoms
closer than 0.5 A, two bodies closer than 2.0 A, a number that is not
finite, a speed not below that of light, anything the program would refuse
to start on (cell edges, time step, target temperature, ramp rate, positions
beyond the cell's margin, periodic edges shorter than twice the cutoff, ...).
The model is written into a staging folder that takes DIR's place (or
DIR/data's) only when complete.

examples:
  importmodel.py -o sheet graphite.cif
  importmodel.py -o again snapshot001/snapshot.xyz --thermostat free
  importmodel.py -o hit slab.vasp --add c60.xyz --shift 0 0 8 \\
      --add-velocity 0 0 -3000 --thermostat free
"""


def check_numbers(args):
    for name, v in sorted(vars(args).items()):
        for c in (v if isinstance(v, list) else [v]):
            if isinstance(c, float) and not math.isfinite(c):
                refuse("--%s: %g is not a finite number" % (name.replace("_", "-"), c))


def run(args):
    del NOTES[:]
    try:
        check_numbers(args)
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
        check_model(files)
        readme = args.describe if args.describe else describe(model, args)
        if "\n" in readme or "\r" in readme:
            refuse("--describe must be one line")
    except Refusal as e:
        print("importmodel: %s; nothing written" % e, file=sys.stderr)
        return BAD
    try:
        write(args.output, files, readme)
    except OSError as e:
        print("importmodel: cannot write %s: %s; nothing written" % (
            args.output, e.strerror or e), file=sys.stderr)
        return BAD
    for line in NOTES:
        print(line, file=sys.stderr)
    print("%s: %d atoms; %s" % (os.path.join(args.output, "data"), len(model["pos"]), readme))
    return 0


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    try:
        return run(args)
    except (KeyboardInterrupt, SystemExit):
        raise
    except BaseException as e:  # a fault of this tool: still one line, nothing written
        print("importmodel: internal error (%s: %s); nothing written" % (
            type(e).__name__, str(e).splitlines()[0] if str(e) else ""), file=sys.stderr)
        return BAD


if __name__ == "__main__":
    sys.exit(main())
