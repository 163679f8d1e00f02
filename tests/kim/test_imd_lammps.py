#!/usr/bin/env python3
"""Steering LAMMPS over IMD: a 10,309-atom export (--imd PORT) run by Debian's
lmp with the KIM model on 2 ranks, the project's IMD client (imd_pull, under
the test's control) pulling one free copper atom with a constant force. The
atom must move as that force moves a free atom: LAMMPS's own per-step dump
gives the steps the force acted on and the motion, against
F (1 - 1/trate) t^2 / (2 m) for what LAMMPS applies and F t^2 / (2 m) for
what the client meant (it scales by trate / (trate - 1)).

Run in a network namespace of its own (unshare -n, loopback only) where the
system allows it; fix imd listens on every interface. Exit 77 (skip) without
lmp or the KIM model.
"""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_kim import BATCH, lmp_env, need_peer, run, skip, write_model  # noqa: E402

PULL = os.environ.get("ZC_IMD_PULL", "imd_pull")
TRATE = 10
FORCE = (1.0, 0.5, 0.0)  # eV/A, what the client means to act
FRAMES = 40              # frames the force stays on
FTM2V = 1 / 1.0364269e-4  # LAMMPS metal: (eV/A) / (g/mol) in A/ps^2


def sheet():
    """A 60-atom graphene sheet in a 12.3 x 12.78 x 20 A periodic cell, and one
    copper atom 8 A above it: beyond every reach, so free."""
    atoms = []
    for i in range(5):
        for j in range(3):
            x0, y0 = 2.46 * i, 4.26 * j
            for dx, dy in ((0, 0), (1.23, 0.71), (1.23, 2.13), (0, 2.84)):
                atoms.append((1, x0 + dx, y0 + dy, 0.0))
    atoms.append((4, 6.0, 6.0, 8.0))
    return atoms, (12.3, 12.78, 20.0)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def dump_rows(path):
    """(step, x, y, z, fx, fy, fz) of the one atom in a per-step dump."""
    rows, lines = [], open(path).read().split("ITEM: TIMESTEP\n")[1:]
    for block in lines:
        parts = block.splitlines()
        step = int(parts[0])
        w = parts[-1].split()
        rows.append((step, *[float(v) for v in w[1:4]], *[float(v) for v in w[4:7]]))
    return rows


def main():
    need_peer()
    if shutil.which("mpirun") is None:
        skip("mpirun is not on PATH")
    if not os.environ.get("ZC_IN_NETNS"):
        # A network of its own, where the system lets us make one.
        probe = subprocess.run(["unshare", "-n", "sh", "-c", "ip link set lo up"],
                               capture_output=True)
        if probe.returncode == 0:
            env = dict(os.environ, ZC_IN_NETNS="1")
            sys.exit(subprocess.run(["unshare", "-n", "sh", "-c", 'ip link set lo up && exec "$0" "$@"',
                                     sys.executable, os.path.abspath(__file__)], env=env).returncode)
        print("note: no network namespace here (%s); on loopback" % probe.stderr.decode().strip())
    tmp = tempfile.mkdtemp(prefix="zc-imd-")
    try:
        steer(tmp)
    finally:
        if not os.environ.get("ZC_KEEP"):
            shutil.rmtree(tmp, ignore_errors=True)


def steer(tmp):
    model = os.path.join(tmp, "model")
    atoms, cell = sheet()
    write_model(model, atoms, cell, pbc=(0, 0, 0), nstep=81, gstep=10)
    out = os.path.join(tmp, "lmp")
    port = free_port()
    run([BATCH, "--export-lammps", out, "--replicate", "13", "13", "1", "--imd", str(port)], model)
    script = open(os.path.join(out, "in.lmp")).read()
    fix = re.search(r"^fix steer all imd (\d+) trate (\d+) .*nowait off", script, re.M)
    assert fix and int(fix.group(1)) == port and int(fix.group(2)) == TRATE, "no fix imd line"
    data = open(os.path.join(out, "data.lmp")).read()
    natoms = int(re.search(r"^(\d+) atoms$", data, re.M).group(1))
    assert natoms == 169 * 61 >= 10000
    atoms_sec = data.split("Atoms # atomic\n\n")[1].split("\n\n")[0].splitlines()
    cu = next(int(l.split()[0]) for l in atoms_sec if l.split()[1] == "3")
    mass = float(re.search(r"^mass 3 (\S+)$", script, re.M).group(1))
    dt = float(re.search(r"^timestep (\S+)$", script, re.M).group(1))
    # LAMMPS's own record of the pulled atom, every step.
    script = script.replace("\nrun ", "\ngroup pulled id %d\n"
                            "dump pull pulled custom 1 pull.dump id x y z fx fy fz\n"
                            "dump_modify pull format float %%.17g\nrun " % cu, 1)
    with open(os.path.join(out, "in.lmp"), "w") as f:
        f.write(script)

    env = lmp_env(tmp)
    engine = subprocess.Popen(["mpirun", "-np", "2", "lmp", "-in", "in.lmp", "-log", "log.lammps",
                               "-screen", "none"], cwd=out, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        client = subprocess.run([PULL, "127.0.0.1", str(port), str(natoms), str(cu - 1),
                                 *[str(f) for f in FORCE], str(FRAMES)],
                                capture_output=True, text=True, timeout=300)
        engine_out = engine.communicate(timeout=300)[0].decode(errors="replace")
    finally:
        if engine.poll() is None:
            engine.kill()
            engine.wait()
    if client.returncode != 0 or engine.returncode != 0:
        sys.exit("FAIL: client %d: %s %s\nengine %d: %s" % (client.returncode, client.stdout,
                                                            client.stderr, engine.returncode,
                                                            engine_out[-2000:]))
    print(client.stdout.strip())
    assert "connected version 2 scale %.17g" % (TRATE / (TRATE - 1)) in client.stdout, client.stdout

    rows = dump_rows(os.path.join(out, "pull.dump"))
    sent = [float(__import__("numpy").float32(f * TRATE / (TRATE - 1))) for f in FORCE]
    on = [r for r in rows if r[4] != 0 or r[5] != 0]
    first, last = on[0][0], on[-1][0]
    # The force acts on the steps between frames, at full strength, and on no other.
    for r in rows:
        inside = first <= r[0] <= last and r[0] % TRATE != 0
        for c in range(3):
            want = sent[c] if inside else 0.0
            assert abs(r[4 + c] - want) <= 1e-6 * max(1.0, abs(want)), (r, want)
    n = last - first + 1
    assert n >= (FRAMES - 2) * TRATE, (first, last)
    # Free motion from rest under the force acting on average.
    start = next(r for r in rows if r[0] == first - 1)
    end = next(r for r in rows if r[0] == last)
    t = n * dt
    for c in range(3):
        moved = end[1 + c] - start[1 + c]
        applied = sent[c] * (1 - 1 / TRATE) * FTM2V * t * t / (2 * mass)
        meant = FORCE[c] * FTM2V * t * t / (2 * mass)
        print("axis %d: moved %.6f A over %d steps; the force predicts %.6f A (%.6f meant)"
              % (c, moved, n, applied, meant))
        assert abs(moved - applied) <= 0.005 * abs(applied) + 1e-9, (moved, applied)
        assert abs(moved - meant) <= 0.005 * abs(meant) + 1e-9, (moved, meant)
    print("PASS")


if __name__ == "__main__":
    main()
