"""Periodic cells: bonds across a periodic face drawn by their minimum image,
the neighbouring images (I), and the cell drawn with the legend."""

import itertools

import numpy as np
from scipy import ndimage

from harness import ViewerCase

PX = 12.5  # pixels per drawing unit in the default 500 x 500 view
DU = 1.5e10  # drawing units per metre
BOND = (204, 179, 128)  # colset1 (0.8, 0.7, 0.5), unlit


def content(img):
    """Atoms and bonds, faded or not: colour in every channel, unlike the pure axis colours."""
    return (img.max(axis=2) > 20) & (img.min(axis=2) > 8)


def bondpixels(img, tol=3):
    return np.all(np.abs(img - np.array(BOND)) <= tol, axis=2)


def graphene(nx, ny):
    """A periodic sheet of nx x ny rectangular cells (4 atoms, 2.46 x 4.26 A,
    bond 1.42 A) in the x-y plane: atoms in cell units, and the cell in m."""
    a, b = 2.46, 4.26
    basis = [(0.0, 0.0), (a / 2, b / 6), (a / 2, b / 2), (0.0, 2 * b / 3)]
    lx, ly = nx * a, ny * b
    atoms = []
    for i, j in itertools.product(range(nx), range(ny)):
        for bx, by in basis:
            # off the faces by a quarter of a bond, so no atom sits on one
            x = (i * a + bx + a / 4) % lx - lx / 2
            y = (j * b + by + b / 12) % ly - ly / 2
            atoms.append((1, x / lx, y / lx, 0.0))
    return atoms, (lx * 1e-10, ly * 1e-10, 25e-10)


def diamond(n):
    """A periodic diamond crystal of n x n x n cubic cells (a = 3.567 A, bond 1.545 A)."""
    a = 3.567
    fcc = [(0, 0, 0), (0, .5, .5), (.5, 0, .5), (.5, .5, 0)]
    basis = fcc + [(x + .25, y + .25, z + .25) for x, y, z in fcc]
    L = n * a
    atoms = []
    for cell in itertools.product(range(n), repeat=3):
        for b in basis:
            p = [((c + bb) * a + 0.3) % L - L / 2 for c, bb in zip(cell, b)]
            atoms.append((1, p[0] / L, p[1] / L, p[2] / L))
    return atoms, (L * 1e-10, L * 1e-10, L * 1e-10)


def minimage(d, L):
    if d < -L / 2:
        d += L
    if d > L / 2:
        d -= L
    return d


def segments(atoms, cell, reach=2.0e-10):
    """Window-pixel segments from every atom to its bonded partners' nearest images,
    in the default orthographic view looking down z."""
    cx = cell[0]
    L = [c / cx for c in cell]
    out = []
    for (_, *p), (_, *q) in itertools.combinations(atoms, 2):
        d = [minimage(b - a, l) for a, b, l in zip(p, q, L)]
        if sum((c * cx) ** 2 for c in d) >= reach ** 2:
            continue
        for s, e in ((p, [a + c for a, c in zip(p, d)]), (q, [b - c for b, c in zip(q, d)])):
            out.append([(249.5 + v[0] * cx * DU * PX, 249.5 - v[1] * cx * DU * PX) for v in (s, e)])
    return out


def distance_to(segs, shape):
    """Every pixel's distance to the nearest segment."""
    ys, xs = np.mgrid[0:shape[0], 0:shape[1]]
    best = np.full(shape, np.inf)
    for (x0, y0), (x1, y1) in segs:
        dx, dy = x1 - x0, y1 - y0
        t = np.clip(((xs - x0) * dx + (ys - y0) * dy) / max(dx * dx + dy * dy, 1e-9), 0, 1)
        best = np.minimum(best, np.hypot(xs - (x0 + t * dx), ys - (y0 + t * dy)))
    return best


class Periodic(ViewerCase):
    def test_no_bond_line_crosses_the_cell(self):
        atoms, cell = graphene(4, 3)
        p = self.start(atoms=atoms, cell=cell, pbc=(0, 0, 1), sphere0=0.4)
        img = p.save_shot("sheet.png")
        lab, n = ndimage.label(bondpixels(img), structure=np.ones((3, 3)))
        self.assertGreater(n, 40)
        longest = 1.42 * 1.5 * PX  # a whole bond, end to end
        for k in range(1, n + 1):
            ys, xs = np.nonzero(lab == k)
            self.assertLessEqual(np.hypot(np.ptp(xs), np.ptp(ys)), longest + 2)
        # every drawn bond pixel lies on a bond to a nearest image
        far = distance_to(segments(atoms, cell), img.shape[:2]) > 2.5
        self.assertEqual(int((bondpixels(img) & far).sum()), 0)

    def test_periodic_diamond(self):
        atoms, cell = diamond(2)
        p = self.start(atoms=atoms, cell=cell, pbc=(0, 0, 0), sphere0=0.3)
        img = p.save_shot("diamond.png")
        bonds = bondpixels(img)
        self.assertGreater(int(bonds.sum()), 500)
        far = distance_to(segments(atoms, cell), img.shape[:2]) > 2.5
        self.assertEqual(int((bonds & far).sum()), 0)

    def test_images_and_the_cell(self):
        atoms, cell = graphene(4, 3)
        p = self.start(atoms=atoms, cell=cell, pbc=(0, 0, 1), sphere0=0.4)
        hx = cell[0] / 2 * DU * PX
        hy = cell[1] / 2 * DU * PX
        outside = np.ones((500, 500), bool)
        outside[int(249.5 - hy) - 8:int(249.5 + hy) + 9, int(249.5 - hx) - 8:int(249.5 + hx) + 9] = 0
        outside[400:, 400:] = 0  # the cell indicator
        plain = p.shot()
        self.assertEqual(int(content(plain)[outside].sum()), 0)

        # the eight neighbouring cells, at a third of the brightness
        p.key("I")
        p.wait_err(r"^\(Periodic images shown\.\)$")
        p.drawn()
        img = p.save_shot("images.png")
        faded = content(img) & (img.max(axis=2) < 110) & outside
        self.assertEqual(int((content(img) & (img.max(axis=2) >= 110))[outside].sum()), 0)
        for sx, sy in itertools.product((-1, 0, 1), repeat=2):
            if (sx, sy) == (0, 0):
                continue
            cx, cy = 249.5 + 2 * sx * hx, 249.5 - 2 * sy * hy
            box = faded[max(0, int(cy - hy)):int(cy + hy), max(0, int(cx - hx)):int(cx + hx)]
            self.assertGreater(int(box.sum()), 200, (sx, sy))
        p.key("I")
        p.wait_err(r"^\(Periodic images hidden\.\)$")
        p.drawn()
        np.testing.assert_array_equal(p.shot(), plain)

        # the legend draws the cell's outline in grey
        p.key("v")
        p.drawn()
        img = p.save_shot("cell.png")
        grey = np.all(np.abs(img - 140) <= 2, axis=2)
        for x in (249.5 - hx, 249.5 + hx):
            self.assertGreater(int(grey[300:340, int(x) - 1:int(x) + 2].sum()), 30, x)
        for y in (249.5 - hy, 249.5 + hy):
            self.assertGreater(int(grey[int(y) - 1:int(y) + 2, 200:240].sum()), 30, y)


if __name__ == "__main__":
    import unittest
    unittest.main()
