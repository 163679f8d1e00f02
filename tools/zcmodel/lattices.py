"""The structures as point sets in angstrom, before any placement: graphene,
nanotubes, fullerenes and cubic-lattice balls. The model generator and the
LAMMPS peer benchmark build their models from these."""

import math

from .constants import BOND, C60_DOUBLE, C60_SINGLE, COPPER_A, DIAMOND_A
from .geometry import add, dist, dot, neighbours, norm, scale, sub

# Graphene in rectangular cells of four atoms: zigzag rows along u (repeat
# GRAPHENE_A), armchair along v (repeat GRAPHENE_C).
GRAPHENE_A = math.sqrt(3.0) * BOND
GRAPHENE_C = 3.0 * BOND
GRAPHENE_BASIS = [(0.0, 0.0), (GRAPHENE_A / 2, BOND / 2), (GRAPHENE_A / 2, 1.5 * BOND),
                  (0.0, 2.0 * BOND)]


def sheet(nx, ny):
    """nx x ny cells in the plane w = 0, from the origin, row by row along v."""
    a, c = GRAPHENE_A, GRAPHENE_C
    return [(i * a + bx, j * c + by, 0.0)
            for j in range(ny) for i in range(nx) for bx, by in GRAPHENE_BASIS]


def disc(R):
    """The sites of a sheet within R of the centre of a hexagon, in w = 0."""
    a, c = GRAPHENE_A, GRAPHENE_C
    n = int(R / a) + 2
    m = int(R / c) + 2
    # Centred on a hexagon: its centre is at (a/2, BOND) in cell coordinates.
    cx, cy = a / 2, BOND
    pts = []
    for i in range(-n, n + 1):
        for j in range(-m, m + 1):
            for bx, by in GRAPHENE_BASIS:
                u = i * a + bx - cx
                v = j * c + by - cy
                if u * u + v * v <= R * R + 1e-9:
                    pts.append((u, v, 0.0))
    return pts


def _tube_vectors(n, m):
    a = math.sqrt(3.0) * BOND
    a1 = (a, 0.0)
    a2 = (a / 2, a * math.sqrt(3.0) / 2)
    dR = math.gcd(2 * m + n, 2 * n + m)
    t1, t2 = (2 * m + n) // dR, -(2 * n + m) // dR
    ch = (n * a1[0] + m * a2[0], n * a1[1] + m * a2[1])
    tv = (t1 * a1[0] + t2 * a2[0], t1 * a1[1] + t2 * a2[1])
    return a, a1, a2, dR, t1, t2, ch, tv


def tube_period(n, m):
    """The length of one translational cell of an (n, m) tube."""
    tv = _tube_vectors(n, m)[-1]
    return math.hypot(*tv)


def tube(n, m, ncell):
    """An (n, m) tube of ncell translational cells along u, from u = 0, sorted;
    with its radius and length."""
    a, a1, a2, dR, t1, t2, ch, tv = _tube_vectors(n, m)
    lch = math.hypot(*ch)
    lt = math.hypot(*tv)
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
    return pts, radius, length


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

FCC_BASIS = [(0, 0, 0), (0, .5, .5), (.5, 0, .5), (.5, .5, 0)]
DIAMOND_BASIS = FCC_BASIS + [(x + .25, y + .25, z + .25) for x, y, z in FCC_BASIS]


def cubic_ball(a, basis, R):
    """The sites of a cubic lattice (constant a, basis in units of a) within R
    of a lattice point."""
    n = int(R / a) + 2
    pts = []
    for i in range(-n, n + 1):
        for j in range(-n, n + 1):
            for k in range(-n, n + 1):
                for bx, by, bz in basis:
                    q = ((i + bx) * a, (j + by) * a, (k + bz) * a)
                    if dot(q, q) <= R * R + 1e-9:
                        pts.append(q)
    return pts


def diamond_ball(R):
    return cubic_ball(DIAMOND_A, DIAMOND_BASIS, R)


def copper_ball(R):
    return cubic_ball(COPPER_A, FCC_BASIS, R)
