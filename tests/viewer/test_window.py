"""The window's shape and size: --keep-aspect keeps spheres round in any
window, --size opens the window at the size asked for, and text grows with
the window."""

import os
import re

from harness import ViewerCase, blobs, solid, wait_for, whole


def atoms_in(img):
    return blobs(whole(solid(img)))


def white(img):
    return img.min(axis=2) > 200


class Window(ViewerCase):
    def start(self, args=(), window=True, **model):
        p = super().start(args, window, **model)
        if window:  # all of it on the screen, to be seen whole
            p.xdo("windowmove", p.wid, "0", "0")
        return p

    def round_atom_at_centre(self, p, w, h):
        cx, cy = (w - 1) / 2, (h - 1) / 2
        found = wait_for(lambda: [b for b in atoms_in(p.shot())
                                  if abs(b[0] - cx) < 2 and abs(b[1] - cy) < 2],
                         what="the atom at the centre of %dx%d" % (w, h))
        return found[0]

    def test_resized_spheres_stay_round(self):
        p = self.start(["--keep-aspect"], sphere0=1.5)
        # 40 drawing units span the window's shorter side
        for w, h in [(1000, 800), (600, 900), (500, 500)]:
            with self.subTest(size=(w, h)):
                p.xdo("windowsize", p.wid, str(w), str(h))
                a = self.round_atom_at_centre(p, w, h)
                self.assertAlmostEqual(a[2] / a[3], 1.0, delta=0.06)
                self.assertAlmostEqual(a[2], 3.0 * min(w, h) / 40, delta=2.5)
        p.xdo("windowsize", p.wid, "900", "600")
        self.round_atom_at_centre(p, 900, 600)
        p.key("p")
        p.drawn()
        a = self.round_atom_at_centre(p, 900, 600)
        self.assertAlmostEqual(a[2] / a[3], 1.0, delta=0.08)

    def test_size_option(self):
        p = self.start(["--size", "700x400", "--keep-aspect"], sphere0=1.5)
        img = p.shot()
        self.assertEqual(img.shape[:2], (400, 700))
        a = self.round_atom_at_centre(p, 700, 400)
        self.assertAlmostEqual(a[2] / a[3], 1.0, delta=0.06)
        for bad in ["700", "700x", "50x400", "700x400x", "x400", "99999x400"]:
            with self.subTest(size=bad):
                q = self.start(["--size", bad], window=False)
                self.assertEqual(q.wait_exit(), 255)
                self.assertRegex(q.stderr(), r"^--size .* : needs WIDTHxHEIGHT, each 100 to 8192 "
                                             r"pixels\.\n$")

    def test_square_window_unchanged(self):
        # in the 500 x 500 window the options change no pixel, orthographic or perspective
        atoms = [(1, 0.0, 0.0, 0.0), (1, 0.094, 0.0, 0.0), (1, -0.3, 0.2, 0.1)]
        table = [[], ["--keep-aspect"], ["--size", "500x500"],
                 ["--keep-aspect", "--wheel-to-pointer", "--fps", "0"]]
        shots = []
        for args in table:
            with self.subTest(args=args):
                p = super().start(args, atoms=atoms, sphere0=1.0)
                pictures = [p.shot()]
                p.key("p")
                p.drawn()
                pictures.append(p.shot())
                p.stop()
                shots.append(pictures)
                for a, b in zip(shots[0], pictures):
                    self.assertTrue((a == b).all())

    def test_text_grows_with_the_window(self):
        log = os.path.join(self.dir, "hud.txt")
        p = self.start(["--hud", "--hud-log", "hud.txt", "--size", "1000x800"])

        def temperature_line():
            """The status line's second line, which stands still while paused (the
            first shows the frame rate)."""
            with open(log) as f:
                lines = [l[7:].rstrip("\n") for l in f if l.startswith("status ")]
            return lines[-4] if lines else None

        def right_end(img, rows):
            cols = white(img[rows[0]:rows[1], :]).any(axis=0).nonzero()[0]
            return cols.max() + 1

        # a fixed-width font 9 pixels a character, 17 a line, at 1000 x 800;
        # 8 and 14 at 500 x 500
        p.drawn()
        line = wait_for(temperature_line, what="a status line")
        self.assertTrue(line.startswith("T "), line)
        self.assertAlmostEqual(right_end(p.shot(), (21, 35)), 6 + 9 * len(line), delta=9)
        p.xdo("windowsize", p.wid, "500", "500")
        wait_for(lambda: p.shot().shape[:2] == (500, 500), what="the smaller window")
        p.drawn()
        line = temperature_line()
        self.assertAlmostEqual(right_end(p.shot(), (18, 29)), 6 + 8 * len(line), delta=8)
