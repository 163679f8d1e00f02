"""Inspection: Ctrl with a left click prints the atom under the pointer."""

from harness import ViewerCase, blobs, solid, whole

PX = 12.5  # pixels per drawing unit in the default view
CELL = 15.0  # drawing units per cell unit for a 1 nm cell


class Inspect(ViewerCase):
    def test_ctrl_click_prints_the_atom(self):
        # two atoms of one body 6.4 A apart: no energy, no stress; 300, 400, 0 m/s is 500 m/s
        atoms = [(2, -0.3, 0.3, 0.0), (2, 0.1, -0.2, 0.05)]
        p = self.start(atoms=atoms, velocities=[(0.0, 0.0, 0.0), (300.0, 400.0, 0.0)],
                       groups=[[2]], sphere0=1.5)
        before = blobs(whole(solid(p.shot())))
        x, y = 249.5 + 0.1 * CELL * PX, 249.5 + 0.2 * CELL * PX
        table = [
            ((x, y), r"^\(Atom 1: species 2 \(carbon, second body\), group 1, at \(1\.0000, "
                     r"-2\.0000, 0\.5000\) A, speed 500\.00 m/s, Epot 0\.00000 eV, pressure 0 "
                     r"GPa\.\)$"),
            ((100, 400), r"^\(Inspect: no atom under the pointer\.\)$"),
        ]
        for (px, py), line in table:
            with self.subTest(at=(px, py)):
                n = len(p.err_lines())
                p.move(round(px), round(py))
                p.xdo("keydown", "ctrl", "mousedown", "1")
                p.move(round(px) + 40, round(py))  # held away: a plain press would turn
                p.drawn()
                p.xdo("mouseup", "1", "keyup", "ctrl")
                p.wait_err(line, after=n)
        p.drawn()
        after = blobs(whole(solid(p.shot())))
        self.assertEqual([b[:2] for b in after], [b[:2] for b in before])
