"""Tests of the model generator: the files it writes are read back with a
strict reader of their own here, independent of the generator's code."""

import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

# The tools run from the source tree: no byte code may be left in it, by this
# process or by the tools it starts.
sys.dont_write_bytecode = True
os.environ["PYTHONDONTWRITEBYTECODE"] = "1"

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
GEN = os.path.join(ROOT, "tools", "genmodel.py")
MAKE = os.path.join(ROOT, "tools", "make-examples.sh")
EXAMPLES = os.path.join(ROOT, "examples")

BOLTZ = 1.380658e-23
UNITM = 1.6605e-27
TMAS = {1: 12.011, 2: 12.011, 4: 63.546}


def run(args, cwd=None):
    p = subprocess.run([sys.executable, GEN] + args, cwd=cwd, capture_output=True, text=True)
    return p.returncode, p.stdout, p.stderr


class Model:
    """A model directory read with the token rules of the program, checked
    line by line for the layout the generator promises."""

    def __init__(self, d):
        self.dir = d
        data = os.path.join(d, "data")
        lines = self.lines(os.path.join(data, "fort3"))
        labels = ["Nmole", "Celx,Y,Z", "IpbcX,Y,Z", "Dt", "Nstep,Nse,Nsg", "Iprob", "Temp,Dtemp"]
        counts = [1, 3, 3, 1, 3, 1, 2]
        kinds = [int, float, int, float, int, int, float]
        vals = []
        for k, line in enumerate(lines):
            assert k < 7, "fort3: extra line %r" % line
            assert line[-1] == labels[k], "fort3 line %d: label %r" % (k + 1, line[-1])
            assert len(line) == counts[k] + 1, "fort3 line %d: %r" % (k + 1, line)
            vals.append([kinds[k](t) for t in line[:-1]])
        (self.n,), self.cel, self.pbc, (self.dt,), steps, (self.iprob,) = vals[:6]
        self.nstep, self.nse, self.nsg = steps
        assert len(lines) == (7 if self.iprob > 0 else 6), "fort3: Temp,Dtemp line"
        self.temp, self.dtemp = vals[6] if self.iprob > 0 else (None, None)
        self.cel = [c * 1e10 for c in self.cel]  # A

        lines = self.lines(os.path.join(data, "fort1"))
        assert len(lines) == 2 * self.n, "fort1: %d lines for %d atoms" % (len(lines), self.n)
        self.spe, self.pos, self.vel = [], [], []
        for i, line in enumerate(lines[:self.n]):
            assert len(line) == 5 and int(line[0]) == i + 1, "fort1 atom line %r" % line
            self.spe.append(int(line[1]))
            self.pos.append([float(t) * self.cel[0] for t in line[2:]])
        for line in lines[self.n:]:
            assert len(line) == 3, "fort1 velocity line %r" % line
            self.vel.append([float(t) for t in line])
        assert set(self.spe) <= {1, 2, 4}

        tok = [int(t) for t in open(os.path.join(data, "fort12")).read().split()]
        ngroups, k = tok[0], 1
        self.groups = []
        for _ in range(ngroups):
            m = tok[k]
            self.groups.append([a - 1 for a in tok[k + 1:k + 1 + m]])
            k += 1 + m
        assert k == len(tok), "fort12: tokens left over"
        for g in self.groups:
            assert all(0 <= a < self.n for a in g)

        self.bound = {}
        for line in self.lines(os.path.join(data, "fort2")):
            assert len(line) == 7 and line[1:4] == ["1", "1", "1"], "fort2 line %r" % line
            a = int(line[0]) - 1
            assert 0 <= a < self.n and a not in self.bound
            self.bound[a] = [float(t) for t in line[4:]]

        tok = open(os.path.join(data, "param")).read().split()
        assert len(tok) == 6, "param: %r" % tok
        self.sphere0, self.stress0 = float(tok[0]), float(tok[1])
        self.eye = [float(t) for t in tok[2:5]]
        self.gstep = int(tok[5])

        p13 = os.path.join(data, "fort13")
        self.shown = None
        if os.path.exists(p13):
            tok = [int(t) for t in open(p13).read().split()]
            assert tok[0] == len(tok) - 1
            self.shown = tok[1:]

    @staticmethod
    def lines(path):
        return [line.split() for line in open(path).read().splitlines() if line.strip()]

    def period(self):
        return [self.cel[k] if self.pbc[k] == 0 else None for k in range(3)]

    def d(self, i, j, image=True):
        out = []
        for k in range(3):
            x = self.pos[j][k] - self.pos[i][k]
            L = self.period()[k]
            if image and L:
                x -= L * round(x / L)
            out.append(x)
        return math.sqrt(sum(x * x for x in out))

    def neighbours(self, rc, image=True):
        nb = [[] for _ in range(self.n)]
        for i in range(self.n):
            for j in range(i + 1, self.n):
                r = self.d(i, j, image)
                if r < rc:
                    nb[i].append((j, r))
                    nb[j].append((i, r))
        return nb

    def mass(self, i):
        return TMAS[self.spe[i]] * UNITM

    def free(self, atoms=None):
        return [a for a in (range(self.n) if atoms is None else atoms) if a not in self.bound]

    def momentum(self, atoms):
        return [sum(self.mass(i) * self.vel[i][k] for i in atoms) for k in range(3)]

    def temperature(self, atoms, drift=(0.0, 0.0, 0.0)):
        ek = sum(0.5 * self.mass(i) * sum((self.vel[i][k] - drift[k]) ** 2 for k in range(3))
                 for i in atoms)
        return (2.0 / 3.0) * ek / (BOLTZ * len(atoms))


def pentagons(nb):
    adj = [{j for j, _ in x} for x in nb]
    rings = set()

    def walk(path):
        if len(path) == 5:
            if path[0] in adj[path[-1]]:
                rings.add(frozenset(path))
            return
        for j in adj[path[-1]]:
            if j not in path and j > path[0]:
                walk(path + [j])
    for i in range(len(adj)):
        walk([i])
    return len(rings)


class GenCase(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="genmodel-")

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def make(self, *args):
        out = os.path.join(self.tmp, "m%d" % len(os.listdir(self.tmp)))
        rc, so, se = run(["-o", out] + list(args))
        self.assertEqual(rc, 0, se)
        return Model(out)


# Bodies with the atom counts they must give.
BODIES = [
    (["graphene:nx=6,ny=4"], 94),
    (["graphene:nx=7,ny=5,periodic=1"], 140),
    (["graphene:radius=10"], 112),
    (["tube:n=5,m=5,cells=8"], 160),
    (["tube:n=10,m=0,length=12"], 120),
    (["tube:n=6,m=3,cells=1"], 84),
    (["tube:n=5,m=5,cells=6,periodic=0"], 120),
    (["c20"], 20),
    (["fullerene:n=60"], 60),
    (["c70"], 70),
    (["diamond:radius=5"], 87),
    (["copper:radius=6.3"], 87),
    (["--up", "y", "graphene:radius=10", "--add", "c60", "--gap", "4"], 172),
]


class Formats(GenCase):
    def test_every_body_reads_back(self):
        for args, n in BODIES:
            with self.subTest(args=args):
                m = self.make(*args)
                self.assertEqual(m.n, n)
                self.assertTrue(all(c > 0 for c in m.cel))
                # Periodic axes hold the centred cell [-L/2, L/2).
                for k, L in enumerate(m.period()):
                    if L:
                        self.assertTrue(all(-L / 2 <= p[k] < L / 2 for p in m.pos))
                # No two atoms on top of each other, across the cell too.
                nb = m.neighbours(1.2)
                self.assertEqual(max(len(x) for x in nb), 0)

    def test_run_and_graphics_values(self):
        m = self.make("c60", "--dt", "0.4", "--frames", "50", "--nse", "5", "--nsg", "60",
                      "--gstep", "7", "--thermostat", "ramp", "--target", "500",
                      "--rate", "1e13", "--sphere0", "0.7", "--stress0", "5e9",
                      "--eye", "1", "2", "3", "--cell", "20", "21", "22")
        self.assertAlmostEqual(m.dt, 4e-16, delta=1e-26)
        self.assertEqual((m.nstep, m.nse, m.nsg, m.iprob), (50, 5, 60, 2))
        self.assertEqual((m.temp, m.dtemp), (500.0, 1e13))
        self.assertEqual((m.sphere0, m.stress0, m.eye, m.gstep), (0.7, 5e9, [1.0, 2.0, 3.0], 7))
        self.assertEqual([round(c, 6) for c in m.cel], [20.0, 21.0, 22.0])
        self.assertEqual(m.pbc, [1, 1, 1])

        free = self.make("c60", "--thermostat", "free")
        self.assertEqual((free.iprob, free.temp), (0, None))
        fixed = self.make("c60", "--temp", "400")
        self.assertEqual((fixed.iprob, fixed.temp, fixed.dtemp), (1, 400.0, 0.0))

    def test_species_groups_boundaries_and_shown_atoms(self):
        m = self.make("--up", "y", "graphene:radius=10", "--add", "c60", "--gap", "4")
        self.assertEqual(m.spe, [1] * 112 + [2] * 60)
        self.assertEqual(m.groups, [list(range(112)), list(range(112, 172))])
        self.assertEqual(m.bound, {})

        m = self.make("graphene:nx=6,ny=4", "--add", "c60:species=1", "--fix", "bottom",
                      "--move", "2:1-3", "0", "0", "-100", "--group", "2:all", "--group", "5,7",
                      "--show", "1:top", "--show", "2:all")
        self.assertEqual(set(m.spe), {1})
        ymin = min(p[1] for p in m.pos[:94])
        bottom = {i for i in range(94) if m.pos[i][1] < ymin + 0.5}
        self.assertEqual(len(bottom), 5)
        self.assertEqual({a for a, v in m.bound.items() if v == [0, 0, 0]}, bottom)
        self.assertEqual({a: v for a, v in m.bound.items() if a >= 94},
                         {94: [0, 0, -100.0], 95: [0, 0, -100.0], 96: [0, 0, -100.0]})
        self.assertEqual(m.groups, [list(range(94, 154)), [4, 6]])
        ymax = max(p[1] for p in m.pos[:94])
        top = [i for i in range(94) if m.pos[i][1] > ymax - 0.5]
        self.assertEqual(m.shown, top + list(range(94, 154)))  # from 0

        # Writing a model without shown atoms over one with them drops the old list.
        out = os.path.join(self.tmp, "again")
        self.assertEqual(run(["-o", out, "c60", "--show", "1-5"])[0], 0)
        self.assertEqual(Model(out).shown, [0, 1, 2, 3, 4])
        self.assertEqual(run(["-o", out, "c60"])[0], 0)
        self.assertIsNone(Model(out).shown)

    def test_help_documents_the_options(self):
        rc, so, _ = run(["--help"])
        self.assertEqual(rc, 0)
        for word in ("graphene:", "tube:", "fullerene:", "diamond:", "copper:", "--add",
                     "--approach", "--fix", "--move", "--group", "--show", "--seed",
                     "--thermostat", "--cell", "fort3", "fort1", "fort12", "fort2", "param"):
            self.assertIn(word, so)


class Geometry(GenCase):
    def bonds(self, m, rc=2.0):
        nb = m.neighbours(rc)
        return nb, sorted(r for i, x in enumerate(nb) for j, r in x if i < j)

    def test_c60_is_the_truncated_icosahedron(self):
        m = self.make("c60")
        nb, b = self.bonds(m)
        self.assertEqual(m.n, 60)
        self.assertTrue(all(len(x) == 3 for x in nb))
        self.assertTrue(all(1.38 <= r <= 1.47 for r in b))
        self.assertEqual(sum(1 for r in b if abs(r - 1.40) < 1e-6), 30)
        self.assertEqual(sum(1 for r in b if abs(r - 1.45) < 1e-6), 60)
        c = [sum(p[k] for p in m.pos) / 60 for k in range(3)]
        radii = [math.dist(p, c) for p in m.pos]
        self.assertLess(max(radii) - min(radii), 1e-6)  # every atom equivalent

    def test_other_cages_are_three_connected(self):
        for name, n in (("c20", 20), ("c70", 70)):
            with self.subTest(name):
                m = self.make(name)
                nb, b = self.bonds(m)
                self.assertEqual(m.n, n)
                self.assertTrue(all(len(x) == 3 for x in nb))
                self.assertTrue(all(1.38 <= r <= 1.47 for r in b), (b[0], b[-1]))
                self.assertEqual(len(b), 3 * n // 2)
                self.assertEqual(pentagons(nb), 12)

    def test_periodic_bodies_close_across_the_cell(self):
        a = math.sqrt(3.0) * 1.42
        cases = [  # args, periodic axes, their edges
            (["tube:n=5,m=5,cells=8"], [0], [8 * a]),
            (["tube:n=10,m=0,cells=3"], [0], [3 * math.sqrt(3.0) * a]),
            (["tube:n=6,m=3,cells=1,axis=z"], [2], [math.sqrt(3.0) * a * math.sqrt(63) / 3]),
            (["graphene:nx=7,ny=5,periodic=1"], [0, 1], [7 * a, 5 * 3 * 1.42]),
        ]
        for args, axes, edges in cases:
            with self.subTest(args=args):
                m = self.make(*args)
                self.assertEqual([k for k in range(3) if m.pbc[k] == 0], axes)
                for k, L in zip(axes, edges):
                    self.assertAlmostEqual(m.cel[k], L, places=6)
                nb, b = self.bonds(m)
                self.assertTrue(all(len(x) == 3 for x in nb))
                self.assertTrue(all(1.38 <= r <= 1.47 for r in b))
                # Without the image the seam atoms lose neighbours: the period is real.
                plain = m.neighbours(2.0, image=False)
                self.assertLess(min(len(x) for x in plain), 3)

    def test_clusters_and_open_bodies(self):
        cases = [  # args, nearest distance, reach, fewest and most neighbours
            (["diamond:radius=5"], 1.5402, 1.7, 2, 4),
            (["copper:radius=6.3"], 3.615 / math.sqrt(2), 3.0, 3, 12),
            (["graphene:radius=10"], 1.42, 1.7, 2, 3),
            (["tube:n=5,m=5,cells=6,periodic=0"], 1.4096, 1.7, 2, 3),
        ]
        for args, r0, reach, lo, hi in cases:
            with self.subTest(args=args):
                m = self.make(*args)
                nb = m.neighbours(reach)
                counts = [len(x) for x in nb]
                self.assertEqual((min(counts), max(counts)), (lo, hi))
                self.assertAlmostEqual(min(r for x in nb for _, r in x), r0, places=3)

    def test_second_body_placement(self):
        m = self.make("--up", "y", "graphene:radius=10", "--add", "c60", "--gap", "4",
                      "--shift", "1", "0", "0")
        sheet, ball = m.pos[:112], m.pos[112:]
        self.assertAlmostEqual(min(p[1] for p in ball) - max(p[1] for p in sheet), 4.0, places=6)
        self.assertTrue(all(abs(p[1] - sheet[0][1]) < 1e-9 for p in sheet))  # normal along y
        mid = lambda ps, k: (min(p[k] for p in ps) + max(p[k] for p in ps)) / 2
        self.assertAlmostEqual(mid(ball, 0) - mid(sheet, 0), 1.0, places=6)
        self.assertAlmostEqual(mid(ball, 2) - mid(sheet, 2), 0.0, places=6)
        # The whole model is centred.
        for k in range(3):
            self.assertAlmostEqual(mid(m.pos, k), 0.0, places=6)

        m = self.make("copper:radius=5", "--add", "c60", "--place", "beside", "--gap", "3")
        cu, ball = m.pos[:m.spe.count(4)], m.pos[m.spe.count(4):]
        self.assertAlmostEqual(min(p[0] for p in ball) - max(p[0] for p in cu), 3.0, places=6)


class Velocities(GenCase):
    def assertZeroMomentum(self, m, atoms, drift=(0.0, 0.0, 0.0)):
        p = m.momentum(atoms)
        scale = sum(m.mass(i) * math.sqrt(sum(v * v for v in m.vel[i])) for i in atoms)
        mtot = sum(m.mass(i) for i in atoms)
        for k in range(3):
            self.assertLess(abs(p[k] - mtot * drift[k]), 1e-8 * scale)

    def test_zero_momentum_and_exact_temperature(self):
        # The temperature is exact after rescaling (three degrees of freedom
        # per free atom, as the program counts them), not a statistical draw.
        cases = [
            (["c60", "--temp", "300"], 300.0),
            (["graphene:nx=6,ny=4", "--fix", "bottom", "--temp", "1000"], 1000.0),
            (["copper:radius=5", "--temp", "50", "--seed", "7"], 50.0),
            (["graphene:radius=10", "--add", "c60", "--temp", "300"], 300.0),
        ]
        for args, T in cases:
            with self.subTest(args=args):
                m = self.make(*args)
                free = m.free()
                self.assertZeroMomentum(m, free)
                self.assertAlmostEqual(m.temperature(free) / T, 1.0, places=7)
                for a, v in m.bound.items():
                    self.assertEqual(m.vel[a], v)

    def test_velocities_are_maxwell_boltzmann(self):
        # Pool the components of many seeds: variance kT/m, kurtosis 3.
        comps = []
        for seed in range(8):
            m = self.make("copper:radius=8", "--temp", "500", "--seed", str(seed))
            comps += [v / math.sqrt(BOLTZ * 500 / m.mass(i)) for i in range(m.n) for v in m.vel[i]]
        n = len(comps)
        m2 = sum(x * x for x in comps) / n
        m4 = sum(x ** 4 for x in comps) / n
        self.assertAlmostEqual(m2, 1.0, places=6)
        self.assertLess(abs(m4 / (m2 * m2) - 3.0), 0.3)

    def test_approach_velocity_rides_on_a_thermal_body(self):
        m = self.make("--up", "y", "graphene:radius=10", "--add", "c60:species=2", "--gap", "4",
                      "--approach", "3000", "--fix", "edge", "--temp", "300",
                      "--thermostat", "free")
        sheet, ball = m.free(range(112)), m.free(range(112, 172))
        self.assertEqual(len(m.bound), 26)
        self.assertZeroMomentum(m, sheet)
        self.assertZeroMomentum(m, ball, drift=(0.0, -3000.0, 0.0))
        self.assertAlmostEqual(m.temperature(sheet) / 300.0, 1.0, places=7)
        self.assertAlmostEqual(m.temperature(ball, (0.0, -3000.0, 0.0)) / 300.0, 1.0, places=7)

    def test_seed_and_zero_temperature(self):
        def fort1(*args):
            out = os.path.join(self.tmp, "s%d" % len(os.listdir(self.tmp)))
            self.assertEqual(run(["-o", out, "c60"] + list(args))[0], 0)
            return open(os.path.join(out, "data", "fort1")).read()
        self.assertEqual(fort1("--seed", "5"), fort1("--seed", "5"))
        self.assertNotEqual(fort1("--seed", "5"), fort1("--seed", "6"))
        self.assertEqual(fort1(), fort1())
        cold = self.make("c60", "--temp", "0")
        self.assertTrue(all(v == [0.0, 0.0, 0.0] for v in cold.vel))


class Refusals(GenCase):
    CASES = [
        (["copper:radius=9"], "at most 200"),
        (["graphene:nx=10,ny=10"], "at most 200"),
        (["graphene:radius=10", "--add", "c60", "--gap", "-3"], "overlap"),
        (["c60", "--add", "c60", "--gap", "1.5"], "overlap"),
        (["c60", "--add", "c60", "--place", "beside", "--gap", "3", "--shift", "-9", "0", "0"],
         "overlap"),
        (["fullerene:n=240"], "not offered"),
        (["tube:n=3,m=0,cells=4"], "too thin"),
        (["tube:n=5,m=5,cells=1"], "shorter than twice"),
        (["graphene:nx=4,ny=3,periodic=1", "--add", "c60"], "shorter than twice"),
        (["graphene:nx=3,ny=2,periodic=1", "--add", "graphene:nx=4,ny=2,periodic=1,species=1"],
         "different periods"),
        (["graphene:nx=7,ny=5,periodic=1", "--cell", "20", "0", "0"], "repeats along x"),
        (["c60", "--fix", "edge"], "names no atom"),
        (["graphene:nx=10,ny=4", "--fix", "all"], "at most 50"),
        (["c60", "--fix", "1-3", "--fix", "3"], "two boundary selectors"),
        (["c60", "--fix", "61"], "not in the model"),
        (["c60", "--group", "1", "--group", "2", "--group", "3", "--group", "4",
          "--group", "5", "--group", "6"], "at most 5"),
        (["c60", "--add", "c60:species=3"], "species 1 or 2"),
        (["copper:radius=5,species=1"], "species 4"),
        (["banana"], "unknown body kind"),
        (["tube:n=5,m=5"], "cells="),
        (["c60", "--approach", "100"], "second body"),
        (["c60", "--gstep", "0"], "--gstep"),
        (["c60", "--gstep", "51"], "--gstep"),
        (["c60", "--nsg", "49"], "--nsg"),
        (["c60", "--nse", "0"], "--nse"),
        (["c60", "--dt", "0"], "--dt"),
        (["copper:radius=0.5", "--temp", "300"], "one free atom"),
    ]

    def test_impossible_requests_are_refused(self):
        for args, text in self.CASES:
            with self.subTest(args=args):
                out = os.path.join(self.tmp, "r%d" % self.CASES.index((args, text)))
                rc, so, se = run(["-o", out] + args)
                self.assertEqual(rc, 1, se)
                lines = se.splitlines()
                self.assertEqual(len(lines), 1, se)
                self.assertTrue(lines[0].startswith("genmodel: "), se)
                self.assertIn(text, lines[0])
                self.assertFalse(os.path.exists(out))


class Examples(unittest.TestCase):
    def dirs(self):
        return sorted(os.path.join(EXAMPLES, d) for d in os.listdir(EXAMPLES)
                      if os.path.isdir(os.path.join(EXAMPLES, d, "data")))

    def test_examples_are_what_the_generator_makes(self):
        tmp = tempfile.mkdtemp(prefix="examples-")
        try:
            p = subprocess.run(["sh", MAKE, tmp], capture_output=True, text=True,
                               env=dict(os.environ, PYTHON=sys.executable))
            self.assertEqual(p.returncode, 0, p.stderr)
            made = sorted(os.listdir(tmp))
            self.assertEqual(made, [os.path.basename(d) for d in self.dirs()])
            for name in made:
                for root, _, files in os.walk(os.path.join(tmp, name)):
                    for f in files:
                        new = os.path.join(root, f)
                        old = os.path.join(EXAMPLES, os.path.relpath(new, tmp))
                        with self.subTest(file=os.path.relpath(new, tmp)):
                            self.assertTrue(os.path.exists(old))
                            self.assertEqual(open(new).read(), open(old).read())
        finally:
            shutil.rmtree(tmp)

    def test_examples_fit_the_program_and_the_view(self):
        for d in self.dirs():
            with self.subTest(example=os.path.basename(d)):
                m = Model(d)
                self.assertLessEqual(m.n, 200)
                self.assertEqual(len(open(os.path.join(d, "README")).read().splitlines()), 1)
                self.assertTrue(2e-16 <= m.dt <= 5e-16)
                # Drawing units are 1.5 per angstrom; the start view spans +-20.
                self.assertTrue(all(abs(x) * 1.5 < 20 for p in m.pos for x in p))

    def batch(self, d, *args):
        batch = os.environ.get("ZC_BATCH", "")
        if not (batch and os.access(batch, os.X_OK)):
            self.skipTest("zarncarbon-batch is not built")
        tmp = tempfile.mkdtemp(prefix="example-run-")
        try:
            shutil.copytree(os.path.join(d, "data"), os.path.join(tmp, "data"))
            return subprocess.run([batch] + list(args), cwd=tmp, capture_output=True,
                                  text=True, timeout=600)
        finally:
            shutil.rmtree(tmp)

    def test_examples_start_in_the_batch_runner(self):
        for d in self.dirs():
            with self.subTest(example=os.path.basename(d)):
                p = self.batch(d, "--frames", "5")
                self.assertEqual(p.returncode, 0, p.stderr[-2000:])
                self.assertIn("%s %7d\n" % ("Nmole", Model(d).n), p.stderr)

    def test_examples_run_to_their_end_at_sane_temperatures(self):
        for d in self.dirs():
            with self.subTest(example=os.path.basename(d)):
                p = self.batch(d)
                self.assertEqual(p.returncode, 0, p.stderr[-2000:])
                self.assertIn("ELAPSED TIME", p.stdout)
                temps = [float(line.rsplit(")", 1)[1]) for line in p.stderr.splitlines()
                         if "(Sys.temp.)" in line]
                self.assertEqual(len(temps), Model(d).nstep)  # frame 0, then 2 .. Nstep
                self.assertTrue(all(0 < t < 5000 for t in temps), (min(temps), max(temps)))


if __name__ == "__main__":
    # One test class per CTest entry; status 77 when everything was skipped.
    names = sys.argv[1:] or None
    suite = (unittest.defaultTestLoader.loadTestsFromNames(names, sys.modules[__name__])
             if names else unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__]))
    res = unittest.TextTestRunner(verbosity=2).run(suite)
    if not res.wasSuccessful():
        sys.exit(1)
    sys.exit(77 if res.testsRun and len(res.skipped) == res.testsRun else 0)
