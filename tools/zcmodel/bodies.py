"""The bodies a model is made of: a structure from the command line's
KIND:KEY=VALUE text, with its label, species and periods."""

from . import lattices
from .constants import NMAX, RC_BOND, MIN_TUBE_BOND
from .errors import refuse
from .geometry import add, frame_with_normal, min_image, neighbours, norm, orient, prune, sub
from .keys import axis_key, bool_key, check_keys, nonneg_int, pos_float, pos_int


class Body:
    # Neighbour reach (A) and full coordination: fewer neighbours is an edge atom.
    COORD = {"graphene": (1.7, 3), "tube": (1.7, 3), "fullerene": (1.7, 3),
             "diamond": (1.7, 4), "copper": (3.0, 12)}

    def __init__(self, kind, label, pos, species, period=(None, None, None)):
        self.kind = kind
        self.label = label
        self.pos = pos
        self.species = species
        self.period = period  # world-axis periods (A) along which it repeats

    def bbox(self):
        lo = [min(p[k] for p in self.pos) for k in range(3)]
        hi = [max(p[k] for p in self.pos) for k in range(3)]
        return lo, hi

    def move(self, d):
        self.pos = [add(p, d) for p in self.pos]


def graphene(opts, up):
    keys = set(opts) - {"species"}
    normal = axis_key(opts, "normal", up)
    a = lattices.GRAPHENE_A
    c = lattices.GRAPHENE_C
    frame = frame_with_normal(normal)
    if "radius" in opts:
        if keys - {"radius", "normal"}:
            refuse("graphene: radius= goes with normal= only")
        R = pos_float(opts, "radius")
        pts = prune(lattices.disc(R), 2)
        if not pts:
            refuse("graphene: radius %g A holds no atom" % R)
        return Body("graphene", "graphene flake, radius %g A" % R, orient(pts, frame), 1)
    if keys - {"nx", "ny", "periodic", "normal"}:
        refuse("graphene: use nx=,ny=[,periodic=1] or radius=")
    nx = pos_int(opts, "nx")
    ny = pos_int(opts, "ny")
    periodic = bool_key(opts, "periodic", False)
    pts = lattices.sheet(nx, ny)
    period = [None, None, None]
    if periodic:
        period[frame[0]] = nx * a
        period[frame[1]] = ny * c
        label = "periodic graphene sheet, %d x %d cells (%.2f x %.2f A)" % (nx, ny, nx * a, ny * c)
    else:
        pts = prune(pts, 2)
        label = "graphene sheet, %d x %d cells" % (nx, ny)
    return Body("graphene", label, orient(pts, frame), 1, tuple(period))


def nanotube(opts, up):
    check_keys(opts, {"n", "m", "cells", "length", "periodic", "axis", "species"}, "tube")
    n = nonneg_int(opts, "n")
    m = nonneg_int(opts, "m")
    if n + m == 0:
        refuse("tube: n and m cannot both be 0")
    axis = axis_key(opts, "axis", 0)
    periodic = bool_key(opts, "periodic", True)
    lt = lattices.tube_period(n, m)
    if "cells" in opts and "length" in opts:
        refuse("tube: give cells= or length=, not both")
    if "cells" in opts:
        ncell = pos_int(opts, "cells")
    elif "length" in opts:
        ncell = max(1, round(pos_float(opts, "length") / lt))
    else:
        refuse("tube: give its length as cells=K or length=A")
    pts, radius, length = lattices.tube(n, m, ncell)
    others = [k for k in range(3) if k != axis]
    frame = (axis, others[0], others[1])
    period = [None, None, None]
    if periodic:
        period[axis] = length
    else:
        pts = prune(pts, 2)
    label = "%s(%d,%d) nanotube, radius %.2f A, %d cells, %.2f A long" % (
        "periodic " if periodic else "", n, m, radius, ncell, length)
    body = Body("tube", label, orient(pts, frame), 1, tuple(period))
    # Too thin a tube: rolling squeezes its bonds, or atoms across it bond.
    nb = neighbours(body.pos, RC_BOND, body.period)
    shortest = min((norm(min_image(sub(body.pos[j], body.pos[i]), body.period))
                    for i in range(len(nb)) for j in nb[i]), default=0.0)
    if max(len(x) for x in nb) > 3 or shortest < MIN_TUBE_BOND:
        refuse("tube (%d,%d) is too thin (radius %.2f A): rolled up, its atoms come within"
               " %.2f A of each other" % (n, m, radius, shortest))
    return body


def fullerene(opts, up):
    check_keys(opts, {"n", "species"}, "fullerene")
    size = pos_int(opts, "n")
    if size not in lattices.FULLERENES:
        refuse("fullerene: C%d is not offered (C20, C60 and C70 are; C240 and larger"
               " exceed %d atoms)" % (size, NMAX))
    return Body("fullerene", "C%d fullerene" % size, lattices.FULLERENES[size](), 1)


def ball(opts, kind):
    check_keys(opts, {"radius", "species"}, kind)
    R = pos_float(opts, "radius")
    if kind == "diamond":
        pts = prune(lattices.diamond_ball(R), 2)
    else:
        pts = lattices.copper_ball(R)
    if not pts:
        refuse("%s: radius %g A holds no atom" % (kind, R))
    if kind == "diamond":
        return Body("diamond", "diamond-lattice carbon cluster, radius %g A" % R, pts, 1)
    return Body("copper", "copper cluster (fcc), radius %g A" % R, pts, 4)


KINDS = {
    "graphene": graphene,
    "tube": nanotube,
    "fullerene": fullerene,
    "diamond": lambda o, up: ball(o, "diamond"),
    "copper": lambda o, up: ball(o, "copper"),
}
ALIASES = {"sheet": "graphene", "flake": "graphene", "nanotube": "tube",
           "c20": ("fullerene", "20"), "c60": ("fullerene", "60"), "c70": ("fullerene", "70")}


def parse_body(text):
    kind, _, rest = text.partition(":")
    kind = kind.strip().lower()
    opts = {}
    if rest.strip():
        for item in rest.split(","):
            k, eq, v = item.partition("=")
            k = k.strip().lower()
            if not k:
                refuse("body '%s': empty key" % text)
            opts[k] = v.strip() if eq else "1"
    alias = ALIASES.get(kind)
    if isinstance(alias, tuple):
        kind = alias[0]
        opts.setdefault("n", alias[1])
    elif alias:
        kind = alias
    if kind not in KINDS:
        refuse("unknown body kind '%s' (graphene, tube, fullerene, diamond, copper)" % kind)
    return kind, opts
