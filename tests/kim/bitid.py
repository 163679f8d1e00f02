#!/usr/bin/env python3
"""A record of the KIM model's results to the bit, to show that a change to
the kernel (done for speed) altered nothing: LAMMPS run-0 forces, per-atom
energies and virials (printed with 17 digits) of the bundled examples, a
mixed periodic cell and a 10^4-atom sheet, on 1 rank and on 4; and the ASE
calculator's energy, forces and virials on the cell and the sheet.

    bitid.py            compare with bitid.sha256
    bitid.py --record   write bitid.sha256 (only from a model known good)

The summation order follows LAMMPS's neighbour lists, so the record holds
for the LAMMPS it names. Exit status 77 (skip) when lmp or the model is missing.
"""
import hashlib
import os
import subprocess
import sys
import tempfile

import numpy as np

import test_kim as tk

HERE = os.path.dirname(os.path.abspath(__file__))
RECORD = os.path.join(HERE, "bitid.sha256")
COLUMNS = ["fx", "fy", "fz", "c_pe"] + tk.SA


def lammps_version():
    p = subprocess.run(["lmp", "-h"], capture_output=True, text=True, env=tk.lmp_env("/nonexistent"))
    line = next(ln for ln in p.stdout.splitlines() if "Large-scale" in ln)
    return line.split(" - ", 1)[1].strip()


def dump_digest(path):
    """The digest of the per-atom result columns of a dump's first frame, as printed."""
    with open(path) as f:
        lines = f.read().splitlines()
    k = next(i for i, ln in enumerate(lines) if ln.startswith("ITEM: ATOMS"))
    n = int(lines[lines.index("ITEM: NUMBER OF ATOMS") + 1])
    cols = lines[k].split()[2:]
    pick = [cols.index("id")] + [cols.index(c) for c in COLUMNS]
    h = hashlib.sha256()
    for ln in lines[k + 1:k + 1 + n]:
        w = ln.split()
        h.update((" ".join(w[i] for i in pick) + "\n").encode())
    return h.hexdigest()


def lammps_case(tmp, name, model, rep=None, np_=1):
    out = os.path.join(tmp, name)
    tk.export(model, out, rep)
    tk.lmp(tmp, out, tk.step0_script(out), np_)
    with open(os.path.join(out, "totals.txt")) as f:
        pe = f.readline().split()[1]
    return dump_digest(os.path.join(out, "traj.lammpstrj")) + " " + hashlib.sha256(pe.encode()).hexdigest()[:16]


def ase_case(model, rep):
    """The calculator on the model's atoms (tiled), its results as stored bytes."""
    from zarncarbon.ase import ZarnCarbon
    from zarncarbon.model import read_model
    atoms = read_model(model).repeat(rep)
    atoms.calc = ZarnCarbon()
    h = hashlib.sha256()
    for key in ("energy", "forces", "energies", "stress", "stresses"):
        h.update(np.ascontiguousarray(atoms.calc.get_property(key, atoms), dtype=float).tobytes())
    return h.hexdigest()


def sheet(tmp):
    d = os.path.join(tmp, "sheet")
    tk.genmodel(d, "graphene:nx=10,ny=5,periodic=1", "--no-groups")
    return d


def digests(tmp):
    ex = dict(tk.examples())
    got = {}
    for name in ("c60-on-graphene", "carbon-on-copper", "nanotube", "c60", "graphene-flake"):
        got[name] = lammps_case(tmp, name, ex[name])
    cell = tk.mixed_cell(tmp)
    big = sheet(tmp)
    for np_ in (1, 4):
        got[f"mixed-cell-3x3-np{np_}"] = lammps_case(tmp, f"mixed-np{np_}", cell, (3, 3, 1), np_)
        got[f"sheet-7x8-np{np_}"] = lammps_case(tmp, f"sheet-np{np_}", big, (7, 8, 1), np_)
    got["ase-mixed-cell"] = ase_case(cell, (1, 1, 1))
    got["ase-sheet-7x8"] = ase_case(big, (7, 8, 1))
    return got


def main():
    record = sys.argv[1:] == ["--record"]
    if sys.argv[1:] not in ([], ["--record"]):
        sys.exit(f"usage: {sys.argv[0]} [--record]")
    tk.need_peer()
    version = lammps_version()
    with tempfile.TemporaryDirectory(prefix="zc-kim-bitid-") as tmp:
        got = digests(tmp)
    if record:
        with open(RECORD, "w") as f:
            f.write(f"# LAMMPS {version}\n")
            for k, v in got.items():
                f.write(f"{k} {v}\n")
        print(f"recorded {len(got)} cases in {RECORD}")
        return
    want, recorded_for = {}, None
    with open(RECORD) as f:
        for ln in f:
            if ln.startswith("# LAMMPS "):
                recorded_for = ln[len("# LAMMPS "):].strip()
            elif ln.strip():
                k, v = ln.split(None, 1)
                want[k] = v.strip()
    bad = []
    for k, v in got.items():
        same = want.get(k) == v
        print(f"{k:24s} {'same' if same else 'DIFFERENT'}")
        if not same:
            bad.append(k)
    if set(want) != set(got):
        bad.append(f"cases {sorted(set(want) ^ set(got))}")
    if bad:
        lam = [k for k in bad if not k.startswith("ase-")]
        note = (f" (recorded with LAMMPS {recorded_for}, this is {version})"
                if lam and recorded_for != version else "")
        sys.exit(f"FAIL: results differ from the record: {', '.join(bad)}{note}")


if __name__ == "__main__":
    main()
