"""Vector arithmetic on 3-tuples, neighbour search with the minimum image, and
the mapping of local coordinates onto world axes."""

import math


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
