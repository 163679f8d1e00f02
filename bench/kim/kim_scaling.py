"""Microseconds per atom-step in LAMMPS of graphene sheets exported by
zarncarbon-batch: the KIM model zarncarbon_C_Cu against LAMMPS's native
tersoff/mod with the matching parameters (which differs only in the 1.7-2.0 A
cutoff shell, empty in graphene), on 1, 2, 4 and 8 ranks, with the strong-
scaling efficiency t1 / (P tP). Both runs use the same data file, neighbour
skin and steps; the times are LAMMPS's own loop times, the fastest of a few
runs (the machine may be shared). Run by hand:

    python3 bench/kim/kim_scaling.py build [--steps10k 400] [--steps100k 60]
"""
import argparse
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from zcmodel.tersoff import tersoff_mod  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
RANKS = (1, 2, 4, 8)
# 200-atom periodic cell, tiled to about 10^4 and 10^5 atoms.
SIZES = {"1e4": (7, 8, 1), "1e5": (22, 23, 1)}


def env(build):
    e = dict(os.environ)
    e.pop("DISPLAY", None)
    e.update(HWLOC_COMPONENTS="-gl", OMP_NUM_THREADS="1",
             KIM_API_PORTABLE_MODELS_DIR=os.path.join(build, "kim-collection"),
             OMPI_ALLOW_RUN_AS_ROOT="1", OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1",
             OMPI_MCA_rmaps_base_oversubscribe="1",
             # The machine may be shared: ranks that wait give the processor up.
             OMPI_MCA_mpi_yield_when_idle="1")
    return e


def export(build, tmp, rep):
    model = os.path.join(tmp, "cell")
    if not os.path.isdir(model):
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "genmodel.py"), "-o", model,
                        "graphene:nx=10,ny=5,periodic=1", "--temp", "300", "--thermostat", "free",
                        "--no-groups"], check=True, stdout=subprocess.DEVNULL)
    out = os.path.join(tmp, "x".join(map(str, rep)))
    subprocess.run([os.path.join(build, "zarncarbon-batch"), "--dir", model, "--export-lammps", out,
                    "--replicate"] + [str(r) for r in rep], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(out, "C.tersoff.mod"), "w") as f:
        f.write(tersoff_mod())
    return out


def script(out, pair, steps):
    """The exported script with its pair style swapped and its output cut."""
    lines = []
    with open(os.path.join(out, "in.lmp")) as f:
        for ln in f:
            if ln.startswith(("dump", "run ", "pair_style", "pair_coeff", "thermo ")):
                continue
            lines.append(ln.rstrip("\n"))
    if pair == "kim":
        lines += ["pair_style kim zarncarbon_C_Cu", "pair_coeff * * C user01 Cu"]
    else:
        lines += ["pair_style tersoff/mod", "pair_coeff * * C.tersoff.mod C C C"]
    lines += ["thermo %d" % steps, "run %d" % steps]
    name = "in.%s" % pair
    with open(os.path.join(out, name), "w") as f:
        f.write("\n".join(lines) + "\n")
    return name


def loop_time(build, out, name, np_):
    cmd = ["lmp", "-in", name, "-log", "log." + name, "-screen", "none"]
    if np_ > 1:
        cmd = ["mpirun", "-np", str(np_), "--bind-to", "none"] + cmd
    subprocess.run(cmd, cwd=out, env=env(build), check=True)
    with open(os.path.join(out, "log." + name)) as f:
        m = re.search(r"Loop time of ([0-9.eE+-]+) on (\d+) procs for (\d+) steps with (\d+) atoms",
                      f.read())
    t, steps, atoms = float(m.group(1)), int(m.group(3)), int(m.group(4))
    return t * 1e6 / (steps * atoms), atoms


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build")
    ap.add_argument("--steps10k", type=int, default=400)
    ap.add_argument("--steps100k", type=int, default=60)
    ap.add_argument("--ranks", type=int, nargs="+", default=list(RANKS))
    ap.add_argument("--repeat", type=int, default=3,
                    help="runs of each case; the fastest counts (default 3)")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    steps = {"1e4": a.steps10k, "1e5": a.steps100k}
    tmp = tempfile.mkdtemp(prefix="zc-kim-bench-")
    try:
        print("%-6s %7s %5s  %12s %12s %7s  %8s %8s" % ("size", "atoms", "ranks", "KIM us/a-s",
                                                     "tersoff/mod", "ratio", "eff KIM", "eff t/m"))
        for size, rep in SIZES.items():
            out = export(build, tmp, rep)
            names = {p: script(out, p, steps[size]) for p in ("kim", "tersoff")}
            base = {}
            for np_ in a.ranks:
                t = {}
                for p in ("kim", "tersoff"):
                    runs = [loop_time(build, out, names[p], np_) for _ in range(a.repeat)]
                    t[p], atoms = min(runs)
                    base.setdefault(p, (np_, t[p]))
                eff = {p: base[p][1] * base[p][0] / (t[p] * np_) for p in t}
                print("%-6s %7d %5d  %12.3f %12.3f %7.2f  %7.0f%% %7.0f%%"
                      % (size, atoms, np_, t["kim"] * np_, t["tersoff"] * np_,
                         t["kim"] / t["tersoff"], 100 * eff["kim"], 100 * eff["tersoff"]))
        print("us/a-s: microseconds of one rank's time per atom-step (loop time x ranks / "
              "(steps x atoms)); eff: strong-scaling efficiency against the fewest ranks.")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
