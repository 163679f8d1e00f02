"""The toolkit's loop rule, key codes, binding table and ends, seen from outside."""

import os
import sys
import unittest

sys.path.insert(0, os.environ.get("ZC_HARNESS", os.path.join(os.path.dirname(__file__), "../viewer")))
from harness import Program, ViewerCase, wait_for  # noqa: E402

PROBE = os.environ.get("ZC_AUXPROBE", "auxprobe")
# What a key known to be bound prints: whatever input came before it has done
# all it does by the time these lines are out.
MARK = ["key 5", "draw"]


class Probe(ViewerCase):
    def probe(self, env=None, window=True):
        p = Program(self.xs, self.dir, [PROBE], env=env)
        self.addCleanup(p.stop)
        if window:
            p.window(name="auxprobe$")
            p.move(150, 100)
            wait_for(lambda: "draw" in p.stdout().splitlines(), what="first frame")
        return p

    def out(self, p):
        return p.stdout().splitlines()

    def mark(self, p, n):
        """Sends the marking key (leaving any held button alone) and waits for its
        lines; returns the lines from n on that came before them."""
        m = len(self.out(p))
        p.xdo("key", "5")
        wait_for(lambda: len(self.out(p)) >= m + len(MARK) and self.out(p)[-len(MARK):] == MARK,
                 what="the marking key's lines")
        return self.out(p)[n:-len(MARK)]

    def after(self, p, n, expect):
        """Waits until the lines from n on are expect, and checks that nothing more comes."""
        wait_for(lambda: len(self.out(p)) >= n + len(expect), what=repr(expect))
        self.assertEqual(self.mark(p, n), expect)

    def test_keys_run_their_handlers_in_order_then_one_frame(self):
        p = self.probe()
        table = [
            ("a", ["key a 1", "key a 2"]),
            ("A", ["key A"]),
            ("5", ["key 5"]),
            ("space", ["key 32"]),
            ("Return", ["key 13"]),
            ("Left", ["key 37"]),
            ("Up", ["key 38"]),
            ("Right", ["key 39"]),
            ("Down", ["key 40"]),
        ]
        for key, lines in table:
            with self.subTest(key=key):
                n = len(self.out(p))
                p.key(key)
                self.after(p, n, lines + ["draw"])

    def test_unbound_keys_and_pointer_motion_request_nothing(self):
        p = self.probe()
        n = len(self.out(p))
        for key in ["q", "comma", "F1", "Tab", "ctrl+a", "BackSpace"]:
            p.key(key)
        p.path([(20, 30), (60, 90), (200, 150)])
        self.assertEqual(self.mark(p, n), [])
        self.assertTrue(p.alive())

    def test_binding_table_holds_200_and_refuses_the_next(self):
        p = self.probe()
        self.assertEqual(p.err_lines(), ["auxprobe: no room for key binding 122 beyond 200 bindings."])
        n = len(self.out(p))
        p.key("z")
        self.after(p, n, ["z %d" % k for k in range(189)] + ["draw"])

    def test_mouse_buttons_events_and_pointer(self):
        p = self.probe()
        for xbutton, aux in [(1, 1), (3, 2), (2, 4)]:
            with self.subTest(button=aux):
                p.move(10, 20)
                n = len(self.out(p))
                p.press(xbutton)
                self.after(p, n, ["mouse %d 16 10 20" % aux, "draw"])
                p.move(40, 70)
                n = len(self.out(p))
                p.release(xbutton)
                self.after(p, n, ["mouse %d 32 40 70" % aux, "draw"])

    def test_idle_runs_without_events_and_reshape_reports_the_size(self):
        p = self.probe()
        self.assertIn("reshape 300 200", self.out(p))

        def idle_count():
            n = len(self.out(p))
            p.key("i")
            wait_for(lambda: len(self.out(p)) >= n + 2, what="idle count")
            return int(self.out(p)[n].split()[1])

        # Between two asks, a quiet while apart, the idle handler runs many
        # times; were it run only for events, each ask would add one or two.
        counts = [idle_count()]

        def grew():
            counts.append(idle_count())
            return counts[-1] > counts[-2] + 10

        wait_for(grew, what="idle calls between two asks", interval=0.3)
        n = len(self.out(p))
        p.xdo("windowsize", p.wid, "420", "260")
        wait_for(lambda: "reshape 420 260" in self.out(p)[n:], what="reshape")
        wait_for(lambda: "draw" in self.out(p)[n:], what="frame after reshape")

    def test_escape_and_closing_end_with_status_0_silently(self):
        for how in ["escape", "close"]:
            with self.subTest(how=how):
                p = self.probe()
                n = len(self.out(p))
                if how == "escape":
                    p.key("Escape")
                else:
                    p.close_window()
                self.assertEqual(p.wait_exit(), 0)
                self.assertEqual(self.out(p)[n:], [])
                self.assertEqual(len(p.err_lines()), 1)  # the refused binding only

    def test_no_display_is_one_line_and_status_255(self):
        p = self.probe(env={"DISPLAY": ""}, window=False)
        self.assertEqual(p.wait_exit(), 255)
        self.assertEqual(p.err_lines(), ['auxprobe: cannot open the X display "".'])


class ProbeWithoutGLX(ViewerCase):
    glx = False

    def test_no_gl_context_is_one_line_and_status_255(self):
        p = Program(self.xs, self.dir, [PROBE])
        self.addCleanup(p.stop)
        self.assertEqual(p.wait_exit(), 255)
        lines = p.err_lines()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("auxprobe: cannot open an OpenGL window: "), lines)
        self.assertEqual(p.stdout(), "")


if __name__ == "__main__":
    unittest.main()
