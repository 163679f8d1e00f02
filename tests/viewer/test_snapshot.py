"""Saving the running model as a snapshot directory with the d key: the saved
model runs from the saved moment, a failed save keeps nothing and the run
goes on, and the snapshot's extended XYZ imports back to the same model."""

import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

import numpy as np

from harness import Program, ViewerCase, _die_with_parent, blobs, picked, wait_for

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
EXAMPLES = os.path.join(ROOT, "examples")
BATCH = os.environ.get("ZC_BATCH", "zarncarbon-batch")
IMPORT = os.path.join(ROOT, "tools", "importmodel.py")
SAVED = r"^\(Snapshot saved: "
NOT_SAVED = r"^\(Snapshot not saved: "


def batch(d, *args):
    p = subprocess.run([BATCH, "--dir", d] + list(args), capture_output=True, text=True,
                       timeout=120)
    assert p.returncode == 0, p.stderr[-500:]
    return p.stdout, p.stderr


def text(path):
    with open(path) as f:
        return f.read()


def xyz_positions(path):
    lines = text(path).splitlines()
    n = int(lines[0])
    return np.array([[float(t) for t in l.split()[2:5]] for l in lines[2:2 + n]])


def values(path):
    """The tokens of a model file, numbers as numbers."""
    out = []
    for t in text(path).split():
        try:
            out.append(float(t))
        except ValueError:
            out.append(t)
    return out


class Limited(Program):
    """The viewer with its streams kept outside its working directory, and
    optionally a limit on the size of the files it writes (the signal of that
    limit left as a shell leaves it: the program must cope with it)."""

    def __init__(self, xs, cwd, streams, argv, fsize=None):
        self.xs, self.cwd, self.streams = xs, cwd, streams
        self.wid = self.watch = None
        self._out = open(os.path.join(streams, "stdout.txt"), "wb")
        self._err = open(os.path.join(streams, "stderr.txt"), "wb")

        def setup():
            _die_with_parent()
            if fsize is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (fsize, fsize))
                signal.signal(signal.SIGXFSZ, signal.SIG_DFL)

        self.proc = subprocess.Popen(argv, cwd=cwd, env=xs.env(), stdin=subprocess.DEVNULL,
                                     stdout=self._out, stderr=self._err, preexec_fn=setup,
                                     restore_signals=False)

    def _read(self, name):
        with open(os.path.join(self.streams, name), "rb") as f:
            return f.read().decode(errors="replace")


class Snapshot(ViewerCase):
    def example(self, name):
        d = os.path.join(self.dir, name)
        shutil.copytree(os.path.join(EXAMPLES, name), d)
        return d

    def run_and_pause(self, d, frames=5):
        from harness import VIEWER
        p = Program(self.xs, d, [VIEWER])
        self.addCleanup(p.stop)
        p.window()
        p.move(250, 250)
        p.wait_err(r"^\(step/10\)0\(")
        p.key("s")
        p.wait_err(r"^\(step/\d+\)%d\(" % frames)
        p.key("z")
        p.wait_err(r"^\(Calculation stops\.\)$")
        return p

    def save(self, p):
        at = len(p.err_lines())
        p.key("d")
        i = p.wait_err(SAVED + "|" + NOT_SAVED, after=at)
        lines = p.err_lines()
        self.assertGreater(len(lines), i, (at, i, lines[-3:]))
        return lines[i]

    def test_saved_model_starts_from_the_saved_moment(self):
        d = self.example("graphene-flake")
        # a list of shown atoms, to be carried too
        with open(os.path.join(d, "data", "fort13"), "w") as f:
            f.write("3\n0 5 93\n")
        p = self.run_and_pause(d)
        p.key("b")  # heating: the target 300 K becomes 1200 K, velocities double
        p.wait_err(r"Heating")
        line = self.save(p)
        steps = [t[1] for t in p.temps()]
        self.assertRegex(line, SAVED + r"snapshot001/data/fort3, fort1, fort12, fort2, param, "
                         r"fort13 and snapshot001/snapshot\.xyz at frame step %d; " % steps[-1])
        snap = os.path.join(d, "snapshot001")
        # a second save takes the next name; the first stays as it was
        first = text(os.path.join(snap, "data", "fort1"))
        self.assertIn("snapshot002/", self.save(p))
        self.assertEqual(text(os.path.join(snap, "data", "fort1")), first)

        for name in ("fort2", "fort12", "fort13", "param"):
            self.assertEqual(values(os.path.join(snap, "data", name)),
                             values(os.path.join(d, "data", name)), name)
        out, err = batch(snap, "--frames", "0", "--xyz", os.path.join(self.dir, "start.xyz"))
        self.assertEqual(out.splitlines(), ["SUBROUTINE PARAME", "SUBROUTINE INPUT",
                                            "SUBROUTINE INTER"])
        orig_out, orig_err = batch(d, "--frames", "0")
        # the same echo lines but the target, now four times 300 K
        e1, e0 = err.splitlines(), orig_err.splitlines()
        self.assertEqual(len(e1), len(e0))
        for a, b in zip(e1, e0):
            if a.startswith("Temp,Dtemp"):
                self.assertEqual(a, "Temp,Dtemp  1.20000e+03  0.00000e+00")
            elif not a.startswith("(step/"):
                self.assertEqual(a, b)
        # the thermostat had just scaled the free atoms to 300 K, the heating doubled them
        self.assertEqual(e1[-1], "(step/10)0(Sys.temp.)    1200.000")
        # the first frame of the saved model is the saved frame
        np.testing.assert_array_equal(xyz_positions(os.path.join(self.dir, "start.xyz")),
                                      xyz_positions(os.path.join(snap, "snapshot.xyz")))
        # the viewer runs in it (alone, so that the keys reach it)
        self.assertTrue(p.alive())
        p.stop()
        from harness import VIEWER
        q = Program(self.xs, snap, [VIEWER])
        self.addCleanup(q.stop)
        q.window()
        q.key("s")
        q.wait_err(r"^\(step/10\)3\(")

    def test_a_failed_save_keeps_nothing_and_the_run_goes_on(self):
        from harness import VIEWER
        table = [
            # (what fails, limit on file size, what the line names)
            ("a file cannot be written", 16384, r"snapshot001/snapshot\.xyz : File too large"),
            ("the folder is gone", None, r"snapshot001 : No such file or directory"),
        ]
        for what, fsize, says in table:
            with self.subTest(what):
                top = tempfile.mkdtemp(dir=self.dir)
                d = os.path.join(top, "run")
                shutil.copytree(os.path.join(EXAMPLES, "graphene-flake"), d)
                p = Limited(self.xs, d, top, [VIEWER], fsize=fsize)
                self.addCleanup(p.stop)
                p.window()
                p.wait_err(r"^\(step/10\)0\(")  # start-up done: the data is read
                if fsize is None:
                    shutil.rmtree(d)
                line = self.save(p)
                self.assertRegex(line, NOT_SAVED + says + r"; nothing kept\.\)$")
                if fsize is not None:
                    self.assertEqual(sorted(os.listdir(d)), ["README", "data"])
                at = len(p.err_lines())
                p.key("s")
                p.wait_err(r"^\(step/10\)3\(", after=at)
                p.stop()

    def test_the_information_log_stops_at_the_file_size_limit(self):
        from harness import VIEWER
        top = tempfile.mkdtemp(dir=self.dir)
        d = os.path.join(top, "run")
        shutil.copytree(os.path.join(EXAMPLES, "graphene-flake"), d)
        p = Limited(self.xs, d, top, [VIEWER, "--hud", "--hud-log", "hud.txt"], fsize=4096)
        self.addCleanup(p.stop)
        p.window()
        p.key("s")
        i = p.wait_err(r"^hud\.txt : write error \(File too large\)\.$")
        at = len(p.err_lines())
        p.wait_err(r"^\(step/10\)\d+\(", after=at)  # the run goes on
        self.assertTrue(p.alive())
        self.assertEqual([l for l in p.err_lines() if "hud.txt" in l], [p.err_lines()[i]])
        self.assertLessEqual(os.path.getsize(os.path.join(d, "hud.txt")), 4096)

    def test_a_model_the_reader_would_refuse_is_not_saved(self):
        # Left: an atom dragged onto its neighbour (1.42 A, 26.6 px, apart) while
        # paused; an inserted carbon of the first body beside one of the second
        # in a periodic cell too short for the 8.53 A term between the bodies.
        def drag(p):
            p.move(277, 250)
            p.press(3)
            wait_for(lambda: blobs(picked(p.shot())), what="the atom picked")
            p.walk([(277 - k, 250) for k in range(3, 28, 3)] + [(250, 250)])
            p.release(3)
            p.drawn()

        def insert(p):
            p.click(2, 250, 250)
            p.wait_err(r"^\(Nshow\)2$")

        table = [
            ("dragged onto another atom", dict(atoms=[(1, 0.0, 0.0, 0.0), (1, 0.142, 0.0, 0.0)]),
             drag, r"data/fort1 would be refused: atoms 1 and 2 are 0\.0\d{3} A apart, closer "
             r"than 0\.5 A"),
            ("both bodies in a short periodic cell",
             dict(atoms=[(2, 0.3, 0.3, 0.0)], cell=(1.2e-9, 1.2e-9, 1.2e-9), pbc=(0, 0, 0)),
             insert, r"data/fort3 would be refused: the periodic x edge 12\.0000 A is shorter "
             r"than twice the 8\.5304 A cutoff of the model"),
        ]
        for what, model, act, says in table:
            with self.subTest(what):
                p = self.start(**model)
                try:
                    act(p)
                    self.assertRegex(self.save(p), NOT_SAVED + says + r"; nothing kept\.\)$")
                    self.assertFalse(os.path.exists(os.path.join(self.dir, "snapshot001")))
                finally:
                    p.stop()
                    shutil.rmtree(os.path.join(self.dir, "data"))

    def test_the_snapshot_imports_back_to_the_same_model(self):
        d = self.example("c60")
        p = self.run_and_pause(d, frames=8)
        self.save(p)
        snap = os.path.join(d, "snapshot001")
        again = os.path.join(self.dir, "again")
        r = subprocess.run(["/usr/bin/python3", IMPORT, os.path.join(snap, "snapshot.xyz"),
                            "-o", again, "--thermostat", "free", "--dt", "0.25"],
                           capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        a = values(os.path.join(snap, "data", "fort1"))
        b = values(os.path.join(again, "data", "fort1"))
        self.assertEqual(len(a), len(b))
        n = 60
        for i in range(n):
            self.assertEqual(a[5 * i:5 * i + 2], b[5 * i:5 * i + 2])
            # the extended XYZ holds 1e-10 A of the 25 A cell
            np.testing.assert_allclose(a[5 * i + 2:5 * i + 5], b[5 * i + 2:5 * i + 5], atol=1e-11)
        np.testing.assert_allclose(a[5 * n:], b[5 * n:], rtol=1e-9, atol=1e-6)
        # both run with the same printed lines
        self.assertEqual(batch(snap, "--frames", "4"), batch(again, "--frames", "4"))
