#!/usr/bin/env python3
"""The ASE calculator zarncarbon.ase.ZarnCarbon (PYTHONPATH=<build>/python).

  runner              energy, per-atom energies and forces of the bundled
                      examples against zarncarbon-batch (double-precision pi)
  finite_difference   forces and stress against differences of the energy,
                      on periodic cells small and skewed, and an open cluster
  sizes               energy per atom of one periodic sheet and of 3,000 and
                      12,000-atom tilings of it; refusals
  blas                the same bits with NumPy's BLAS and LAPACK routines
                      giving other last bits (ZC_BLAS_NUDGE, an LD_PRELOAD)

Exit status 77 (skip) when the package cannot be imported.
"""
import hashlib
import os
import subprocess
import sys
import tempfile

import numpy as np

SKIP = 77
try:
    from ase import Atoms
    from ase.calculators.calculator import CalculationFailed, PropertyNotImplementedError
    from ase.io import read

    from zarncarbon.ase import ZarnCarbon
    from zarncarbon.model import read_model
except ImportError as e:
    print("SKIP:", e)
    sys.exit(SKIP)

SOURCE = os.environ["ZC_SOURCE_DIR"]
BATCH = os.environ["ZC_BATCH_DPI"]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def examples():
    root = os.path.join(SOURCE, "examples")
    return [os.path.join(root, n) for n in sorted(os.listdir(root))
            if os.path.isdir(os.path.join(root, n, "data"))]


def test_runner():
    tmp = tempfile.mkdtemp(prefix="zc-ase-")
    for model in examples():
        name = os.path.basename(model)
        log, xyz = os.path.join(tmp, name + ".csv"), os.path.join(tmp, name + ".xyz")
        subprocess.run([BATCH, "--dir", model, "--frames", "1", "--log", log, "--xyz", xyz],
                       check=True, capture_output=True, stdin=subprocess.DEVNULL)
        with open(log) as f:
            e_run = float(f.read().splitlines()[1].split(",")[3])
        ref = read(xyz, index=0, format="extxyz")
        atoms = read_model(model)
        atoms.calc = ZarnCarbon()
        e = atoms.get_potential_energy()
        # The runner's forces leave out the prescribed components, as ASE's
        # constraints do.
        f = atoms.get_forces(apply_constraint=True)
        f_want = ref.arrays["forces"]
        de = abs(e - e_run) / abs(e_run)
        dpe = np.abs(atoms.get_potential_energies() - ref.arrays["energies"]).max()
        df = np.abs(f - f_want).max() / np.abs(f_want).max()
        print(f"{name:18s} {len(atoms):4d} atoms  energy {e:.10f} eV (runner {e_run:.12e}, "
              f"{de:.1e})  per-atom energies {dpe:.1e} eV  forces {df:.1e}")
        # The runner prints 13 digits, and 11 in its trajectory.
        check(de < 1e-12, f"{name}: energy {e} against the runner's {e_run}")
        check(dpe < 1e-8, f"{name}: per-atom energies differ by {dpe} eV")
        check(df < 1e-9, f"{name}: forces differ by {df} of the largest")


def fd_forces(atoms, h=1e-4, sample=None):
    """Largest difference between the forces and fourth-order central
    differences of the energy, over the sampled atoms, relative to the
    largest force."""
    f = atoms.get_forces()
    worst = 0.0
    for a in (range(len(atoms)) if sample is None else sample):
        for c in range(3):
            e = []
            for s in (2, 1, -1, -2):
                b = atoms.copy()
                b.calc = ZarnCarbon()
                b.positions[a, c] += s * h
                e.append(b.get_potential_energy())
            d = (8 * (e[1] - e[2]) - (e[0] - e[3])) / (12 * h)
            worst = max(worst, abs(f[a, c] + d))
    return worst / np.abs(f).max()


def fd_stress(atoms, h=1e-6):
    """Largest difference between the stress and derivatives of the energy
    under strain, over the volume, relative to the largest component."""
    s = atoms.get_stress(voigt=False)
    vol = atoms.get_volume()
    worst = 0.0
    for i in range(3):
        for j in range(3):
            e = []
            for t in (h, -h):
                eps = np.eye(3)
                eps[i, j] += t
                b = atoms.copy()
                b.calc = ZarnCarbon()
                b.set_cell(atoms.cell @ eps, scale_atoms=True)
                e.append(b.get_potential_energy())
            worst = max(worst, abs((e[0] - e[1]) / (2 * h) / vol - s[i, j]))
    return worst / np.abs(s).max()


def mixed_cell(rng, cell, pbc):
    """A rippled graphene layer filling the cell's xy plane, a few atoms of
    the second body above it and copper below."""
    a = 2.46
    nx, ny = 4, 2
    pos, sym, typ = [], [], []
    for i in range(nx):
        for j in range(ny):
            for (u, v) in ((0.0, 0.0), (1.23, 0.71), (1.23, 2.13), (0.0, 2.84)):
                pos.append((a * i + u, 4.26 * j + v, 0.0))
                sym.append("C")
                typ.append(1)
    for p in ((1.0, 1.5, 3.3), (2.3, 1.9, 3.4), (4.0, 6.0, 3.2)):
        pos.append(p), sym.append("C"), typ.append(2)
    for p in ((2.0, 2.0, -2.6), (6.5, 5.0, -2.7)):
        pos.append(p), sym.append("Cu"), typ.append(4)
    pos = np.array(pos) + rng.normal(0, 0.04, (len(pos), 3))
    atoms = Atoms(sym, positions=pos, cell=cell, pbc=pbc)
    atoms.new_array("type", np.array(typ))
    return atoms


def test_finite_difference():
    rng = np.random.default_rng(11)
    cases = [
        # The sheet's own period in x and y, under the 8.53 A reach: each
        # atom meets several images of every other.
        ("periodic x y, short edges", [9.84, 8.52, 20.0], [True, True, False]),
        ("periodic, skewed cell", [[9.84, 0.0, 0.0], [1.1, 8.52, 0.0], [0.4, -0.3, 9.0]],
         [True, True, True]),
        ("open cluster in a box", [20.0, 20.0, 20.0], [False, False, False]),
    ]
    for name, cell, pbc in cases:
        atoms = mixed_cell(rng, cell, pbc)
        if name.startswith("periodic, skewed"):
            atoms.set_cell(cell, scale_atoms=False)
        atoms.calc = ZarnCarbon()
        e = atoms.get_potential_energy()
        pe = atoms.get_potential_energies()
        df = fd_forces(atoms)
        ds = fd_stress(atoms)
        dsum = abs(pe.sum() - e) / abs(e)
        dss = np.abs(atoms.get_stresses().sum(axis=0) - atoms.get_stress()).max() / \
            np.abs(atoms.get_stress()).max()
        print(f"{name:28s} {len(atoms)} atoms, energy {e:.6f} eV: forces {df:.1e}, "
              f"stress {ds:.1e}, per-atom energies summed {dsum:.1e}, per-atom stresses "
              f"summed {dss:.1e}")
        check(df < 1e-8, f"{name}: forces against differences {df}")
        check(ds < 1e-6, f"{name}: stress against strain derivatives {ds}")
        check(dsum < 1e-12 and dss < 1e-12, f"{name}: per-atom sums {dsum} {dss}")
        # A 2 x 2 x 1 tiling: the same energy per atom, forces and stress.
        big = atoms.repeat((2, 2, 1) if pbc[0] else (1, 1, 1))
        big.calc = ZarnCarbon()
        if pbc[0]:
            k = len(big) / len(atoms)
            de = abs(big.get_potential_energy() / k - e) / abs(e)
            dst = np.abs(big.get_stress() - atoms.get_stress()).max() / np.abs(atoms.get_stress()).max()
            print(f"{'':28s} tiled 2 x 2: energy per cell {de:.1e}, stress {dst:.1e}")
            check(de < 1e-12 and dst < 1e-11, f"{name}: tiling changes energy {de} stress {dst}")


def sheet(nx, ny):
    a = 2.46
    pos = []
    for i in range(nx):
        for j in range(ny):
            for (u, v) in ((0.0, 0.0), (1.23, 0.71), (1.23, 2.13), (0.0, 2.84)):
                pos.append((a * i + u, 4.26 * j + v, 0.0))
    return Atoms("C%d" % len(pos), positions=pos, cell=[a * nx, 4.26 * ny, 10.0],
                 pbc=[True, True, False])


def test_sizes():
    cell = sheet(1, 1)
    cell.positions[1, 2] += 0.05  # not flat: the angles count
    cell.calc = ZarnCarbon()
    e1 = cell.get_potential_energy() / len(cell)
    for reps in ((25, 30, 1), (50, 60, 1)):
        big = cell.repeat(reps)
        big.calc = ZarnCarbon()
        e = big.get_potential_energy() / len(big)
        f = np.abs(big.get_forces()).max()
        print(f"{len(big):6d} atoms: {e:.12f} eV per atom ({abs(e - e1) / abs(e1):.1e} from "
              f"the 4-atom cell), largest force {f:.3e} eV/A")
        check(abs(e - e1) < 1e-12 * abs(e1), f"{len(big)} atoms: {e} per atom, not {e1}")
    # No atoms; and one atom whose neighbours are all its own images, against
    # two atoms in a cell twice as long.
    empty = Atoms()
    empty.calc = ZarnCarbon()
    check(empty.get_potential_energy() == 0.0 and empty.get_forces().shape == (0, 3), "no atoms")
    chains = []
    for k in (1, 2):
        chain = Atoms("C%d" % k, positions=[(1.4 * i, 0, 0) for i in range(k)],
                      cell=[1.4 * k, 20, 20], pbc=[True, False, False])
        chain.calc = ZarnCarbon()
        chains.append(chain.get_potential_energy() / k)
    # By hand (Brenner 1990, set I): one bond per atom at 1.4 A, inside the
    # cutoff, each side with one straight angle, G(-1) = a0.
    de, S, beta, re, delta, a0 = 6.325, 1.29, 1.5, 1.315, 0.80469, 0.011304
    vr = de / (S - 1) * np.exp(-np.sqrt(2 * S) * beta * (1.4 - re))
    va = de * S / (S - 1) * np.exp(-np.sqrt(2 / S) * beta * (1.4 - re))
    want = vr - (1 + a0) ** -delta * va
    print(f"a chain of one atom and its images: {chains[0]:.12f} eV per atom, of two: "
          f"{chains[1]:.12f}, by hand {want:.12f}")
    # Only the directions of the axes that are not periodic count, however long.
    long = Atoms("C", cell=[1.4, 1e300, 1e300], pbc=[True, False, False])
    long.calc = ZarnCarbon()
    check(long.get_potential_energy() == chains[0], f"a chain in a cell 1e300 A wide: "
          f"{long.get_potential_energy()}, not {chains[0]}")
    check(abs(chains[0] - chains[1]) < 1e-13 * abs(chains[1]), f"chains {chains}")
    check(abs(chains[0] - want) < 1e-12 * abs(want), f"chain {chains[0]}, by hand {want}")
    # Sparse and far-flung atoms, where the neighbour search's grid must stay
    # small: 50 dimers 1000 A apart on a line, each alone (N = 0, so the bond
    # order is 1), and two atoms 1e200 A apart.
    vr2 = de / (S - 1) * np.exp(-np.sqrt(2 * S) * beta * (1.4 - re))
    va2 = de * S / (S - 1) * np.exp(-np.sqrt(2 / S) * beta * (1.4 - re))
    dimers = Atoms("C100", positions=[(1000.0 * (i // 2) + 1.4 * (i % 2), 0, 0) for i in range(100)])
    dimers.calc = ZarnCarbon()
    e = dimers.get_potential_energy()
    check(abs(e - 50 * (vr2 - va2)) < 1e-12 * abs(e), f"50 lone dimers: {e}, by hand {50 * (vr2 - va2)}")
    far = Atoms("CCu", positions=[(-1e200, 0, 0), (1e200, 0, 0)])
    far.calc = ZarnCarbon()
    check(far.get_potential_energy() == 0.0 and not far.get_forces().any(), "atoms 1e200 A apart")
    # Moved in place, the atoms are computed again; moved back, to the same bits.
    moved = Atoms("C3", positions=[(0, 0, 0), (1.4, 0, 0), (2.1, 1.2, 0)])
    moved.calc = ZarnCarbon()
    e0 = moved.get_potential_energy()
    moved.positions[2, 1] = 1.25
    e1, f1 = moved.get_potential_energy(), moved.get_forces()
    fresh = moved.copy()
    fresh.calc = ZarnCarbon()
    moved.positions[2, 1] = 1.2
    check(e1 != e0 and e1 == fresh.get_potential_energy() and (f1 == fresh.get_forces()).all() and
          moved.get_potential_energy() == e0, f"moved in place: {e0} {e1}")
    # What the calculator refuses: one line naming the problem.
    for name, atoms, needle in (
            ("coincident atoms", Atoms("C3", positions=[(0, 0, 0), (1.4, 0, 0), (1.4, 0, 0)]),
             "coincide"),
            ("a coordinate that is not finite", Atoms("CCu", positions=[(0, 0, 0), (np.nan, 0, 0)]),
             "not finite"),
            ("an infinite coordinate in a periodic cell",
             Atoms("C2", positions=[(0, 0, 0), (0, np.inf, 0)], cell=[5, 5, 5], pbc=True),
             "not finite"),
            ("periodic along an axis the cell does not span",
             Atoms("C", cell=[0.0, 5.0, 5.0], pbc=True), "no cell vector"),
            ("a periodic cell of two parallel vectors",
             Atoms("C", cell=[[5.0, 0, 0], [5.0, 0, 0], [0, 0, 5.0]], pbc=True), "singular"),
            # A reach of 4 A (two bond cutoffs): 160,003 shifts along x, 3 along y and z.
            ("a cell far thinner than the reach", Atoms("C", cell=[5e-5, 5.0, 5.0], pbc=True),
             "too thin"),
            # 64,007 images, each with 8,000 others within the bond cutoff.
            ("a cell so thin that its images crowd", Atoms("C", cell=[5e-4, 5.0, 5.0], pbc=True),
             "more than 4096 neighbours"),
            ("an atom 2e9 cells from its cell",
             Atoms("C", positions=[(1e10, 0, 0)], cell=[5.0, 5.0, 5.0], pbc=True), "cells away")):
        atoms.calc = ZarnCarbon()
        try:
            e = atoms.get_potential_energy()
            check(False, f"{name}: computed, energy {e}")
        except CalculationFailed as err:
            print(f"{name}: refused: {err}")
            check(needle in str(err), f"{name}: {err}")
    dimer = Atoms("C2", positions=[(0, 0, 0), (1.4, 0, 0)])
    dimer.calc = ZarnCarbon()
    try:
        dimer.get_stress()
        check(False, "a stress without a cell")
    except PropertyNotImplementedError:
        pass
    ch = Atoms("CH", positions=[(0, 0, 0), (1.1, 0, 0)])
    ch.calc = ZarnCarbon()
    try:
        ch.get_potential_energy()
        check(False, "hydrogen computed")
    except ValueError as err:
        check("not H" in str(err), f"hydrogen: {err}")


def blas_child():
    """Prints the bytes of a few NumPy linear-algebra results, then a digest
    of the calculator's results on a skewed periodic cell and a tiled sheet."""
    rng = np.random.default_rng(5)
    a, b = rng.normal(size=(3, 3)), rng.normal(size=(50, 3))
    print((np.linalg.solve(a, b.T).tobytes() + (b @ a).tobytes() +
           np.float64(np.linalg.det(a)).tobytes()).hex())
    skewed = mixed_cell(rng, [[9.84, 0.0, 0.0], [1.1, 8.52, 0.0], [0.4, -0.3, 9.0]], True)
    tiled = sheet(10, 8)
    tiled.positions += rng.normal(0.0, 0.02, tiled.positions.shape)
    h = hashlib.sha256()
    for atoms in (skewed, tiled):
        atoms.calc = ZarnCarbon()
        for key in ("energy", "forces", "energies", "stress", "stresses"):
            h.update(np.ascontiguousarray(atoms.calc.get_property(key, atoms), dtype=float).tobytes())
    print(h.hexdigest())


def test_blas():
    runs = []
    for preload in ("", os.environ["ZC_BLAS_NUDGE"]):
        env = dict(os.environ)
        if preload:
            env["LD_PRELOAD"] = preload
        p = subprocess.run([sys.executable, __file__, "blas_child"], env=env, capture_output=True,
                           text=True, check=True)
        runs.append(p.stdout.split())
    print(f"NumPy's linear algebra {'differs' if runs[0][0] != runs[1][0] else 'SAME'} under the "
          f"nudged BLAS; the calculator's digest {runs[0][1][:16]} and {runs[1][1][:16]}")
    check(runs[0][0] != runs[1][0], "the nudged BLAS did not take effect")
    check(runs[0][1] == runs[1][1], "the calculator's results depend on NumPy's BLAS or LAPACK")


def main():
    tests = {"runner": test_runner, "finite_difference": test_finite_difference,
             "sizes": test_sizes, "blas": test_blas, "blas_child": blas_child}
    if len(sys.argv) != 2 or sys.argv[1] not in tests:
        sys.exit(f"usage: {sys.argv[0]} {'|'.join(tests)}")
    tests[sys.argv[1]]()
    if failures:
        sys.exit("FAIL: " + "; ".join(failures))


if __name__ == "__main__":
    main()
