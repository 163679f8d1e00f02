"""Picking and dragging atoms with the right button."""

from harness import ViewerCase, blobs, nearest, picked, solid, wait_for

PX = 12.5  # pixels per drawing unit in the default view
CELL = 15.0  # drawing units per cell unit for a 1 nm cell


def steps(x0, y0, x1, y1, step=4):
    """Pointer positions from (x0, y0) to (x1, y1), at most step pixels apart."""
    n = max(1, int(max(abs(x1 - x0), abs(y1 - y0)) / step + 0.999))
    return [(round(x0 + (x1 - x0) * k / n), round(y0 + (y1 - y0) * k / n)) for k in range(1, n + 1)]


def centre(x, y):
    """Window pixel of the centre of an atom at cell coordinates (x, y)."""
    return 249.5 + x * CELL * PX, 249.5 - y * CELL * PX


class Pick(ViewerCase):
    def grab(self, p, x, y, highlighted=True):
        p.move(x, y)
        p.press(3)
        if not highlighted:
            p.drawn()
            return None
        return wait_for(lambda: blobs(picked(p.shot())), what="a picked atom")

    def drop(self, p):
        p.release(3)
        p.drawn()
        return p.shot()

    def test_drag_one_atom_then_run(self):
        p = self.start(atoms=[(1, 0.0, 0.0, 0.0), (1, 0.5, 0.5, 0.0)])
        self.grab(p, 250, 250)
        p.walk(steps(250, 250, 310, 230))
        held = wait_for(lambda: blobs(picked(p.shot())), what="picked atom")[0]
        self.assertAlmostEqual(held[0], 309.5, delta=2)
        self.assertAlmostEqual(held[1], 229.5, delta=2)
        img = self.drop(p)
        self.assertEqual(blobs(picked(img)), [])
        found = blobs(solid(img))
        self.assertEqual(len(found), 2)
        self.assertAlmostEqual(nearest(found, 310, 230)[0], 309.5, delta=2)
        other = nearest(found, *centre(0.5, 0.5))
        self.assertAlmostEqual(other[0], centre(0.5, 0.5)[0], delta=1)
        # the atom stays where it was dropped while the run goes on
        p.key("s")
        p.wait_err(r"^\(step/10\)5\(")
        a = nearest(blobs(solid(p.shot())), 310, 230)
        self.assertAlmostEqual(a[0], 309.5, delta=2)
        self.assertAlmostEqual(a[1], 229.5, delta=2)

    def test_group_drag_moves_every_member_by_one_vector(self):
        atoms = [(1, 0.0, 0.0, 0.0), (1, 0.4, 0.3, 0.0), (1, -0.5, 0.4, 0.0)]
        p = self.start(atoms=atoms, groups=[[1, 2]])
        p.key("h")
        self.grab(p, 250, 250)
        self.assertEqual(len(wait_for(lambda: len(blobs(picked(p.shot()))) == 2 and
                                      blobs(picked(p.shot())), what="the group lit")), 2)
        p.walk(steps(250, 250, 290, 270))
        img = self.drop(p)
        found = blobs(solid(img))
        self.assertEqual(len(found), 3)
        for (x, y), moved in [(centre(0, 0), True), (centre(0.4, 0.3), True),
                              (centre(-0.5, 0.4), False)]:
            want = (x + 40, y + 20) if moved else (x, y)
            b = nearest(found, *want)
            self.assertAlmostEqual(b[0], want[0], delta=2)
            self.assertAlmostEqual(b[1], want[1], delta=2)
        # in group mode an atom of no group moves alone (and is not highlighted)
        x, y = centre(-0.5, 0.4)
        self.grab(p, round(x), round(y), highlighted=False)
        p.walk(steps(round(x), round(y), round(x), round(y) + 40))
        found = blobs(solid(self.drop(p)))
        self.assertAlmostEqual(nearest(found, x, y + 40)[1], y + 40, delta=2)
        self.assertAlmostEqual(nearest(found, 290, 270)[0], 289.5, delta=2)

    def test_sweep_from_empty_space_and_the_drag_limit(self):
        p = self.start()
        # The press is on empty space; the sweep picks the atom on its way. The
        # pointer is then 84 px (6.7 view units) from the press, beyond the
        # 0.75 units a frame allows: the atom follows only from there on.
        p.move(150, 250)
        p.press(3)
        p.walk(steps(150, 250, 300, 250))
        img = self.drop(p)
        a = blobs(solid(img))[0]
        self.assertAlmostEqual(a[0], 249.5 + (300 - 234), delta=3)
        # A pointer faster than the limit leaves the atom behind.
        x0 = round(a[0])
        self.grab(p, x0, 250)
        p.move(x0 + 30, 250)
        p.drawn()
        held = blobs(picked(p.shot()))[0]
        self.assertAlmostEqual(held[0], a[0], delta=1)
        p.walk(steps(x0 + 30, 250, x0 + 50, 250))
        self.assertAlmostEqual(blobs(solid(self.drop(p)))[0][0], a[0] + 20, delta=2)

    def test_the_atom_nearest_to_the_viewer_is_picked(self):
        # Three atoms in a stack along the line of sight, slightly apart in x,
        # listed near, far, middle: a pick that compares each hit only with the
        # one before it would take the middle one.
        atoms = [(1, 0.5 / CELL, 0.0, 0.25), (1, -0.5 / CELL, 0.0, -0.25), (1, 0.0, 0.0, 0.0)]
        p = self.start(atoms=atoms)
        self.grab(p, 250, 250)
        p.walk(steps(250, 250, 250, 340))
        found = blobs(solid(self.drop(p)))
        moved = nearest(found, 250, 340)
        self.assertAlmostEqual(moved[1], 339.5, delta=2)
        self.assertAlmostEqual(moved[0], 249.5 + 0.5 * PX, delta=1.5)

    def test_picking_follows_the_perspective_picture(self):
        p = self.start(atoms=[(1, 0.6, 0.0, 0.0)], eye=(0.0, 0.0, 100.0))
        p.key("p")
        p.drawn()
        seen = blobs(solid(p.shot()))[0]
        self.assertAlmostEqual(seen[0], 249.5 + 9 / 57.735 * 250, delta=1.5)
        self.grab(p, round(seen[0]), 250)
        # the drag returns the view to the orthographic projection
        held = blobs(picked(p.shot()))[0]
        self.assertAlmostEqual(held[0], 249.5 + 9 * PX, delta=1.5)
        self.drop(p)
