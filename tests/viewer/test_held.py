"""--hud-held: a ring on each atom the right button holds, dragged or on the spring."""

from harness import ViewerCase, blobs, picked, wait_for, whole


def cyan(img):
    r, g, b = img[..., 0], img[..., 1], img[..., 2]
    return (r < 60) & (g > 200) & (b > 200)


class Held(ViewerCase):
    def test_held_atoms_are_ringed(self):
        # two atoms of one group 6 A apart: group mode rings both
        atoms = [(2, -0.2, 0.0, 0.0), (2, 0.2, 0.0, 0.0)]
        left, right = (212, 250), (287, 250)
        table = [
            (["--hud-held"], [], [left]),
            (["--hud-held"], ["m"], [left]),
            (["--hud-held"], ["h"], [left, right]),
            ([], [], []),  # without the option: no marks
        ]
        for args, keys, ringed in table:
            with self.subTest(args=args, keys=keys):
                p = self.start(atoms=atoms, groups=[[1, 2]], sphere0=1.5, args=args)
                if keys:
                    p.key(*keys)
                p.drawn()
                self.assertFalse(cyan(p.shot()).any())
                p.move(*left)
                p.press(3)
                wait_for(lambda: blobs(whole(picked(p.shot()))), what="the picked atom")
                p.drawn()
                img = p.shot()
                ring = cyan(img)
                for x, y in (left, right):
                    near = ring[y - 18:y + 19, x - 18:x + 19].sum()
                    if (x, y) in ringed:
                        self.assertGreater(near, 100, (x, y))
                    else:
                        self.assertEqual(near, 0, (x, y))
                if not ringed:
                    self.assertFalse(ring.any())
                p.release(3)
                p.drawn()
                self.assertFalse(cyan(p.shot()).any())
                p.stop()
