"""Run control: start, pause, continue, the end of the run and the quit key."""

from harness import ViewerCase

STARTS = "(Calculation starts.)"
CONTINUES = "(Calculation continues.)"
STOPS = "(Calculation stops.)"
WARNING = "(Warning: Calc. has already started.)"
QUIT = "(Quit Button 'Q' has pressed. Forced quit.)"
STARTUP = ["SUBROUTINE PARAME", "SUBROUTINE INPUT", "SUBROUTINE INTER"]


class Run(ViewerCase):
    def command(self, p, key, message):
        n = len(p.err_lines())
        p.key(key)
        return p.wait_err("^" + message.replace("(", r"\(").replace(")", r"\)")
                          .replace(".", r"\.") + "$", after=n)

    def steps_after(self, p, line):
        """Frame-step numbers of the temperature lines after stderr line index line."""
        out = []
        for l in p.err_lines()[line + 1:]:
            if l.startswith("(step/"):
                out.append(int(l.split(")")[1].split("(")[0]))
        return out

    def quiet(self, p, line):
        p.drawn()
        self.assertEqual(self.steps_after(p, line), [])

    def test_start_twice_pause_and_continue(self):
        p = self.start()
        self.command(p, "z", STOPS)  # not started: nothing to stop
        at = self.command(p, "s", STARTS)
        p.wait_err(r"^\(step/10\)6\(", after=at)
        at = self.command(p, "s", WARNING)
        p.wait_err(r"^\(step/10\)", after=at + 2)
        at = self.command(p, "z", STOPS)
        last = [t[1] for t in p.temps()][-1]
        self.quiet(p, at)
        at = self.command(p, "s", WARNING)  # paused stays paused
        self.quiet(p, at)
        at = self.command(p, "x", CONTINUES)
        p.wait_err(r"^\(step/", after=at + 3)
        ns = self.steps_after(p, at)
        self.assertEqual(ns[:3], [last + 1, last + 2, last + 3])
        # one line per frame step from the second on, none lost or repeated
        steps = [t[1] for t in p.temps()]
        self.assertEqual(steps, [0] + list(range(2, steps[-1] + 1)))

    def test_continue_before_start_arms_the_run(self):
        p = self.start()
        at = self.command(p, "x", CONTINUES)
        p.wait_err(r"^\(step/10\)3\(", after=at)
        self.assertEqual(self.steps_after(p, at)[:2], [2, 3])
        self.command(p, "s", WARNING)

    def test_end_of_the_run_and_the_quit_keys(self):
        table = [
            # (Nstep, key, frame steps reported, end report)
            (0, "s", [], True),
            (1, "s", [], True),
            (5, "s", [2, 3, 4, 5], True),
            (1000000, "Q", None, False),
        ]
        for nstep, key, steps, report in table:
            with self.subTest(nstep=nstep, key=key):
                p = self.start(atoms=[(1, 0.0, 0.0, 0.0)], nstep=nstep)
                at = len(p.err_lines())
                if key == "Q":
                    p.key("s")
                    p.wait_err(r"^\(step/10\)3\(")
                    at = len(p.err_lines())
                p.key(key)
                self.assertEqual(p.wait_exit(), 0)
                out = p.stdout().splitlines()
                if report:
                    self.assertEqual(out[:3], STARTUP)
                    self.assertEqual(len(out), 5)
                    self.assertRegex(out[3], r"^CPU TIME    \[s\]= *\d+\.\d\d$")
                    self.assertRegex(out[4], r"^ELAPSED TIME\[s\]= *\d+\.\d\d$")
                    self.assertEqual([len(l) for l in out[3:]], [28, 28])
                    self.assertEqual(self.steps_after(p, at - 1), steps)
                else:
                    self.assertEqual(out, STARTUP)
                    self.assertEqual(p.err_lines()[-1], QUIT)
                p.stop()


class LostNumbers(ViewerCase):
    def test_a_target_that_would_lose_the_numbers_is_refused_at_start_up(self):
        # A fixed target of 1e308 K over atoms near rest once overflowed the
        # thermostat's factor in the first frame step.
        p = self.start(window=False, atoms=[(1, 0.0, 0.0, 0.0), (1, 0.1315, 0.0, 0.0)],
                       velocities=[(1.0, 0.0, 0.0), (-1.0, 0.0, 0.0)], dt=2e-16,
                       iprob=1, temp=1e308)
        self.assertEqual(p.wait_exit(), 255)
        self.assertEqual(p.err_lines()[-1], "data/fort3 : Temp 1e+308 is above 1e+06 K.")
        self.assertFalse([l for l in p.err_lines() if "nan" in l.lower() or "inf" in l.lower()])
