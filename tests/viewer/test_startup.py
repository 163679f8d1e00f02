"""Start-up: its lines on both streams, the graphics parameter file, the sphere
subdivision from the command line, the temperature keys, and the ways out."""

import os
import subprocess
import unittest

from harness import (PATH_LINES, VIEWER, STEP, Program, ViewerCase, _die_with_parent, blobs,
                     write_model)


class OnDevFull(Program):
    """The viewer with its standard output on a full device."""

    def __init__(self, xs, cwd, argv):
        self.xs, self.cwd, self.wid, self.watch = xs, cwd, None, None
        self._out = open("/dev/full", "wb")
        self._err = open(os.path.join(cwd, "stderr.txt"), "wb")
        self.proc = subprocess.Popen(argv, cwd=cwd, env=xs.env(), stdin=subprocess.DEVNULL,
                                     stdout=self._out, stderr=self._err,
                                     preexec_fn=_die_with_parent)


class StartUp(ViewerCase):
    def test_lines_on_both_streams_in_order(self):
        p = self.start(sphere0=-1.0, stress0=2.5e9, eye=(1.0, 2.0, 50.0), gstep=7)
        err = p.err_lines()
        self.assertEqual(err[:9], PATH_LINES + [
            "(std.sphere) 5.00000e-01",
            "(std.stress) 2.50000e+09",
            "(View point)1.000000 2.000000 50.000000",
            "(Gstep)7",
        ])
        self.assertIn("Nmole       1", err[9:-1])
        self.assertEqual(err[-1], "(step/7)0(Sys.temp.)       0.000")
        self.assertEqual(p.stdout().splitlines(),
                         ["SUBROUTINE PARAME", "SUBROUTINE INPUT", "SUBROUTINE INTER"])

    def test_missing_param_file_ends_before_the_window(self):
        write_model(self.dir, [(1, 0.0, 0.0, 0.0)], param=False)
        p = self.start(window=False)
        self.assertEqual(p.wait_exit(), 255)
        self.assertEqual(p.err_lines(), PATH_LINES + ["data/param : no such file."])
        self.assertEqual(p.stdout(), "")
        found = self.xs.run("xdotool", "search", "--name", "zarncarbon$", check=False)
        self.assertEqual(found.stdout, b"")

    def test_sphere_subdivision_from_the_argument(self):
        # An atom off the axes, looked at along its pole: its outline is the
        # equator polygon of 2 * spdiv corners, so its fill of the bounding box
        # tells the subdivision (octagon 0.71, square on its corner 0.5).
        table = [((), 0.71), (("0",), 0.71), (("-3",), 0.71), (("abc",), 0.71),
                 (("2",), 0.5), (("2x",), 0.5), (("1",), None)]
        write_model(self.dir, [(1, 0.6, 0.6, 0.0)], sphere0=3.0)
        for args, fill in table:
            with self.subTest(args=args):
                p = self.start(args)
                img = p.shot()
                p.key("Escape")
                self.assertEqual(p.wait_exit(), 0)
                found = blobs(img[:240, 260:].max(axis=2) > 20)
                if fill is None:
                    self.assertEqual(found, [])
                    continue
                self.assertEqual(len(found), 1, found)
                cx, cy, w, h, n = found[0]
                self.assertAlmostEqual(cx + 260, 362.5, delta=2)
                self.assertAlmostEqual(cy, 137.5, delta=2)
                self.assertAlmostEqual(n / (w * h), fill, delta=0.04)

    def test_temperature_keys_and_the_next_temperature_lines(self):
        # Two free atoms out of each other's reach: only the keys change the
        # temperature. The run starts free with no target, so Y cools to rest.
        p = self.start(atoms=[(1, -0.3, 0.0, 0.0), (1, 0.3, 0.0, 0.0)],
                       velocities=[(0.0, 0.0, 500.0), (0.0, 0.0, -500.0)], dt=1e-16)
        t0 = p.temps()[-1][2]
        self.assertAlmostEqual(t0, 120.37, delta=0.01)
        p.key("s")
        p.wait_err(r"^\(step/10\)3\(")
        table = [
            ("b", "********  Heating  ********", 4 * t0),
            ("B", "********  Quenching  ********", t0),
            ("y", "******** Temperature free ********", t0),
            ("Y", "******** Temperature fix ********", 0.0),
        ]
        for key, message, expect in table:
            with self.subTest(key=key):
                before = len(p.err_lines())
                p.key(key)
                at = p.wait_err("^" + message.replace("*", r"\*") + "$", after=before)
                p.wait_err(r"^\(step/", after=at + 3)
                lines = p.err_lines()[at + 1:]
                temps = [float(l.split(")")[-1]) for l in lines if l.startswith("(step/")]
                if key == "Y":
                    # measured before the first scaling, then at rest
                    self.assertAlmostEqual(temps[0], t0, delta=0.01)
                    temps = temps[1:]
                for t in temps:
                    self.assertAlmostEqual(t, expect, delta=0.01 + 1e-4 * expect)

    def test_escape_and_closing_the_window_end_silently_with_status_0(self):
        for how in ["Escape", "close"]:
            with self.subTest(how=how):
                p = self.start()
                err, out = p.stderr(), p.stdout()
                if how == "close":
                    p.close_window()
                else:
                    p.key(how)
                self.assertEqual(p.wait_exit(), 0)
                self.assertEqual(p.stderr(), err)
                self.assertEqual(p.stdout(), out)
                p.stop()

    def test_q_does_nothing_and_no_display_is_one_line_and_255(self):
        p = self.start()
        p.key("q")
        p.drawn()
        self.assertTrue(p.alive())
        p.key("Escape")
        self.assertEqual(p.wait_exit(), 0)
        r = subprocess.run([VIEWER], cwd=self.dir, env={"PATH": "/usr/bin:/bin"},
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=STEP)
        self.assertEqual(r.returncode, 255)
        # the display is asked for first: its line is the only one
        self.assertEqual(r.stderr.decode().splitlines(),
                         ['zarncarbon: cannot open the X display "".'])
        self.assertEqual(r.stdout, b"")

    def test_lost_standard_output_is_a_failure_however_the_run_ends(self):
        write_model(self.dir, [(1, 0.0, 0.0, 0.0)], nstep=3)
        for how in ["end of the run", "Escape"]:
            with self.subTest(how=how):
                p = OnDevFull(self.xs, self.dir, [VIEWER])
                self.addCleanup(p.stop)
                p.window()
                p.key("s" if how == "end of the run" else "Escape")
                self.assertEqual(p.wait_exit(), 255)
                self.assertEqual(p.err_lines()[-1], "standard output : write error.")


class WithoutGLX(ViewerCase):
    glx = False

    def test_no_gl_context_is_one_line_and_255(self):
        p = self.start(window=False)
        self.assertEqual(p.wait_exit(), 255)
        err = p.err_lines()
        self.assertEqual(err[:5], PATH_LINES)
        self.assertEqual(len(err), 10, err)
        self.assertTrue(err[9].startswith("zarncarbon: cannot open an OpenGL window: "), err)
        self.assertEqual(p.stdout(), "")


class Usage(unittest.TestCase):
    def test_help_and_version(self):
        r = subprocess.run([VIEWER, "--help"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=STEP)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        text = r.stdout.decode()
        self.assertTrue(text.startswith("usage: zarncarbon [OPTION]... [SPDIV]\n"))
        for line in ["  middle button press   insert a carbon atom under the pointer",
                     "  Q                     quit at once, without the timing report",
                     "  Escape                quit at once, silently"]:
            self.assertIn(line + "\n", text)
        r = subprocess.run([VIEWER, "--version"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=STEP)
        self.assertEqual(r.returncode, 0)
        self.assertRegex(r.stdout.decode(), r"^zarncarbon \d+\.\d+\.\d+\n$")


if __name__ == "__main__":
    unittest.main()
