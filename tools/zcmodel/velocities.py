"""Initial velocities: Maxwell-Boltzmann at an exact temperature and zero
momentum for each body, the approach of the second body, the prescribed ones."""

import math

from .constants import BOLTZ
from .errors import refuse
from .geometry import dot, scale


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
    if ek == 0:
        refuse("--temp %g K is too close to 0 to draw velocities at (give 0)" % T)
    if not math.isfinite(ek):
        refuse("--temp %g K: the velocities would not be finite" % T)
    f = math.sqrt(T / ((2.0 / 3.0) * ek / (BOLTZ * len(free))))
    for i in free:
        v[i] = scale(v[i], f)
    return v


def initial_velocities(args, offsets, masses, prescribed, axis, rng):
    """Each body its own Maxwell-Boltzmann set, then the second body's approach
    along axis; held and moved atoms take their prescribed velocity."""
    nbodies = len(offsets) - 1
    vel = [(0.0, 0.0, 0.0)] * offsets[-1]
    for bi in range(nbodies):
        free = [a for a in range(offsets[bi], offsets[bi + 1]) if a not in prescribed]
        if args.temp > 0 and len(free) == 1:
            refuse("body %d has one free atom: it cannot have a temperature at zero"
                   " momentum (use --temp 0)" % (bi + 1))
        v = thermal_velocities(masses, free, args.temp, rng)
        for a in free:
            vel[a] = v[a]
    if nbodies == 2 and args.approach:
        for a in range(offsets[1], offsets[2]):
            if a not in prescribed:
                w = list(vel[a])
                w[axis] -= args.approach
                vel[a] = tuple(w)
    for a, v in prescribed.items():
        vel[a] = v
    return vel
