"""Measurements: Ctrl with a left click selects up to four atoms; their distance,
angle or dihedral is printed once and shown live in the layer."""

import os
import re

import numpy as np

from harness import ViewerCase, layer_blocks as log_blocks, wait_for

PX = 12.5  # pixels per drawing unit in the default view
CELL = 15.0  # drawing units per cell unit for a 1 nm cell
ANG = 10.0  # angstrom per cell unit


def pixel(atom):
    _, x, y, _ = atom
    return round(249.5 + x * CELL * PX), round(249.5 - y * CELL * PX)


def minimum_image(d, periodic, box=ANG):
    d = np.array(d, dtype=float)
    for k in range(3):
        if periodic[k]:
            d[k] -= box * np.round(d[k] / box)
    return d


def expected(pos, periodic):
    """Distance, angle or dihedral of the positions (angstrom), as numbers."""
    b = [minimum_image(pos[k + 1] - pos[k], periodic) for k in range(len(pos) - 1)]
    if len(pos) == 2:
        return np.linalg.norm(b[0])
    if len(pos) == 3:
        u, w = -b[0], b[1]
        return np.degrees(np.arccos(u @ w / np.linalg.norm(u) / np.linalg.norm(w)))
    n1, n2 = np.cross(b[0], b[1]), np.cross(b[1], b[2])
    c = n1 @ n2 / np.linalg.norm(n1) / np.linalg.norm(n2)
    sign = np.sign(np.cross(n1, n2) @ b[1])
    return sign * np.degrees(np.arccos(np.clip(c, -1, 1)))


def measured(block):
    return [l[len("measure "):] for l in block if l.startswith("measure ")]


class Measure(ViewerCase):
    def pick(self, p, xy, line):
        n = len(p.err_lines())
        p.move(*xy)
        p.xdo("keydown", "ctrl", "mousedown", "1")
        p.drawn()
        p.xdo("mouseup", "1", "keyup", "ctrl")
        return p.err_lines()[p.wait_err(line, after=n)]

    def test_distance_angle_dihedral_across_a_periodic_face(self):
        # x periodic: atom 0 near the +x face is nearest to atom 1 through it
        atoms = [(2, 0.45, 0.10, 0.05), (2, -0.30, 0.05, -0.10), (2, -0.10, -0.25, 0.12),
                 (2, 0.20, -0.05, 0.30)]
        periodic = (True, False, False)
        p = self.start(atoms=atoms, pbc=(0, 1, 1), sphere0=1.5,
                       args=["--hud-log", "hud.txt"])
        pos = np.array([a[1:] for a in atoms]) * ANG
        before = p.shot()
        unit = {2: "A", 3: "deg", 4: "deg"}
        what = {2: "distance", 3: "angle", 4: "dihedral"}
        self.pick(p, pixel(atoms[0]), r"^\(Measure: atom 0: pick one to three more\.\)$")
        for n in (2, 3, 4):
            with self.subTest(atoms=n):
                line = self.pick(p, pixel(atoms[n - 1]), r"^\(Measure: atoms ")
                m = re.fullmatch(r"\(Measure: atoms %s: %s (-?\d+\.(\d+)) %s%s \(minimum image\)\.\)"
                                 % (" ".join(str(k) for k in range(n)), what[n], unit[n],
                                    " at the middle atom" if n == 3 else ""), line)
                self.assertTrue(m, line)
                digits = len(m.group(2))
                self.assertEqual(m.group(1), "%.*f" % (digits, expected(pos[:n], periodic)))
        # the layer shows the same line and marks the four atoms
        p.drawn()
        self.assertEqual(measured(log_blocks(os.path.join(self.dir, "hud.txt"))[-1]),
                         [line[len("(Measure: "):-2]])
        img = p.shot()
        mark = (img[..., 0] > 200) & (img[..., 1] > 200) & (img[..., 2] < 60)
        for a in atoms:
            x, y = pixel(a)
            self.assertGreater(mark[y - 20:y + 21, x - 20:x + 21].sum(), 40, a)
        # picking a selected atom again takes it out; empty space clears
        self.pick(p, pixel(atoms[3]), r"^\(Measure: atoms 0 1 2: angle ")
        self.pick(p, (60, 440), r"^\(Measure: selection cleared\.\)$")
        # and the picture is as it was before the first pick
        p.drawn()
        np.testing.assert_array_equal(p.shot(), before)

    def test_atoms_in_a_line_have_no_dihedral(self):
        atoms = [(2, x, 0.0, 0.0) for x in (-0.375, -0.125, 0.125, 0.375)]
        p = self.start(atoms=atoms, sphere0=1.5)
        table = [r"atom 0: pick one to three more", r"atoms 0 1: distance 2\.5000 A",
                 r"atoms 0 1 2: angle 180\.000 deg at the middle atom",
                 r"atoms 0 1 2 3: dihedral --"]
        for atom, line in zip(atoms, table):
            self.pick(p, pixel(atom), r"^\(Measure: %s\.\)$" % line)

    def test_the_distance_follows_the_run(self):
        atoms = [(2, -0.3, 0.1, 0.0), (2, 0.3, -0.1, 0.0)]
        p = self.start(atoms=atoms, velocities=[(900.0, 200.0, 0.0), (-700.0, 0.0, 300.0)],
                       args=["--hud", "--hud-log", "hud.txt"])
        log = os.path.join(self.dir, "hud.txt")
        self.pick(p, pixel(atoms[0]), r"^\(Measure: atom 0:")
        first = self.pick(p, pixel(atoms[1]), r"^\(Measure: atoms 0 1: distance ")
        p.key("s")
        wait_for(lambda: any(measured(b) and measured(b)[0] not in first
                             for b in log_blocks(log)), what="the distance to change")
        p.key("z")
        p.wait_err(r"^\(Calculation stops\.\)$")
        p.drawn()
        block = log_blocks(log)[-1]
        step = int(re.match(r"status step (\d+)/", block[0]).group(1))
        m = re.fullmatch(r"atoms 0 1: distance (\d+\.\d+) A", measured(block)[0])
        self.assertTrue(m, block)
        # printed once, when the selection changed, not as the atoms moved
        self.assertEqual(sum(l.startswith("(Measure:") for l in p.err_lines()), 2)
        # the positions of that frame step, as the snapshot writes them
        n = len(p.err_lines())
        p.key("d")
        p.wait_err(r"snapshot001/snapshot\.xyz at frame step %d; " % step, after=n)
        with open(os.path.join(self.dir, "snapshot001", "snapshot.xyz")) as f:
            lines = f.read().splitlines()
        pos = np.array([[float(t) for t in l.split()[2:5]] for l in lines[2:4]])
        self.assertEqual(m.group(1), "%.4f" % np.linalg.norm(pos[1] - pos[0]))
