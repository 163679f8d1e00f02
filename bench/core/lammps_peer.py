"""Peer figure: the same models, with the same velocities, run side by side by
the headless runner and by LAMMPS (tersoff/mod, exact for carbon with no
distance in the 1.7-2.0 A shell; lj/cut between the two carbon bodies;
lj/gromacs, switched off over the same 5.2-5.7 A, for the pairs with copper).
Each round runs both programs in turn, so that the machine's drift hits both.

Time per MD step:
- LAMMPS: its own loop time, from "Loop time of ..." in its log;
- zarncarbon: the run's wall time minus that of a run of the same model that
  stops after start-up (--frames 0), over the steps of the run.

Prints min/median/max over the rounds of both figures and of their ratio
(taken round by round). With --scaling it fits the exponent of the step time
against the atom count (periodic sheets and open flakes, 48 to 200 atoms).
Run by hand:

    python3 bench/core/lammps_peer.py build/zarncarbon-batch [--frames F] [--rounds R]
    python3 bench/core/lammps_peer.py build/zarncarbon-batch --scaling
"""
import argparse
import math
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from zcmodel import lattices  # noqa: E402
from zcmodel.constants import MASS_C, MASS_CU, RC_CC12, RC_CU  # noqa: E402
from zcmodel.tersoff import tersoff_mod  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
from peers import peer_env  # noqa: E402

# Carbon 1 - carbon 2 Lennard-Jones term: sigma (A), epsilon (K); copper's,
# mixed with carbon's by Lorentz-Berthelot; the copper switch's inner end (A).
LJ_SIGMA, LJ_EPS_K = 3.414776173, 27.8121994
LJ_SIGMA_CU, LJ_EPS_CU_K = 2.327548166, 5213.029203
RC_CU_IN = 5.2
KB_EV = 8.617333262e-5


# A model: list of (species, x, y, z) in A, cell edges in A, periodicity flags.
def sheet(nx, ny, z=20.0):
    """A periodic graphene sheet centred on the origin."""
    lx, ly = nx * lattices.GRAPHENE_A, ny * lattices.GRAPHENE_C
    pts = [(1, x - lx / 2, y - ly / 2, 0.0) for x, y, _ in lattices.sheet(nx, ny)]
    return pts, (lx, ly, z), "0 0 1"


def flake(n):
    """The n sheet atoms nearest the centre of a large sheet, in an open cell."""
    pts, _, _ = sheet(16, 10)
    pts.sort(key=lambda p: (p[1] ** 2 + p[2] ** 2, p[1], p[2]))
    return pts[:n], (40.0, 40.0, 40.0), "1 1 1"


def c60():
    return [(1,) + q for q in lattices.c60()], (30.0, 30.0, 30.0), "1 1 1"


def c60_on_sheet():
    """A C60 (species 2) 3.3 A above a periodic 140-atom sheet (species 1)."""
    pts, cell, pbc = sheet(7, 5, 30.0)
    ball = [(2, x, y, z + 3.55 + 3.3) for x, y, z in lattices.c60()]
    return pts + ball, cell, pbc


def carbon_on_copper():
    """A 62-atom graphene flake (species 1) 3.5 A above an 87-atom fcc copper
    cluster (species 4), in an open cell: the bodies of the bundled example."""
    cu = [(4,) + q for q in lattices.copper_ball(6.3)]
    top = max(q[3] for q in cu) + 3.5
    flake = [(1, x, y, top) for x, y, _ in lattices.disc(7.0)]
    return cu + flake, (40.0, 40.0, 40.0), "1 1 1"


def velocity(i):
    return 100 * math.sin(1.0 + i), 100 * math.cos(2.0 + i), 100 * math.sin(3.0 * i)


def write_ours(model, frames, d):
    pts, cell, pbc = model
    os.makedirs(os.path.join(d, "data"), exist_ok=True)
    cx = cell[0]
    with open(os.path.join(d, "data/fort3"), "w") as f:
        f.write("%d Nmole\n%g %g %g Celx,Y,Z\n%s IpbcX,Y,Z\n2.5e-16 Dt\n%d 10 100 Nstep,Nse,Nsg\n0 Iprob\n"
                % (len(pts), cell[0] * 1e-10, cell[1] * 1e-10, cell[2] * 1e-10, pbc, frames))
    with open(os.path.join(d, "data/fort1"), "w") as f:
        for i, (sp, x, y, z) in enumerate(pts):
            f.write("%d %d %.12f %.12f %.12f\n" % (i + 1, sp, x / cx, y / cx, z / cx))
        for i in range(len(pts)):
            f.write("%.9f %.9f %.9f\n" % velocity(i))
    open(os.path.join(d, "data/fort12"), "w").write("0\n")
    open(os.path.join(d, "data/fort2"), "w").write("")
    open(os.path.join(d, "data/param"), "w").write("0.5 1e10 0 0 60 10\n")


def run_ours(batch, d, frames):
    t = time.perf_counter()
    subprocess.run([batch, "--dir", d, "--frames", str(frames)], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - t


def write_lammps(model, steps, d):
    pts, cell, pbc = model
    species = sorted({p[0] for p in pts})
    types = {sp: t + 1 for t, sp in enumerate(species)}
    open(os.path.join(d, "C.tersoff.mod"), "w").write(tersoff_mod())
    with open(os.path.join(d, "model.data"), "w") as f:
        f.write("peer\n\n%d atoms\n%d atom types\n\n" % (len(pts), len(types)))
        for k, L in zip("xyz", cell):
            f.write("%.12f %.12f %slo %shi\n" % (-L / 2, L / 2, k, k))
        f.write("\nMasses\n\n")
        for sp in species:
            f.write("%d %g\n" % (types[sp], MASS_CU if sp == 4 else MASS_C))
        f.write("\nAtoms # atomic\n\n")
        for i, (sp, x, y, z) in enumerate(pts):
            f.write("%d %d %.12f %.12f %.12f\n" % (i + 1, types[sp], x, y, z))
        f.write("\nVelocities\n\n")
        for i in range(len(pts)):
            vx, vy, vz = velocity(i)
            f.write("%d %.12g %.12g %.12g\n" % (i + 1, vx * 1e-2, vy * 1e-2, vz * 1e-2))
    b = " ".join("p" if c == "0" else "f" for c in pbc.split())
    elements = " ".join("NULL" if sp == 4 else "C" for sp in species)
    if species == [1]:
        pair = "pair_style tersoff/mod\npair_coeff * * C.tersoff.mod C\n"
    elif 4 not in species:
        pair = ("pair_style hybrid/overlay tersoff/mod lj/cut %.9f\n"
                "pair_coeff * * tersoff/mod C.tersoff.mod %s\n"
                "pair_coeff 1 2 lj/cut %.12g %.12g\n" % (RC_CC12, elements, LJ_EPS_K * KB_EV, LJ_SIGMA))
    else:
        # Copper pairs only: the two carbon bodies of a copper model are not both there.
        cu = types[4]
        eps_cu, eps_mix = LJ_EPS_CU_K * KB_EV, math.sqrt(LJ_EPS_K * LJ_EPS_CU_K) * KB_EV
        sig_mix = (LJ_SIGMA + LJ_SIGMA_CU) / 2
        pair = ("pair_style hybrid/overlay tersoff/mod lj/gromacs %g %g\n"
                "pair_coeff * * tersoff/mod C.tersoff.mod %s\n" % (RC_CU_IN, RC_CU, elements))
        for sp in species:
            eps, sig = (eps_cu, LJ_SIGMA_CU) if sp == 4 else (eps_mix, sig_mix)
            t1, t2 = sorted((types[sp], cu))
            pair += "pair_coeff %d %d lj/gromacs %.12g %.12g\n" % (t1, t2, eps, sig)
    with open(os.path.join(d, "in.peer"), "w") as f:
        f.write("units metal\natom_style atomic\nboundary %s\nread_data model.data\n%s"
                "neighbor 0.6 bin\nneigh_modify every 1 delay 0 check yes\n"
                "timestep 0.00025\nfix 1 all nve\nthermo %d\nrun %d\n" % (b, pair, steps, steps))


def lammps_env():
    env = peer_env()  # away from every X display
    env["OMP_NUM_THREADS"] = "1"
    return env


def run_lammps(d, steps):
    subprocess.run(["lmp", "-in", "in.peer", "-log", "log.lammps", "-screen", "none"], cwd=d,
                   check=True, env=lammps_env(), stdout=subprocess.DEVNULL)
    log = open(os.path.join(d, "log.lammps")).read()
    m = re.search(r"Loop time of ([0-9.eE+-]+) on \d+ procs for (\d+) steps", log)
    if not m or int(m.group(2)) != steps:
        raise RuntimeError("no loop time in the LAMMPS log of " + d)
    return float(m.group(1))


def steps_of(frames):
    return 4 + (frames - 1) * 10


def ours_per_step(batch, d, frames):
    """Seconds per MD step, the start-up (a --frames 0 run) taken off."""
    full = run_ours(batch, d, frames)
    start = run_ours(batch, d, 0)
    return (full - start) / steps_of(frames)


def spread(xs):
    return min(xs), statistics.median(xs), max(xs)


def side_by_side(batch, frames, rounds):
    steps = steps_of(frames)
    for name, model in [("C60", c60()), ("graphene 200", sheet(10, 5)),
                        ("C60 on sheet", c60_on_sheet()), ("C on copper", carbon_on_copper())]:
        ours, peer, ratio = [], [], []
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            write_ours(model, frames, a)
            write_lammps(model, steps, b)
            run_ours(batch, a, frames)  # warm the caches once
            for _ in range(rounds):
                t1 = ours_per_step(batch, a, frames)
                t2 = run_lammps(b, steps) / steps
                ours.append(t1 * 1e6)
                peer.append(t2 * 1e6)
                ratio.append(t1 / t2)
        print("%-13s %3d atoms, %5d steps, %d rounds (min/median/max):" % (name, len(model[0]), steps, rounds))
        print("  zarncarbon %7.1f %7.1f %7.1f us/step" % spread(ours))
        print("  LAMMPS     %7.1f %7.1f %7.1f us/step" % spread(peer))
        print("  ratio      %7.3f %7.3f %7.3f" % spread(ratio))


def fit_exponent(ns, ts):
    xs = [math.log(n) for n in ns]
    ys = [math.log(t) for t in ts]
    mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)


def scaling(batch, frames, rounds):
    series = [("sheet", [sheet(4, 3), sheet(5, 4), sheet(6, 5), sheet(8, 5), sheet(10, 5)]),
              ("flake", [flake(n) for n in (50, 80, 120, 160, 200)])]
    for name, models in series:
        ns = [len(m[0]) for m in models]
        times = {n: [] for n in ns}
        dirs = []
        for m in models:
            d = tempfile.mkdtemp()
            write_ours(m, frames, d)
            dirs.append(d)
        for _ in range(rounds):
            for n, d in zip(ns, dirs):
                times[n].append(ours_per_step(batch, d, frames) * 1e6)
        med = [statistics.median(times[n]) for n in ns]
        print("%s: " % name + ", ".join("%d atoms %.1f us" % (n, t) for n, t in zip(ns, med)))
        print("  fitted exponent %.3f" % fit_exponent(ns, med))
        for d in dirs:
            subprocess.run(["rm", "-rf", d], check=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("batch", help="the zarncarbon-batch program")
    ap.add_argument("--frames", type=int, default=500, help="frame steps of each run (Gstep 10)")
    ap.add_argument("--rounds", type=int, default=5, help="interleaved rounds")
    ap.add_argument("--scaling", action="store_true", help="fit the cost against the atom count")
    args = ap.parse_args()
    batch = os.path.abspath(args.batch)
    if args.scaling:
        scaling(batch, args.frames, args.rounds)
    else:
        side_by_side(batch, args.frames, args.rounds)


if __name__ == "__main__":
    main()
