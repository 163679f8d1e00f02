"""What a frame shows: lit atoms, bonds, axes, the cell indicator, and the
stress ellipsoids."""

import os

import numpy as np
from PIL import Image

from harness import ViewerCase, blobs, nearest, solid, wait_for, warm

BLACK = (0, 0, 0)


def near(pixel, rgb, tol=8):
    return all(abs(int(p) - c) <= tol for p, c in zip(pixel, rgb))


def lit_colour(rgba, k=1.0):
    """Shade of a front face: the 0.14 ambient floor plus the Lambert term, clamped."""
    return tuple(min(255, round(255 * (0.14 + k * c))) for c in rgba[:3])


COLSET1 = (0.8, 0.7, 0.5)
COLSET4 = (1.0, 0.3, 0.8)


class Frame(ViewerCase):
    def test_atom_axes_and_cell_indicator(self):
        p = self.start(atoms=[(1, 0.0, 0.0, 0.0)], sphere0=1.5)
        img = p.save_shot("plain.png")
        for x, y in [(0, 0), (499, 0), (0, 499), (120, 380)]:
            self.assertEqual(tuple(img[y, x]), BLACK)
        # the atom faces the viewer at the window centre
        self.assertTrue(near(img[249, 249], lit_colour(COLSET1), 6), img[249, 249])
        atom = nearest(blobs(solid(img)), 250, 250)
        self.assertAlmostEqual(atom[0], 249.5, delta=1.5)
        self.assertAlmostEqual(atom[2], 37, delta=2)  # 2 x 1.5 units at 12.5 px a unit
        # towards the outline the shade falls to the floor of 0.14
        row = img[249, 200:250]
        rim = [px for px in row if px.max() > 20][0]
        self.assertLess(rim.max(), 75, row)
        # x axis red to the right, y axis blue upwards, drawn unlit
        self.assertIn((255, 0, 0), [tuple(img[y, 400]) for y in range(247, 253)])
        self.assertIn((0, 0, 255), [tuple(img[100, x]) for x in range(247, 253)])
        # the cell indicator near the lower right corner: its half-size is
        # 0.2 of the cell, 3 units, around (16, -16)
        column = [tuple(img[y, x]) for x in range(410, 416) for y in (430, 450, 470)]
        self.assertIn((255, 255, 255), column)
        self.assertEqual(tuple(img[450, 450]), BLACK)

    def test_bonds_drawn_also_to_atoms_not_shown(self):
        # a dimer 1.4 A long, one of its atoms left out of the show list
        p = self.start(atoms=[(1, -0.07, 0.4, 0.0), (1, 0.07, 0.4, 0.0)], sphere0=0.3, show=[0])
        img = p.save_shot("bond.png")
        line = (204, 178, 128)  # colset1 unlit
        for x in (245, 256, 261):
            self.assertTrue(any(near(img[y, x], line, 3) for y in range(172, 179)), x)
        shown = blobs(warm(img), min_pixels=10)
        self.assertEqual(len(shown), 1)
        self.assertAlmostEqual(shown[0][0], 237, delta=3)

    def test_stress_ellipsoids(self):
        # A copper atom held by six copper neighbours at distances beyond the
        # potential's minimum: all three principal stresses positive. The
        # neighbour in front of it is not shown.
        a = [(4, 0.0, 0.0, 0.0), (4, 0.40, 0.0, 0.0), (4, -0.40, 0.0, 0.0),
             (4, 0.0, 0.42, 0.0), (4, 0.0, -0.42, 0.0), (4, 0.0, 0.0, 0.44),
             (4, 0.0, 0.0, -0.44)]
        p = self.start(atoms=a, show=[0, 1, 2, 3, 4], sphere0=1.0, stress0=1e10, dt=1e-19)
        # before the first stress sample the tensors are zero: plain spheres
        p.key("u")
        p.wait_err("^Atomic Stress On$")
        p.drawn()
        img = p.save_shot("zero-stress.png")
        found = blobs(solid(img[:400, :400]))
        self.assertEqual(len(found), 5, found)
        self.assertTrue(all(abs(b[2] - 25) <= 3 and abs(b[3] - 25) <= 3 for b in found), found)
        p.key("s")
        p.wait_err(r"^\(step/10\)4\(")
        p.key("z")
        p.wait_err(r"^\(Calculation stops\.\)$")
        p.drawn()
        img = p.save_shot("stress.png")
        self.assertTrue(near(img[249, 249], lit_colour(COLSET4), 10), img[249, 249])
        # the neighbour on the x axis is pulled along x: wider than high, in colset1
        right = nearest(blobs(solid(img)), 250 + 75, 250)
        self.assertGreater(right[2], right[3] + 4, right)
        p.key("u")
        p.wait_err("^Atomic Stress Off$")
        p.drawn()
        img = p.shot()
        self.assertTrue(near(img[249, 249], lit_colour(COLSET1), 6), img[249, 249])
        right = nearest(blobs(solid(img)), 250 + 75, 250)
        self.assertLessEqual(abs(right[2] - right[3]), 2, right)

    def test_c_saves_the_window(self):
        p = self.start(atoms=[(1, 0.3, -0.2, 0.0)], sphere0=1.5)
        shot = p.shot()
        p.key("c")
        p.key("c")
        names = ["Write image name : image001.tif", "Write image name : image002.tif"]
        wait_for(lambda: p.stdout().splitlines()[3:] == names, what="the capture lines")
        with Image.open(os.path.join(self.dir, "image001.tif")) as tif:
            img = np.asarray(tif.convert("RGB")).astype(int)
        self.assertEqual(img.shape, (500, 500, 3))
        self.assertTrue(np.array_equal(img, shot))
