"""Pulling with a spring (m): the right button tethers the picked atom to the
pointer while the run goes on, a line shows the tether, and the release lets
the atom go. j and J set the stiffness."""

from harness import ViewerCase, blobs, picked, solid, wait_for

PX = 12.5  # pixels per drawing unit in the default view
CELL = 15.0  # drawing units per cell unit for a 1 nm cell


def tether(img):
    """Pixels of the unlit cyan tether line (0.2, 1, 1)."""
    r, g, b = img[..., 0], img[..., 1], img[..., 2]
    return (r < 120) & (g > 200) & (b > 200)


def steps(x0, y0, x1, y1, step=3):
    n = max(1, int(max(abs(x1 - x0), abs(y1 - y0)) / step + 0.999))
    return [(round(x0 + (x1 - x0) * k / n), round(y0 + (y1 - y0) * k / n)) for k in range(1, n + 1)]


class Spring(ViewerCase):
    def test_pull_hold_and_release(self):
        # Two atoms 7 A apart, far beyond each other's reach; the thermostat at
        # 0 K takes out the energy the spring puts in, so the pulled atom
        # settles where the spring holds it.
        p = self.start(atoms=[(1, 0.0, 0.0, 0.0), (1, -0.5, 0.5, 0.0)], iprob=1, temp=0.0,
                       sphere0=0.6)
        at = len(p.err_lines())
        p.key("m", "J", "J", "j", "J", "J")
        wait_for(lambda: len(p.err_lines()) >= at + 6, what="the mode and stiffness lines")
        self.assertEqual(p.err_lines()[at:at + 6], [
            "(Right button pulls with a spring: stiffness  1.000e+00 eV/A^2.)",
            "(Spring stiffness  2.000e+00 eV/A^2.)", "(Spring stiffness  4.000e+00 eV/A^2.)",
            "(Spring stiffness  2.000e+00 eV/A^2.)", "(Spring stiffness  4.000e+00 eV/A^2.)",
            "(Spring stiffness  8.000e+00 eV/A^2.)"])

        # Paused: the press picks the atom, the pointer runs ahead, the line shows the tether.
        p.move(250, 250)
        p.press(3)
        wait_for(lambda: blobs(picked(p.shot())), what="the picked atom")
        p.walk(steps(250, 250, 310, 310))
        img = p.shot()
        line = tether(img)
        self.assertGreater(line[265:295, 265:295].sum(), 30)  # along the diagonal
        self.assertEqual(line[:, :240].sum() + line[:240, :].sum(), 0)
        held = blobs(picked(img))[0]
        self.assertAlmostEqual(held[0], 249.5, delta=1.5)  # no step taken: not moved
        p.wait_err(r"^\(Spring pulls atom 0: stiffness  8\.000e\+00 eV/A\^2\.\)$", after=at)

        # Running: the atom goes to the pointer and stays there while held.
        p.xdo("key", "s")  # --clearmodifiers would let go of the button
        p.wait_err(r"^\(step/10\)30\(")
        p.walk(steps(310, 310, 330, 290))
        now = p.temps()[-1][1]
        p.wait_err(r"^\(step/10\)%d\(" % (now + 30))
        img = p.save_shot("held.png")
        held = blobs(picked(img))[0]
        self.assertAlmostEqual(held[0], 329.5, delta=3)
        self.assertAlmostEqual(held[1], 289.5, delta=3)
        # the other atom felt nothing
        other = [b for b in blobs(solid(p.shot())) if b[0] < 200]
        self.assertAlmostEqual(other[0][0], 249.5 - 0.5 * CELL * PX, delta=1.5)

        # Released: the pointer goes on alone.
        n = len(p.err_lines())
        p.release(3)
        p.wait_err(r"^\(Spring released\.\)$", after=n)
        p.walk(steps(330, 290, 400, 330, step=10))
        p.drawn(10)
        img = p.shot()
        self.assertEqual(tether(img).sum(), 0)
        found = [b for b in blobs(solid(img)) if b[0] > 200]
        self.assertAlmostEqual(found[0][0], 329.5, delta=3)
        self.assertAlmostEqual(found[0][1], 289.5, delta=3)

        # Back to dragging: the right button moves the atom directly again.
        at = len(p.err_lines())
        p.key("z", "m")
        p.wait_err(r"^\(Right button drags\.\)$", after=at)

    def test_group_pulled_by_its_centre(self):
        # Two unbonded atoms 2.5 A apart in one group: in group mode the spring
        # takes the group's centre to the pointer, both atoms moving alike.
        d = 0.25 * CELL * PX  # their distance in pixels
        p = self.start(atoms=[(1, 0.0, 0.0, 0.0), (1, 0.25, 0.0, 0.0), (1, -0.6, 0.6, 0.0)],
                       groups=[[1, 2]], iprob=1, temp=0.0, sphere0=0.6)
        p.key("h", "m", "J", "J", "J", "s")
        p.wait_err(r"^\(step/10\)3\(")
        p.move(250, 250)
        p.press(3)
        p.wait_err(r"^\(Spring pulls group 1 by its centre: stiffness  8\.000e\+00 eV/A\^2\.\)$")
        p.walk(steps(250, 250, 300, 320))
        now = p.temps()[-1][1]
        p.wait_err(r"^\(step/10\)%d\(" % (now + 30))
        found = sorted(blobs(picked(p.shot())))
        self.assertEqual(len(found), 2, found)
        self.assertAlmostEqual((found[0][0] + found[1][0]) / 2, 299.5, delta=3)
        self.assertAlmostEqual(found[1][0] - found[0][0], d, delta=2)
        for b in found:
            self.assertAlmostEqual(b[1], 319.5, delta=3)
        p.release(3)
