"""Microseconds per atom-step in LAMMPS of graphene sheets exported by
zarncarbon-batch: the KIM model zarncarbon_C_Cu against LAMMPS's native
tersoff/mod with the matching parameters (which differs only in the 1.7-2.0 A
cutoff shell, empty in graphene), on 1, 2, 4 and 8 ranks, with the strong-
scaling efficiency t1 / (P tP). Both runs use the same data file, neighbour
skin and steps; the times are LAMMPS's own loop times. The machine may be
shared and noisy: the cases take turns in each of several rounds, and the
table gives the median over the rounds with the spread (lowest-highest).
--baseline DIR times another build of the model (its KIM collection) in the
same rounds. Run by hand:

    python3 bench/kim/kim_scaling.py build [--rounds 5] [--steps10k 400] [--steps100k 60]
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


def env(collection):
    e = dict(os.environ)
    e.pop("DISPLAY", None)
    e.update(HWLOC_COMPONENTS="-gl", OMP_NUM_THREADS="1",
             KIM_API_PORTABLE_MODELS_DIR=collection,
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
    """The exported script with its pair style swapped and its output cut
    (pair "kim" or "base" for the KIM model, "tersoff" for tersoff/mod)."""
    lines = []
    with open(os.path.join(out, "in.lmp")) as f:
        for ln in f:
            if ln.startswith(("dump", "run ", "pair_style", "pair_coeff", "thermo ")):
                continue
            lines.append(ln.rstrip("\n"))
    if pair in ("kim", "base"):
        lines += ["pair_style kim zarncarbon_C_Cu", "pair_coeff * * C user01 Cu"]
    else:
        lines += ["pair_style tersoff/mod", "pair_coeff * * C.tersoff.mod C C C"]
    lines += ["thermo %d" % steps, "run %d" % steps]
    name = "in.%s" % pair
    with open(os.path.join(out, name), "w") as f:
        f.write("\n".join(lines) + "\n")
    return name


def loop_time(collection, out, name, np_):
    cmd = ["lmp", "-in", name, "-log", "log." + name, "-screen", "none"]
    if np_ > 1:
        cmd = ["mpirun", "-np", str(np_), "--bind-to", "none"] + cmd
    subprocess.run(cmd, cwd=out, env=env(collection), check=True)
    with open(os.path.join(out, "log." + name)) as f:
        m = re.search(r"Loop time of ([0-9.eE+-]+) on (\d+) procs for (\d+) steps with (\d+) atoms",
                      f.read())
    t, steps, atoms = float(m.group(1)), int(m.group(3)), int(m.group(4))
    return t * 1e6 / (steps * atoms), atoms


def median(v):
    v = sorted(v)
    return 0.5 * (v[(len(v) - 1) // 2] + v[len(v) // 2])


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build")
    ap.add_argument("--steps10k", type=int, default=400)
    ap.add_argument("--steps100k", type=int, default=60)
    ap.add_argument("--ranks", type=int, nargs="+", default=list(RANKS))
    ap.add_argument("--sizes", nargs="+", default=list(SIZES), choices=list(SIZES))
    ap.add_argument("--rounds", type=int, default=5, help="rounds of every case (default 5)")
    ap.add_argument("--baseline", help="another model build's KIM collection, timed alongside")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    coll = {"kim": os.path.join(build, "kim-collection"), "tersoff": os.path.join(build, "kim-collection")}
    if a.baseline:
        coll["base"] = os.path.abspath(a.baseline)
    pairs = list(coll)
    steps = {"1e4": a.steps10k, "1e5": a.steps100k}
    tmp = tempfile.mkdtemp(prefix="zc-kim-bench-")
    try:
        cases, names, atoms = [], {}, {}
        for size in a.sizes:
            out = export(build, tmp, SIZES[size])
            names[size] = (out, {p: script(out, p, steps[size]) for p in pairs})
            cases += [(size, np_, p) for np_ in a.ranks for p in pairs]
        runs = {c: [] for c in cases}
        for r in range(a.rounds):
            for c in cases:
                size, np_, p = c
                out, nm = names[size]
                t, atoms[size] = loop_time(coll[p], out, nm[p], np_)
                runs[c].append(t * np_)
            print("round %d of %d done" % (r + 1, a.rounds), file=sys.stderr)
        head = "%-5s %7s %5s" % ("size", "atoms", "ranks")
        for p in pairs:
            head += "  %-24s" % ("%s us/a-s (spread)" % p)
        head += "  %-18s" % "tersoff/kim (spr.)"
        for p in pairs:
            head += " %8s" % ("eff " + p)
        print(head)
        for size in a.sizes:
            base = {}
            for np_ in a.ranks:
                med = {p: median(runs[(size, np_, p)]) for p in pairs}
                for p in pairs:
                    base.setdefault(p, (np_, med[p]))
                ratio = [t / k for t, k in zip(runs[(size, np_, "tersoff")], runs[(size, np_, "kim")])]
                line = "%-5s %7d %5d" % (size, atoms[size], np_)
                for p in pairs:
                    v = runs[(size, np_, p)]
                    line += "  %7.3f (%6.3f-%6.3f)  " % (med[p], min(v), max(v))
                line += "  %5.2f (%4.2f-%4.2f)   " % (median(ratio), min(ratio), max(ratio))
                for p in pairs:
                    # Strong scaling: the same work, P ranks; us/a-s here is already x P.
                    line += " %7.0f%%" % (100 * base[p][1] / med[p])
                print(line)
        print("us/a-s: microseconds of one rank's time per atom-step (loop time x ranks / "
              "(steps x atoms)), median over %d rounds; tersoff/kim: tersoff/mod's time over the "
              "KIM model's, round by round; eff: strong-scaling efficiency against the fewest "
              "ranks." % a.rounds)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
