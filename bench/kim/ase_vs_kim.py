"""Milliseconds per energy-and-forces call of the ASE calculator on the
10^4-atom graphene sheet of kim_scaling.py (slightly shaken, so that no two
bond orders are alike), against the KIM model's time per force call in LAMMPS
on the same sheet (LAMMPS's "Pair" time over its steps, 1 rank). The two take
turns in each round; medians and spread over the rounds. Run by hand:

    python3 bench/kim/ase_vs_kim.py build [--rounds 7] [--calls 20] [--steps 200]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

import kim_scaling as ks


def lammps_pair_ms(build, out, name):
    cmd = ["lmp", "-in", name, "-log", "log." + name, "-screen", "none"]
    subprocess.run(cmd, cwd=out, env=ks.env(os.path.join(build, "kim-collection")), check=True)
    with open(os.path.join(out, "log." + name)) as f:
        log = f.read()
    steps = int(re.search(r"Loop time of [0-9.eE+-]+ on \d+ procs for (\d+) steps", log).group(1))
    pair = float(re.search(r"^Pair\s*\|\s*([0-9.eE+-]+)", log, re.M).group(1))
    return 1e3 * pair / steps


def ase_ms(atoms, calls):
    ts = []
    for _ in range(calls):
        atoms.positions[:, 2] += 1e-7  # a new configuration: the calculator computes again
        t = time.perf_counter()
        atoms.get_potential_energy()
        atoms.get_forces()
        ts.append(time.perf_counter() - t)
    return 1e3 * float(np.median(ts))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--calls", type=int, default=20, help="calculator calls per round (median)")
    ap.add_argument("--steps", type=int, default=200, help="LAMMPS steps per round")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    sys.path.insert(0, os.path.join(build, "python"))
    from zarncarbon.ase import ZarnCarbon
    from zarncarbon.model import read_model
    tmp = tempfile.mkdtemp(prefix="zc-ase-bench-")
    try:
        out = ks.export(build, tmp, ks.SIZES["1e4"])
        name = ks.script(out, "kim", a.steps)
        atoms = read_model(os.path.join(tmp, "cell")).repeat(ks.SIZES["1e4"])
        atoms.positions += np.random.default_rng(1).normal(0.0, 0.02, atoms.positions.shape)
        atoms.calc = ZarnCarbon()
        kim, ase, ratio = [], [], []
        for r in range(a.rounds):
            kim.append(lammps_pair_ms(build, out, name))
            ase.append(ase_ms(atoms, a.calls))
            ratio.append(ase[-1] / kim[-1])
        med = lambda v: float(np.median(v))
        print(f"{len(atoms)} atoms, {a.rounds} rounds: ASE calculator {med(ase):.2f} ms a call "
              f"({min(ase):.2f}-{max(ase):.2f}), KIM model in LAMMPS {med(kim):.2f} ms "
              f"({min(kim):.2f}-{max(kim):.2f}); ASE / KIM {med(ratio):.2f} "
              f"({min(ratio):.2f}-{max(ratio):.2f})")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
