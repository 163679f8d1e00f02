"""Where the bodies go: the second body beside or above the first, the whole
model centred in its cell, periodic axes wrapped, and no atoms too close."""

import math
import sys

from .constants import AA, AXES, MIN_BODY_GAP, NMAX, RC_BOND, RC_CC12, RC_CU
from .errors import refuse
from .geometry import add, min_image, norm, sub


def place_second(bodies, args, up, side):
    """Moves the second body, if there is one, to its place by the first."""
    if len(bodies) != 2:
        return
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


def check_size(bodies):
    natoms = sum(len(b.pos) for b in bodies)
    if natoms > NMAX:
        refuse("the model has %d atoms; the program holds at most %d (%s)" % (
            natoms, NMAX, " + ".join("%d" % len(b.pos) for b in bodies)))


def cutoff_for(species):
    rc = RC_BOND if (species & {1, 2}) else 0.0
    if 1 in species and 2 in species:
        rc = max(rc, RC_CC12)
    if 4 in species:
        rc = max(rc, RC_CU)
    return rc


def fit_cell(bodies, args):
    """Centres the model and wraps it into its cell. Returns the cell edges,
    the periods of the axes along which the model repeats, and the cell's
    periods as the minimum image takes them."""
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
    cell, cper = settle_cell(cell, period, {b.species for b in bodies}, bodies)
    return cell, period, cper


def settle_cell(cell, period, species, bodies):
    """Refuses periodic edges too short for the species present, rounds the
    edges as they will be read back and wraps every body into the cell."""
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
    return cell, cper


def check_overlaps(bodies, cper):
    """Refuses atoms of two bodies closer than MIN_BODY_GAP, and a body that
    comes closer to its own periodic image than it is; with the minimum image
    of the cell."""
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


def wrap(x, L):
    if not L:
        return x
    x -= L * math.floor(x / L + 0.5)
    return x if x < L / 2 else x - L
