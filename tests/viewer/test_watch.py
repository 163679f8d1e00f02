"""Watching at a chosen speed: the frame-rate cap (r), the single frame step
(n) and --stay, which keeps the window at the end of the run."""

import os
import shutil

from harness import ViewerCase, wait_for

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CAPS = ["(Frame rate: at most %d frames per second.)" % n for n in (60, 30, 10, 2)] + [
    "(Frame rate: no cap.)"]


class Watch(ViewerCase):
    def c60(self, args=()):
        shutil.copytree(os.path.join(ROOT, "examples", "c60", "data"),
                        os.path.join(self.dir, "data"), dirs_exist_ok=True)
        p = self.start(args)
        p.wait_err(r"^\(step/10\)0\(")
        return p

    def lines_to(self, p, last):
        p.wait_err(r"^\(step/10\)%d\(" % last)
        return [l for l in p.err_lines() if l.startswith("(step/")][:last]

    def test_the_cap_changes_the_pace_not_the_numbers(self):
        p = self.c60()
        p.key("s")
        free = self.lines_to(p, 24)
        p.stop()
        p = self.c60()
        at = len(p.err_lines())
        p.key("r", "r", "r", "r", "r", "r", "r", "r")  # round once, then to 10 per second
        wait_for(lambda: len(p.err_lines()) >= at + 8, what="the cap lines")
        self.assertEqual(p.err_lines()[at:at + 8], CAPS + CAPS[:3])
        p.key("s")
        self.assertEqual(self.lines_to(p, 24), free)

    def test_single_steps(self):
        p = self.c60()
        # before the start the first n takes the start-up step, which prints no line
        at = len(p.err_lines())
        p.key("n")
        p.wait_err(r"^\(Single step 1\.\)$", after=at)
        p.key("n", "n")
        p.wait_err(r"^\(step/10\)3\(", after=at)
        p.drawn()
        self.assertEqual([t[1] for t in p.temps()], [0, 2, 3])
        # while it runs, n pauses; s no longer starts what has started
        p.key("x")
        p.wait_err(r"^\(step/10\)8\(")
        at = len(p.err_lines())
        p.key("n")
        p.wait_err(r"^\(Calculation stops\.\)$", after=at)
        last = p.temps()[-1][1]
        p.drawn()
        p.key("n")
        p.wait_err(r"^\(step/10\)%d\(" % (last + 1))
        p.drawn()
        self.assertEqual(p.temps()[-1][1], last + 1)

    def test_stay_keeps_the_window_after_the_end(self):
        p = self.start(["--stay"], atoms=[(1, 0.0, 0.0, 0.0), (1, 0.1, 0.0, 0.0)], nstep=5)
        p.key("s")
        p.wait_err(r"^\(Run finished; the window stays: Escape or Q quits\.\)$")
        out = p.stdout().splitlines()
        self.assertEqual(out[:3], ["SUBROUTINE PARAME", "SUBROUTINE INPUT", "SUBROUTINE INTER"])
        self.assertRegex(out[3], r"^CPU TIME    \[s\]= *\d+\.\d\d$")
        self.assertRegex(out[4], r"^ELAPSED TIME\[s\]= *\d+\.\d\d$")
        self.assertEqual([t[1] for t in p.temps()], [0, 2, 3, 4, 5])
        p.drawn()
        self.assertTrue(p.alive())
        # the keys go on working; continuing does not report the end again
        p.key("c")
        wait_for(lambda: "Write image name : image001.tif" in p.stdout(), what="the capture")
        self.assertTrue(os.path.exists(os.path.join(self.dir, "image001.tif")))
        p.key("d")
        p.wait_err(r"^\(Snapshot saved: snapshot001/")
        p.key("x", "n")
        p.drawn()
        self.assertEqual(len(p.stdout().splitlines()), 6)
        self.assertEqual([t[1] for t in p.temps()], [0, 2, 3, 4, 5])
        p.key("Escape")
        self.assertEqual(p.wait_exit(), 0)

    def test_stay_with_spdiv_and_q(self):
        # --stay anywhere; the first other word is still SPDIV
        p = self.start(["--stay", "2"], atoms=[(1, 0.0, 0.0, 0.0)], nstep=0)
        p.key("s")
        p.wait_err(r"^\(Run finished;")
        p.drawn()
        p.key("Q")
        self.assertEqual(p.wait_exit(), 0)
        self.assertEqual(p.err_lines()[-1], "(Quit Button 'Q' has pressed. Forced quit.)")

    def test_status_line_shows_the_cap_the_spring_and_the_end(self):
        from test_hud import Log
        log = Log(os.path.join(self.dir, "hud.txt"))
        p = self.start(["--stay", "--hud", "--hud-log", "hud.txt"],
                       atoms=[(1, 0.0, 0.0, 0.0), (1, 0.3, 0.0, 0.0)], nstep=3)
        first = log.last()
        self.assertRegex(Log.lines(first, "status")[0], r" fps$")
        self.assertIn("  drag single  ", Log.lines(first, "status")[4])
        p.key("r", "r", "r", "m", "J")
        p.wait_err(r"^\(Spring stiffness  2\.000e\+00 eV/A\^2\.\)$")
        # Keys and frames take turns on one thread and each block is flushed at
        # the end of its frame, so a block newer than the newest one present
        # once the line is out was drawn after the keys.
        seen = log.last()
        status = Log.lines(log.last(seen[0]), "status")
        self.assertTrue(status[0].endswith(" fps (cap 10)"), status[0])
        self.assertIn("  spring single k 2 eV/A^2  ", status[4])
        p.key("s")
        p.wait_err(r"^\(Run finished;")
        block = log.last()
        self.assertRegex(Log.lines(log.last(block[0]), "status")[0],
                         r"^step 3/3  t \S+ fs  finished  ")
        p.key("Escape")
        self.assertEqual(p.wait_exit(), 0)
