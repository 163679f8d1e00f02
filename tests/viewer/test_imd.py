"""The viewer following an engine (--imd) against the fake IMD engine, in
version 2 and 3: frames shown, the spring pull sent as forces (the spring's
formula for the pointer's offset, worked out here from the window's
geometry), the engine's pause and rate keys, faults from the engine that end
a connection with one line, and models it refuses; a frame is drawn only
when something came (an engine frame, input, the spring's paced turns)."""

import os
import re
import subprocess
import time

from harness import STEP, VIEWER, Program, ViewerCase, cpu_seconds, wait_for

FAKE = os.environ.get("ZC_FAKEIMD", "imd_fake_engine")
BATCH = os.environ.get("ZC_BATCH", "zarncarbon-batch")
EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
WINDOW = 500
HALF = 20.0       # the view volume's half width, drawing units
DRAWUNITS = 1.5   # drawing units per angstrom
CENTRE = 10.0     # the cell's centre, angstrom, on every axis
# Two carbon atoms and a copper atom on a line through the cell's centre.
ATOMS = [(1, 8.0, 10.0, 10.0), (1, 10.0, 10.0, 10.0), (3, 12.0, 10.0, 10.0)]
MASSES = {1: 12.011, 3: 63.546}


def write_data(d, atoms=ATOMS, natoms=None, extra=""):
    with open(os.path.join(d, "data.lmp"), "w") as f:
        f.write("test model\n\n%d atoms\n3 atom types\n\n" % (natoms or len(atoms)))
        f.write("0 20 xlo xhi\n0 20 ylo yhi\n0 20 zlo zhi\n\n")
        f.write("Masses\n\n1 12.011 # C\n2 12.011 # C\n3 63.546 # Cu\n\nAtoms # atomic\n\n")
        for i, (t, x, y, z) in enumerate(atoms):
            f.write("%d %d %g %g %g\n" % (i + 1, t, x, y, z))
        f.write(extra)
    with open(os.path.join(d, "pos.txt"), "w") as f:
        f.write(" ".join("%g %g %g" % a[1:] for a in atoms) + "\n")


class Engine:
    """The fake engine as a process: its port, the messages it got, commands to it."""

    def __init__(self, d, version, big):
        self.out = open(os.path.join(d, "engine.txt"), "wb")
        self.path = self.out.name
        self.proc = subprocess.Popen([FAKE, str(version), "big" if big else "little",
                                      os.path.join(d, "pos.txt")], stdin=subprocess.PIPE,
                                     stdout=self.out, stderr=subprocess.DEVNULL)
        self.port = wait_for(lambda: re.search(r"port (\d+)", self.text()), what="the port").group(1)

    def text(self):
        with open(self.path) as f:
            return f.read()

    def lines(self):
        return self.text().splitlines()

    def wait(self, pred, what, after=0):
        def find():
            for i, l in enumerate(self.lines()[after:]):
                if pred(l):
                    return (after + i, l)
            return None
        return wait_for(find, what="engine line " + what)

    def command(self, c):
        self.proc.stdin.write((c + "\n").encode())
        self.proc.stdin.flush()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(STEP)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.out.close()


def cpu_of(p):
    """The program's processor time so far, or None where its process is a launcher's."""
    return cpu_seconds(p.proc.pid) if type(p) is Program else None


def mdcomm(line):
    w = line.split()
    n = int(w[1])
    return [int(v) for v in w[2:2 + n]], [float(v) for v in w[2 + n:]]


def target(px, py, scale, z):
    """The point under pixel (px, py) in the plane z = z facing the viewer, angstrom:
    the orthographic volume of +-HALF drawing units over the window, zoomed by scale."""
    x = ((px + 0.5) * 2 * HALF / WINDOW - HALF) / scale / DRAWUNITS + CENTRE
    y = ((WINDOW - py - 0.5) * 2 * HALF / WINDOW - HALF) / scale / DRAWUNITS + CENTRE
    return (x, y, z)


def pixel(p, scale):
    return (round(WINDOW / 2 + (p[0] - CENTRE) * DRAWUNITS * scale * WINDOW / (2 * HALF)),
            round(WINDOW / 2 - (p[1] - CENTRE) * DRAWUNITS * scale * WINDOW / (2 * HALF)))


class Imd(ViewerCase):
    def follow(self, version, big=False):
        write_data(self.dir)
        e = Engine(self.dir, version, big)
        self.addCleanup(e.stop)
        p = Program(self.xs, self.dir, [VIEWER, "--imd", "127.0.0.1:" + e.port, self.dir])
        self.addCleanup(p.stop)
        p.window()
        p.move(5, 480)
        p.drawn()
        i = p.wait_err(r"^\(Fit view: ")
        scale = float(re.search(r"scale=\s*(\S+)\)", p.err_lines()[i]).group(1))
        return e, p, scale

    def key(self, p, key, pattern):
        n = len(p.err_lines())
        p.key(key)
        return p.wait_err(pattern, after=n)

    def keyframe(self, p, key, pattern):
        """Presses key, waits for its line and for the frame drawn after it."""
        p.watch.clear()
        at = self.key(p, key, pattern)
        wait_for(lambda: p.watch.next(0.05), what="the frame after " + key)
        return at

    def pull(self, e, p, scale, version, atoms, press, to, k, streaming=True):
        """Holds the atoms (by the one at pixel press), moves the pointer to pixel to,
        and waits for the force the spring gives; then lets go. Without frames
        streaming, the spring's own turns send it, paced."""
        p.move(*press)
        if streaming:
            p.drawn()
        n = len(e.lines())
        p.press(3)
        p.wait_err(r"^\(Spring pulls ")
        p.move(*to)
        m = sum(MASSES[ATOMS[a][0]] for a in atoms)
        anchor = [sum(MASSES[ATOMS[a][0]] * ATOMS[a][1 + c] for a in atoms) / m for c in range(3)]
        t = target(to[0], to[1], scale, anchor[2])
        # Version 2 applies the forces on 1 - 1/trate of the steps: the viewer sends more.
        sent = 10.0 / 9.0 if version == 2 else 1.0
        want = [[k * (t[c] - anchor[c]) * sent * (MASSES[ATOMS[a][0]] / m if len(atoms) > 1 else 1)
                 for c in range(3)] for a in atoms]

        def right(line):
            if not line.startswith("MDCOMM %d " % len(atoms)):
                return False
            idx, f = mdcomm(line)
            # To the 4 digits of the printed scale.
            return idx == atoms and all(abs(f[3 * j + c] - want[j][c]) <= 1e-3 * max(1, abs(want[j][c]))
                                        for j in range(len(atoms)) for c in range(3))

        i, _ = e.wait(right, "MDCOMM with the spring's force %r" % want, after=n)
        self.assertGreater(abs(want[0][0]), 0.5)  # the pointer was well away from the atom
        if not streaming:
            t0 = time.monotonic()
            held = p.count_frames(lambda: time.monotonic() - t0 >= 1.0)
            self.assertGreaterEqual(held, 5)
            self.assertLessEqual(held, 45)  # 30 a second, not as fast as it can
        p.release(3)
        p.wait_err(r"^\(Spring released\.\)$")
        j, zero = e.wait(lambda l: l.startswith("MDCOMM %d " % len(atoms)) and
                         all(float(v) == 0 for v in l.split()[2 + len(atoms):]), "zero", after=i)
        self.assertEqual(mdcomm(zero)[0], atoms)
        e.wait(lambda l: l == "MDCOMM 0", "the clearing MDCOMM", after=j)

    def steer(self, version, big):
        e, p, scale = self.follow(version, big)
        p.wait_err(r"^\(Connected to 127\.0\.0\.1:%s: IMD version %d, %s-endian, 3 atoms, "
                   r"a frame every 10 steps\.\)$" % (e.port, version, "big" if big else "little"))
        e.wait(lambda l: l == "TRATE 10", "TRATE 10")
        # The frames are drawn: the atoms in the fake engine's places.
        img = p.shot()
        for a in ATOMS:
            x, y = pixel(a[1:], scale)
            self.assertGreater(img[y, x].sum(), 150, "no atom drawn at %d, %d" % (x, y))
        self.key(p, "m", r"^\(Right button pulls with a spring: stiffness  1\.000e\+00 eV/A\^2\.\)$")
        self.key(p, "J", r"^\(Spring stiffness  2\.000e\+00 eV/A\^2\.\)$")
        centre = pixel(ATOMS[1][1:], scale)
        self.pull(e, p, scale, version, [1], centre, (centre[0] + 40, centre[1] - 25), 2.0)
        self.key(p, "h", r"^\(Group mode")
        left = pixel(ATOMS[0][1:], scale)
        self.pull(e, p, scale, version, [0, 1], left, (left[0] - 30, left[1] + 45), 2.0)
        # The engine's run and rate.
        n = len(e.lines())
        self.key(p, "z", r"^\(Engine paused\.\)$")
        e.wait(lambda l: l == "PAUSE", "PAUSE", after=n)
        self.key(p, "z", r"^\(The engine is paused already\.\)$")
        self.key(p, "x", r"^\(Engine running\.\)$")
        e.wait(lambda l: l == ("RESUME" if version >= 3 else "PAUSE"), "continue", after=n + 1)
        self.key(p, "S", r"^\(Transmission rate: a frame every 20 steps\.\)$")
        e.wait(lambda l: l == "TRATE 20", "TRATE 20", after=n)
        low = 2 if version == 2 else 1
        for _ in range(6):
            p.key("F")
        p.wait_err(r"^\(Transmission rate: a frame every %s\.\)$" % ("2 steps" if low == 2 else "step"))
        return e, p

    def test_steers_a_version_2_engine(self):
        self.steer(2, big=False)

    def test_steers_a_big_endian_version_3_engine(self):
        self.steer(3, big=True)

    def test_a_fault_from_the_engine_ends_the_connection_in_one_line(self):
        e, p, _ = self.follow(3)
        faults = [
            ("count 4", r"4"),
            ("nan", r"non-finite"),
            ("truncate", r"middle"),
            ("drop", r"closed the connection"),
        ]
        ends = 0
        for command, why in faults:
            with self.subTest(command):
                p.wait_err(r"^\(Connected to ", after=len([l for l in p.err_lines()
                                                             if "R connects again" in l]))
                # only a line after the command: an earlier fault's may name the same cause
                before = len(p.err_lines())
                e.command(command)
                p.wait_err(r"^127\.0\.0\.1:%s : .*%s.*; R connects again\.$" % (e.port, why),
                           after=before)
                ends += 1
                self.assertTrue(p.alive())
                self.assertEqual(sum("R connects again" in l for l in p.err_lines()), ends)
                n = len(p.err_lines())
                # with nothing coming the window still draws what a key asks for
                self.keyframe(p, "z", r"^\(Not connected: R connects\.\)$")
                self.key(p, "R", r"^\(Connecting to ")
                p.wait_err(r"^\(Connected to ", after=n)

    def test_draws_only_when_something_came(self):
        e, p, scale = self.follow(3)
        e.command("send 0 10")
        p.at_rest()
        # nothing comes: next to nothing drawn (the status line's rate falling to
        # zero), and next to no processor time
        t0, c0 = time.monotonic(), cpu_of(p)
        self.assertLessEqual(p.count_frames(lambda: time.monotonic() - t0 >= 2.0), 2)
        if c0 is not None:
            used, span = cpu_of(p) - c0, time.monotonic() - t0
            self.assertLess(used / span, 0.05, "%.3f s of CPU in %.1f s" % (used, span))
        # one frame that comes shows without any input: the atoms 3 A along x
        old, new = pixel(ATOMS[0][1:], scale), pixel((ATOMS[2][1] + 3,) + ATOMS[2][2:], scale)
        self.assertLess(p.shot()[new[1], new[0]].sum(), 60)
        e.command("shift 3")
        e.command("frame")
        wait_for(lambda: (lambda img: img[new[1], new[0]].sum() > 150 and
                          img[old[1], old[0]].sum() < 60)(p.shot()), what="the moved atoms")
        # frames at a known rate: one drawing each, not more
        n = len(e.lines())
        e.command("send 20 50")
        drawn = p.count_frames(lambda: "sent" in e.lines()[n:], settle=0.3)
        self.assertGreaterEqual(drawn, 5)
        self.assertLessEqual(drawn, 20 + 2)

    def test_pulls_while_nothing_comes(self):
        # atoms held while no frame comes: the spring's paced turns still send its
        # force as the pointer moves, zero at the release, then none
        e, p, scale = self.follow(2)
        e.command("send 0 10")
        p.at_rest()
        self.key(p, "m", r"^\(Right button pulls with a spring")
        centre = pixel(ATOMS[1][1:], scale)
        self.pull(e, p, scale, 2, [1], centre, (centre[0] - 35, centre[1] + 30), 1.0,
                  streaming=False)

    def test_follows_the_run_of_an_export(self):
        # The runner's export of a C60 over graphene, its trate taken from in.lmp.
        out = os.path.join(self.dir, "lmp")
        subprocess.run([BATCH, "--export-lammps", out, "--imd", "5678"], check=True, timeout=STEP,
                       cwd=os.path.join(EXAMPLES, "c60-on-graphene"), capture_output=True)
        with open(os.path.join(out, "data.lmp")) as f:
            data = f.read()
        lines = data.split("Atoms # atomic\n\n")[1].split("\n\n")[0].splitlines()
        with open(os.path.join(self.dir, "pos.txt"), "w") as f:
            f.write(" ".join(" ".join(l.split()[2:5]) for l in lines) + "\n")
        e = Engine(self.dir, 2, False)
        self.addCleanup(e.stop)
        p = Program(self.xs, self.dir, [VIEWER, "--imd", "127.0.0.1:" + e.port, out])
        self.addCleanup(p.stop)
        p.window()
        p.wait_err(r"^\(Connected to 127\.0\.0\.1:%s: IMD version 2, little-endian, %d atoms, "
                   r"a frame every 10 steps\.\)$" % (e.port, len(lines)))
        e.wait(lambda l: l == "TRATE 10", "TRATE 10")
        p.drawn()
        # The bodies' colours: grey first-body carbon and blue second-body carbon both drawn.
        img = p.shot()
        grey = ((abs(img[:, :, 0] - img[:, :, 2]) < 12) & (img[:, :, 0] > 60)).sum()
        blue = ((img[:, :, 2] > img[:, :, 0] + 40)).sum()
        self.assertGreater(grey, 500)
        self.assertGreater(blue, 500)

    def test_refuses_models_and_engines_it_cannot_have(self):
        cases = [
            ("2000000 atoms", dict(natoms=2000000), r"the atom count 2000000 is not within 1 \.\. 1000000"),
            ("fewer atom lines", dict(natoms=5), r"the Atoms section ends before its 5 atoms"),
            ("an id twice", dict(atoms=[(1, 1, 1, 1), (1, 2, 2, 2)], extra=""), None),
        ]
        for what, kw, pattern in cases:
            with self.subTest(what):
                write_data(self.dir, **kw)
                if what == "an id twice":
                    with open(os.path.join(self.dir, "data.lmp")) as f:
                        text = f.read().replace("\n2 1 2 2 2\n", "\n1 1 2 2 2\n")
                    with open(os.path.join(self.dir, "data.lmp"), "w") as f:
                        f.write(text)
                    pattern = r"atom id 1 is given twice"
                r = self.xs.run(VIEWER, "--imd", "127.0.0.1:1", self.dir, check=False)
                err = r.stderr.decode().splitlines()
                self.assertEqual(r.returncode, 255, err)
                self.assertEqual(len(err), 1, err)
                self.assertRegex(err[0], r"data\.lmp: .*" + pattern)
        # No engine at the port.
        write_data(self.dir)
        with socket_closed() as port:
            r = self.xs.run(VIEWER, "--imd", "127.0.0.1:%d" % port, self.dir, check=False)
        err = r.stderr.decode().splitlines()
        self.assertEqual((r.returncode, len(err)), (255, 1), err)
        self.assertRegex(err[0], r"^127\.0\.0\.1:\d+ : Connection refused$")


class socket_closed:
    """A loopback port nothing listens on."""

    def __enter__(self):
        import socket
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
        s.close()
        return port

    def __exit__(self, *a):
        return False
