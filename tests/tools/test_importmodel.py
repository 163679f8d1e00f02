"""Tests of the structure import tool: files in each format are made here by
ASE from one structure, imported, and the model read back is compared with
the structure itself (centred cell, positions, species, periodic axes); the
runner's own outputs come back as the model they were written from; every
way a file or an option can be wrong gets one line, status 255 and nothing
written."""

import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True
os.environ["PYTHONDONTWRITEBYTECODE"] = "1"

import numpy as np  # noqa: E402
from ase import Atoms  # noqa: E402
import ase.io  # noqa: E402
import ase.units  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TOOL = os.path.join(ROOT, "tools", "importmodel.py")
sys.path.insert(0, os.path.join(ROOT, "tools"))
from zcmodel import limits, structread  # noqa: E402
from zcmodel.errors import Refusal  # noqa: E402
from zcmodel.modelcheck import check_model  # noqa: E402

BOLTZ = 1.380658e-23
UNITM = 1.6605e-27
TMAS = {1: 12.011, 2: 12.011, 4: 63.546}
BAD = 255


def run(args, cwd, limit=None):
    pre = None
    if limit:
        def pre():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    p = subprocess.run([sys.executable, TOOL] + args, cwd=cwd, capture_output=True, text=True,
                       timeout=300, preexec_fn=pre)
    return p.returncode, p.stdout, p.stderr


def batch():
    b = os.environ.get("ZC_BATCH", "")
    return b if b and os.access(b, os.X_OK) else None


def slurp(*path):
    with open(os.path.join(*path)) as f:
        return f.read()


def read_model(d):
    """(fort3 values, species, positions in A, velocities in m/s, groups) read
    by the token rules of the program."""
    tok = slurp(d, "data", "fort3").split()
    n = int(tok[0])
    cel = [float(t) * 1e10 for t in tok[2:5]]
    pbc = [int(t) for t in tok[6:9]]
    iprob = int(tok[16])
    f3 = {"n": n, "cel": cel, "pbc": pbc, "dt": float(tok[10]),
          "steps": [int(t) for t in tok[12:15]], "iprob": iprob,
          "temp": float(tok[18]) if iprob > 0 else None}
    t1 = slurp(d, "data", "fort1").split()
    spe = [int(t1[5 * i + 1]) for i in range(n)]
    pos = np.array([[float(x) * cel[0] for x in t1[5 * i + 2:5 * i + 5]] for i in range(n)])
    vel = np.array([[float(x) for x in t1[5 * n + 3 * i:5 * n + 3 * i + 3]] for i in range(n)])
    t12 = slurp(d, "data", "fort12").split()
    groups, k = [], 1
    for _ in range(int(t12[0])):
        m = int(t12[k])
        groups.append([int(a) for a in t12[k + 1:k + 1 + m]])
        k += 1 + m
    return f3, spe, pos, vel, groups


def centred(atoms):
    """The positions the program should get: relative to the cell's centre,
    wrapped along the periodic axes; without a cell, relative to the extent's."""
    p = atoms.positions.copy()
    L = atoms.cell.lengths()
    for k in range(3):
        c = L[k] / 2 if L[k] > 0 else (p[:, k].min() + p[:, k].max()) / 2
        p[:, k] -= c
        if atoms.pbc[k]:
            p[:, k] -= L[k] * np.floor(p[:, k] / L[k] + 0.5)
    return p


def sheet():
    """A periodic rectangular graphene patch (2 x 1 cells of 4 atoms) in a
    10 A high cell, not periodic along z."""
    a, b, h = 2.46, 4.26, 1.42
    base = [(0, 0), (a / 2, h / 2), (a / 2, h / 2 + h), (0, 2 * h)]
    pos = [(x + i * a + 0.3, y + 0.2, 5.0) for i in range(2) for x, y in base]
    return Atoms("C8", positions=pos, cell=[2 * a, b, 10.0], pbc=[True, True, False])


def molecule():
    """A small open structure of carbon and copper, no cell."""
    return Atoms("C3Cu", positions=[(0, 0, 0), (1.3, 0.1, 0), (2.5, 0.8, 0.3), (1.0, 3.5, 1.0)])


def square():
    return Atoms("C4", positions=[(0, 0, 0), (1.4, 0, 0), (1.4, 1.4, 0), (0, 1.4, 0)])


def leftovers(d):
    """Anything an import left beside the files a test made."""
    return sorted(n for n in os.listdir(d) if n == "m" or n.startswith("."))


class Formats(unittest.TestCase):
    # (ASE format, file name, structure, ASE write options, tool options, periodic axes, tol A)
    TABLE = [
        ("extxyz", "s.xyz", sheet, {}, [], [0, 0, 1], 1e-8),
        ("xyz", "m.xyz", molecule, {}, [], [1, 1, 1], 1e-6),
        ("cif", "s.cif", sheet, {}, [], [0, 0, 0], 1e-4),
        ("proteindatabank", "s.pdb", sheet, {}, [], [0, 0, 0], 2e-3),
        ("vasp", "POSCAR", sheet, {}, ["--format", "vasp"], [0, 0, 0], 1e-6),
        ("lammps-data", "s.lmp", sheet, {}, ["--types", "C"], [0, 0, 0], 1e-6),
    ]

    def test_each_format_gives_the_structure(self):
        for fmt, name, make, wopts, topts, pbc, tol in self.TABLE:
            with self.subTest(format=fmt), tempfile.TemporaryDirectory() as d:
                atoms = make()
                ase.io.write(os.path.join(d, name), atoms, format=fmt, **wopts)
                rc, out, err = run([name, "-o", "m", "--temp", "0"] + topts, d)
                self.assertEqual(rc, 0, err)
                f3, spe, pos, vel, groups = read_model(os.path.join(d, "m"))
                self.assertEqual(f3["pbc"], pbc)
                self.assertEqual(spe, [4 if s == "Cu" else 1 for s in atoms.get_chemical_symbols()])
                want = centred(atoms) if fmt != "xyz" else centred(Atoms(atoms.symbols,
                                                                         atoms.positions))
                if fmt != "xyz":
                    np.testing.assert_allclose(f3["cel"], atoms.cell.lengths(), atol=tol)
                else:
                    # no cell: the extent plus 6 A, at least 25 A
                    self.assertEqual(f3["cel"], [25.0, 25.0, 25.0])
                # periodic images are the same atom
                dp = pos - want
                for k in range(3):
                    if f3["pbc"][k] == 0:
                        dp[:, k] -= f3["cel"][k] * np.round(dp[:, k] / f3["cel"][k])
                np.testing.assert_allclose(dp, 0.0, atol=tol)
                self.assertTrue(np.all(vel == 0.0))
                self.assertEqual(groups, [list(range(1, len(atoms) + 1))])

    def test_cells_along_the_axes_in_any_order_and_corner(self):
        """A box whose vectors a, b, c lie along y, x, z (one of them pointing
        backwards) is the box of edges |b|, |a|, |c|; its corner (Origin=, or
        a LAMMPS box that does not start at 0) is honoured."""
        base = sheet()
        edges = base.cell.lengths()  # 4.92 4.26 10 along x y z
        cases = [
            # (cell rows, corner, pbc per row)
            ([[0, edges[1], 0], [edges[0], 0, 0], [0, 0, edges[2]]], (0, 0, 0),
             [True, True, False]),
            ([[0, 0, edges[2]], [0, -edges[1], 0], [edges[0], 0, 0]], (0, edges[1], 0),
             [False, True, True]),
            ([[edges[0], 0, 0], [0, edges[1], 0], [0, 0, edges[2]]], (-7.5, 3.25, 100.0),
             [True, True, False]),
        ]
        for rows, corner, pbc in cases:
            with self.subTest(cell=rows, corner=corner), tempfile.TemporaryDirectory() as d:
                a = Atoms("C8", positions=base.positions + np.array(corner), cell=rows, pbc=pbc)
                name = os.path.join(d, "p.xyz")
                ase.io.write(name, a, format="extxyz")
                text = slurp(name).splitlines()
                text[1] += ' Origin="%r %r %r"' % corner
                open(name, "w").write("\n".join(text) + "\n")
                rc, _, err = run(["p.xyz", "-o", "m", "--temp", "0"], d)
                self.assertEqual(rc, 0, err)
                f3, _, pos, _, _ = read_model(os.path.join(d, "m"))
                np.testing.assert_allclose(f3["cel"], edges, atol=1e-9)
                self.assertEqual(f3["pbc"], [0, 0, 1])
                want = centred(base)
                dp = pos - want
                for k in range(2):
                    dp[:, k] -= edges[k] * np.round(dp[:, k] / edges[k])
                np.testing.assert_allclose(dp, 0.0, atol=1e-9)


class Bodies(unittest.TestCase):
    def test_species_two_bodies_and_velocities(self):
        with tempfile.TemporaryDirectory() as d:
            ase.io.write(os.path.join(d, "a.xyz"), molecule())
            ase.io.write(os.path.join(d, "b.xyz"), square())
            rc, _, err = run(["a.xyz", "--add", "b.xyz", "--shift", "0", "0", "6", "-o", "m",
                              "--temp", "300", "--add-velocity", "0", "0", "-1000"], d)
            self.assertEqual(rc, 0, err)
            f3, spe, pos, vel, groups = read_model(os.path.join(d, "m"))
            self.assertEqual(spe, [1, 1, 1, 4, 2, 2, 2, 2])
            self.assertEqual(groups, [[1, 2, 3, 4], [5, 6, 7, 8]])
            # the second body is centred as the first, then moved by the shift
            self.assertAlmostEqual(pos[4:, 2].mean() - 6.0, 0.0, places=9)
            # each body: zero momentum (before the added velocity) and exactly 300 K
            m = np.array([TMAS[s] * UNITM for s in spe])
            v = vel.copy()
            v[4:, 2] += 1000.0
            for lo, hi in ((0, 4), (4, 8)):
                p = (m[lo:hi, None] * v[lo:hi]).sum(axis=0)
                self.assertLess(np.abs(p).max(), 1e-30)
                ek = 0.5 * (m[lo:hi] * (v[lo:hi] ** 2).sum(axis=1)).sum()
                self.assertAlmostEqual((2.0 / 3.0) * ek / (BOLTZ * (hi - lo)), 300.0, places=5)

            rc, _, err = run(["b.xyz", "-o", "n", "--species", "2", "--temp", "0"], d)
            self.assertEqual(rc, 0, err)
            self.assertEqual(read_model(os.path.join(d, "n"))[1], [2, 2, 2, 2])
            # beside a species-2 body, the added one is species 1
            rc, _, err = run(["b.xyz", "--species", "2", "--add", "b.xyz", "--shift", "0", "0",
                              "5", "-o", "k", "--temp", "0"], d)
            self.assertEqual(rc, 0, err)
            self.assertEqual(read_model(os.path.join(d, "k"))[1], [2] * 4 + [1] * 4)

    def test_velocities_kept_from_the_file(self):
        with tempfile.TemporaryDirectory() as d:
            a = sheet()
            v = np.arange(24, dtype=float).reshape(8, 3) * 1e-3 - 0.01  # A/fs
            a.set_velocities(v / (1e-10 * ase.units.s) * 1e5)  # in m/s, as ASE units
            ase.io.write(os.path.join(d, "s.xyz"), a)
            rc, _, err = run(["s.xyz", "-o", "m", "--thermostat", "free"], d)
            self.assertEqual(rc, 0, err)
            f3, _, _, vel, _ = read_model(os.path.join(d, "m"))
            # ASE writes momenta with 8 decimals
            np.testing.assert_allclose(vel, v * 1e5, rtol=1e-6, atol=1e-3)
            self.assertEqual(f3["iprob"], 0)

    def test_species_from_type_columns(self):
        """The species code of an extended XYZ type column, and the carbon
        types of a LAMMPS file in their order, unless --species says."""
        with tempfile.TemporaryDirectory() as d:
            a = molecule() + square()
            a.positions[4:] += (0, 0, 6)
            a.new_array("type", np.array([2, 2, 2, 4, 1, 1, 1, 1]))
            ase.io.write(os.path.join(d, "t.xyz"), a, format="extxyz")
            rc, _, err = run(["t.xyz", "-o", "m", "--temp", "0"], d)
            self.assertEqual(rc, 0, err)
            self.assertEqual(read_model(os.path.join(d, "m"))[1], [2, 2, 2, 4, 1, 1, 1, 1])
            rc, _, err = run(["t.xyz", "-o", "n", "--temp", "0", "--species", "1"], d)
            self.assertEqual(rc, 0, err)
            self.assertEqual(read_model(os.path.join(d, "n"))[1], [1, 1, 1, 4, 1, 1, 1, 1])
            # LAMMPS data: Cu type 1, carbon types 3 and 2 in that order in the file
            with open(os.path.join(d, "t.lmp"), "w") as f:
                f.write("t, 3 atoms bonded\n\n3 atoms\n3 atom types\n\n0 20 xlo xhi\n"
                        "0 20 ylo yhi\n0 20 zlo zhi\n\nMasses\n\n1 63.546\n2 12.011\n"
                        "3 12.011\n\nAtoms # atomic\n\n1 3 5 5 5\n2 1 10 10 10\n3 2 15 15 5\n")
            rc, _, err = run(["t.lmp", "-o", "l", "--temp", "0", "--periodic", "none"], d)
            self.assertEqual(rc, 0, err)
            self.assertEqual(read_model(os.path.join(d, "l"))[1], [2, 4, 1])
            # a LAMMPS dump without elements, atoms out of order, a box that starts at
            # (10, -5, 0): types named by --types, positions about the box's centre
            with open(os.path.join(d, "t.dump"), "w") as f:
                f.write("ITEM: TIMESTEP\n0\nITEM: NUMBER OF ATOMS\n3\nITEM: BOX BOUNDS pp pp mm\n"
                        "10 30\n-5 15\n0 20\nITEM: ATOMS id type x y z vx vy vz\n"
                        "2 3 20 5 10 0 0 0\n1 1 12 0 4 1 0 0\n3 2 25 10 15 0 0 0\n")
            rc, _, err = run(["t.dump", "-o", "u", "--types", "C,C,Cu", "--thermostat", "free"],
                             d)
            self.assertEqual(rc, 0, err)
            f3, spe, pos, vel, _ = read_model(os.path.join(d, "u"))
            self.assertEqual(spe, [1, 4, 2])
            self.assertEqual(f3["pbc"], [0, 0, 1])
            np.testing.assert_allclose(pos, [(-8, -5, -6), (0, 0, 0), (5, 5, 5)], atol=1e-9)
            np.testing.assert_allclose(vel, [(100, 0, 0), (0, 0, 0), (0, 0, 0)], rtol=1e-9)


class RoundTrip(unittest.TestCase):
    """The runner's trajectory, its LAMMPS data and its step-0 dump of the
    C60 on graphene imported again: the same atoms, species, velocities and
    the same energy as the frame they came from, to every printed digit."""

    @classmethod
    def setUpClass(cls):
        cls.b = batch()
        if not cls.b:
            raise unittest.SkipTest("zarncarbon-batch is not built")
        cls.tmp = tempfile.mkdtemp(prefix="import-roundtrip-")
        src = os.path.join(ROOT, "examples", "c60-on-graphene")
        cls.orig = os.path.join(cls.tmp, "orig")
        shutil.copytree(os.path.join(src, "data"), os.path.join(cls.orig, "data"))
        cls.step0 = cls.frame0(cls.orig)
        p = subprocess.run([cls.b, "--dir", cls.orig, "--export-lammps",
                            os.path.join(cls.tmp, "lmp")], capture_output=True, text=True)
        assert p.returncode == 0, p.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    @classmethod
    def frame0(cls, d):
        """The runner's log line after start-up (step, time, temperature,
        potential, kinetic and total energy) and the energy of its trajectory's
        first frame, as printed."""
        log, xyz = os.path.join(d, "log.csv"), os.path.join(d, "t.xyz")
        p = subprocess.run([cls.b, "--dir", d, "--frames", "1", "--log", log, "--xyz", xyz],
                           capture_output=True, text=True)
        assert p.returncode == 0, p.stderr
        with open(log) as f:
            row = f.read().splitlines()[1].split(",")
        with open(xyz) as f:
            frame = f.read().splitlines()[1]
        return row + [w for w in frame.split() if w.startswith("energy=")]

    def test_outputs_come_back_as_the_model(self):
        _, spe0, pos0, vel0, _ = read_model(self.orig)
        for name, args in (("orig/t.xyz", []), ("lmp/data.lmp", []),
                           ("lmp/zarncarbon-step0.dump", [])):
            with self.subTest(source=name):
                out = os.path.join(self.tmp, name.replace("/", "-") + ".model")
                rc, _, err = run([name, "-o", out, "--thermostat", "free"] + args, self.tmp)
                self.assertEqual(rc, 0, err)
                f3, spe, pos, vel, _ = read_model(out)
                self.assertEqual(spe, spe0)
                self.assertEqual(f3["pbc"], [1, 1, 1])
                np.testing.assert_allclose(pos, pos0, rtol=0, atol=1e-9)
                np.testing.assert_allclose(vel, vel0, rtol=1e-9, atol=1e-6)
                again = self.frame0(out)
                # potential and kinetic energy (the held atoms are not in these files, so
                # the temperature of the free atoms differs)
                self.assertEqual(again[3:5] + again[6:], self.step0[3:5] + self.step0[6:])


def model_files(**change):
    """The files of a small valid model (two carbon atoms 1.4 A apart in a
    20 A open box), with some of them changed."""
    files = {
        "fort3": "2 Nmole\n2e-9 2e-9 2e-9 Celx,Y,Z\n1 1 1 IpbcX,Y,Z\n2.5e-16 Dt\n"
                 "10 10 100 Nstep,Nse,Nsg\n1 Iprob\n300 0 Temp,Dtemp\n",
        "fort1": "1 1 0 0 0\n2 1 0.07 0 0\n0 0 0\n0 0 0\n",
        "fort12": "0\n", "fort2": "", "param": "0.6 1e10 0 0 60 10\n"}
    files.update(change)
    return files


class Limits(unittest.TestCase):
    def test_header_reader(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "h.h")
            with open(path, "w") as f:
                f.write("inline constexpr int A = 200;    // atoms\n"
                        "inline constexpr long long B = 1 << 20; // bytes\n"
                        "inline constexpr int C = A * (A - 1) / 2;\n"
                        "inline constexpr double D = 1e-10; // m\n"
                        "inline constexpr double E = 2.5f;\n"
                        "constexpr int NOT_INLINE = 3;\n")
            self.assertEqual(limits.read_header(path),
                             {"A": 200, "B": 1048576, "C": 19900, "D": 1e-10, "E": 2.5})

    def test_the_check_refuses_what_the_runner_refuses(self):
        """Each change read by the runner and by the tools' check: both start
        or both refuse. The last few the runner may not refuse yet: for them
        the check alone is tested."""
        table = [
            ("valid", {}, True),
            ("edge below 1 A", {"fort3": model_files()["fort3"].replace("2e-9 2e-9 2e-9",
                                                                         "2e-9 9.9e-11 2e-9")},
             False),
            ("edge above 1 um", {"fort3": model_files()["fort3"].replace("2e-9 2e-9 2e-9",
                                                                          "1.01e-6 2e-9 2e-9")},
             False),
            ("time step above 10 fs", {"fort3": model_files()["fort3"].replace("2.5e-16",
                                                                                "1.1e-14")}, False),
            ("Nsg 49", {"fort3": model_files()["fort3"].replace("10 10 100", "10 10 49")}, False),
            ("negative target", {"fort3": model_files()["fort3"].replace("300 0", "-1 0")}, False),
            ("species 3", {"fort1": "1 1 0 0 0\n2 3 0.07 0 0\n0 0 0\n0 0 0\n"}, False),
            ("0.49 A apart", {"fort1": "1 1 0 0 0\n2 1 0.0245 0 0\n0 0 0\n0 0 0\n"}, False),
            ("0.51 A apart", {"fort1": "1 1 0 0 0\n2 1 0.0255 0 0\n0 0 0\n0 0 0\n"}, True),
            ("nan position", {"fort1": "1 1 0 0 0\n2 1 nan 0 0\n0 0 0\n0 0 0\n"}, False),
            ("light speed", {"fort1": "1 1 0 0 0\n2 1 0.07 0 0\n299792458 0 0\n0 0 0\n"}, False),
            ("below light", {"fort1": "1 1 0 0 0\n2 1 0.07 0 0\n299792457 0 0\n0 0 0\n"}, True),
            ("periodic edge 3.9 A", {"fort3": model_files()["fort3"].replace(
                "2e-9 2e-9 2e-9 Celx,Y,Z\n1 1 1", "2e-9 3.9e-10 2e-9 Celx,Y,Z\n1 0 1")}, False),
            ("periodic edge 4 A", {"fort3": model_files()["fort3"].replace(
                "2e-9 2e-9 2e-9 Celx,Y,Z\n1 1 1", "2e-9 4e-10 2e-9 Celx,Y,Z\n1 0 1")}, True),
            ("group atom 3", {"fort12": "1 1 3\n"}, False),
            ("six groups", {"fort12": "6 0 0 0 0 0 0\n"}, False),
            ("boundary atom 0", {"fort2": "0 1 1 1 0 0 0\n"}, False),
            ("Gstep 51", {"param": "0.6 1e10 0 0 60 51\n"}, False),
            ("stress0 inf", {"param": "0.6 inf 0 0 60 10\n"}, False),
            ("shown atom 2", {"fort13": "1 2\n"}, False),
            ("Nmole 201", {"fort3": model_files()["fort3"].replace("2 Nmole", "201 Nmole")},
             False),
            # the runner's newer limits
            ("target above 1e6 K", {"fort3": model_files()["fort3"].replace("300 0", "1.1e6 0")},
             None),
            ("ramp rate above 1e16 K/s", {"fort3": model_files()["fort3"].replace(
                "1 Iprob\n300 0", "2 Iprob\n300 -1.1e16")}, None),
            ("1002 A outside the cell", {"fort1": "1 1 0 0 0\n2 1 50.6 0 0\n0 0 0\n0 0 0\n"},
             None),
        ]
        b = batch()
        for what, change, starts in table:
            with self.subTest(case=what):
                files = model_files(**change)
                try:
                    check_model(files)
                    ok = True
                except Refusal:
                    ok = False
                self.assertEqual(ok, bool(starts))
                if starts is None or not b:
                    continue
                with tempfile.TemporaryDirectory() as d:
                    os.mkdir(os.path.join(d, "data"))
                    for name, text in files.items():
                        with open(os.path.join(d, "data", name), "w") as f:
                            f.write(text)
                    p = subprocess.run([b, "--dir", d, "--frames", "1"], capture_output=True,
                                       text=True)
                    self.assertEqual(p.returncode == 0, starts, p.stderr[-500:])


class Refusals(unittest.TestCase):
    @staticmethod
    def xyz(atoms, extra="", velo=None):
        """An extended XYZ text of atoms, with words added to its frame line."""
        def make(path):
            a = atoms() if callable(atoms) else atoms
            if velo is not None:
                a.new_array("velo", np.array(velo, dtype=float))
            ase.io.write(path, a, format="extxyz")
            lines = slurp(path).splitlines()
            lines[1] += extra
            open(path, "w").write("\n".join(lines) + "\n")
        return make

    @staticmethod
    def text(t):
        def make(path):
            with open(path, "w") as f:
                f.write(t)
        return make

    @staticmethod
    def patched(atoms, i, k, value):
        a = atoms()
        a.positions[i, k] = value
        return a

    def test_refusals_leave_nothing(self):
        hexcell = Atoms("C2", scaled_positions=[(0, 0, 0.5), (1 / 3, 2 / 3, 0.5)],
                        cell=[[2.46 * 3, 0, 0], [-1.23 * 3, 2.13 * 3, 0], [0, 0, 10]], pbc=True)
        twice = Atoms("C2", positions=[(0, 0, 0), (1.4, 0, 0)],
                      cell=[[5, 0, 0], [6, 0, 0], [0, 0, 7]], pbc=False)
        big = Atoms("C201", positions=[(1.5 * i, 0, 0) for i in range(201)])
        far = Atoms("C2", positions=[(0, 0, 0), (3000, 0, 0)])
        cu = Atoms("C2Cu", positions=[(0, 0, 0), (1.4, 0, 0), (0, 3, 0)])
        cu.new_array("type", np.array([1, 1, 1]))
        vz = [[0, 0, 0]] * 4
        L = limits
        poscar = ("huge\n1.0\n4.92 0 0\n0 4.26 0\n0 0 10\nC\n99999999999\nCartesian\n"
                  "0.3 0.2 5.0\n1.53 0.91 5.0\n")
        lmp = ("t\n\n99999999999 atoms\n1 atom types\n\n0 9 xlo xhi\n0 9 ylo yhi\n0 9 zlo zhi\n"
               "\nMasses\n\n1 12.011\n\nAtoms\n\n1 1 0 0 0\n")
        dump = ("ITEM: TIMESTEP\n0\nITEM: NUMBER OF ATOMS\n99999999999\nITEM: BOX BOUNDS pp pp pp"
                "\n0 9\n0 9\n0 9\nITEM: ATOMS id type x y z\n1 1 0 0 0\n")
        three = ("t\n\n3 atoms\n3 atom types\n\n0 20 xlo xhi\n0 20 ylo yhi\n0 20 zlo zhi\n\n"
                 "Masses\n\n1 12.011\n2 12.011\n3 12.011\n\nAtoms\n\n1 1 5 5 5\n2 2 10 10 10\n"
                 "3 3 15 15 5\n")
        sheet_xyz = self.xyz(sheet)
        table = [
            # (what, files to make, arguments, what the line must say)
            ("element", {"w.xyz": self.xyz(Atoms("CO", positions=[(0, 0, 0), (1.2, 0, 0)]))},
             ["w.xyz"], "w.xyz: atom 2 is O"),
            ("tilted cell", {"h.cif": lambda p: ase.io.write(p, hexcell)}, ["h.cif"],
             "h.cif: the cell is not a box along x, y and z: its vector b = (-3.69"),
            ("two vectors along x", {"t.xyz": self.xyz(twice)}, ["t.xyz"],
             "t.xyz: the cell's vectors a and b both lie along x"),
            ("no masses", {"s.lmp": lambda p: ase.io.write(p, sheet(), format="lammps-data")},
             ["s.lmp"], "s.lmp: LAMMPS data without masses"),
            ("three carbon types", {"c.lmp": self.text(three)}, ["c.lmp"],
             "c.lmp: carbon has 3 atom types (1 2 3)"),
            ("201 atoms", {"big.xyz": lambda p: ase.io.write(p, big)}, ["big.xyz"],
             "big.xyz: frame 1 declares 201 atoms; at most 200"),
            ("overlapping bodies", {"a.xyz": self.xyz(molecule), "b.xyz": self.xyz(molecule)},
             ["a.xyz", "--add", "b.xyz"], "the structures overlap"),
            ("close atoms", {"c.xyz": self.xyz(Atoms("C2", positions=[(0, 0, 0), (0.1, 0, 0)]))},
             ["c.xyz"], "c.xyz: atoms 1 and 2 are 0.10 A apart"),
            ("no file", {}, ["none.xyz"], "none.xyz: no such file"),
            ("a directory", {"d.xyz": os.mkdir}, ["d.xyz"], "d.xyz: not a regular file"),
            ("too large", {"l.xyz": lambda p: (open(p, "w").close(),
                                                os.truncate(p, structread.IMPORTMAX + 1))},
             ["l.xyz"], "l.xyz: larger than %d bytes" % structread.IMPORTMAX),
            # declared counts: refused before ASE allocates or skips by them
            ("POSCAR count", {"POSCAR": self.text(poscar)}, ["POSCAR", "--format", "vasp"],
             "POSCAR: an element count declares 99999999999 atoms; at most 200"),
            ("XYZ count", {"h.xyz": self.text("99999999999999999999\nx\nC 0 0 0\n")}, ["h.xyz"],
             "h.xyz: frame 1 declares 99999999999999999999 atoms"),
            ("XYZ later frame", {"f.xyz": self.text("1\n\nC 0 0 0\n10000000\n\nC 0 0 0\n")},
             ["f.xyz"], "f.xyz: frame 2 declares 10000000 atoms"),
            ("LAMMPS data count", {"h.lmp": self.text(lmp)}, ["h.lmp"],
             "h.lmp: the header declares 99999999999 atoms"),
            ("LAMMPS dump count", {"h.dump": self.text(dump)},
             ["h.dump", "--format", "lammps-dump-text"], "h.dump: frame 1 declares 99999999999"),
            # numbers the program cannot take
            ("nan position", {"n.xyz": self.xyz(self.patched(square, 2, 0, np.nan))}, ["n.xyz"],
             "n.xyz: atom 3: the position (nan 1.4 0) is not finite"),
            ("inf on a periodic axis", {"i.xyz": self.xyz(self.patched(sheet, 0, 0, np.inf))},
             ["i.xyz"], "i.xyz: atom 1: the position (inf 0.2 5) is not finite"),
            ("nan velocity", {"v.xyz": self.xyz(square, velo=[[np.nan, 0, 0]] + vz[1:])},
             ["v.xyz"], "v.xyz: atom 1: the velocity (nan 0 0) is not finite"),
            ("3000 A/fs", {"v.xyz": self.xyz(square, velo=[[3000, 0, 0]] + vz[1:])}, ["v.xyz"],
             "v.xyz: atom 1: the velocity (3e+08 m/s) is not below the speed of light"),
            ("inf momenta", {"p.xyz": lambda p: ase.io.write(p, Atoms(
                "C2", positions=[(0, 0, 0), (1.4, 0, 0)], momenta=[(np.inf, 0, 0), (0, 0, 0)]))},
             ["p.xyz"], "p.xyz: atom 1: the velocity (inf 0 0) is not finite"),
            ("velo of 2", {"v.xyz": self.xyz(square, velo=[[0, 0]] * 4)}, ["v.xyz"],
             "v.xyz: the velo column has 2 components per atom, not 3"),
            ("Origin nan", {"o.xyz": self.xyz(sheet, ' Origin="nan 0 0"')}, ["o.xyz"],
             "o.xyz: Origin= must be three finite numbers, not nan 0.0 0.0"),
            ("Origin of 2", {"o.xyz": self.xyz(sheet, ' Origin="1 2"')}, ["o.xyz"],
             "o.xyz: Origin= must be three finite numbers, not 1.0 2.0"),
            ("type column", {"t.xyz": self.xyz(cu)}, ["t.xyz"],
             "t.xyz: atom 3 is Cu of type 1; the type column gives species codes"),
            ("2 um extent", {"w.xyz": self.xyz(self.patched(square, 3, 2, 20000.0))}, ["w.xyz"],
             "w.xyz: the atoms lie 20000 A apart along z, more than the program's largest cell"),
            ("1.1 um extent", {"w.xyz": self.xyz(self.patched(square, 3, 2, 11000.0))},
             ["w.xyz"], "the structure is 11000 A wide along z"),
            ("1e308 apart", {"w.xyz": self.xyz(self.patched(
                lambda: self.patched(square, 0, 1, 1e308), 1, 1, -1e308))}, ["w.xyz"],
             "w.xyz: the atoms lie inf A apart along y"),
            ("open axis beyond the margin", {"f.xyz": self.xyz(far)},
             ["f.xyz", "--box", "25", "25", "25"],
             "atom 1 lies 1500 A from the centre along x, more than %g A outside the cell"
             % (L.OPENMARGIN / L.AA)),
            ("short periodic edge", {"s.xyz": self.xyz(Atoms(
                "C2", positions=[(0, 0, 0), (1.4, 0, 0)], cell=[3, 20, 20],
                pbc=[True, False, False]))}, ["s.xyz"], "the periodic edge along x is 3.00 A"),
            # options
            ("temp 1e308", {"s.xyz": sheet_xyz}, ["s.xyz", "--temp", "1e308"],
             "--temp 1e+308 K: the velocities would not be finite"),
            ("temp 1e-320", {"s.xyz": sheet_xyz}, ["s.xyz", "--temp", "1e-320"],
             "K is too close to 0 to draw velocities at"),
            ("temp 1e15", {"s.xyz": sheet_xyz}, ["s.xyz", "--temp", "1e15", "--thermostat",
                                                 "free"], "not below the speed of light"),
            ("target 2e6", {"s.xyz": sheet_xyz}, ["s.xyz", "--target", "2e6"],
             "the target temperature 2e+06 K is outside 0..%g K" % L.TEMPMAX),
            ("rate 1e17", {"s.xyz": sheet_xyz}, ["s.xyz", "--thermostat", "ramp", "--rate",
                                                 "1e17"], "the ramp rate 1e+17 K/s is beyond"),
            ("dt 20", {"s.xyz": sheet_xyz}, ["s.xyz", "--dt", "20"],
             "the time step 2e-14 s is outside 0..%g s" % L.DTMAX),
            ("box 20000", {"m.xyz": self.xyz(square)}, ["m.xyz", "--box", "20000", "0", "0"],
             "the cell edge along x would be 20000 A, outside the program's 1..10000 A"),
            ("box 0.5", {"m.xyz": self.xyz(square)}, ["m.xyz", "--box", "0", "0", "0.5"],
             "the cell edge along z would be 0.5 A, outside"),
            ("box 1e-320", {"m.xyz": self.xyz(square)}, ["m.xyz", "--box", "1e-320", "0", "0"],
             "the cell edge along x would be 9.99989e-321 A, outside"),
            ("periodic edge 1e-5 A", {"p.xyz": self.xyz(Atoms(
                "C", positions=[(0, 0, 0)], cell=[1e-5, 20, 20], pbc=[True, False, False]))},
             ["p.xyz", "--temp", "0"], "p.xyz: the periodic edge along x would be 1e-05 A, outside"),
            ("shift nan", {"a.xyz": self.xyz(square), "b.xyz": self.xyz(square)},
             ["a.xyz", "--add", "b.xyz", "--shift", "0", "0", "nan"],
             "--shift: nan is not a finite number"),
            ("frames 1e10", {"s.xyz": sheet_xyz}, ["s.xyz", "--frames", "10000000000"],
             "data/fort3: Nstep 10000000000 is out of range"),
            ("periodic without edge", {"m.xyz": self.xyz(square)}, ["m.xyz", "--periodic", "x"],
             "m.xyz: periodic along x without a cell edge"),
            ("unknown option", {"s.xyz": sheet_xyz}, ["s.xyz", "--bogus"],
             "unrecognized arguments: --bogus"),
        ]
        for what, files, args, says in table:
            with self.subTest(case=what), tempfile.TemporaryDirectory() as d:
                for name, make in files.items():
                    make(os.path.join(d, name))
                rc, out, err = run(args + ["-o", "m"], d)
                self.assertEqual(rc, BAD, err)
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertTrue(err.startswith("importmodel: "), err)
                self.assertIn(says, err)
                self.assertEqual(out, "")
                self.assertEqual(leftovers(d), [])


class Bounds(unittest.TestCase):
    """A reader that computes, eats memory or sleeps without end is stopped by
    the child's limits; a write that fails leaves nothing, and an older model
    in DIR whole."""

    def bounded(self, parse, **limit):
        saved = {k: getattr(structread, k) for k in limit}
        saved["_parse"] = structread._parse
        try:
            for k, v in limit.items():
                setattr(structread, k, v)
            structread._parse = parse
            with tempfile.NamedTemporaryFile(suffix=".xyz") as f:
                t = time.monotonic()
                with self.assertRaises(Refusal) as r:
                    structread.read_structure(f.name, None, 200)
                return str(r.exception), time.monotonic() - t
        finally:
            for k, v in saved.items():
                setattr(structread, k, v)

    def test_the_reader_cannot_outrun_its_bounds(self):
        def spin(*_):
            while True:
                pass

        def eat(*_):
            hoard = []
            while True:
                hoard.append(bytearray(64 << 20))

        def sleep(*_):
            signal.pause()  # until the wall-time bound kills it

        msg, _ = self.bounded(spin, CHILD_CPU=1)
        self.assertIn("reading took more than 1 s of processor time", msg)
        # the child is a copy of this process: 256 MB more than it holds already
        vm = [int(line.split()[1]) << 10 for line in open("/proc/self/status")
              if line.startswith("VmSize:")][0]
        msg, _ = self.bounded(eat, CHILD_MEMORY=vm + (256 << 20))
        self.assertIn("MB to read", msg)
        msg, took = self.bounded(sleep, CHILD_WALL=1)
        self.assertIn("reading took more than 1 s", msg)
        self.assertLess(took, 60)

    def test_a_failed_write_leaves_nothing(self):
        with tempfile.TemporaryDirectory() as d:
            a = sheet()
            for dz in (-3, 3, 6):
                b = sheet()
                b.positions += (0, 0, dz)
                a += b
            ase.io.write(os.path.join(d, "s.xyz"), a)
            # a full disk: a file may not grow past 512 bytes
            rc, out, err = run(["s.xyz", "-o", "m"], d, limit=512)
            self.assertEqual(rc, BAD, err)
            self.assertEqual(len(err.splitlines()), 1, err)
            self.assertIn("cannot write m: File too large; nothing written", err)
            self.assertEqual(sorted(os.listdir(d)), ["s.xyz"])
            # over an older model: that one stays, whole
            rc, _, err = run(["s.xyz", "-o", "m", "--temp", "0"], d)
            self.assertEqual(rc, 0, err)
            with open(os.path.join(d, "m", "data", "fort13"), "w") as f:
                f.write("1 0\n")
            before = {n: slurp(d, "m", "data", n)
                      for n in os.listdir(os.path.join(d, "m", "data"))}
            rc, _, err = run(["s.xyz", "-o", "m", "--temp", "300"], d, limit=512)
            self.assertEqual(rc, BAD, err)
            after = {n: slurp(d, "m", "data", n)
                     for n in os.listdir(os.path.join(d, "m", "data"))}
            self.assertEqual(after, before)
            self.assertEqual(sorted(os.listdir(d)), ["m", "s.xyz"])
            self.assertEqual(sorted(os.listdir(os.path.join(d, "m"))), ["README", "data"])
            # a new model over it replaces its data whole: the list of shown atoms goes
            rc, _, err = run(["s.xyz", "-o", "m", "--temp", "300"], d)
            self.assertEqual(rc, 0, err)
            self.assertEqual(sorted(os.listdir(os.path.join(d, "m", "data"))),
                             ["fort1", "fort12", "fort2", "fort3", "param"])
            self.assertNotEqual(slurp(d, "m", "data", "fort1"),
                                before["fort1"])


if __name__ == "__main__":
    unittest.main()
