"""View control: zoom, pan, projections, reset, shading, rotation with the
left button, and resizing the window."""

import numpy as np

from harness import ViewerCase, blobs, nearest, solid, wait_for, whole

PX = 12.5  # pixels per drawing unit in the default 500 x 500 view


def atoms(img):
    return blobs(whole(solid(img)))


class View(ViewerCase):
    def settle(self, p):
        p.drawn()
        return p.shot()

    def test_zoom_and_the_cell_indicator(self):
        p = self.start(sphere0=1.5)
        a = atoms(self.settle(p))[0]
        p.key("l")
        p.wait_err(r"^scale= 1\.500e\+00$")
        img = self.settle(p)
        b = atoms(img)[0]
        self.assertAlmostEqual(b[2] / a[2], 1.5, delta=0.08)
        # zoomed in, the yellow box keeps the reference size, the white one shrinks
        edge = [tuple(img[450, x]) for x in range(409, 417)]
        self.assertIn((255, 255, 0), edge)
        self.assertNotIn((255, 255, 255), edge)
        inner = [tuple(img[450, x]) for x in range(420, 430)]
        self.assertIn((255, 255, 255), inner)
        p.key("k")
        p.wait_err(r"^scale= 1\.000e\+00$")
        c = atoms(self.settle(p))[0]
        self.assertEqual(c[2], a[2])
        p.key("k")
        p.wait_err(r"^scale= 6\.667e-01$")
        img = self.settle(p)
        # zoomed out, the white box keeps the reference size, the yellow one shrinks
        self.assertIn((255, 255, 255), [tuple(img[450, x]) for x in range(409, 417)])
        self.assertIn((255, 255, 0), [tuple(img[450, x]) for x in range(418, 428)])

    def test_arrow_keys_pan_the_view_volume(self):
        p = self.start(sphere0=1.5)
        x0, y0 = atoms(self.settle(p))[0][:2]
        table = [("Right", -5, 0), ("Right", -10, 0), ("Up", -10, 5), ("Left", -5, 5),
                 ("Down", -5, 0)]
        for key, dx, dy in table:
            with self.subTest(key=key, dx=dx, dy=dy):
                p.key(key)
                want = (x0 + dx * PX, y0 + dy * PX)
                a = wait_for(lambda: [b for b in atoms(p.shot())
                                      if abs(b[0] - want[0]) < 2 and abs(b[1] - want[1]) < 2],
                             what="atom at %r" % (want,))
                self.assertEqual(len(a), 1)

    def test_projections_and_reset(self):
        # The eye 100 units away with a 60 degree field: 1.5 units become 6.5 px.
        p = self.start(atoms=[(1, 0.4, 0.0, 0.0)], sphere0=1.5, eye=(0.0, 0.0, 100.0))
        ortho = atoms(self.settle(p))[0]
        self.assertAlmostEqual(ortho[0], 249.5 + 6 * PX, delta=1)
        p.key("p")
        persp = atoms(self.settle(p))[0]
        self.assertAlmostEqual(persp[2], 13, delta=2)
        self.assertAlmostEqual(persp[0], 249.5 + 6 / 57.735 * 250, delta=1.5)
        # an arrow key in the perspective view pans nothing and returns to orthographic
        p.key("Right")
        self.assertEqual(atoms(self.settle(p))[0][:3], ortho[:3])
        p.key("p")
        self.settle(p)
        p.key("o")
        self.assertEqual(atoms(self.settle(p))[0][:3], ortho[:3])
        # the reset undoes zoom and pan, from the perspective view too
        p.key("l", "Up", "p", "i")
        self.assertEqual(atoms(self.settle(p))[0][:3], ortho[:3])

    def test_flat_and_smooth_shading(self):
        p = self.start(sphere0=3.0)

        def shades():
            img = self.settle(p)
            a = atoms(img)[0]
            x, y, w, h = int(a[0]), int(a[1]), a[2] // 2 - 2, a[3] // 2 - 2
            patch = img[y - h:y + h, x - w:x + w].reshape(-1, 3)
            return len({tuple(c) for c in patch})

        smooth = shades()
        p.key("w")
        p.wait_err("^ShadeMode = FLAT$")
        flat = shades()
        p.key("w")
        p.wait_err("^ShadeMode = SMOOTH$")
        self.assertLessEqual(flat, 32)  # one shade per polygon at most
        self.assertGreater(smooth, 4 * flat)
        self.assertEqual(shades(), smooth)

    def test_left_drag_turns_the_model_with_coarse_spheres(self):
        # Two atoms on the x axis; a horizontal offset turns the model about
        # (0, 0.5, 1) only, which never brings them in line with the viewer.
        p = self.start(atoms=[(1, -0.4, 0.0, 0.0), (1, 0.2, 0.0, 0.0)], sphere0=3.0)
        before = atoms(self.settle(p))
        self.assertEqual(len(before), 2)
        full = before[0][4]

        def moved(img):
            found = atoms(img)
            return len(found) == 2 and max(
                min(np.hypot(b[0] - c[0], b[1] - c[1]) for c in before) for b in found) > 10

        p.move(250, 250)
        p.press(1)
        p.move(262, 250)  # the model turns as long as the pointer stays off the press point
        wait_for(lambda: moved(p.shot()), what="the model to turn")
        p.move(250, 250)  # back at the press point: the turning stops
        p.drawn()
        held = p.save_shot("turning.png")
        p.release(1)
        p.drawn()
        after = p.save_shot("turned.png")
        turned = atoms(held)
        self.assertEqual(len(turned), 2)
        # while the button is held the spheres have 2 bands only
        for b in turned:
            self.assertLess(b[4], 0.8 * full)
        # released: the same view with full spheres, and the z axis in sight
        released = atoms(after)
        self.assertEqual(len(released), 2)
        for b in turned:
            c = nearest(released, b[0], b[1])
            self.assertAlmostEqual(b[0], c[0], delta=1.5)
            self.assertAlmostEqual(b[1], c[1], delta=1.5)
            self.assertGreater(c[4], 0.9 * full)
        yellow = np.all(after[:400, :400] == (255, 255, 0), axis=2)
        self.assertGreater(yellow.sum(), 10)

    def test_resize_stretches_the_picture(self):
        p = self.start(sphere0=1.5)
        p.xdo("windowsize", p.wid, "800", "500")
        a = wait_for(lambda: [b for b in atoms(p.shot()) if abs(b[0] - 399.5) < 2],
                     what="atom at the new centre")[0]
        self.assertAlmostEqual(a[2] / a[3], 1.6, delta=0.08)
