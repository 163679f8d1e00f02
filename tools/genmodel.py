#!/usr/bin/env python3
"""Write a zarncarbon model directory (data/fort3, fort1, fort12, fort2, param
and optionally fort13) for a sheet, a tube, a fullerene or a cluster, alone
or with a second body placed above or beside it."""

import argparse
import math
import os
import random
import sys

NMAX = 200          # atoms the program holds
NBMAX = 50          # boundary records
NGMAX = 5           # groups
BOND = 1.42         # graphene C-C, the equilibrium of the built-in potential
DIAMOND_A = 3.557   # diamond lattice constant with 1.54 A bonds, the same potential
COPPER_A = 3.615    # fcc copper
C60_SINGLE = 1.45   # pentagon-hexagon bond
C60_DOUBLE = 1.40   # hexagon-hexagon bond
RC_BOND = 2.0       # carbon bond cutoff (A)
RC_CC12 = 8.530355226  # Lennard-Jones cutoff between carbon species 1 and 2
RC_CU = 5.7         # end of the copper switching range
MIN_BODY_GAP = 2.0  # closest allowed approach of atoms of two bodies (A)
MIN_TUBE_BOND = 1.38  # a thinner tube squeezes its bonds more than 3 %
ROW_TOL = 0.5       # default thickness of a "row" selector (A)

# Constants the program uses for masses and temperature, so that the
# temperature it measures at start-up is the one asked for here.
BOLTZ = 1.380658e-23
UNITM = 1.6605e-27
TMAS = {1: 12.011, 2: 12.011, 4: 63.546}
AA = 1e-10

AXES = "xyz"


class Refusal(Exception):
    pass


def refuse(msg):
    raise Refusal(msg)


# ---------------------------------------------------------------- vectors

def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def scale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def norm(a):
    return math.sqrt(dot(a, a))


def dist(a, b):
    return norm(sub(a, b))


def neighbours(pos, rc, period=(None, None, None)):
    """Pairs closer than rc, with the minimum image along axes that have a period."""
    nb = [[] for _ in pos]
    rc2 = rc * rc
    for i in range(len(pos)):
        for j in range(i + 1, len(pos)):
            d = min_image(sub(pos[j], pos[i]), period)
            if dot(d, d) < rc2:
                nb[i].append(j)
                nb[j].append(i)
    return nb


def min_image(d, period):
    out = list(d)
    for k in range(3):
        L = period[k]
        if L:
            out[k] -= L * round(out[k] / L)
    return tuple(out)


def prune(pos, minnb):
    """Drop atoms with fewer than minnb bonded neighbours, until none is left."""
    while True:
        nb = neighbours(pos, 1.7)
        keep = [p for p, n in zip(pos, nb) if len(n) >= minnb]
        if len(keep) == len(pos):
            return pos
        pos = keep


def orient(pos, frame):
    """Map local (u, v, w) coordinates onto world axes: frame = (iu, iv, iw)."""
    out = []
    for p in pos:
        q = [0.0, 0.0, 0.0]
        for k in range(3):
            q[frame[k]] = p[k]
        out.append(tuple(q))
    return out


def frame_with_normal(normal):
    # In-plane axes in x, y, z order; the normal last.
    inplane = [k for k in range(3) if k != normal]
    return (inplane[0], inplane[1], normal)


# ---------------------------------------------------------------- bodies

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
    a = math.sqrt(3.0) * BOND
    c = 3.0 * BOND
    # Rectangular cell, zigzag rows along u, armchair along v.
    basis = [(0.0, 0.0), (a / 2, BOND / 2), (a / 2, 1.5 * BOND), (0.0, 2.0 * BOND)]
    frame = frame_with_normal(normal)
    if "radius" in opts:
        if keys - {"radius", "normal"}:
            refuse("graphene: radius= goes with normal= only")
        R = pos_float(opts, "radius")
        n = int(R / a) + 2
        m = int(R / c) + 2
        # Centred on a hexagon: its centre is at (a/2, BOND) in cell coordinates.
        cx, cy = a / 2, BOND
        pts = []
        for i in range(-n, n + 1):
            for j in range(-m, m + 1):
                for bx, by in basis:
                    u = i * a + bx - cx
                    v = j * c + by - cy
                    if u * u + v * v <= R * R + 1e-9:
                        pts.append((u, v, 0.0))
        pts = prune(pts, 2)
        if not pts:
            refuse("graphene: radius %g A holds no atom" % R)
        return Body("graphene", "graphene flake, radius %g A" % R, orient(pts, frame), 1)
    if keys - {"nx", "ny", "periodic", "normal"}:
        refuse("graphene: use nx=,ny=[,periodic=1] or radius=")
    nx = pos_int(opts, "nx")
    ny = pos_int(opts, "ny")
    periodic = bool_key(opts, "periodic", False)
    pts = [(i * a + bx, j * c + by, 0.0)
           for j in range(ny) for i in range(nx) for bx, by in basis]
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
    a = math.sqrt(3.0) * BOND
    a1 = (a, 0.0)
    a2 = (a / 2, a * math.sqrt(3.0) / 2)
    dR = math.gcd(2 * m + n, 2 * n + m)
    t1, t2 = (2 * m + n) // dR, -(2 * n + m) // dR
    ch = (n * a1[0] + m * a2[0], n * a1[1] + m * a2[1])
    tv = (t1 * a1[0] + t2 * a2[0], t1 * a1[1] + t2 * a2[1])
    lch = math.hypot(*ch)
    lt = math.hypot(*tv)
    if "cells" in opts and "length" in opts:
        refuse("tube: give cells= or length=, not both")
    if "cells" in opts:
        ncell = pos_int(opts, "cells")
    elif "length" in opts:
        ncell = max(1, round(pos_float(opts, "length") / lt))
    else:
        refuse("tube: give its length as cells=K or length=A")
    length = ncell * lt
    radius = lch / (2 * math.pi)
    eu = (ch[0] / lch, ch[1] / lch)
    ev = (tv[0] / lt, tv[1] / lt)
    basis = [(0.0, 0.0), (a / 2, a / (2 * math.sqrt(3.0)))]
    corners = [(0, 0), (n, m), (t1 * ncell, t2 * ncell), (n + t1 * ncell, m + t2 * ncell)]
    imin = min(c[0] for c in corners) - 2
    imax = max(c[0] for c in corners) + 2
    jmin = min(c[1] for c in corners) - 2
    jmax = max(c[1] for c in corners) + 2
    eps = 1e-7
    pts = []
    for i in range(imin, imax + 1):
        for j in range(jmin, jmax + 1):
            for bx, by in basis:
                x = i * a1[0] + j * a2[0] + bx + eps
                y = i * a1[1] + j * a2[1] + by + eps
                s = x * eu[0] + y * eu[1]
                t = x * ev[0] + y * ev[1]
                if 0.0 <= s < lch and 0.0 <= t < length:
                    th = 2 * math.pi * s / lch
                    pts.append((t, radius * math.cos(th), radius * math.sin(th)))
    expect = 4 * (n * n + n * m + m * m) // dR * ncell
    if len(pts) != expect:
        raise RuntimeError("tube (%d,%d): %d atoms, expected %d" % (n, m, len(pts), expect))
    pts.sort()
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


def icosahedron():
    p = (1 + math.sqrt(5.0)) / 2
    v = []
    for s1 in (-1, 1):
        for s2 in (-1, 1):
            v += [(0.0, s1 * 1.0, s2 * p), (s1 * 1.0, s2 * p, 0.0), (s2 * p, 0.0, s1 * 1.0)]
    edges = [(i, j) for i in range(12) for j in range(12)
             if i != j and abs(dist(v[i], v[j]) - 2.0) < 1e-9]
    return v, edges


def c60():
    # Each pentagon sits on an icosahedron vertex; an atom on every directed
    # edge at the fraction t gives pentagon edges t*E and the edges between
    # two hexagons (1-2t)*E.
    v, edges = icosahedron()
    t = C60_SINGLE / (C60_DOUBLE + 2 * C60_SINGLE)
    f = (C60_SINGLE / t) / 2.0
    return [scale(add(v[i], scale(sub(v[j], v[i]), t)), f) for i, j in edges]


def c20():
    p = (1 + math.sqrt(5.0)) / 2
    pts = [(sx, sy, sz) for sx in (-1.0, 1.0) for sy in (-1.0, 1.0) for sz in (-1.0, 1.0)]
    for s1 in (-1, 1):
        for s2 in (-1, 1):
            pts += [(0.0, s1 / p, s2 * p), (s1 / p, s2 * p, 0.0), (s2 * p, 0.0, s1 / p)]
    f = C60_SINGLE / (2.0 / p)
    return [scale(q, f) for q in pts]


def c70():
    # The caps of a C60 seen along a five-fold axis, pulled apart, mirrored and
    # joined by a belt of ten atoms; then relaxed to the C60 bond lengths and
    # the face angles.
    pts = c60()
    # Turn a five-fold axis (an icosahedron vertex direction) onto z.
    v, _ = icosahedron()
    pts = rotate_onto_z(pts, v[0])
    bonds = bond_list(pts)
    upper = [i for i, q in enumerate(pts) if q[2] > 0]
    if len(upper) != 30:
        raise RuntimeError("c70: %d atoms in the upper half" % len(upper))
    idx = {a: k for k, a in enumerate(upper)}
    rim = [a for a in upper if any(b not in idx for b in adj(bonds, a))]
    z4 = sum(pts[a][2] for a in rim) / len(rim)
    lift = BOND - z4
    top = [(pts[a][0], pts[a][1], pts[a][2] + lift) for a in upper]
    bottom = [(q[0], q[1], -q[2]) for q in top]
    belt = [(pts[a][0], pts[a][1], 0.0) for a in rim]
    new = top + bottom + belt
    nb = []
    for i, j in bonds:
        if i in idx and j in idx:
            nb += [(idx[i], idx[j]), (30 + idx[i], 30 + idx[j])]
    for k, a in enumerate(rim):
        nb += [(idx[a], 60 + k), (30 + idx[a], 60 + k)]
    # Each belt atom pairs with the belt atom under the nearest rim atom that
    # is not bonded to its own rim atom.
    for k, a in enumerate(rim):
        partner = set(adj(bonds, a))
        cands = [l for l, b in enumerate(rim) if l != k and b not in partner]
        l = min(cands, key=lambda l: dist(pts[rim[l]], pts[a]))
        if k < l:
            nb.append((60 + k, 60 + l))
    new = relax_cage(new, nb)
    return rotate_z_onto_x(new)


def rotate_onto_z(pts, axis):
    a = scale(axis, 1.0 / norm(axis))
    # Rotation taking a onto z (Rodrigues about a x z).
    k = (a[1], -a[0], 0.0)
    s = norm(k)
    c = a[2]
    if s < 1e-12:
        return list(pts)
    k = scale(k, 1.0 / s)
    out = []
    for p in pts:
        kxp = (k[1] * p[2] - k[2] * p[1], k[2] * p[0] - k[0] * p[2], k[0] * p[1] - k[1] * p[0])
        out.append(add(add(scale(p, c), scale(kxp, s)), scale(k, dot(k, p) * (1 - c))))
    return out


def rotate_z_onto_x(pts):
    return [(p[2], p[1], -p[0]) for p in pts]


def bond_list(pts):
    nb = neighbours(pts, 1.6)
    return [(i, j) for i in range(len(pts)) for j in nb[i] if i < j]


def adj(bonds, a):
    return [j if i == a else i for i, j in bonds if a in (i, j)]


def relax_cage(pts, bonds):
    """Springs on the bonds (1.45 A in a pentagon, 1.40 A between hexagons) and
    on the second neighbours (108 degrees in a pentagon, 120 in a hexagon)."""
    n = len(pts)
    nbr = [[] for _ in range(n)]
    for i, j in bonds:
        nbr[i].append(j)
        nbr[j].append(i)
    if any(len(x) != 3 for x in nbr):
        raise RuntimeError("cage: not three-connected")

    def ring(a, b, skip):
        # Shortest path from a to b that avoids skip, in edges.
        seen = {a: 0}
        front = [a]
        while front:
            nxt = []
            for x in front:
                for y in nbr[x]:
                    if y == skip or y in seen or (x == a and y == b):
                        continue
                    seen[y] = seen[x] + 1
                    nxt.append(y)
            if b in seen:
                return seen[b]
            front = nxt
        raise RuntimeError("cage: open face")

    springs = []
    for i, j in bonds:
        r0 = C60_SINGLE if ring(i, j, -1) == 4 else C60_DOUBLE
        springs.append((i, j, r0, 1.0))
    length = {}
    for i, j, r0, _ in springs:
        length[(i, j)] = length[(j, i)] = r0
    for c in range(n):
        for x in range(3):
            for y in range(x + 1, 3):
                j, k = nbr[c][x], nbr[c][y]
                face = ring(j, k, c) + 2
                ang = math.radians(108.0 if face == 5 else 120.0)
                a, b = length[(c, j)], length[(c, k)]
                d0 = math.sqrt(a * a + b * b - 2 * a * b * math.cos(ang))
                springs.append((j, k, d0, 0.5))
    p = [list(q) for q in pts]
    step = 0.05
    for _ in range(20000):
        g = [[0.0, 0.0, 0.0] for _ in range(n)]
        for i, j, r0, w in springs:
            d = [p[j][k] - p[i][k] for k in range(3)]
            r = math.sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])
            f = 2 * w * (r - r0) / r
            for k in range(3):
                g[i][k] -= f * d[k]
                g[j][k] += f * d[k]
        gmax = max(abs(x) for row in g for x in row)
        if gmax < 1e-10:
            break
        for i in range(n):
            for k in range(3):
                p[i][k] -= step * g[i][k]
    ctr = [sum(q[k] for q in p) / n for k in range(3)]
    return [tuple(q[k] - ctr[k] for k in range(3)) for q in p]


FULLERENES = {20: c20, 60: c60, 70: c70}


def fullerene(opts, up):
    check_keys(opts, {"n", "species"}, "fullerene")
    size = pos_int(opts, "n")
    if size not in FULLERENES:
        refuse("fullerene: C%d is not offered (C20, C60 and C70 are; C240 and larger"
               " exceed %d atoms)" % (size, NMAX))
    return Body("fullerene", "C%d fullerene" % size, FULLERENES[size](), 1)


def ball(opts, kind):
    check_keys(opts, {"radius", "species"}, kind)
    R = pos_float(opts, "radius")
    if kind == "diamond":
        a = DIAMOND_A
        basis = [(0, 0, 0), (0, .5, .5), (.5, 0, .5), (.5, .5, 0)]
        basis += [(x + .25, y + .25, z + .25) for x, y, z in basis]
    else:
        a = COPPER_A
        basis = [(0, 0, 0), (0, .5, .5), (.5, 0, .5), (.5, .5, 0)]
    n = int(R / a) + 2
    pts = []
    for i in range(-n, n + 1):
        for j in range(-n, n + 1):
            for k in range(-n, n + 1):
                for bx, by, bz in basis:
                    q = ((i + bx) * a, (j + by) * a, (k + bz) * a)
                    if dot(q, q) <= R * R + 1e-9:
                        pts.append(q)
    if kind == "diamond":
        pts = prune(pts, 2)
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


# ---------------------------------------------------------------- body parsing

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


def check_keys(opts, allowed, what):
    bad = sorted(set(opts) - allowed)
    if bad:
        refuse("%s: unknown key %s (allowed: %s)" % (what, bad[0], ", ".join(sorted(allowed))))


def _value(opts, key, convert, kind):
    v = opts.get(key)
    if v is None:
        refuse("missing key %s=" % key)
    try:
        return v, convert(v)
    except ValueError:
        refuse("%s=%s is not %s" % (key, v, kind))


def pos_int(opts, key):
    v, n = _value(opts, key, int, "an integer")
    if n < 1:
        refuse("%s=%s must be at least 1" % (key, v))
    return n


def nonneg_int(opts, key):
    v, n = _value(opts, key, int, "an integer")
    if n < 0:
        refuse("%s=%s must not be negative" % (key, v))
    return n


def pos_float(opts, key):
    v, x = _value(opts, key, float, "a number")
    if not (x > 0 and math.isfinite(x)):
        refuse("%s=%s must be positive" % (key, v))
    return x


def bool_key(opts, key, default):
    v = opts.get(key)
    if v is None:
        return default
    if v.lower() in ("1", "yes", "true", "on"):
        return True
    if v.lower() in ("0", "no", "false", "off"):
        return False
    refuse("%s=%s: use 1 or 0" % (key, v))


def axis_key(opts, key, default):
    v = opts.get(key)
    if v is None:
        return default
    if v.lower() not in ("x", "y", "z"):
        refuse("%s=%s: use x, y or z" % (key, v))
    return AXES.index(v.lower())


# ---------------------------------------------------------------- selectors

SIDE = {"left": "xmin", "right": "xmax", "bottom": "ymin", "top": "ymax",
        "back": "zmin", "front": "zmax"}


def select(sel, bodies, offsets, cper):
    """Atom numbers (from 0, whole model) named by a selector."""
    body = 0
    text = sel.strip()
    head, colon, tail = text.partition(":")
    if colon and head.isdigit():
        body = int(head) - 1
        text = tail
        if not 0 <= body < len(bodies):
            refuse("selector '%s': there is no body %s" % (sel, head))
        explicit_body = True
    else:
        explicit_body = False
    what, at, tol = text.partition("@")
    what = what.strip().lower()
    try:
        tol = float(tol) if at else ROW_TOL
    except ValueError:
        refuse("selector '%s': '%s' after @ is not a distance" % (sel, tol))
    first = offsets[body]
    count = len(bodies[body].pos)
    if what and (what[0].isdigit()):
        out = []
        for part in what.split(","):
            lo, dash, hi = part.partition("-")
            try:
                lo = int(lo)
                hi = int(hi) if dash else lo
            except ValueError:
                refuse("selector '%s': '%s' is not an atom number or range" % (sel, part))
            for k in range(lo, hi + 1):
                n = k - 1 + (first if explicit_body else 0)
                limit = first + count if explicit_body else offsets[-1]
                lowest = first if explicit_body else 0
                if not lowest <= n < limit:
                    refuse("selector '%s': atom %d is not in the %s" % (
                        sel, k, "body" if explicit_body else "model"))
                out.append(n)
        return out
    pos = bodies[body].pos
    what = SIDE.get(what, what)
    if what == "all":
        return list(range(first, first + count))
    if what == "edge":
        rc, full = Body.COORD[bodies[body].kind]
        nb = neighbours(pos, rc, cper)
        return [first + i for i in range(count) if len(nb[i]) < full]
    if len(what) == 4 and what[0] in AXES and what[1:] in ("min", "max"):
        k = AXES.index(what[0])
        vals = [p[k] for p in pos]
        ext = min(vals) if what[1:] == "min" else max(vals)
        return [first + i for i, x in enumerate(vals) if abs(x - ext) <= tol]
    refuse("selector '%s' is not all, edge, xmin..zmax, left/right/bottom/top/back/front"
           " or atom numbers" % sel)


# ---------------------------------------------------------------- velocities

def thermal_velocities(masses, free, T, rng):
    """Maxwell-Boltzmann velocities (m/s) for the free atoms, zero momentum,
    scaled so that (2/3) Ek / (k N) is exactly T."""
    v = [(0.0, 0.0, 0.0)] * len(masses)
    if T == 0 or not free:
        return v
    for i in free:
        s = math.sqrt(BOLTZ * T / masses[i])
        v[i] = (rng.gauss(0, s), rng.gauss(0, s), rng.gauss(0, s))
    mtot = sum(masses[i] for i in free)
    p = [sum(masses[i] * v[i][k] for i in free) for k in range(3)]
    for i in free:
        v[i] = tuple(v[i][k] - p[k] / mtot for k in range(3))
    ek = sum(0.5 * masses[i] * dot(v[i], v[i]) for i in free)
    f = math.sqrt(T / ((2.0 / 3.0) * ek / (BOLTZ * len(free))))
    for i in free:
        v[i] = scale(v[i], f)
    return v


# ---------------------------------------------------------------- the model

def cutoff_for(species):
    rc = RC_BOND if (species & {1, 2}) else 0.0
    if 1 in species and 2 in species:
        rc = max(rc, RC_CC12)
    if 4 in species:
        rc = max(rc, RC_CU)
    return rc


def build(args):
    up = AXES.index(args.up)
    side = 0 if up != 0 else 1
    texts = [args.body] + ([args.add] if args.add else [])
    bodies = []
    carbon_seen = False
    for text in texts:
        kind, opts = parse_body(text)
        sp = opts.get("species")
        body = KINDS[kind](opts, up)
        if body.species == 4:
            if sp is not None and sp != "4":
                refuse("%s: copper is species 4, not %s" % (kind, sp))
        else:
            if sp is None:
                body.species = 2 if carbon_seen else 1
            elif sp in ("1", "2"):
                body.species = int(sp)
            else:
                refuse("%s: a carbon body is species 1 or 2, not %s" % (kind, sp))
            carbon_seen = True
        bodies.append(body)

    if len(bodies) == 2:
        b1, b2 = bodies
        lo1, hi1 = b1.bbox()
        lo2, hi2 = b2.bbox()
        axis = up if args.place == "above" else side
        d = [0.0, 0.0, 0.0]
        for k in range(3):
            d[k] = (lo1[k] + hi1[k]) / 2 - (lo2[k] + hi2[k]) / 2
        d[axis] = hi1[axis] + args.gap - lo2[axis]
        d = add(tuple(d), tuple(args.shift))
        b2.move(d)

    natoms = sum(len(b.pos) for b in bodies)
    if natoms > NMAX:
        refuse("the model has %d atoms; the program holds at most %d (%s)" % (
            natoms, NMAX, " + ".join("%d" % len(b.pos) for b in bodies)))

    # Cell: periodic axes take the period of the body that repeats along them.
    period = [None, None, None]
    for b in bodies:
        for k in range(3):
            if b.period[k]:
                if period[k] and abs(period[k] - b.period[k]) > 1e-6:
                    refuse("the bodies repeat along %s with different periods (%.4f and %.4f A)"
                           % (AXES[k], period[k], b.period[k]))
                period[k] = b.period[k]
    allpos = [p for b in bodies for p in b.pos]
    lo = [min(p[k] for p in allpos) for k in range(3)]
    hi = [max(p[k] for p in allpos) for k in range(3)]
    ctr = [(lo[k] + hi[k]) / 2 for k in range(3)]
    for b in bodies:
        b.move(tuple(-c for c in ctr))
    cell = [0.0, 0.0, 0.0]
    for k in range(3):
        want = args.cell[k] if args.cell else 0.0
        if want < 0:
            refuse("--cell: edge %g is negative" % want)
        if period[k]:
            if want and abs(want - period[k]) > 1e-6 * period[k]:
                refuse("--cell: the model repeats along %s every %.6f A; give that or 0"
                       % (AXES[k], period[k]))
            cell[k] = period[k]
        elif want:
            cell[k] = want
            if hi[k] - lo[k] > want:
                print("genmodel: note: the model is %.1f A wide along %s, more than the cell"
                      % (hi[k] - lo[k], AXES[k]), file=sys.stderr)
        else:
            cell[k] = max(25.0, math.ceil(hi[k] - lo[k] + 6.0))
    species = {b.species for b in bodies}
    rc = cutoff_for(species)
    for k in range(3):
        if period[k] and period[k] < 2 * rc:
            refuse("the periodic edge along %s is %.2f A, shorter than twice the %.2f A"
                   " interaction cutoff of this model" % (AXES[k], period[k], rc))
    # Positions go out rounded; take the cell edges as they will be read back.
    cell = [float("%.10e" % (c * AA)) / AA for c in cell]
    cper = tuple(cell[k] if period[k] else None for k in range(3))
    for b in bodies:
        b.pos = [tuple(wrap(p[k], cper[k]) for k in range(3)) for p in b.pos]

    # Overlaps, with the minimum image of the cell.
    owner = [bi for bi, b in enumerate(bodies) for _ in b.pos]
    allpos = [p for b in bodies for p in b.pos]
    for i in range(len(allpos)):
        for j in range(i + 1, len(allpos)):
            d = norm(min_image(sub(allpos[j], allpos[i]), cper))
            if owner[i] != owner[j]:
                if d < MIN_BODY_GAP:
                    refuse("the bodies overlap: atoms %d and %d are %.2f A apart (at least"
                           " %.1f A needed); raise --gap" % (i + 1, j + 1, d, MIN_BODY_GAP))
            else:
                own = norm(min_image(sub(allpos[j], allpos[i]), bodies[owner[i]].period))
                if d < RC_BOND and d < own - 1e-6:
                    refuse("body %d overlaps its periodic image: atoms %d and %d come %.2f A"
                           " apart across the cell" % (owner[i] + 1, i + 1, j + 1, d))

    offsets = [0]
    for b in bodies:
        offsets.append(offsets[-1] + len(b.pos))
    spe = [b.species for b in bodies for _ in b.pos]
    masses = [TMAS[s] * UNITM for s in spe]

    # Boundary records.
    prescribed = {}
    for sel in args.fix:
        for a in nonempty(sel, select(sel, bodies, offsets, cper)):
            claim(prescribed, a, (0.0, 0.0, 0.0))
    for sel, vx, vy, vz in args.move:
        for a in nonempty(sel, select(sel, bodies, offsets, cper)):
            claim(prescribed, a, (float(vx), float(vy), float(vz)))
    if len(prescribed) > NBMAX:
        refuse("%d boundary records; the program holds at most %d" % (len(prescribed), NBMAX))

    # Groups.
    if args.no_groups:
        groups = []
    elif args.group:
        groups = [nonempty(sel, select(sel, bodies, offsets, cper)) for sel in args.group]
    else:
        groups = [list(range(offsets[i], offsets[i + 1])) for i in range(len(bodies))]
    if len(groups) > NGMAX:
        refuse("%d groups; the program holds at most %d" % (len(groups), NGMAX))
    shown = None
    if args.show:
        shown = []
        for sel in args.show:
            shown += [a for a in select(sel, bodies, offsets, cper) if a not in shown]

    # Velocities: each body its own Maxwell-Boltzmann set, then the approach.
    rng = random.Random(args.seed)
    vel = [(0.0, 0.0, 0.0)] * len(allpos)
    for bi in range(len(bodies)):
        free = [a for a in range(offsets[bi], offsets[bi + 1]) if a not in prescribed]
        if args.temp > 0 and len(free) == 1:
            refuse("body %d has one free atom: it cannot have a temperature at zero"
                   " momentum (use --temp 0)" % (bi + 1))
        v = thermal_velocities(masses, free, args.temp, rng)
        for a in free:
            vel[a] = v[a]
    if len(bodies) == 2 and args.approach:
        axis = up if args.place == "above" else side
        for a in range(offsets[1], offsets[2]):
            if a not in prescribed:
                w = list(vel[a])
                w[axis] -= args.approach
                vel[a] = tuple(w)
    for a, v in prescribed.items():
        vel[a] = v

    return {
        "bodies": bodies, "offsets": offsets, "pos": allpos, "spe": spe, "vel": vel,
        "cell": cell, "pbc": [0 if period[k] else 1 for k in range(3)],
        "bound": sorted(prescribed.items()), "groups": groups, "shown": shown,
    }


def wrap(x, L):
    if not L:
        return x
    x -= L * math.floor(x / L + 0.5)
    return x if x < L / 2 else x - L


def nonempty(sel, atoms):
    if not atoms:
        refuse("selector '%s' names no atom" % sel)
    return atoms


def claim(prescribed, a, v):
    if a in prescribed:
        refuse("atom %d is named by two boundary selectors" % (a + 1))
    prescribed[a] = v


# ---------------------------------------------------------------- output

def fmt_g(x):
    return "%.10e" % x


def render(model, args):
    cell = model["cell"]
    celx = cell[0]
    n = len(model["pos"])
    mode = {"free": 0, "fixed": 1, "ramp": 2}[args.thermostat]
    target = args.temp if args.target is None else args.target
    f3 = ["%d Nmole" % n,
          "%s %s %s Celx,Y,Z" % tuple(fmt_g(c * AA) for c in cell),
          "%d %d %d IpbcX,Y,Z" % tuple(model["pbc"]),
          "%s Dt" % fmt_g(args.dt * 1e-15),
          "%d %d %d Nstep,Nse,Nsg" % (args.frames, args.nse, args.nsg),
          "%d Iprob" % mode]
    if mode > 0:
        f3.append("%.10g %.10g Temp,Dtemp" % (target, args.rate))
    f1 = []
    for i, (p, s) in enumerate(zip(model["pos"], model["spe"])):
        f1.append("%d %d %.12f %.12f %.12f" % (i + 1, s, p[0] / celx, p[1] / celx, p[2] / celx))
    for v in model["vel"]:
        f1.append("%.9e %.9e %.9e" % v)
    f12 = ["%d" % len(model["groups"])]
    for g in model["groups"]:
        f12.append("%d" % len(g))
        for k in range(0, len(g), 10):
            f12.append(" ".join("%d" % (a + 1) for a in g[k:k + 10]))
    f2 = ["%d 1 1 1 %.9e %.9e %.9e" % ((a + 1,) + v) for a, v in model["bound"]]
    param = ["%.10g" % args.sphere0, "%.10g" % args.stress0,
             "%.10g %.10g %.10g" % tuple(args.eye), "%d" % args.gstep]
    files = {"fort3": f3, "fort1": f1, "fort12": f12, "fort2": f2, "param": param}
    if model["shown"] is not None:
        f13 = ["%d" % len(model["shown"])]
        sh = model["shown"]
        for k in range(0, len(sh), 10):
            f13.append(" ".join("%d" % a for a in sh[k:k + 10]))
        files["fort13"] = f13
    return {k: "".join(line + "\n" for line in v) for k, v in files.items()}


def describe(model, args):
    parts = []
    for b in model["bodies"]:
        parts.append("%s (%d atoms, species %d)" % (b.label, len(b.pos), b.species))
    text = " above ".join(reversed(parts)) if args.place == "above" else " beside ".join(parts)
    if args.approach and len(parts) == 2:
        text += ", approaching at %g m/s" % args.approach
    mode = {"free": "thermostat off", "fixed": "thermostat at %g K",
            "ramp": "thermostat ramped from %g K at %g K/s"}[args.thermostat]
    target = args.temp if args.target is None else args.target
    if args.thermostat == "fixed":
        mode = mode % target
    elif args.thermostat == "ramp":
        mode = mode % (target, args.rate)
    extra = ""
    if model["bound"]:
        extra = ", %d atoms held" % len(model["bound"])
    return "%s; %g K at start, %s%s." % (text[0].upper() + text[1:], args.temp, mode, extra)


def write(outdir, files, readme):
    data = os.path.join(outdir, "data")
    os.makedirs(data, exist_ok=True)
    for name, text in files.items():
        with open(os.path.join(data, name), "w") as f:
            f.write(text)
    # A stale list of shown atoms would be read with the new model.
    if "fort13" not in files and os.path.exists(os.path.join(data, "fort13")):
        os.remove(os.path.join(data, "fort13"))
    with open(os.path.join(outdir, "README"), "w") as f:
        f.write(readme + "\n")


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


if __name__ == "__main__":
    sys.exit(main())
