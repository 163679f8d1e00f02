"""Interaction beyond the original: a right-button drag that moves the atom
the same under every frame-rate cap, the trackball (R) and the wheel's zoom
towards the pointer (--wheel-to-pointer)."""

import os

from harness import ViewerCase, blobs, nearest, solid, wait_for, whole

PX = 12.5  # pixels per drawing unit in the default view
CAPS = [(0, "(Frame rate: no cap.)")] + [
    (n, "(Frame rate: at most %d frames per second.)" % n) for n in (60, 30, 10, 2)]


def atoms(img):
    return blobs(whole(solid(img)))


def at(p, x, y, tol=2.0):
    """Waits until an atom is drawn with its centre at window pixel (x, y)."""
    return wait_for(lambda: [b for b in atoms(p.shot())
                             if abs(b[0] - x) <= tol and abs(b[1] - y) <= tol],
                    what="an atom at (%g, %g)" % (x, y))[0]


class Interact(ViewerCase):
    def test_drag_under_every_cap(self):
        p = self.start(sphere0=1.5)
        x = 250
        for k, (fps, line) in enumerate(CAPS):
            with self.subTest(cap=fps):
                if fps:
                    n = len(p.err_lines())
                    p.key("r")
                    p.wait_err("^" + line.replace("(", r"\(").replace(")", r"\)")
                               .replace(".", r"\.") + "$", after=n)
                p.move(x, 250)
                p.press(3)
                # 60 pixels in 4-pixel steps: without a cap a frame at each
                # (a frame's motion beyond 9 pixels is dropped, as it always
                # was); under a cap at 100 pixels a second, whatever the frames
                points = [(x + d, 250) for d in range(4, 61, 4)]
                if fps:
                    p.path(points, pause=0.04)
                else:
                    p.walk(points)
                p.release(3)
                x += 60
                at(p, x - 0.5, 249.5)
            # back where it came from, for the next cap
            p.move(x, 250)
            p.press(3)
            p.walk([(x - d, 250) for d in range(4, 61, 4)])
            p.release(3)
            x -= 60
            at(p, x - 0.5, 249.5)

    def test_too_fast_without_a_cap_is_counted(self):
        # without a cap a frame's move beyond 9 pixels is dropped, as it always
        # was; the status line says so while the button is held
        p = self.start(["--hud", "--hud-log", "hud.txt"], sphere0=1.5)
        p.move(250, 250)
        p.press(3)
        p.drawn()
        p.move(300, 250)  # 50 pixels in one frame
        p.drawn()
        with open(os.path.join(self.dir, "hud.txt")) as f:
            status = [l for l in f if l.startswith("status ") and " atoms  " in l]
        self.assertIn("  drag single, 1 moves dropped  ", status[-1])
        p.release(3)
        at(p, 249.5, 249.5)

    def test_trackball(self):
        # an atom in front of the centre, 4.5 drawing units towards the viewer
        p = self.start(atoms=[(1, 0.0, 0.0, 0.3)], sphere0=1.5)
        at(p, 249.5, 249.5)
        n = len(p.err_lines())
        p.key("R")
        p.wait_err(r"^\(Left button: trackball, the model follows the pointer\.\)$", after=n)
        p.move(200, 250)
        p.press(1)
        # 100 pixels right: 36 degrees about the screen's y axis (half a turn a window)
        p.path([(200 + d, 250) for d in range(5, 101, 5)], pause=0.02)
        p.drawn()
        p.release(1)
        a = at(p, 249.5 + 4.5 * 0.587785 * PX, 249.5)
        # the pointer at rest: the model rests too
        p.drawn()
        self.assertAlmostEqual(at(p, a[0], a[1], tol=0.5)[0], a[0], delta=0.5)
        # a drag down turns it down
        p.press(1)
        p.path([(300, 250 + d) for d in range(5, 51, 5)], pause=0.02)
        p.drawn()
        p.release(1)
        at(p, a[0], 249.5 + 4.5 * 0.809017 * 0.309017 * PX)
        # the reset key undoes it; R again gives back turning by the offset
        p.key("i")
        at(p, 249.5, 249.5)
        p.key("R")
        p.wait_err(r"^\(Left button: turning by the pointer's offset from the press\.\)$")

    def test_wheel_to_pointer(self):
        table = [([], 249.5 + 6 * PX * 1.5), (["--wheel-to-pointer"], 249.5 + 6 * PX)]
        for args, want in table:
            with self.subTest(args=args):
                p = self.start(args, atoms=[(1, 0.4, 0.0, 0.0)], sphere0=1.5)
                before = at(p, 249.5 + 6 * PX, 249.5)
                p.move(325, 250)
                p.xdo("click", "4")  # away from the user: zoom in
                p.wait_err(r"^scale= 1\.500e\+00$")
                after = at(p, want, 249.5)
                self.assertAlmostEqual(after[2] / before[2], 1.5, delta=0.08)
                p.stop()
