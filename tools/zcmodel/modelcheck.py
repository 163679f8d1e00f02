"""The model files read back by the program's token rules and refused where
the program would refuse them, so that a tool never writes a model the
program then stops on. The text is checked, not the numbers it came from:
what counts is what the program will read."""

import math
import re

from .errors import refuse
from .limits import (AA, CLIGHT, DTMAX, EDGEMAX, EDGEMIN, FILEMAX, MINSEP, NBMAX, NGMAX,
                     NGMEM, NMAX, NSMAX, OPENMARGIN, RAMPMAX, RC_BOND, RC_CC12, RC_CU, TEMPMAX)

INT = re.compile(r"[ \t\n\v\f\r]*[+-]?[0-9]+\Z")
# What strtod takes whole, finite or not.
NUM = re.compile(r"[+-]?(([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?|inf|infinity|nan)\Z",
                 re.IGNORECASE)
INT_MIN, INT_MAX = -2 ** 31, 2 ** 31 - 1
SPECIES = (1, 2, 4)


class Tokens:
    def __init__(self, name, text):
        self.name = "data/" + name
        self.tok = text.split()
        self.pos = 0

    def atend(self):
        return self.pos >= len(self.tok)

    def next(self, what):
        if self.atend():
            refuse("%s would end before %s" % (self.name, what))
        self.pos += 1
        return self.tok[self.pos - 1]

    def geti(self, what):
        t = self.next(what)
        if not INT.match(t):
            refuse("%s: %s '%s' is not an integer" % (self.name, what, t))
        v = int(t)
        if v < INT_MIN or v > INT_MAX:
            refuse("%s: %s %s is out of range" % (self.name, what, t))
        return v

    def getd(self, what):
        t = self.next(what)
        if not NUM.match(t):
            refuse("%s: %s '%s' is not a number" % (self.name, what, t))
        v = float(t)
        if not math.isfinite(v):
            refuse("%s: %s would be %s, not a finite number" % (self.name, what, t))
        return v

    def label(self):
        self.pos += 1


def _fort3(t):
    p = {"n": t.geti("Nmole")}
    t.label()
    if not 0 <= p["n"] <= NMAX:
        refuse("%d atoms; the program holds at most %d" % (p["n"], NMAX))
    p["cel"] = [t.getd("the cell edge " + a) for a in "xyz"]
    t.label()
    for a, e in zip("xyz", p["cel"]):
        if not EDGEMIN <= e <= EDGEMAX:
            refuse("the cell edge along %s would be %g m, outside %g..%g m" % (a, e, EDGEMIN,
                                                                               EDGEMAX))
    p["pbc"] = [t.geti("Ipbc" + a) == 0 for a in "xyz"]
    t.label()
    dt = t.getd("Dt")
    t.label()
    if not 0 < dt <= DTMAX:
        refuse("the time step %g s is outside 0..%g s" % (dt, DTMAX))
    t.geti("Nstep")
    nse, nsg = t.geti("Nse"), t.geti("Nsg")
    t.label()
    if nse < 1 or nsg < 50:
        refuse("the energy interval %d must be at least 1 and the output interval %d at least 50"
               % (nse, nsg))
    iprob = t.geti("Iprob")
    t.label()
    if iprob > 0:
        temp, rate = t.getd("the target temperature"), t.getd("the ramp rate")
        t.label()
        if not 0 <= temp <= TEMPMAX:
            refuse("the target temperature %g K is outside 0..%g K" % (temp, TEMPMAX))
        if abs(rate) > RAMPMAX:
            refuse("the ramp rate %g K/s is beyond %g K/s" % (rate, RAMPMAX))
    return p


def _below_light(v):
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2] < CLIGHT * CLIGHT


def _fort1(t, p):
    spe, pos = [], []
    for i in range(p["n"]):
        what = "the entry of atom %d" % (i + 1)
        t.geti(what)
        s = t.geti(what)
        if s not in SPECIES:
            refuse("atom %d: species code %d is not 1, 2 or 4" % (i + 1, s))
        spe.append(s)
        pos.append((t.getd(what), t.getd(what), t.getd(what)))
    for i in range(p["n"]):
        v = [t.getd("the velocity of atom %d" % (i + 1)) for _ in range(3)]
        if not _below_light(v):
            refuse("atom %d: the velocity (%.4g m/s) is not below the speed of light"
                   % (i + 1, math.sqrt(sum(c * c for c in v))))
    return spe, pos


def _edges(p, spe):
    rc = 0.0
    if 1 in spe or 2 in spe:
        rc = RC_BOND * AA
    if 1 in spe and 2 in spe and RC_CC12 * AA > rc:
        rc = RC_CC12 * AA
    if 4 in spe and RC_CU * AA > rc:
        rc = RC_CU * AA
    for a, e, per in zip("xyz", p["cel"], p["pbc"]):
        if per and e < 2 * rc:
            refuse("the periodic edge along %s is %.4f A, shorter than twice the %.4f A cutoff"
                   " of the model" % (a, e / AA, rc / AA))


def _inside(p, pos):
    celx = p["cel"][0]
    for i, q in enumerate(pos):
        for k, a in enumerate("xyz"):
            if not abs(q[k] * celx) <= p["cel"][k] / 2 + OPENMARGIN:
                refuse("atom %d lies %.4g A from the centre along %s, more than %g A outside"
                       " the cell" % (i + 1, abs(q[k] * celx) / AA, a, OPENMARGIN / AA))


def _overlaps(p, pos):
    celx = p["cel"][0]
    length = (1.0, p["cel"][1] / celx, p["cel"][2] / celx)
    lim = MINSEP * 1e-10 / celx
    lim2 = lim * lim
    per = p["pbc"]
    for i in range(1, len(pos)):
        x = pos[i]
        for a in range(i):
            d = [pos[a][k] - x[k] for k in range(3)]
            d = [math.remainder(d[k], length[k]) if per[k] else d[k] for k in range(3)]
            r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2]
            if r2 < lim2:
                refuse("atoms %d and %d would be %.4f A apart, closer than %g A"
                       % (a + 1, i + 1, math.sqrt(r2) * celx / 1e-10, MINSEP))


def _fort12(t, n):
    if t.atend():
        return
    k = t.geti("the number of groups")
    if not 0 <= k <= NGMAX:
        refuse("%d groups; the program holds at most %d" % (k, NGMAX))
    for g in range(k):
        m = t.geti("the size of group %d" % (g + 1))
        if not 0 <= m <= NGMEM:
            refuse("group %d: %d members; at most %d" % (g + 1, m, NGMEM))
        for _ in range(m):
            a = t.geti("a member of group %d" % (g + 1))
            if not 1 <= a <= n:
                refuse("group %d: atom %d is outside 1..%d" % (g + 1, a, n))


def _fort2(t, n):
    k = 0
    while not t.atend():
        if k >= NBMAX:
            refuse("more than %d boundary records" % NBMAX)
        what = "boundary record %d" % (k + 1)
        a = t.geti(what)
        for _ in range(3):
            t.geti(what)
        v = [t.getd(what) for _ in range(3)]
        if not 1 <= a <= n:
            refuse("boundary record %d: atom %d is outside 1..%d" % (k + 1, a, n))
        if not _below_light(v):
            refuse("boundary record %d: the velocity is not below the speed of light" % (k + 1))
        k += 1


def _fort13(t, n):
    m = t.geti("the number of shown atoms")
    if not 0 <= m <= NSMAX:
        refuse("%d shown atoms; at most %d" % (m, NSMAX))
    for _ in range(m):
        a = t.geti("a shown atom")
        if not 0 <= a < n:
            refuse("shown atom %d is outside 0..%d" % (a, n - 1))


def _param(t):
    for what in ("sphere0", "stress0", "the eye point x", "the eye point y", "the eye point z"):
        t.getd(what)
    g = t.geti("Gstep")
    if not 1 <= g <= 50:
        refuse("Gstep %d is outside 1..50" % g)


def check_model(files):
    """Refuses (one line) files that the program would refuse to start on."""
    for name, text in files.items():
        if len(text.encode()) > FILEMAX:
            refuse("data/%s would be larger than %d bytes" % (name, FILEMAX))
    p = _fort3(Tokens("fort3", files["fort3"]))
    spe, pos = _fort1(Tokens("fort1", files["fort1"]), p)
    _edges(p, spe)
    _inside(p, pos)
    _overlaps(p, pos)
    _fort12(Tokens("fort12", files["fort12"]), p["n"])
    _fort2(Tokens("fort2", files["fort2"]), p["n"])
    if "fort13" in files:
        _fort13(Tokens("fort13", files["fort13"]), p["n"])
    elif p["n"] > NSMAX:
        refuse("%d atoms to show; at most %d" % (p["n"], NSMAX))
    _param(Tokens("param", files["param"]))
