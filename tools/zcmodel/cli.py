"""The generator's command line: options, their checks, and the run that
writes the model or prints one refusal."""

import argparse
import math
import os
import sys

from .errors import Refusal, refuse
from .model import build
from .modelcheck import check_model
from .writer import describe, render, write

HELP_EPILOG = """\
bodies (BODY and --add take KIND[:KEY=VALUE,...]):
  graphene:nx=NX,ny=NY[,periodic=1][,normal=AXIS]
        a sheet of NX x NY rectangular cells of 4 atoms (2.46 x 4.26 A,
        bond 1.42 A), zigzag rows along its first in-plane axis; periodic=1
        makes it repeat along both in-plane axes (the cell takes its size),
        otherwise atoms with a single neighbour are dropped.
  graphene:radius=R[,normal=AXIS]
        a round flake of radius R (A) centred on a hexagon.
        normal= is the sheet's normal axis (default: the --up axis).
  tube:n=N,m=M,cells=K | length=L[,periodic=0][,axis=AXIS]
        an (N,M) nanotube of K translational cells (length= is rounded to
        whole cells), periodic along its axis (default x) unless periodic=0.
  fullerene:n=SIZE  (also c20, c60, c70)
        C60: the truncated icosahedron with 1.45 A bonds in the pentagons and
        1.40 A between hexagons; C20: the dodecahedron, 1.45 A; C70: the C60
        caps joined by a belt of ten atoms and relaxed to the same lengths.
        Larger icosahedral fullerenes (C240, ...) exceed 200 atoms.
  diamond:radius=R    diamond-lattice carbon ball (a = 3.557 A, bond 1.54 A),
                      atoms with a single neighbour dropped.
  copper:radius=R     fcc copper ball (a = 3.615 A), centred on an atom.
  species=1|2 sets the code of a carbon body (default 1 for the first carbon
  body, 2 for the second: two carbon bodies interact by Lennard-Jones only
  across species); copper is always 4.

placement of the added body:
  --place above puts its lowest point GAP A above the first body's highest
  along the --up axis, centred over it; --place beside puts it GAP A past
  the first along x (along y when --up is x). --shift moves it further.
  --approach V gives its free atoms V m/s towards the first body on top of
  their thermal velocities.

selectors (for --fix, --move, --group, --show):
  all | edge | xmin xmax ymin ymax zmin zmax | left right bottom top back front
  | atom numbers and ranges such as 1,4,10-20.
  Prefix N: to pick body N (default body 1; with N: numbers count within the
  body, without it in the whole model, from 1). A row selector takes the atoms
  within 0.5 A of the extreme coordinate; append @TOL to change it (ymin@1.0).
  edge: atoms with fewer neighbours than inside the body (3 in sheets,
  tubes and fullerenes, 4 in diamond, 12 in copper). left/right = x,
  bottom/top = y, back/front = z, as the viewer shows them at start.

velocities:
  Every body gets Maxwell-Boltzmann velocities at --temp for its free atoms,
  minus their mean momentum, then scaled so that (2/3) Ek / (k N) of its free
  atoms is exactly --temp (the temperature the program reports: three degrees
  of freedom per free atom). Held atoms get their prescribed velocity.
  --seed fixes the draw; the same command writes the same files.

files written in DIR/data (DIR/README gets a one-line description):
  fort3   run parameters, each value followed by a label: Nmole; Celx,Y,Z (m);
          IpbcX,Y,Z (0 = periodic); Dt (s); Nstep,Nse,Nsg (frames);
          Iprob (0 free, 1 fixed, 2 ramp); Temp,Dtemp (K, K/s; left out when free)
  fort1   Nmole lines "serial species X Y Z" (positions as fractions of Celx,
          the cell centred on the origin), then Nmole lines "Vx Vy Vz" (m/s)
  fort12  number of groups, then per group its size and its atom numbers (from 1)
  fort2   one line per held atom: "atom 1 1 1 Vx Vy Vz" (from 1, m/s)
  param   sphere0 (drawing units), stress0 (Pa), eye point (drawing units), Gstep
  fort13  with --show: count, then atom numbers from 0
  Drawing units are metres x 1.5e10 (1 A = 1.5); the start view spans -20..20.

refusals (exit status 1, one line on stderr, nothing written):
  more than 200 atoms, 50 boundary records or 5 groups; bodies closer than
  2.0 A or a body overlapping its periodic image; a periodic edge shorter than
  twice the longest cutoff of the model (2.0 A carbon, 5.7 A copper, 8.53 A
  between carbon species 1 and 2); a tube so thin that rolling it squeezes
  bonds below 1.38 A (radius below about 1.6 A) or atoms across it bond;
  a selector that names no atom or an atom twice; values out of range.

examples:
  genmodel.py -o c60 c60 --temp 300 --thermostat free
  genmodel.py -o sheet graphene:nx=6,ny=4 --fix bottom
  genmodel.py -o tube tube:n=5,m=5,cells=8 --thermostat ramp --rate 2e14
  genmodel.py -o hit --up y graphene:radius=10 --add c60 --gap 4 \\
      --approach 3000 --fix edge --thermostat free
"""


def parse_args(argv):
    p = argparse.ArgumentParser(
        prog="genmodel.py",
        description="Write a zarncarbon model: DIR/data/fort3, fort1, fort12, fort2, "
                    "param (and fort13 with --show). Lengths in angstrom unless stated.",
        epilog=HELP_EPILOG, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("body", metavar="BODY", help="the first body, e.g. graphene:nx=6,ny=4")
    p.add_argument("-o", "--output", metavar="DIR", required=True,
                   help="model directory to write (DIR/data is created)")
    g = p.add_argument_group("second body")
    g.add_argument("--add", metavar="BODY", help="a second body, e.g. c60:species=2")
    g.add_argument("--place", choices=("above", "beside"), default="above",
                   help="where the second body goes (default above)")
    g.add_argument("--gap", type=float, default=None, metavar="A",
                   help="gap between the two bodies' extents (default 3.0)")
    g.add_argument("--shift", type=float, nargs=3, default=[0.0, 0.0, 0.0],
                   metavar=("DX", "DY", "DZ"), help="extra displacement of the second body")
    g.add_argument("--approach", type=float, default=0.0, metavar="M/S",
                   help="speed of the second body towards the first (default 0)")
    g.add_argument("--up", choices=("x", "y", "z"), default="z",
                   help="the axis called up: sheet normals and --place above (default z)")
    g = p.add_argument_group("temperature and run")
    g.add_argument("--temp", type=float, default=300.0, metavar="K",
                   help="temperature of the initial velocities (default 300)")
    g.add_argument("--seed", type=int, default=1, help="random seed (default 1)")
    g.add_argument("--thermostat", choices=("free", "fixed", "ramp"), default="fixed",
                   help="velocity scaling off, to a fixed target, or to a ramped one"
                        " (default fixed)")
    g.add_argument("--target", type=float, default=None, metavar="K",
                   help="thermostat target; start of the ramp (default --temp)")
    g.add_argument("--rate", type=float, default=0.0, metavar="K/S",
                   help="ramp rate in K per simulated second (default 0)")
    g.add_argument("--dt", type=float, default=0.25, metavar="FS",
                   help="time step in femtoseconds (default 0.25)")
    g.add_argument("--frames", type=int, default=2000, metavar="N",
                   help="frame steps to run, Nstep (default 2000)")
    g.add_argument("--nse", type=int, default=10, metavar="N",
                   help="energy report interval in frames (default 10)")
    g.add_argument("--nsg", type=int, default=100, metavar="N",
                   help="output hook interval in frames, at least 50 (default 100)")
    g.add_argument("--gstep", type=int, default=10, metavar="N",
                   help="integration steps per frame, 1..50 (default 10)")
    g.add_argument("--cell", type=float, nargs=3, default=None, metavar=("X", "Y", "Z"),
                   help="cell edges in A; 0 = automatic (periodic axes take the period,"
                        " open ones 25 A or the model's extent + 6 A)")
    g = p.add_argument_group("held atoms, groups, shown atoms")
    g.add_argument("--fix", action="append", default=[], metavar="SEL",
                   help="hold the selected atoms still (repeatable)")
    g.add_argument("--move", action="append", nargs=4, default=[],
                   metavar=("SEL", "VX", "VY", "VZ"),
                   help="move the selected atoms at a prescribed velocity (m/s)")
    g.add_argument("--group", action="append", default=[], metavar="SEL",
                   help="a group for dragging (repeatable; default one group per body)")
    g.add_argument("--no-groups", action="store_true", help="write no groups")
    g.add_argument("--show", action="append", default=[], metavar="SEL",
                   help="draw only the selected atoms (writes fort13)")
    g = p.add_argument_group("graphics parameters (data/param)")
    g.add_argument("--sphere0", type=float, default=0.6, metavar="DU",
                   help="atom radius in drawing units (default 0.6)")
    g.add_argument("--stress0", type=float, default=1e10, metavar="PA",
                   help="reference stress of the stress display (default 1e10)")
    g.add_argument("--eye", type=float, nargs=3, default=[0.0, 0.0, 60.0],
                   metavar=("X", "Y", "Z"), help="perspective eye point (default 0 0 60)")
    p.add_argument("--describe", metavar="TEXT", help="the line written to DIR/README")
    args = p.parse_args(argv)
    return args


def check_args(args):
    for name, lo, hi in (("gstep", 1, 50), ("nse", 1, None), ("nsg", 50, None),
                         ("frames", 0, None)):
        v = getattr(args, name)
        if v < lo or (hi is not None and v > hi):
            refuse("--%s %d is outside %d..%s" % (name, v, lo, hi if hi else "inf"))
    for name in ("temp", "dt"):
        v = getattr(args, name)
        if not math.isfinite(v) or v < 0 or (name == "dt" and v == 0):
            refuse("--%s %g must be %s" % (name, v, "positive" if name == "dt" else "0 or more"))
    if args.target is not None and not args.target >= 0:
        refuse("--target %g must be 0 or more" % args.target)
    if args.sphere0 < 0:
        refuse("--sphere0 %g must be 0 or more" % args.sphere0)
    if not args.add and (args.approach or args.gap is not None or any(args.shift)
                         or args.place != "above"):
        refuse("--place, --gap, --shift and --approach need a second body (--add)")
    if args.gap is None:
        args.gap = 3.0
    if args.rate and args.thermostat != "ramp":
        refuse("--rate needs --thermostat ramp")
    for m in args.move:
        try:
            [float(x) for x in m[1:]]
        except ValueError:
            refuse("--move %s: the velocities must be numbers" % " ".join(m))


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    try:
        check_args(args)
        model = build(args)
        files = render(model, args)
        check_model(files)
        readme = args.describe if args.describe else describe(model, args)
        if "\n" in readme:
            refuse("--describe must be one line")
    except Refusal as e:
        print("genmodel: %s" % e, file=sys.stderr)
        return 1
    try:
        write(args.output, files, readme)
    except OSError as e:
        print("genmodel: cannot write %s: %s" % (args.output, e.strerror), file=sys.stderr)
        return 1
    if len(model["bodies"]) == 2 and args.approach and args.thermostat != "free":
        print("genmodel: note: the thermostat also scales the approach velocity;"
              " --thermostat free keeps it", file=sys.stderr)
    print("%s: %d atoms; %s" % (os.path.join(args.output, "data"), len(model["pos"]), readme))
    return 0
