"""The first run's options and messages: --idle-wait (a paused viewer draws
nothing and takes no processor time), --fit and --fps at start, and run
control lines that say which key does what was meant."""

import os
import re
import shutil
import time

from harness import ViewerCase, Program, blobs, solid, wait_for, warm, whole

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TICK = os.sysconf("SC_CLK_TCK")
ENDED = ("(The run has ended: nothing to continue. Escape or Q quits; d saves a snapshot to "
         "run on from.)")
STEPPED = "(Paused after single steps: x continues the run, n takes one more step.)"
WARNING = "(Warning: Calc. has already started.)"


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime, stime of all threads


def exact(line):
    return "^" + re.escape(line) + "$"


class Idle(ViewerCase):
    def example(self, name):
        shutil.copytree(os.path.join(ROOT, "examples", name, "data"),
                        os.path.join(self.dir, "data"), dirs_exist_ok=True)

    def keyframe(self, p, key):
        """Presses key and waits for the frame drawn after it."""
        p.watch.clear()
        p.key(key)
        wait_for(lambda: p.watch.next(0.05), what="the frame after " + key)

    def test_paused_viewer_waits(self):
        self.example("c60")
        p = self.start(["--idle-wait"], window=False)
        p.window()
        p.move(250, 250)
        self.keyframe(p, "l")  # a key draws its frame
        before = p.shot()
        # five seconds paused: no frame, and next to no processor time
        p.watch.clear()
        t0, c0 = time.monotonic(), cpu_seconds(p.proc.pid)
        wait_for(lambda: time.monotonic() - t0 >= 5.0, what="five seconds")
        used = cpu_seconds(p.proc.pid) - c0
        span = time.monotonic() - t0
        self.assertFalse(p.watch.next(0))
        self.assertLess(used / span, 0.05, "%.3f s of CPU in %.1f s" % (used, span))
        # keys still draw, and a run draws every frame
        self.keyframe(p, "k")
        self.assertLess(blobs(whole(solid(p.shot())))[0][2], blobs(whole(solid(before)))[0][2])
        p.key("s")
        p.drawn(frames=5)
        p.wait_err(r"^\(step/10\)4\(")

    def test_fit_and_cap_at_start(self):
        self.example("c60-on-graphene")
        log = os.path.join(self.dir, "hud.txt")
        p = self.start(["--fit", "--fps", "60", "--hud-log", "hud.txt", "--hud"])
        p.wait_err(r"^\(Fit view: 172 atoms, scale=")
        p.drawn()
        img = p.save_shot("fitted.png")
        atoms = whole(warm(img))
        atoms[346:, :4 + 230] = False  # the plots' own orange title
        ys, xs = atoms.nonzero()
        # both bodies between the status line (5 lines of 14 pixels and 6) and
        # the plots (the lowest 30 % and 4 pixels), the flake across most of
        # the width the legend leaves
        self.assertGreaterEqual(ys.min(), 76)
        self.assertLessEqual(ys.max(), 500 - 4 - 150)
        self.assertGreater(ys.ptp(), 100)
        self.assertGreater(xs.ptp(), 200)
        with open(log) as f:
            status = [l for l in f if l.startswith("status step")]
        self.assertTrue(status[-1].rstrip().endswith("(cap 60)"), status[-1])
        for bad in ["45", "x", ""]:
            with self.subTest(fps=bad):
                q = Program(self.xs, self.dir, [os.environ.get("ZC_VIEWER", "zarncarbon"),
                                                "--fps", bad])
                self.addCleanup(q.stop)
                self.assertEqual(q.wait_exit(), 255)
                self.assertIn("--fps %s : needs one of the caps of the r key" % bad, q.stderr())

    def after(self, p, key, line):
        n = len(p.err_lines())
        p.key(key)
        return p.wait_err(exact(line), after=n)

    def test_run_control_says_which_key(self):
        # after the end, x and s say the run has ended, and nothing runs
        p = self.start(["--stay"], atoms=[(1, 0.0, 0.0, 0.0), (1, 0.1, 0.0, 0.0)], nstep=3)
        p.key("s")
        p.wait_err(r"^\(Run finished;")
        at = self.after(p, "x", ENDED)
        at = self.after(p, "s", WARNING)
        self.assertEqual(p.err_lines()[at + 1], ENDED)
        self.after(p, "n", "(Single step: the run has ended; Escape or Q quits.)")
        p.drawn()
        self.assertNotIn("(Calculation continues.)", p.err_lines())
        self.assertEqual([t[1] for t in p.temps()], [0, 2, 3])
        p.stop()

        # single steps, then s: the warning and how to go on; x goes on
        p = self.start(atoms=[(1, 0.0, 0.0, 0.0), (1, 0.1, 0.0, 0.0)])
        self.after(p, "n", "(Single step 1.)")
        at = self.after(p, "s", WARNING)
        self.assertEqual(p.err_lines()[at + 1], STEPPED)
        at = self.after(p, "x", "(Calculation continues.)")
        p.wait_err(r"^\(step/10\)4\(", after=at)
        p.stop()

        # without single steps the warning stands alone, as it always did
        p = self.start(atoms=[(1, 0.0, 0.0, 0.0), (1, 0.1, 0.0, 0.0)])
        self.after(p, "s", "(Calculation starts.)")
        self.after(p, "z", "(Calculation stops.)")
        at = self.after(p, "s", WARNING)
        self.after(p, "l", "scale= 1.500e+00")
        self.assertEqual(p.err_lines()[at + 1:], ["scale= 1.500e+00"])
