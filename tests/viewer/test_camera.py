"""Camera conveniences: the mouse wheel zooms as l and k do, and f brings a
structure that has drifted out of view back into the window."""

from harness import ViewerCase, blobs, solid, whole

PX = 12.5  # pixels per drawing unit in the default view


class Camera(ViewerCase):
    def test_wheel_zooms_as_l_and_k(self):
        p = self.start(atoms=[(1, 0.0, 0.0, 0.0)])
        r0 = blobs(solid(p.shot()))[0][2]
        at = len(p.err_lines())
        p.xdo("click", "4")  # away from the user
        p.wait_err(r"^scale= 1\.500e\+00$", after=at)
        p.drawn()
        self.assertAlmostEqual(blobs(solid(p.shot()))[0][2] / r0, 1.5, delta=0.08)
        p.xdo("click", "5")
        p.wait_err(r"^scale= 1\.000e\+00$", after=at + 1)
        p.xdo("click", "5")
        p.wait_err(r"^scale= 6\.667e-01$", after=at + 2)

    def test_fit_finds_a_structure_that_drifted_away(self):
        # Three unbonded atoms, 3 A and more apart, flying off at 50 km/s.
        atoms = [(1, -0.05, 0.0, 0.0), (1, 0.0, 0.04, 0.0), (1, 0.06, -0.03, 0.02)]
        p = self.start(atoms=atoms, velocities=[(5e4, 2e4, 0.0)] * 3, cell=(1e-8, 1e-8, 1e-8),
                       dt=2e-15, sphere0=0.8)
        # turned, so the fit has to work in the rotated frame
        p.press(1)
        p.move(300, 280)
        p.drawn()
        p.move(250, 250)
        p.release(1)
        p.key("s")
        p.wait_err(r"^\(step/10\)60\(")
        p.key("z")
        p.drawn()
        self.assertEqual(blobs(whole(solid(p.shot()))), [])  # out of the window
        at = len(p.err_lines())
        p.key("f")
        p.wait_err(r"^\(Fit view: 3 atoms, scale=", after=at)
        p.drawn()
        img = p.save_shot("fitted.png")
        found = blobs(whole(solid(img)))
        self.assertEqual(len(found), 3, found)
        for x, y, w, h, _ in found:
            self.assertTrue(10 < x - w / 2 and x + w / 2 < 490, (x, w))
            self.assertTrue(10 < y - h / 2 and y + h / 2 < 490, (y, h))
        # the structure fills most of the window
        xs = [b[0] for b in found]
        ys = [b[1] for b in found]
        self.assertGreater(max(max(xs) - min(xs), max(ys) - min(ys)), 200)
