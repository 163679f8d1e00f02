"""Peer figure: the same model run for the same number of steps by the headless
runner and by LAMMPS (tersoff/mod, exact for carbon with no distance in the
1.7-2.0 A shell). Prints wall-clock seconds of each; run by hand:

    python3 bench/core/lammps_peer.py build/zarncarbon-batch
"""
import math
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from zcmodel import lattices  # noqa: E402
from zcmodel.tersoff import tersoff_mod  # noqa: E402


def sheet(nx, ny):
    """A periodic graphene sheet centred on the origin."""
    lx, ly = nx * lattices.GRAPHENE_A, ny * lattices.GRAPHENE_C
    pts = [(x - lx / 2, y - ly / 2, z) for x, y, z in lattices.sheet(nx, ny)]
    return pts, (lx, ly, 20.0), "0 0 1"


def c60():
    return lattices.c60(), (30.0, 30.0, 30.0), "1 1 1"


def velocity(i):
    return 100 * math.sin(1.0 + i), 100 * math.cos(2.0 + i), 100 * math.sin(3.0 * i)


def ours(batch, pts, cell, pbc, frames, d):
    os.makedirs(os.path.join(d, "data"))
    cx = cell[0]
    with open(os.path.join(d, "data/fort3"), "w") as f:
        f.write("%d Nmole\n%g %g %g Celx,Y,Z\n%s IpbcX,Y,Z\n2.5e-16 Dt\n%d 10 100 Nstep,Nse,Nsg\n0 Iprob\n"
                % (len(pts), cell[0] * 1e-10, cell[1] * 1e-10, cell[2] * 1e-10, pbc, frames))
    with open(os.path.join(d, "data/fort1"), "w") as f:
        for i, (x, y, z) in enumerate(pts):
            f.write("%d 1 %.12f %.12f %.12f\n" % (i + 1, x / cx, y / cx, z / cx))
        for i in range(len(pts)):
            f.write("%.9f %.9f %.9f\n" % velocity(i))
    open(os.path.join(d, "data/fort12"), "w").write("0\n")
    open(os.path.join(d, "data/fort2"), "w").write("")
    open(os.path.join(d, "data/param"), "w").write("0.5 1e10 0 0 60 10\n")
    t = time.perf_counter()
    subprocess.run([batch, "--dir", d], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - t


def lammps(pts, cell, pbc, steps, d):
    open(os.path.join(d, "C.tersoff.mod"), "w").write(tersoff_mod())
    with open(os.path.join(d, "model.data"), "w") as f:
        f.write("peer\n\n%d atoms\n1 atom types\n\n" % len(pts))
        for k, L in zip("xyz", cell):
            f.write("%.12f %.12f %slo %shi\n" % (-L / 2, L / 2, k, k))
        f.write("\nMasses\n\n1 12.011\n\nAtoms # atomic\n\n")
        for i, (x, y, z) in enumerate(pts):
            f.write("%d 1 %.12f %.12f %.12f\n" % (i + 1, x, y, z))
        f.write("\nVelocities\n\n")
        for i in range(len(pts)):
            vx, vy, vz = velocity(i)
            f.write("%d %.12g %.12g %.12g\n" % (i + 1, vx * 1e-5, vy * 1e-5, vz * 1e-5))
    b = " ".join("p" if c == "0" else "f" for c in pbc.split())
    with open(os.path.join(d, "in.peer"), "w") as f:
        f.write("units metal\natom_style atomic\nboundary %s\nread_data model.data\n"
                "pair_style tersoff/mod\npair_coeff * * C.tersoff.mod C\n"
                "neighbor 0.6 bin\nneigh_modify every 1 delay 0 check yes\n"
                "timestep 0.00025\nfix 1 all nve\nthermo 100\nrun %d\n" % (b, steps))
    t = time.perf_counter()
    subprocess.run(["lmp", "-in", "in.peer", "-log", "none", "-screen", "none"], cwd=d, check=True)
    return time.perf_counter() - t


def main():
    batch = os.path.abspath(sys.argv[1])
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    steps = 4 + (frames - 1) * 10
    for name, (pts, cell, pbc) in [("C60", c60()), ("graphene 200", sheet(10, 5))]:
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            t1 = ours(batch, pts, cell, pbc, frames, a)
            t2 = lammps(pts, cell, pbc, steps, b)
        print("%-13s %3d atoms, %5d steps: zarncarbon-batch %.3f s, LAMMPS %.3f s"
              % (name, len(pts), steps, t1, t2))


if __name__ == "__main__":
    main()
