"""Tests of the LAMMPS export of any structure: files made here by ASE are
exported, and data.lmp and in.lmp read back are compared with the structure
(types, positions, periodic axes, velocities), with the runner's own script,
and, where LAMMPS and the KIM model are at hand, with LAMMPS's step 0.

Needs ZC_BATCH (the runner); the LAMMPS group also ZC_KIM_COLLECTION and lmp."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from ase import Atoms
import ase.io
import ase.units

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TOOL = os.path.join(ROOT, "tools", "exportlammps.py")
BATCH = os.environ.get("ZC_BATCH", "")
COLLECTION = os.environ.get("ZC_KIM_COLLECTION", "")
# zarncarbon's constants: its temperature and kinetic energy are the reference.
BOLTZ, UNITM, EV = 1.380658e-23, 1.6605e-27, 1.60218e-19
MASS = {1: 12.011, 2: 12.011, 3: 63.546}


def run(args, cwd, prefix=""):
    cmd = [sys.executable, TOOL] + args + ["--batch", BATCH]
    if prefix:
        cmd = ["sh", "-c", prefix + " exec \"$@\"", "sh"] + cmd
    p = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True)
    return p.returncode, p.stdout, p.stderr


def read_data(path):
    """Box bounds, types, positions and velocities (A/ps) in id order."""
    with open(path) as f:
        lines = f.read().splitlines()
    n = int(lines[2].split()[0])
    bounds = [tuple(float(x) for x in lines[5 + a].split()[:2]) for a in range(3)]
    a = lines.index("Atoms # atomic") + 2
    v = lines.index("Velocities") + 2
    atoms = np.array([[float(x) for x in ln.split()] for ln in lines[a:a + n]])
    vel = np.array([[float(x) for x in ln.split()] for ln in lines[v:v + n]])
    assert (atoms[:, 0] == np.arange(1, n + 1)).all() and (vel[:, 0] == atoms[:, 0]).all()
    return bounds, atoms[:, 1].astype(int), atoms[:, 2:5], vel[:, 1:4]


def zarncarbon_temperature(types, vel):
    """(2/3) Ek / (k N), Ek = sum 1/2 m v^2, with zarncarbon's constants (v in A/ps)."""
    m = np.array([MASS[t] for t in types]) * UNITM
    ek = 0.5 * (m[:, None] * (vel * 1e2) ** 2).sum()
    return ek, (2.0 / 3.0) * ek / (BOLTZ * len(types))


def slurp(*p):
    with open(os.path.join(*p)) as f:
        return f.read()


def sheet(n=4, periodic=True):
    """A graphene sheet, n x n rectangular cells, periodic in x and y."""
    a, b = 2.46, 4.26
    base = [(0, 0), (1.23, 0.71), (1.23, 2.13), (0, 2.84)]
    pos = [(i * a + u, j * b + w, 5.0) for i in range(n) for j in range(n) for u, w in base]
    return Atoms("C%d" % len(pos), positions=pos, cell=[n * a, n * b, 10.0],
                 pbc=[periodic, periodic, False])


class Case(unittest.TestCase):
    def setUp(self):
        if not BATCH:
            self.skipTest("ZC_BATCH is not set")
        self.tmp = tempfile.mkdtemp(prefix="zc-exportlammps-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def path(self, *p):
        return os.path.join(self.tmp, *p)

    def export(self, atoms, args, name="s.xyz", fmt=None, ok=True):
        ase.io.write(self.path(name), atoms, format=fmt)
        code, out, err = run([name, "-o", "out"] + args, self.tmp)
        if ok:
            self.assertEqual(code, 0, err)
        return code, out, err


class Formats(Case):
    def test_types_positions_and_axes(self):
        s = sheet()  # 64 atoms
        cu = Atoms("Cu2", positions=[(3, 3, 8), (5.5, 3, 8)])
        both = s + cu
        both.set_tags([0] * 54 + [2] * 10 + [0, 0])
        both.positions[:, 0] -= 1.0  # atoms left of the cell wrap into it
        cases = [
            ("extended XYZ, by tag", "s.xyz", None, ["--second-body", "tag=2"],
             [1] * 54 + [2] * 10 + [3, 3], "p p m"),
            ("by index ranges", "s.xyz", None, ["--second-body", "index=0:5,59:64"],
             [2] * 5 + [1] * 54 + [2] * 5 + [3, 3], "p p m"),
            ("periodic axes from the options", "s.xyz", None, ["--pbc", "1", "0", "0"],
             [1] * 64 + [3, 3], "p m m"),
            ("LAMMPS data", "s.data", "lammps-data", ["--types", "C,Cu"],
             [1] * 64 + [3, 3], "p p p"),
            ("POSCAR", "POSCAR", "vasp", [], [1] * 64 + [3, 3], "p p p"),
        ]
        for what, name, fmt, args, types, boundary in cases:
            with self.subTest(what):
                code, out, err = self.export(both, args, name, fmt)
                bounds, t, pos, vel = read_data(self.path("out", "data.lmp"))
                script = slurp(self.tmp, "out", "in.lmp")
                self.assertIn("\nboundary %s\n" % boundary, script)
                self.assertEqual(list(t), types)
                want = both.get_positions()
                for a, p in enumerate(boundary.split()):
                    if p == "p":
                        L = both.cell[a, a]
                        self.assertEqual(bounds[a], (0.0, L))
                        want[:, a] %= L
                    self.assertTrue((pos[:, a] >= bounds[a][0]).all())
                    self.assertTrue((pos[:, a] < bounds[a][1]).all())
                np.testing.assert_allclose(pos, want, rtol=0, atol=1e-9)
                self.assertFalse(vel.any())

    def test_velocities_of_the_file(self):
        # zarncarbon's XYZ carries velo (A/fs); ASE's files carry momenta.
        s = sheet()
        v = np.random.default_rng(3).normal(0, 0.01, (len(s), 3))  # A/fs
        s.set_velocities(v / ase.units.fs)
        for what, fmt in (("momenta", "extxyz"), ("velo", None)):
            with self.subTest(what):
                if what == "velo":
                    s2 = s.copy()
                    s2.set_momenta(None)
                    s2.new_array("velo", v)
                    self.export(s2, [], "v.xyz", "extxyz")
                    want = ase.io.read(self.path("v.xyz")).arrays["velo"]
                else:
                    self.export(s, [], "m.xyz", fmt)
                    want = ase.io.read(self.path("m.xyz")).get_velocities() * ase.units.fs
                # The file's digits, as ASE reads them, in A/ps.
                _, _, _, vel = read_data(self.path("out", "data.lmp"))
                np.testing.assert_allclose(vel, want * 1e3, rtol=1e-14, atol=0)


class Velocities(Case):
    def test_drawn_at_a_temperature(self):
        s = sheet(6) + Atoms("C24", positions=[(1.42 * (i % 6), 2.5 * (i // 6), 9.0)
                                               for i in range(24)])
        self.export(s, ["--temp", "450", "--second-body", "index=144:168", "--seed", "7"])
        _, types, _, vel = read_data(self.path("out", "data.lmp"))
        first = slurp(self.tmp, "out", "data.lmp")
        for t in (1, 2):
            on = types == t
            _, temp = zarncarbon_temperature(types[on], vel[on])
            self.assertAlmostEqual(temp / 450.0, 1.0, delta=1e-12)
            np.testing.assert_allclose(vel[on].sum(axis=0), 0.0, atol=1e-12 * abs(vel).max())
        self.assertIn("seed 7", slurp(self.tmp, "out", "in.lmp"))
        self.export(s, ["--temp", "450", "--second-body", "index=144:168", "--seed", "7"])
        self.assertEqual(slurp(self.tmp, "out", "data.lmp"), first)
        self.export(s, ["--temp", "450", "--second-body", "index=144:168", "--seed", "8"])
        self.assertNotEqual(slurp(self.tmp, "out", "data.lmp"), first)


class Refusals(Case):
    def test_one_line_and_nothing_left(self):
        s = sheet()
        skew = s.copy()
        skew.set_cell([[9.84, 0, 0], [2.0, 17.04, 0], [0, 0, 10]])
        si = s.copy()
        si[3].symbol = "Si"
        cases = [
            ("an element the model lacks", si, [], "atom 4 is Si"),
            ("a cell that is not a box", skew, [], "the cell is not a box"),
            ("copper as the second body", s + Atoms("Cu", positions=[(1, 1, 8)]),
             ["--second-body", "index=64:65"], "atom 65 is not carbon"),
            ("a selection of nothing", s, ["--second-body", "tag=5"], "selects no atom"),
            ("a range outside", s, ["--second-body", "index=60:70"], "not a range within 0:64"),
            ("a periodic axis without an edge", Atoms("C2", positions=[(0, 0, 0), (1.4, 0, 0)]),
             ["--pbc", "1", "0", "0"], "axis x is periodic but the cell has no edge"),
            ("a run LAMMPS cannot count", s, ["--steps", "2147483648"],
             "steps needs a whole number within 0 .. 2147483647"),
            ("a temperature that is not a number", s, ["--temp", "nan"], "--temp is not a finite"),
            ("a file-size limit", sheet(40), [], "write error on data.lmp (File too large)"),
        ]
        for what, atoms, args, needle in cases:
            with self.subTest(what):
                ase.io.write(self.path("s.xyz"), atoms)
                prefix = "ulimit -f 64;" if "limit" in what else ""
                code, out, err = run(["s.xyz", "-o", "out"] + args, self.tmp, prefix)
                self.assertEqual(code, 255, err)
                self.assertEqual(len(err.strip().splitlines()), 1, err)
                self.assertIn(needle, err)
                self.assertFalse(os.path.exists(self.path("out")), what)
                shutil.rmtree(self.path("out"), ignore_errors=True)

    def test_targets_it_will_not_write_through(self):
        ase.io.write(self.path("s.xyz"), sheet())
        os.symlink(self.path("nowhere"), self.path("link"))
        open(self.path("file"), "w").close()
        for target, needle in (("link", "is a symbolic link to nothing"),
                               ("file", "is not a directory")):
            with self.subTest(target):
                code, _, err = run(["s.xyz", "-o", target], self.tmp)
                self.assertEqual(code, 255)
                self.assertIn(needle, err)
        self.assertFalse(os.path.exists(self.path("nowhere")))


class SameScript(Case):
    def test_the_runners_script_for_the_same_run(self):
        """A model exported by the runner, and its start-up frame (the runner's
        --xyz) exported by the tool with the same run: the scripts differ only
        in the lines that say where the atoms and velocities came from."""
        model = os.path.join(ROOT, "examples", "c60")
        subprocess.run([BATCH, "--dir", model, "--frames", "0", "--xyz", self.path("c60.xyz"),
                        "--export-lammps", self.path("runner")], check=True,
                       capture_output=True)
        tok = open(os.path.join(model, "data", "fort3")).read().split()
        nstep, nsg = int(tok[12]), int(tok[14])
        dt_fs = float(tok[10]) * 1e15
        gstep = int(open(os.path.join(model, "data", "param")).read().split()[5])
        code, out, err = run(["c60.xyz", "-o", "tool", "--dt", repr(dt_fs),
                              "--steps", str(4 + (nstep - 1) * gstep), "--every", str(gstep),
                              "--dump", str(gstep * nsg)], self.tmp)
        self.assertEqual(code, 0, err)
        a = slurp(self.tmp, "runner", "in.lmp").splitlines()
        b = slurp(self.tmp, "tool", "in.lmp").splitlines()
        self.assertEqual(len(a), len(b))
        differ = [k for k in range(len(a)) if a[k] != b[k]]
        self.assertEqual([a[k][:12] for k in differ], ["# zarncarbon", "# Velocities"])
        # Both data files read back in ASE (their titles hold no header word).
        for d in ("runner", "tool"):
            back = ase.io.read(self.path(d, "data.lmp"), format="lammps-data", style="atomic")
            self.assertEqual(len(back), 60, d)


class Lammps(Case):
    def lmp(self, script):
        if not COLLECTION or shutil.which("lmp") is None:
            self.skipTest("lmp or the KIM model is missing")
        with open(self.path("out", "t.lmp"), "w") as f:
            f.write(script)
        env = dict(os.environ, HWLOC_COMPONENTS="-gl", KIM_API_PORTABLE_MODELS_DIR=COLLECTION,
                   KIM_API_CONFIGURATION_FILE=self.path("no-kim-config"), OMP_NUM_THREADS="1")
        env.pop("DISPLAY", None)
        p = subprocess.run(["lmp", "-in", "t.lmp", "-log", "log.lammps", "-screen", "none"],
                           cwd=self.path("out"), env=env, capture_output=True, text=True,
                           stdin=subprocess.DEVNULL)
        log = slurp(self.tmp, "out", "log.lammps")
        self.assertEqual(p.returncode, 0, log[-2000:])
        return [ln.split() for ln in log.splitlines()]

    def test_a_ramp_keeps_its_rate_whatever_the_run(self):
        """2000 K/ps from 300 K: 305 K after 10 steps of 0.25 fs, 310 K after 20,
        in a run of 20 steps as in one of 40."""
        if not COLLECTION or shutil.which("lmp") is None:
            self.skipTest("lmp or the KIM model is missing")
        self.export(sheet(5), ["--temp", "300", "--thermostat", "ramp", "--target", "300",
                               "--rate", "2000", "--steps", "40"])
        script = slurp(self.tmp, "out", "in.lmp")
        style = "thermo_style custom step f_measure[1] pe f_measure[2] v_etotal"
        self.assertIn(style + "\n", script)
        script = script.replace(style, style + " c_tfree")
        script = script.replace("thermo 10", "thermo 10\nthermo_modify format float %.17g")
        for steps in ("20", "40"):
            with self.subTest(steps):
                rows = self.lmp(script.replace("\nrun 40\n", "\nrun %s\n" % steps))
                after = {r[0]: float(r[5]) for r in rows if len(r) == 6 and r[0] in ("10", "20")}
                self.assertAlmostEqual(after["10"], 305.0, delta=1e-9)
                self.assertAlmostEqual(after["20"], 310.0, delta=1e-9)

    def test_step0_kinetic_energy_and_temperature(self):
        """LAMMPS's step 0 of a drawn export gives zarncarbon's kinetic energy and
        temperature to 1e-12, and the thermo line the temperature before rescaling."""
        if not COLLECTION or shutil.which("lmp") is None:
            self.skipTest("lmp or the KIM model is missing")
        s = sheet(5) + Atoms("Cu4", positions=[(2, 2, 8.5), (4.6, 2, 8.5), (2, 4.6, 8.5),
                                               (4.6, 4.6, 8.5)])
        self.export(s, ["--temp", "300", "--thermostat", "fixed", "--target", "300",
                        "--steps", "20"])
        _, types, _, vel = read_data(self.path("out", "data.lmp"))
        ek, temp = zarncarbon_temperature(types, vel)
        script = slurp(self.tmp, "out", "in.lmp")
        script = script.replace("thermo 10", "thermo 10\nthermo_modify format float %.17g")
        rows = self.lmp(script)
        rows = [r for r in rows if len(r) == 5 and r[0] in ("0", "10", "20")]
        self.assertEqual([r[0] for r in rows], ["0", "10", "20"])
        self.assertAlmostEqual(float(rows[0][1]) / temp, 1.0, delta=1e-12)
        self.assertAlmostEqual(float(rows[0][3]) / (ek / EV), 1.0, delta=1e-12)
        # After a rescaling the free atoms are at 300 K; the line shows them before.
        self.assertGreater(abs(float(rows[1][1]) - 300.0), 1e-3)


if __name__ == "__main__":
    unittest.main()
