"""Inserting atoms with the middle button."""

import re

from harness import ViewerCase, blobs, nearest, solid, wait_for, whole

FLOAT = r"-?\d\.\d{6}e[+-]\d\d"


class Insert(ViewerCase):
    def insert(self, p, x, y):
        """Middle click at (x, y); checks that an atom appears centred under the
        pointer where there was none, and returns the nine lines printed."""
        p.move(x, y)
        p.drawn()
        before = whole(solid(p.shot()))
        self.assertFalse(before[y - 8:y + 9, x - 8:x + 9].any(), "an atom was there already")
        n = len(p.err_lines())
        p.xdo("click", "2")
        wait_for(lambda: len(p.err_lines()) >= n + 9, what="the nine insertion lines")
        p.drawn()
        a = nearest(blobs(whole(solid(p.shot())) & ~before), x + 0.5, y + 0.5)
        self.assertAlmostEqual(a[0], x + 0.5, delta=1.5)
        self.assertAlmostEqual(a[1], y + 0.5, delta=1.5)
        return p.err_lines()[n:n + 9]

    def test_nine_lines_and_the_atom_under_the_pointer(self):
        p = self.start(atoms=[(1, -0.6, -0.6, 0.0)], velocities=[(300.0, 0.0, 0.0)], dt=1e-17)
        lines = self.insert(p, 350, 150)
        self.assertEqual(lines[:2], ["350 150", "3.500000e+02 1.500000e+02"])
        for k in (2, 3):
            self.assertRegex(lines[k], "^%s %s$" % (FLOAT, FLOAT))
        for k in (6, 7, 8):
            self.assertRegex(lines[k], "^%s %s %s$" % (FLOAT, FLOAT, FLOAT))
        self.assertEqual(lines[4:6], ["(Nmole)2", "(Nshow)2"])
        # the pixel's centre, 40 units across the view, on the plane z = 0
        xv, yv = (-20 + 40 * 350.5 / 500), (20 - 40 * 150.5 / 500)
        got = [float(v) for v in lines[2].split()]
        self.assertAlmostEqual(got[0], xv, places=4)
        self.assertAlmostEqual(got[1], yv, places=4)
        got = [float(v) for v in lines[8].split()]
        for g, w in zip(got, (xv / 15, yv / 15, 0.0)):
            self.assertAlmostEqual(g, w, places=5)
        # the new atom is at rest: the same kinetic energy over twice the atoms
        t0 = p.temps()[-1][2]
        p.key("s")
        p.wait_err(r"^\(step/10\)3\(")
        self.assertAlmostEqual(p.temps()[-1][2], t0 / 2, delta=1e-3 * t0)

    def test_under_the_pointer_in_every_view_and_mode(self):
        p = self.start(atoms=[(1, -0.8, -0.8, 0.0)], sphere0=0.5, eye=(10.0, 20.0, 60.0))
        count = 1
        table = [
            ((), (330, 160)),
            (("h",), (180, 120)),          # group mode
            (("g", "l", "rotate"), (320, 340)),
            (("Right", "Up"), (120, 300)),
            (("p",), (300, 200)),
        ]
        for keys, (x, y) in table:
            with self.subTest(keys=keys):
                for k in keys:
                    if k == "rotate":
                        p.move(250, 250)
                        p.press(1)
                        p.move(262, 240)
                        p.drawn()  # turned by at least one frame
                        p.move(250, 250)
                        p.release(1)
                    else:
                        p.key(k)
                lines = self.insert(p, x, y)
                count += 1
                self.assertEqual(lines[4], "(Nmole)%d" % count)
                if "rotate" in keys:
                    z = float(lines[8].split()[2])
                    self.assertNotAlmostEqual(z, 0.0, places=3)

    def test_insertion_beyond_200_is_refused(self):
        grid = [(1, 0.15 * (i % 6) - 0.4, 0.15 * (i // 6 % 6) - 0.4, 0.15 * (i // 36) - 0.4)
                for i in range(199)]
        table = [
            ("atoms", dict(atoms=grid, cell=(2e-9, 2e-9, 2e-9)), 1,
             "(New atom refused: Nmole=200, Nshow=200; at most 200 each.)"),
            ("shown", dict(atoms=[(1, 0.0, 0.0, 0.0)] * 1 + [(1, 0.5, 0.5, 0.0)],
                           show=[0] * 199 + [1]), 0,
             "(New atom refused: Nmole=2, Nshow=200; at most 200 each.)"),
        ]
        for name, model, accepted, refusal in table:
            with self.subTest(limit=name):
                p = self.start(**model)
                for _ in range(accepted):
                    self.assertEqual(self.insert(p, 480, 20)[4:6], ["(Nmole)200", "(Nshow)200"])
                n = len(p.err_lines())
                p.click(2, 470, 30)
                p.wait_err(re.escape(refusal), after=n)
                p.drawn()
                self.assertEqual(p.err_lines()[n:], [refusal])
                p.key("Escape")
                self.assertEqual(p.wait_exit(), 0)
                p.stop()

    def test_no_point_under_the_pointer_refuses_the_insertion(self):
        # An eye point at the cell centre (param without one) leaves the
        # perspective view without any point under the pointer.
        p = self.start(eye=(0.0, 0.0, 0.0))
        p.key("p")
        p.drawn()
        n = len(p.err_lines())
        p.click(2, 300, 200)
        refusal = "(New atom refused: no point under the pointer in this view.)"
        p.wait_err(re.escape(refusal), after=n)
        p.drawn()
        self.assertEqual(p.err_lines()[n:], [refusal])
        p.key("o")
        self.assertEqual(self.insert(p, 300, 200)[4], "(Nmole)2")
