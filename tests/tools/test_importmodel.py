"""Tests of the structure import tool: files in each format are made here by
ASE from one structure, imported, and the model read back is compared with
the structure itself (centred cell, positions, species, periodic axes)."""

import math
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from ase import Atoms
import ase.io
import ase.units

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TOOL = os.path.join(ROOT, "tools", "importmodel.py")
BOLTZ = 1.380658e-23
UNITM = 1.6605e-27
TMAS = {1: 12.011, 2: 12.011, 4: 63.546}


def run(args, cwd):
    p = subprocess.run([sys.executable, TOOL] + args, cwd=cwd, capture_output=True, text=True)
    return p.returncode, p.stdout, p.stderr


def read_model(d):
    """(fort3 values, species, positions in A, velocities in m/s, groups) read
    by the token rules of the program."""
    tok = open(os.path.join(d, "data", "fort3")).read().split()
    n = int(tok[0])
    cel = [float(t) * 1e10 for t in tok[2:5]]
    pbc = [int(t) for t in tok[6:9]]
    iprob = int(tok[16])
    f3 = {"n": n, "cel": cel, "pbc": pbc, "dt": float(tok[10]),
          "steps": [int(t) for t in tok[12:15]], "iprob": iprob,
          "temp": float(tok[18]) if iprob > 0 else None}
    t1 = open(os.path.join(d, "data", "fort1")).read().split()
    spe = [int(t1[5 * i + 1]) for i in range(n)]
    pos = np.array([[float(x) * cel[0] for x in t1[5 * i + 2:5 * i + 5]] for i in range(n)])
    vel = np.array([[float(x) for x in t1[5 * n + 3 * i:5 * n + 3 * i + 3]] for i in range(n)])
    t12 = open(os.path.join(d, "data", "fort12")).read().split()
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


class Bodies(unittest.TestCase):
    def test_species_two_bodies_and_velocities(self):
        with tempfile.TemporaryDirectory() as d:
            ase.io.write(os.path.join(d, "a.xyz"), molecule())
            ase.io.write(os.path.join(d, "b.xyz"), Atoms("C4", positions=[
                (0, 0, 0), (1.4, 0, 0), (1.4, 1.4, 0), (0, 1.4, 0)]))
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



class Refusals(unittest.TestCase):
    def test_refusals_leave_nothing(self):
        hexcell = Atoms("C2", scaled_positions=[(0, 0, 0.5), (1 / 3, 2 / 3, 0.5)],
                        cell=[[2.46 * 3, 0, 0], [-1.23 * 3, 2.13 * 3, 0], [0, 0, 10]], pbc=True)
        big = Atoms("C201", positions=[(1.5 * i, 0, 0) for i in range(201)])
        table = [
            # (files to write, arguments, what the line must say)
            ({"w.xyz": Atoms("CO", positions=[(0, 0, 0), (1.2, 0, 0)])}, ["w.xyz"],
             "w.xyz: atom 2 is O"),
            ({"h.cif": hexcell}, ["h.cif"], "h.cif: the cell is not a box along x, y and z"),
            ({"s.lmp": sheet()}, ["s.lmp"], "s.lmp: LAMMPS data without masses"),
            ({"big.xyz": big}, ["big.xyz"], "201 atoms; the program holds at most 200"),
            ({"a.xyz": molecule(), "b.xyz": molecule()}, ["a.xyz", "--add", "b.xyz"],
             "the structures overlap"),
            ({"c.xyz": Atoms("C2", positions=[(0, 0, 0), (0.1, 0, 0)])}, ["c.xyz"],
             "c.xyz: atoms 1 and 2 are 0.10 A apart"),
            ({}, ["none.xyz"], "none.xyz: no such file"),
        ]
        for files, args, says in table:
            with self.subTest(says=says), tempfile.TemporaryDirectory() as d:
                for name, atoms in files.items():
                    kw = {"format": "lammps-data"} if name.endswith(".lmp") else {}
                    ase.io.write(os.path.join(d, name), atoms, **kw)
                rc, out, err = run(args + ["-o", "m"], d)
                self.assertEqual(rc, 1)
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertTrue(err.startswith("importmodel: "), err)
                self.assertIn(says, err)
                self.assertFalse(os.path.exists(os.path.join(d, "m")))


if __name__ == "__main__":
    unittest.main()
