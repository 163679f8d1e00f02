#!/usr/bin/env python3
"""Streaming a LAMMPS run to the viewer over IMD: a periodic graphene sheet of
101,200 atoms (the 200-atom cell of genmodel.py tiled 22 x 23, at rest),
exported by zarncarbon-batch --export-lammps --imd and run by lmp with the KIM
model on 4 ranks, in three ways that take turns in each round:

  alone    the script without its fix imd
  client   fix imd, the viewer's client without the drawing (imd_watch): it
           counts the frames it receives
  pull     the same, and after a few frames it pulls atom 0 with 10 eV/A
           along x: how many frames later, and how many milliseconds after
           the send, the atom is seen to move (the engine then also spreads
           the force to every rank each step)
  viewer   fix imd, zarncarbon --imd in a 1000 x 1000 window under Xvfb, as
           fast as it draws; viewer@N the same with its frame-rate cap (r) at N
           per second (--caps, default 0 30: none, then 30): on the same
           machine a window that draws without pause takes processors from
           the engine; the viewer draws a frame when one comes (and for
           input), so it should draw about as many as the engine sends
  before   with --compare PROGRAM: the same with another build of the viewer
           (before a change), in the same rounds

For each viewer run: the frames that reached its window (counted from the X
server's damage reports, those 10 ms apart or more) and the processor time
it used, per engine step and as a share of one core over the run.

The engine's time per step is LAMMPS's own loop time over the steps; the IMD
overhead is a way's time per step less the engine's alone. Frames sent: the
engine sends one on every step that is a multiple of trate (none at step 0). Run it in a network
namespace of its own where the system allows (fix imd listens on every
interface). --shots DIR keeps a capture of the viewer's window from each round.

    /usr/bin/python3 bench/imd/imd_stream.py build [--ranks 4] [--steps 400]
        [--rounds 3] [--trate 10] [--shots DIR] [--compare PROGRAM]
"""
import argparse
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "viewer"))
from harness import Program, XServer, cpu_seconds, wait_for  # noqa: E402
from PIL import Image  # noqa: E402

FORCE = 10.0  # eV/A on the pulled atom
CAPS = [0, 60, 30, 10, 2]  # the viewer's frame-rate caps, in the order r steps through them
SETTLE = 5    # frames before the pull


def env(collection):
    e = dict(os.environ)
    e.pop("DISPLAY", None)
    e.update(HWLOC_COMPONENTS="-gl", OMP_NUM_THREADS="1",
             KIM_API_PORTABLE_MODELS_DIR=collection,
             OMPI_ALLOW_RUN_AS_ROOT="1", OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1",
             OMPI_MCA_rmaps_base_oversubscribe="1", OMPI_MCA_mpi_yield_when_idle="1")
    return e


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def export(build, tmp, rep, port):
    model = os.path.join(tmp, "cell")
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "genmodel.py"), "-o", model,
                    "graphene:nx=10,ny=5,periodic=1", "--temp", "0", "--thermostat", "free",
                    "--no-groups"], check=True, stdout=subprocess.DEVNULL)
    out = os.path.join(tmp, "run")
    subprocess.run([os.path.join(build, "zarncarbon-batch"), "--dir", model, "--export-lammps", out,
                    "--replicate", str(rep[0]), str(rep[1]), "1", "--imd", str(port)], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return out


def scripts(out, steps, trate, port):
    """in.alone and in.imd: the export's script without its dumps, run for steps,
    without and with its fix imd (at trate, on port: a port just closed may be
    held a while, and fix imd does not reuse one)."""
    lines = []
    with open(os.path.join(out, "in.lmp")) as f:
        for ln in f:
            if ln.startswith(("dump", "run ")):
                continue
            lines.append(ln.rstrip("\n"))
    fix = [k for k, ln in enumerate(lines) if ln.startswith("fix steer all imd ")]
    assert len(fix) == 1, "the export has no fix imd line"
    lines[fix[0]] = re.sub(r"imd \d+ trate \d+", "imd %d trate %d" % (port, trate), lines[fix[0]])
    with open(os.path.join(out, "in.imd"), "w") as f:
        f.write("\n".join(lines + ["run %d" % steps]) + "\n")
    # The viewer asks for the trate of DIR/in.lmp's fix.
    with open(os.path.join(out, "in.lmp")) as f:
        text = f.read()
    with open(os.path.join(out, "in.lmp"), "w") as f:
        f.write(re.sub(r"^(fix steer all imd \d+) trate \d+", r"\1 trate %d" % trate, text, flags=re.M))
    del lines[fix[0]]
    with open(os.path.join(out, "in.alone"), "w") as f:
        f.write("\n".join(lines + ["run %d" % steps]) + "\n")


def engine(out, name, ranks, e):
    cmd = ["lmp", "-in", name, "-log", "log." + name, "-screen", "none"]
    if ranks > 1:
        cmd = ["mpirun", "-np", str(ranks), "--bind-to", "none"] + cmd
    return subprocess.Popen(cmd, cwd=out, env=e, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def listening(port, p):
    """Waits until the engine listens on port (a LISTEN socket in /proc/net): the
    viewer, unlike imd_watch, tries to connect only once, and any probing
    connection would be taken for the client."""
    want = ":%04X" % port

    def state():
        if p.poll() is not None:
            return "ended"
        for table in ("/proc/net/tcp", "/proc/net/tcp6"):
            try:
                rows = open(table).read().splitlines()[1:]
            except OSError:
                continue
            if any(r.split()[1].endswith(want) and r.split()[3] == "0A" for r in rows):
                return "listening"
        return None

    try:
        got = wait_for(state, timeout=600, what="the engine to listen")
    except AssertionError:
        got = None
    if got != "listening":
        sys.exit("the engine did not come to listen: %s" % p.communicate()[0].decode(errors="replace")[-2000:])


def pulled(v, shots, r, after):
    """A capture of the viewer some seconds into the run: zoomed in, the spring
    on the first atom found near the middle, pulled aside."""
    time.sleep(after)
    v.key("l", "l", "l", "l", "l", "m")
    v.drawn()
    for k in range(40):
        x, y = 500 + 7 * (k % 7), 500 + 7 * (k // 7)
        n = len(v.err_lines())
        v.move(x, y)
        v.press(3)
        v.drawn()
        if any(ln.startswith("(Spring pulls atom") for ln in v.err_lines()[n:]):
            break
        v.release(3)
    v.move(x + 60, y - 40)
    v.drawn()
    os.makedirs(shots, exist_ok=True)
    dest = os.path.join(shots, "imd-round%d.png" % (r + 1))
    Image.fromarray(v.shot().astype("uint8")).save(dest)
    v.release(3)
    return dest


def loop_time(out, name, p):
    text = p.communicate(timeout=1200)[0].decode(errors="replace")
    if p.returncode != 0:
        sys.exit("lmp failed (%d): %s" % (p.returncode, text[-2000:]))
    with open(os.path.join(out, "log." + name)) as f:
        m = re.search(r"Loop time of ([0-9.eE+-]+) on (\d+) procs for (\d+) steps with (\d+) atoms",
                      f.read())
    return float(m.group(1)) / int(m.group(3)), int(m.group(4))


def median(v):
    v = sorted(v)
    return 0.5 * (v[(len(v) - 1) // 2] + v[len(v) // 2])


def spread(v, scale=1.0, fmt="%.2f"):
    return (fmt + " (" + fmt + "-" + fmt + ")") % (scale * median(v), scale * min(v), scale * max(v))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build")
    ap.add_argument("--ranks", type=int, default=4)
    ap.add_argument("--steps", type=int, default=400)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--trate", type=int, default=10)
    ap.add_argument("--rep", type=int, nargs=2, default=(22, 23))
    ap.add_argument("--caps", type=int, nargs="+", default=[0, 30], choices=CAPS,
                    help="the viewer's frame-rate caps to run with (0: none)")
    ap.add_argument("--shots", help="a folder for a capture of the viewer each round")
    ap.add_argument("--compare", help="another zarncarbon to run as the viewer too (named 'before')")
    a = ap.parse_args()
    if shutil.which("lmp") is None:
        sys.exit("lmp is not on PATH")
    if not os.environ.get("ZC_IN_NETNS"):
        probe = subprocess.run(["unshare", "-n", "sh", "-c", "ip link set lo up"], capture_output=True)
        if probe.returncode == 0:
            e = dict(os.environ, ZC_IN_NETNS="1")
            sys.exit(subprocess.run(["unshare", "-n", "sh", "-c", 'ip link set lo up && exec "$0" "$@"',
                                     sys.executable, os.path.abspath(__file__)] + sys.argv[1:],
                                    env=e).returncode)
        print("note: no network namespace here; on loopback", file=sys.stderr)
    build = os.path.abspath(a.build)
    e = env(os.path.join(build, "kim-collection"))
    watch = os.path.join(build, "bench", "imd", "imd_watch")
    viewer = os.path.join(build, "zarncarbon")
    load0 = os.getloadavg()[0]
    tmp = tempfile.mkdtemp(prefix="zc-imd-bench-")
    # llvmpipe's own default, whatever the test harness would set.
    lp = os.environ.get("LP_NUM_THREADS", str(min(os.cpu_count() or 1, 16)))
    programs = [("viewer", viewer)] + ([("before", os.path.abspath(a.compare))] if a.compare else [])
    views = [(name if c == 0 else "%s@%d" % (name, c), prog, c) for name, prog in programs
             for c in a.caps]
    runs = {k: [] for k in ["alone", "client", "pull"] + [w for w, _, _ in views]}
    drawn = {w: [] for w, _, _ in views}
    cpu = {w: [] for w, _, _ in views}   # viewer CPU seconds per engine step
    core = {w: [] for w, _, _ in views}  # viewer CPU seconds per second of the run
    got, latency, frames_late, shown = [], [], [], []
    try:
        out = export(build, tmp, a.rep, free_port())
        sent = a.steps // a.trate
        natoms = 0
        for r in range(a.rounds):
            port = free_port()
            scripts(out, a.steps, a.trate, port)
            t, natoms = loop_time(out, "in.alone", engine(out, "in.alone", a.ranks, e))
            runs["alone"].append(t)

            for way, settle in (("client", 0), ("pull", SETTLE)):
                port = free_port()
                scripts(out, a.steps, a.trate, port)
                p = engine(out, "in.imd", a.ranks, e)
                c = subprocess.run([watch, "127.0.0.1", str(port), str(natoms), str(a.trate), "0",
                                    str(FORCE), str(settle)], capture_output=True, text=True,
                                   timeout=1200)
                t, _ = loop_time(out, "in.imd", p)
                runs[way].append(t)
                m = re.search(r"frames received (\d+)", c.stdout)
                if c.returncode != 0 or not m:
                    sys.exit("imd_watch failed (%d): %s %s" % (c.returncode, c.stdout, c.stderr))
                got.append(int(m.group(1)))
                m = re.search(r"pull seen (\d+) frames after .*, ([0-9.]+) ms", c.stdout)
                if m:
                    frames_late.append(int(m.group(1)))
                    latency.append(float(m.group(2)))

            for way, prog, cap in views:
                port = free_port()
                scripts(out, a.steps, a.trate, port)
                xs = XServer()
                try:
                    p = engine(out, "in.imd", a.ranks, e)
                    listening(port, p)
                    v = Program(xs, tmp, [prog, "--imd", "127.0.0.1:%d" % port, out],
                                env={"LP_NUM_THREADS": lp})
                    v.window()
                    xs.run("xdotool", "windowmove", v.wid, "0", "0")
                    xs.run("xdotool", "windowsize", v.wid, "1000", "1000")
                    v.wait_err(r"^\(Connected to ")
                    for _ in range(CAPS.index(cap)):
                        v.key("r")
                    if cap:
                        v.wait_err(r"^\(Frame rate: at most %d frames per second\.\)$" % cap)
                    if a.shots and cap == a.caps[0] and prog == viewer:
                        shown.append(pulled(v, a.shots, r, 0.3 * a.steps * runs["alone"][-1]))
                    t0, c0 = time.monotonic(), cpu_seconds(v.proc.pid)
                    drawn[way].append(v.count_frames(lambda: p.poll() is not None))
                    used, span = cpu_seconds(v.proc.pid) - c0, time.monotonic() - t0
                    t, _ = loop_time(out, "in.imd", p)
                    runs[way].append(t)
                    cpu[way].append(used / a.steps)
                    core[way].append(used / span)
                    v.stop()
                finally:
                    xs.close()
            print("round %d of %d done" % (r + 1, a.rounds), file=sys.stderr)
        print("load average at the start %.1f" % load0)
        print("%d atoms on %d ranks, %d steps a run, trate %d, %d rounds (median, lowest-highest);"
              " LP_NUM_THREADS=%s, load average %.1f" % (natoms, a.ranks, a.steps, a.trate, a.rounds,
                                                        lp, os.getloadavg()[0]))
        for k in runs:
            print("%-7s %s ms per step" % (k, spread(runs[k], 1e3)))
        for k in ["client", "pull"] + [w for w, _, _ in views]:
            over = [x - y for x, y in zip(runs[k], runs["alone"])]
            print("IMD overhead with the %s: %s ms per step" % (k, spread(over, 1e3)))
        for w, _, _ in views:
            print("%-10s frames drawn %s a run; CPU %s ms per engine step, %s of a core"
                  % (w, spread(drawn[w], 1.0, "%.0f"), spread(cpu[w], 1e3), spread(core[w], 1.0)))
        print("frames sent %d a run; received by the client (without and with the pull, by "
              "round): %s" % (sent, " ".join(map(str, got))))
        if latency:
            print("pull seen %s frames after the frame it was sent on, %s ms after the send"
                  % (" ".join(map(str, frames_late)), spread(latency, 1.0, "%.0f")))
        for s in shown:
            print("capture:", s)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
