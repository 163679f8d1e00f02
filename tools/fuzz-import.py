#!/usr/bin/env python3
"""Mutation fuzzing of importmodel.py for a bounded time: valid structure
files of every format the tool is meant for (and the runner's own outputs),
mutated at the level of bytes, tokens and lines, imported with mutated
options. Every run must end in one of two ways: status 0 with a model the
runner starts on (checked with a one-frame run), or status 255 with one line
on standard error and nothing written. Anything else (another status, a
traceback or internal error, more lines, a leftover file, a run that does
not end) is a finding: its input is kept and the status is 1.

  fuzz-import.py --seconds 600 --jobs 6 --batch build/zarncarbon-batch

The tool is called in-process, many times per worker, so that ASE is loaded
once; its bounded reader still forks a child for every file."""

import argparse
import contextlib
import io
import multiprocessing
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.dont_write_bytecode = True
os.environ["PYTHONDONTWRITEBYTECODE"] = "1"

HANG = 150  # s for one run of the tool: far beyond the reader's own bounds
NUMBERS = ["nan", "-nan", "inf", "-inf", "1e308", "-1e308", "1e-320", "0", "-0", "-1", "1",
           "2", "3", "4", "99999999999", "99999999999999999999", "2147483648", "-2147483649",
           "3000", "1e7", "20000", "1e-12", "0.49", "1 2", "", "x", "1e400", "0x10", "1_0",
           "+5", ".", "1e", "NaN", "Infinity", "200", "201", "1e-7"]
OPTIONS = [
    ["--temp", "N"], ["--target", "N"], ["--thermostat", "ramp", "--rate", "N"],
    ["--thermostat", "free"], ["--dt", "N"], ["--box", "N", "N", "N"], ["--species", "2"],
    ["--periodic", "xy"], ["--periodic", "none"], ["--periodic", "xyz"], ["--frames", "N"],
    ["--gstep", "N"], ["--nsg", "N"], ["--nse", "N"], ["--sphere0", "N"], ["--stress0", "N"],
    ["--eye", "N", "N", "N"], ["--seed", "N"], ["--no-groups"], ["--types", "C,Cu"],
    ["--types", "Cu,C"], ["--add", "SELF", "--shift", "N", "N", "N"],
    ["--add", "SELF", "--shift", "0", "0", "12", "--add-velocity", "N", "N", "N"],
    ["--format", "extxyz"], ["--format", "xyz"], ["--format", "vasp"], ["--format", "cif"],
    ["--format", "lammps-data"], ["--format", "lammps-dump-text"], ["--format", "bogus"],
]


def seeds(d, batch):
    """name -> bytes of valid files: ASE's writers and, with the runner, its
    own trajectory, LAMMPS data and dump of a bundled example."""
    import numpy as np
    from ase import Atoms
    import ase.io
    a, b, h = 2.46, 4.26, 1.42
    base = [(0, 0), (a / 2, h / 2), (a / 2, h / 2 + h), (0, 2 * h)]
    pos = [(x + i * a + 0.3, y + j * b + 0.2, 5.0) for i in range(4) for j in range(2)
           for x, y in base]
    sheet = Atoms("C32", positions=pos, cell=[4 * a, 2 * b, 10.0], pbc=[True, True, False])
    sheet.set_velocities(np.random.default_rng(1).normal(0, 0.01, (32, 3)))
    mol = Atoms("C3Cu", positions=[(0, 0, 0), (1.3, 0.1, 0), (2.5, 0.8, 0.3), (1.0, 3.5, 1.0)])
    made = {}
    for name, atoms, fmt in (("s.xyz", sheet, "extxyz"), ("m.xyz", mol, "xyz"),
                             ("s.cif", sheet, "cif"), ("s.pdb", sheet, "proteindatabank"),
                             ("POSCAR", sheet, "vasp"), ("m2.xyz", mol, "extxyz")):
        path = os.path.join(d, name)
        ase.io.write(path, atoms, format=fmt)
        made[name] = open(path, "rb").read()
    if batch:
        src = os.path.join(ROOT, "examples", "c60-on-graphene")
        work = os.path.join(d, "example")
        shutil.copytree(os.path.join(src, "data"), os.path.join(work, "data"))
        subprocess.run([batch, "--dir", work, "--frames", "1", "--xyz",
                        os.path.join(d, "t.xyz")], capture_output=True, check=True)
        subprocess.run([batch, "--dir", work, "--export-lammps", os.path.join(d, "lmp")],
                       capture_output=True, check=True)
        made["t.xyz"] = open(os.path.join(d, "t.xyz"), "rb").read()
        made["data.lmp"] = open(os.path.join(d, "lmp", "data.lmp"), "rb").read()
        made["step0.dump"] = open(os.path.join(d, "lmp", "zarncarbon-step0.dump"), "rb").read()
    return made


def mutate(data, rng):
    """One to four edits of bytes, tokens or lines."""
    for _ in range(rng.randint(1, 4)):
        kind = rng.random()
        if kind < 0.45:  # a number-like token replaced
            toks = data.split(b" ")
            i = rng.randrange(len(toks))
            toks[i] = rng.choice(NUMBERS).encode() + (b"\n" if toks[i].endswith(b"\n") else b"")
            data = b" ".join(toks)
        elif kind < 0.65:  # lines deleted, doubled or swapped
            lines = data.split(b"\n")
            i, j = rng.randrange(len(lines)), rng.randrange(len(lines))
            op = rng.randrange(3)
            if op == 0:
                del lines[i]
            elif op == 1:
                lines.insert(i, lines[j])
            else:
                lines[i], lines[j] = lines[j], lines[i]
            data = b"\n".join(lines)
        elif kind < 0.8:  # a word of a header, a column or a key
            word = rng.choice([b"Origin=\"nan 0 0\"", b"Origin=\"1 2\"", b"pbc=\"T T T\"",
                               b"velo:R:2", b"type:I:1", b"Lattice=\"0 5 0 5 0 0 0 0 5\"",
                               b"atoms", b"ITEM: NUMBER OF ATOMS", b"Masses", b"Cu", b"O",
                               b"xy xz yz", b"momenta:R:3", b"\x1b[2J", b"\x00"])
            i = rng.randrange(len(data) + 1)
            data = data[:i] + word + data[i:]
        elif kind < 0.95:  # bytes flipped, cut or repeated
            if not data:
                continue
            i = rng.randrange(len(data))
            op = rng.randrange(3)
            if op == 0:
                data = data[:i] + bytes([rng.randrange(256)]) + data[i + 1:]
            elif op == 1:
                data = data[:i] + data[i + rng.randint(1, 64):]
            else:
                data = data[:i] + data[i:i + rng.randint(1, 200)] * rng.randint(2, 5) + data[i:]
        else:  # cut short
            data = data[:rng.randrange(len(data) + 1)]
    return data


def options(rng, path):
    out = []
    for _ in range(rng.choice([0, 0, 1, 1, 2, 3])):
        for w in rng.choice(OPTIONS):
            out.append(path if w == "SELF" else rng.choice(NUMBERS[:24]) if w == "N" else w)
    return out


_state = {}


def _alarm(*_):
    raise TimeoutError("the tool did not end within %d s" % HANG)


def _init(batch, seedfiles, keep):
    sys.path.insert(0, HERE)
    import importmodel as tool
    import ase.io  # noqa: F401  loaded once, inherited by every reader child
    _state.update(tool=tool, batch=batch, seeds=seedfiles, keep=keep,
                  dir=tempfile.mkdtemp(prefix="fuzz-import-"))
    signal.signal(signal.SIGALRM, _alarm)


def _one(job):
    seed, index = job
    rng = random.Random("%d:%d" % (seed, index))
    name = rng.choice(sorted(_state["seeds"]))
    data = mutate(_state["seeds"][name], rng)
    d = os.path.join(_state["dir"], "run")
    shutil.rmtree(d, ignore_errors=True)
    os.mkdir(d)
    path = os.path.join(d, name)
    with open(path, "wb") as f:
        f.write(data)
    out = os.path.join(d, "m")
    argv = [path, "-o", out] + options(rng, path)
    err, sout = io.StringIO(), io.StringIO()
    finding = None
    signal.alarm(HANG)
    try:
        with contextlib.redirect_stderr(err), contextlib.redirect_stdout(sout):
            try:
                rc = _state["tool"].main(argv)
            except SystemExit as e:
                rc = e.code
    except TimeoutError as e:
        rc, finding = None, "hang: %s" % e
    except BaseException as e:  # noqa: BLE001  a traceback escaped the tool
        rc, finding = None, "traceback: %s: %s" % (type(e).__name__, e)
    finally:
        signal.alarm(0)
    text = err.getvalue()
    lines = text.splitlines()
    kind = "ok" if rc == 0 else "refused"
    if finding:
        kind = "finding"
    elif "Traceback" in text or "internal error" in text:
        kind, finding = "finding", "traceback: " + text[-500:]
    elif rc == 255:
        if len(lines) != 1 or not lines[0].startswith("importmodel: "):
            kind, finding = "finding", "not one line: %r" % text[-500:]
        elif os.path.lexists(out) or any(n.startswith(".") for n in os.listdir(d)):
            kind, finding = "finding", "refused but left files: %s" % os.listdir(d)
    elif rc == 0:
        if _state["batch"]:
            try:
                p = subprocess.run([_state["batch"], "--dir", out, "--frames", "1"],
                                   capture_output=True, text=True, timeout=120)
                if p.returncode != 0:
                    kind, finding = "finding", "runner refused: %s" % p.stderr.strip()[-300:]
            except subprocess.TimeoutExpired:
                kind, finding = "finding", "runner did not end"
    else:
        kind, finding = "finding", "status %r: %s" % (rc, text[-300:])
    if finding and _state["keep"]:
        keep = os.path.join(_state["keep"], "%d-%d" % (seed, index))
        os.makedirs(keep, exist_ok=True)
        with open(os.path.join(keep, name), "wb") as f:
            f.write(data)
        with open(os.path.join(keep, "finding.txt"), "w") as f:
            f.write("argv: %r\n%s\n" % (argv[1:], finding))
    return kind, finding


def main():
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--seconds", type=float, default=60, help="stop starting runs after this")
    p.add_argument("--runs", type=int, default=0, help="stop after this many runs (0: no limit)")
    p.add_argument("--jobs", type=int, default=4, help="worker processes (default 4)")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--batch", default=os.path.join(ROOT, "build", "zarncarbon-batch"),
                   help="the runner that checks every model written (default build/...)")
    p.add_argument("--keep", default="fuzz-import-findings", help="folder for findings")
    args = p.parse_args()
    batch = args.batch if os.access(args.batch, os.X_OK) else None
    if not batch:
        print("fuzz-import: no runner at %s: written models are not run" % args.batch,
              file=sys.stderr)
    tmp = tempfile.mkdtemp(prefix="fuzz-import-seeds-")
    try:
        seedfiles = seeds(tmp, batch)
    finally:
        shutil.rmtree(tmp)
    counts = {"ok": 0, "refused": 0, "finding": 0}
    first = []
    t0 = time.monotonic()
    ctx = multiprocessing.get_context("fork")
    with ctx.Pool(args.jobs, _init, (batch, seedfiles, os.path.abspath(args.keep))) as pool:
        def jobs():
            i = 0
            while (not args.runs or i < args.runs) and time.monotonic() - t0 < args.seconds:
                yield (args.seed, i)
                i += 1
        for kind, finding in pool.imap_unordered(_one, jobs(), chunksize=8):
            counts[kind] += 1
            if finding and len(first) < 10:
                first.append(finding)
            n = sum(counts.values())
            if n % 5000 == 0:
                print("fuzz-import: %d runs, %.0f s: %d written and run, %d refused, %d findings"
                      % (n, time.monotonic() - t0, counts["ok"], counts["refused"],
                         counts["finding"]), file=sys.stderr)
    n = sum(counts.values())
    print("fuzz-import: %d runs in %.0f s on %d workers: %d models written and started by the"
          " runner, %d refused in one line, %d findings%s"
          % (n, time.monotonic() - t0, args.jobs, counts["ok"], counts["refused"],
             counts["finding"], " (kept in %s)" % args.keep if counts["finding"] else ""))
    for f in first:
        print("  " + f.splitlines()[0][:300])
    return 1 if counts["finding"] else 0


if __name__ == "__main__":
    sys.exit(main())
