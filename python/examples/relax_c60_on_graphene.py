#!/usr/bin/env python3
"""Relaxes the bundled C60-on-graphene model with ASE's BFGS and zarncarbon's
potential: the flake's held rim stays, the C60 (the second carbon body)
settles onto the sheet through the Lennard-Jones term.

    PYTHONPATH=build/python python3 python/examples/relax_c60_on_graphene.py \
        [MODEL_DIR] [--fmax 0.05] [--steps 500] [--out relaxed.xyz]
"""
import argparse
import os

import numpy as np
from ase.io import write
from ase.optimize import BFGS

from zarncarbon.ase import ZarnCarbon
from zarncarbon.model import read_model

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT = os.path.join(HERE, "..", "..", "examples", "c60-on-graphene")


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("model", nargs="?", default=DEFAULT, help="model directory (holds data/)")
    # The Lennard-Jones pull on each atom is small: a loose criterion stops
    # before the ball has come down.
    p.add_argument("--fmax", type=float, default=0.002, help="force criterion, eV/A")
    p.add_argument("--steps", type=int, default=1000)
    p.add_argument("--out", help="write the relaxed atoms here (extended XYZ)")
    a = p.parse_args()

    atoms = read_model(a.model)
    atoms.calc = ZarnCarbon()
    ball = atoms.arrays["type"] == 2
    # The sheet's normal: the axis along which the flake is thinnest.
    up = int(np.argmin(np.ptp(atoms.positions[~ball], axis=0)))

    def gap():
        side = np.sign(atoms.positions[ball, up].mean() - atoms.positions[~ball, up].mean())
        near = (atoms.positions[ball, up] * side).min() * side
        return abs(near - atoms.positions[~ball, up].mean())

    e0 = atoms.get_potential_energy()
    gap0 = gap()
    opt = BFGS(atoms, logfile="-")
    converged = opt.run(fmax=a.fmax, steps=a.steps)
    e1 = atoms.get_potential_energy()
    gap1 = gap()
    fmax = np.sqrt((atoms.get_forces() ** 2).sum(axis=1)).max()
    print(f"{len(atoms)} atoms: energy {e0:.6f} -> {e1:.6f} eV in {opt.nsteps} steps, "
          f"largest force {fmax:.4f} eV/A, C60 to sheet {gap0:.3f} -> {gap1:.3f} A"
          + ("" if converged else " (not converged)"))
    if a.out:
        write(a.out, atoms, format="extxyz")
    return 0 if converged else 1


if __name__ == "__main__":
    raise SystemExit(main())
