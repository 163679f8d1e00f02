"""Selectors: the atoms that --fix, --move, --group and --show name."""

from .bodies import Body
from .constants import AXES, NBMAX, NGMAX, ROW_TOL
from .errors import refuse
from .geometry import neighbours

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


def nonempty(sel, atoms):
    if not atoms:
        refuse("selector '%s' names no atom" % sel)
    return atoms


def claim(prescribed, a, v):
    if a in prescribed:
        refuse("atom %d is named by two boundary selectors" % (a + 1))
    prescribed[a] = v


def boundary_records(args, bodies, offsets, cper):
    """The held and the moved atoms: atom number -> prescribed velocity."""
    prescribed = {}
    for sel in args.fix:
        for a in nonempty(sel, select(sel, bodies, offsets, cper)):
            claim(prescribed, a, (0.0, 0.0, 0.0))
    for sel, vx, vy, vz in args.move:
        for a in nonempty(sel, select(sel, bodies, offsets, cper)):
            claim(prescribed, a, (float(vx), float(vy), float(vz)))
    if len(prescribed) > NBMAX:
        refuse("%d boundary records; the program holds at most %d" % (len(prescribed), NBMAX))
    return prescribed


def groups_of(args, bodies, offsets, cper):
    if args.no_groups:
        groups = []
    elif args.group:
        groups = [nonempty(sel, select(sel, bodies, offsets, cper)) for sel in args.group]
    else:
        groups = [list(range(offsets[i], offsets[i + 1])) for i in range(len(bodies))]
    if len(groups) > NGMAX:
        refuse("%d groups; the program holds at most %d" % (len(groups), NGMAX))
    return groups


def shown_atoms(args, bodies, offsets, cper):
    """The atoms to draw, or None for all."""
    shown = None
    if args.show:
        shown = []
        for sel in args.show:
            shown += [a for a in select(sel, bodies, offsets, cper) if a not in shown]
    return shown
