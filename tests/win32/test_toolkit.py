"""The Win32 toolkit under Wine, held to the same cases as the freeglut one: the
toolkit's own probe window, cross-built, run through Wine. Only the messages
for a missing display or GL differ, as their causes do."""

import os
import sys
import unittest

import winetools as wt
from winetools import load_tests, setUpModule, tearDownModule  # noqa: F401  (one Wine prefix per module)

sys.path.insert(0, os.environ.get("ZC_HARNESS", os.path.join(os.path.dirname(__file__), "../viewer")))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../toolkit"))
from harness import Program, ViewerCase, wait_for  # noqa: E402
import test_toolkit as native  # noqa: E402


class WineProbe(native.Probe):
    def probe(self, env=None, window=True):
        p = Program(self.xs, self.dir, [wt.WINE, wt.AUXPROBE], env=env)
        self.addCleanup(p.stop)
        if window:
            p.window(name=r"auxprobe\.exe$")
            p.move(150, 100)
            wait_for(lambda: "draw" in self.out(p), what="first frame")
        return p

    def out(self, p):
        return wt.clean(p.stdout()).splitlines()

    @wt.without_display
    def test_no_display_is_one_line_and_status_255(self):
        p = self.probe(env={"DISPLAY": ""}, window=False)
        self.assertEqual(p.wait_exit(), 255)
        lines = wt.clean(p.stderr()).splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertRegex(lines[0], r"^auxprobe: cannot open an OpenGL window: no window\b")


class WineProbeWithoutGLX(ViewerCase):
    glx = False

    def test_no_gl_context_is_one_line_and_status_255(self):
        p = Program(self.xs, self.dir, [wt.WINE, wt.AUXPROBE])
        self.addCleanup(p.stop)
        self.assertEqual(p.wait_exit(), 255)
        lines = wt.clean(p.stderr()).splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("auxprobe: cannot open an OpenGL window: "), lines)
        self.assertEqual(wt.clean(p.stdout()), "")


if __name__ == "__main__":
    wt.need(wt.AUXPROBE)
    unittest.main()
