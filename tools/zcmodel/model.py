"""A whole model from the command line's arguments: bodies, placement, cell,
boundary records, groups, shown atoms and velocities."""

import random

from .bodies import KINDS, parse_body
from .constants import AXES, TMAS, UNITM
from .errors import refuse
from .placement import check_overlaps, check_size, fit_cell, place_second
from .selectors import boundary_records, groups_of, shown_atoms
from .velocities import initial_velocities


def make_bodies(args, up):
    """The first body and the one of --add; carbon bodies numbered 1, then 2,
    unless species= says otherwise."""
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
    return bodies


def build(args):
    up = AXES.index(args.up)
    side = 0 if up != 0 else 1
    bodies = make_bodies(args, up)
    place_second(bodies, args, up, side)
    check_size(bodies)
    cell, period, cper = fit_cell(bodies, args)
    check_overlaps(bodies, cper)
    allpos = [p for b in bodies for p in b.pos]

    offsets = [0]
    for b in bodies:
        offsets.append(offsets[-1] + len(b.pos))
    spe = [b.species for b in bodies for _ in b.pos]
    masses = [TMAS[s] * UNITM for s in spe]
    prescribed = boundary_records(args, bodies, offsets, cper)
    groups = groups_of(args, bodies, offsets, cper)
    shown = shown_atoms(args, bodies, offsets, cper)
    axis = up if args.place == "above" else side
    vel = initial_velocities(args, offsets, masses, prescribed, axis, random.Random(args.seed))

    return {
        "bodies": bodies, "offsets": offsets, "pos": allpos, "spe": spe, "vel": vel,
        "cell": cell, "pbc": [0 if period[k] else 1 for k in range(3)],
        "bound": sorted(prescribed.items()), "groups": groups, "shown": shown,
    }
