"""zarn30's trajectory player (--play) and engine client (--imd) under Wine: the
X11 program's cases for both, run with zarn30; the captures of a runner's
extended XYZ and of a LAMMPS dump against zarncarbon's of the same frames; and
the lines for what it cannot open or reach."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

import winetools as wt
from winetools import load_tests, setUpModule, tearDownModule  # noqa: F401  (one Wine prefix per module)

sys.path.insert(0, os.environ.get("ZC_HARNESS", os.path.join(os.path.dirname(__file__), "../viewer")))
from harness import STEP, VIEWER, Program, ViewerCase, wait_for, write_model  # noqa: E402
import test_imd as native_imd  # noqa: E402
import test_play as native_play  # noqa: E402

WINDOW = r"zarn30\.exe$"


class WineProgram(Program):
    """zarn30 under Wine: its text without Wine's own lines."""

    def __init__(self, xs, cwd, args, env=None):
        super().__init__(xs, cwd, [wt.WINE, wt.ZARN30] + list(args), env=env)

    def stdout(self):
        return wt.clean(super().stdout())

    def stderr(self):
        return wt.clean(super().stderr())


def run_zarn30(xs, cwd, *args, **env):
    """A run that ends by itself: (status, stderr lines)."""
    r = subprocess.run([wt.WINE, wt.ZARN30] + list(args), cwd=cwd, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=STEP,
                       env=xs.env(**env))
    return r.returncode, wt.clean(r.stderr.decode(errors="replace")).splitlines()


class Play(native_play.Play):
    """The X11 player's cases with zarn30."""

    def play(self, path, env=None):
        p = WineProgram(self.xs, self.dir, ["--play", path], env=env)
        self.addCleanup(p.stop)
        p.window(name=WINDOW)
        p.move(5, 480)
        p.drawn()
        return p

    def test_files_it_cannot_play(self):
        with open(os.path.join(self.dir, "bad.xyz"), "w") as f:
            f.write("2\n\nC 0 0 0\nC nan 0 0\n")
        os.mkdir(os.path.join(self.dir, "folder.xyz"))
        for args, line in [
                (["--play", "none.xyz"], re.escape("none.xyz: cannot open: No such file or directory")),
                (["--play", "folder.xyz"], r"folder\.xyz: (not a regular file|cannot open: .+)"),
                (["--play", "bad.xyz"], re.escape('bad.xyz: frame 0: atom line 2: the coordinate "nan" '
                                                  'is not a finite number')),
                (["--play"], re.escape("--play : a trajectory file must follow."))]:
            with self.subTest(args=args):
                status, err = run_zarn30(self.xs, self.dir, *args)
                self.assertEqual((status, len(err)), (255, 1), err)
                self.assertRegex(err[0], "^%s$" % line)
        # A GL context older than the impostors need: the first frame is read, then one line.
        native_play.xyz(os.path.join(self.dir, "good.xyz"), [[("C", 0.0, 0.0, 0.0)]])
        status, err = run_zarn30(self.xs, self.dir, "--play", "good.xyz", MESA_GL_VERSION_OVERRIDE="3.0")
        self.assertEqual((status, err[0]), (255, "(Playing good.xyz: 1 atoms in the first frame.)"))
        self.assertEqual(len(err), 2, err)
        self.assertRegex(err[1], r"zarn30\.exe: cannot draw a trajectory: GL 3\.3 is needed, "
                                 r"the context has 3\.0 ")


class Imd(native_imd.Imd):
    """The X11 engine client's cases with zarn30: the spring's forces, the
    engine's keys, every fault from the engine, in both versions and byte orders."""

    def follow(self, version, big=False):
        native_imd.write_data(self.dir)
        e = native_imd.Engine(self.dir, version, big)
        self.addCleanup(e.stop)
        p = WineProgram(self.xs, self.dir, ["--imd", "127.0.0.1:" + e.port, "."])
        self.addCleanup(p.stop)
        p.window(name=WINDOW)
        p.move(5, 480)
        p.drawn()
        i = p.wait_err(r"^\(Fit view: ")
        scale = float(re.search(r"scale=\s*(\S+)\)", p.err_lines()[i]).group(1))
        return e, p, scale

    def test_steers_a_version_2_engine(self):
        e, p = self.steer(2, big=False)
        # Leaving tells the engine, which then waits for another client.
        n = len(e.lines())
        p.key("Escape")
        self.assertEqual(p.wait_exit(), 0)
        e.wait(lambda l: l == "DISCONNECT", "DISCONNECT", after=n)

    # That case's checks (the bodies' colours from an export) need nothing of Win32's own.
    test_follows_the_run_of_an_export = None

    def test_refuses_models_and_engines_it_cannot_have(self):
        native_imd.write_data(self.dir, natoms=5)
        status, err = run_zarn30(self.xs, self.dir, "--imd", "127.0.0.1:1", ".")
        self.assertEqual((status, len(err)), (255, 1), err)
        self.assertRegex(err[0], r"data\.lmp: .*the Atoms section ends before its 5 atoms")
        # No engine at the port: the reason in the system's words (Wine's, or Windows'), on one line.
        native_imd.write_data(self.dir)
        with native_imd.socket_closed() as port:
            status, err = run_zarn30(self.xs, self.dir, "--imd", "127.0.0.1:%d" % port, ".")
        self.assertEqual((status, len(err)), (255, 1), err)
        self.assertIn(err[0], ["127.0.0.1:%d : %s" % (port, why) for why in
                               ("Connection refused", "No connection could be made because the "
                                "target machine actively refused it")])


def dump(path, frames):
    """A LAMMPS text dump; frames: (step, [(id, element, x, y, z)]), ids in any order."""
    with open(path, "w") as f:
        for step, atoms in frames:
            f.write("ITEM: TIMESTEP\n%d\nITEM: NUMBER OF ATOMS\n%d\n" % (step, len(atoms)))
            f.write("ITEM: BOX BOUNDS pp pp pp\n-3.5 3.5\n-3.5 3.5\n-3.5 3.5\nITEM: ATOMS id element x y z\n")
            for a in atoms:
                f.write("%d %s %g %g %g\n" % a)


class SamePictures(ViewerCase):
    """Both programs step through the same trajectory and capture the same frame:
    the two captures are the same picture. The status line and the legend are
    turned off, as the programs' fonts differ; both draw through the same Mesa
    (Wine hands WGL over to GLX), so not a pixel may differ."""

    def both(self, name, steps, keys):
        pictures = []
        for prog in ("zarncarbon", "zarn30"):
            d = os.path.join(self.dir, prog)
            os.makedirs(d)
            shutil.copy(os.path.join(self.dir, name), d)
            if prog == "zarn30":
                p = WineProgram(self.xs, d, ["--play", name])
                p.window(name=WINDOW)
            else:
                p = Program(self.xs, d, [VIEWER, "--play", name])
                p.window()
            self.addCleanup(p.stop)
            p.move(5, 480)
            n = len(steps)
            p.wait_err(r"^\(%s: %d frames\.\)$" % (re.escape(name), n))
            for key in ("t", "v"):
                p.key(key)
            for key, k in keys:
                before = len(p.err_lines())
                p.key(key)
                i = p.wait_err(r"^\(Frame %d/%d: " % (k, n), after=before)
                self.assertIn("step %d," % steps[k], p.err_lines()[i])
            p.drawn()
            p.key("c")
            wait_for(lambda: "Write image name : image001.tif" in p.stdout(), what="the capture")
            with Image.open(os.path.join(d, "image001.tif")) as tif:
                pictures.append(np.asarray(tif.convert("RGB")).astype(int))
            p.key("Escape")
            self.assertEqual(p.wait_exit(), 0)
        x11, win = pictures
        self.assertEqual(x11.shape, (500, 500, 3))
        self.assertGreater(int((x11.max(axis=2) > 40).sum()), 500)  # atoms are drawn
        self.assertEqual(int((x11 != win).any(axis=2).sum()), 0, "pixels that differ")

    def test_a_runner_trajectory(self):
        atoms = [(1, 0.1 * i - 0.2, 0.12 * (i % 2), 0.0) for i in range(5)]
        write_model(self.dir, atoms=atoms, velocities=[(0, 0, 300.0 * (i - 2)) for i in range(5)],
                    cell=(2e-9, 2e-9, 2e-9), nstep=1000, nsg=50, gstep=5)
        r = subprocess.run([native_play.BATCH, "--frames", "200", "--xyz", "traj.xyz"], cwd=self.dir,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=STEP)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(self.dir, "traj.xyz")) as f:
            steps = [int(m) for m in re.findall(r" step=(\d+)", f.read())]
        self.assertGreaterEqual(len(steps), 4)
        self.both("traj.xyz", steps, [("n", 1), ("n", 2), ("N", 1), ("E", len(steps) - 1)])

    def test_a_lammps_dump(self):
        frames = []
        for k in range(3):
            atoms = [(i + 1, "C" if i % 3 else "Cu", 1.5 * (i % 3) - 1.5 + 0.2 * k, 1.5 * (i // 3) - 1.5,
                      0.3 * k * (i % 2)) for i in range(9)]
            frames.append((100 * k, atoms[::-1]))
        dump(os.path.join(self.dir, "run.lammpstrj"), frames)
        self.both("run.lammpstrj", [0, 100, 200], [("E", 2), ("N", 1)])


class FileReads(unittest.TestCase):
    @wt.without_display
    def test_reads_at_offsets_past_four_gigabytes(self):
        # A sparse file of 10 GiB with a word past 4 GiB and one at its end; eight
        # bytes asked for at each offset.
        if not os.path.exists(wt.READATPROBE):
            self.skipTest("not built: " + wt.READATPROBE)
        tmp = tempfile.TemporaryDirectory(prefix="zcwin-")
        self.addCleanup(tmp.cleanup)
        path = os.path.join(tmp.name, "sparse")
        four, ten = 4 * 2 ** 30 + 1, 10 * 2 ** 30
        with open(path, "wb") as f:
            f.seek(four)
            f.write(b"four")
            f.seek(ten)
            f.write(b"ten")
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        for offset, want in [(0, bytes(8)), (four, b"four" + bytes(4)), (ten, b"ten"),
                             (ten + 3, b""), (ten + 100, b"")]:
            with self.subTest(offset=offset):
                r = subprocess.run([wt.WINE, wt.READATPROBE, path, str(offset), "8"],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, timeout=STEP, env=env)
                self.assertEqual(r.returncode, 0, r.stdout)
                self.assertEqual(wt.clean(r.stdout.decode()).splitlines(),
                                 ["size %d" % (ten + 3), "read %d %s" % (len(want), want.hex())])


if __name__ == "__main__":
    wt.need(wt.ZARN30)
    unittest.main()
