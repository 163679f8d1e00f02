"""The trajectory player (--play): a trajectory the runner wrote, stepped
through and captured; the impostors' outline and depth against the spheres'
own geometry; the colour bar; picking in a dense cluster; files it refuses;
with --idle-wait, a paused player that draws only what changes."""

import math
import os
import re
import subprocess
import time

import numpy as np
from PIL import Image

from harness import STEP, VIEWER, Program, ViewerCase, cpu_seconds, wait_for, write_model

BATCH = os.environ.get("ZC_BATCH", "zarncarbon-batch")

# The drawn radius of each element, angstrom (0.6 of its covalent radius).
RADIUS = {"C": 0.6 * 0.76, "Cu": 0.6 * 1.32, "O": 0.6 * 0.66}
DRAWUNITS = 1.5  # drawing units per angstrom
WINDOW = 500
HALF = 20.0      # the view volume's half width, drawing units


def xyz(path, frames, lattice=None):
    """frames: lists of (species, x, y, z, *values); values named in Properties."""
    with open(path, "w") as f:
        for atoms in frames:
            extra = len(atoms[0]) - 4 if atoms else 0
            props = "species:S:1:pos:R:3" + (":charge:R:1" if extra else "")
            f.write("%d\n" % len(atoms))
            cell = ('Lattice="%g 0 0 0 %g 0 0 0 %g" Origin="%g %g %g" ' %
                    (lattice, lattice, lattice, -lattice / 2, -lattice / 2, -lattice / 2)
                    if lattice else "")
            f.write(cell + "Properties=%s\n" % props)
            for a in atoms:
                f.write(" ".join(str(v) for v in a) + "\n")


class Play(ViewerCase):
    def play(self, path, env=None):
        p = Program(self.xs, self.dir, [VIEWER, "--play", path], env=env)
        self.addCleanup(p.stop)
        p.window()
        p.move(5, 480)
        p.drawn()
        return p

    def scale(self, p):
        i = p.wait_err(r"^\(Fit view: ")
        return float(re.search(r"scale=\s*(\S+)\)", p.err_lines()[i]).group(1))

    def line(self, p, key, pattern):
        n = len(p.err_lines())
        p.key(key)
        i = p.wait_err(pattern, after=n)
        return p.err_lines()[i]

    def test_a_runner_trajectory_steps_plays_and_captures(self):
        # A small flake with a little motion: the runner writes every 50 frame steps.
        atoms = [(1, 0.1 * i - 0.2, 0.12 * (i % 2), 0.0) for i in range(5)]
        write_model(self.dir, atoms=atoms, velocities=[(0, 0, 300.0 * (i - 2)) for i in range(5)],
                    cell=(2e-9, 2e-9, 2e-9), nstep=1000, nsg=50, gstep=5)
        r = subprocess.run([BATCH, "--frames", "200", "--xyz", "traj.xyz"], cwd=self.dir,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=STEP)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(self.dir, "traj.xyz")) as f:
            steps = [int(m) for m in re.findall(r" step=(\d+)", f.read())]
        n = len(steps)
        self.assertGreaterEqual(n, 4)

        p = self.play("traj.xyz")
        p.wait_err(r"^\(traj\.xyz: %d frames\.\)$" % n)
        self.assertEqual(p.err_lines()[0], "(Playing traj.xyz: 5 atoms in the first frame.)")
        for key, k in [("n", 1), ("n", 2), ("N", 1), ("E", n - 1), ("H", 0)]:
            line = self.line(p, key, r"^\(Frame %d/%d: " % (k, n))
            self.assertIn("step %d," % steps[k], line)
            self.assertIn("5 atoms", line)
        self.line(p, "F", r"^\(Speed: 20 frames per second\.\)$")
        self.line(p, "space", r"^\(Playing from frame 0, 20 frames per second\.\)$")
        p.wait_err(r"^\(The last frame, %d: paused\.\)$" % (n - 1))
        self.line(p, "z", r"^\(Paused already\.\)$")
        p.key("c")
        wait_for(lambda: "Write image name : image001.tif" in p.stdout(), what="the capture")
        with Image.open(os.path.join(self.dir, "image001.tif")) as tif:
            img = np.asarray(tif.convert("RGB")).astype(int)
        grey = (img.max(axis=2) > 40) & (abs(img[..., 0] - img[..., 2]) < 25)
        self.assertGreater(int(grey[60:].sum()), 500)  # the atoms, below the status line
        p.key("Escape")
        self.assertEqual(p.wait_exit(), 0)

    def test_the_outline_and_depth_of_two_overlapping_spheres(self):
        # Carbon of the first body (grey) behind, of the second (blue) in front,
        # overlapping: the visible boundary between them is where their surfaces
        # meet, a curve that only per-pixel depth draws.
        d, e = 0.3, 0.08
        with open(os.path.join(self.dir, "two.xyz"), "w") as f:
            f.write("2\nProperties=species:S:1:type:I:1:pos:R:3\n")
            f.write("C 1 %r 0 %r\nC 2 %r 0 %r\n" % (-d, -e, d, e))
        p = self.play("two.xyz")
        s = self.scale(p)
        p.drawn()
        img = p.shot()
        # Eye coordinates (drawing units) of the pixel centres, the view unturned.
        px = (np.arange(WINDOW) + 0.5 - WINDOW / 2) * (2 * HALF / WINDOW)
        X, Y = np.meshgrid(px, -px)
        R = s * DRAWUNITS * RADIUS["C"]
        c = s * DRAWUNITS

        def height(x0, z0):
            q = R * R - (X - x0) ** 2 - Y ** 2
            return np.where(q >= 0, z0 + np.sqrt(np.maximum(q, 0)), -np.inf)

        za, zb = height(-c * d, -c * e), height(c * d, c * e)
        want = np.where(np.isinf(za) & np.isinf(zb), 0, np.where(zb >= za, 2, 1))
        r, g, b = img[..., 0], img[..., 1], img[..., 2]
        got = np.where(img.max(axis=2) < 12, 0, np.where((b - r > 12) & (b > 1.4 * r), 2, 1))
        # Away from the edges and the boundary (within 1.5 pixels) every pixel agrees.
        from scipy import ndimage
        edge = np.zeros(want.shape, bool)
        for k in (0, 1, 2):
            m = want == k
            edge |= ndimage.binary_dilation(m, iterations=2) & ~ndimage.binary_erosion(m, iterations=2)
        band = slice(100, WINDOW)  # below the status line and the legend
        wrong = (got != want) & ~edge
        self.assertEqual(int(wrong[band].sum()), 0,
                         "pixels off the computed picture: %d" % int(wrong[band].sum()))
        # The curve is there: the blue sphere's outline is cut where grey is nearer.
        self.assertGreater(int((want[band] == 1).sum()), 5000)
        self.assertGreater(int((got[band] == 2).sum()), 5000)

    def test_the_colour_bar_and_the_atoms_on_it(self):
        xyz(os.path.join(self.dir, "q.xyz"),
            [[("C", 0.0, -3.0, 0.0, 0.0), ("C", 0.0, 0.0, 0.0, 5.0), ("C", 0.0, 3.0, 0.0, 10.0)]])
        p = self.play("q.xyz")
        s = self.scale(p)
        self.line(p, "a", r"^\(Colours: by charge\.\)$")
        p.drawn()
        img = p.shot().astype(float)
        # Viridis through its five published stops, as the bar should run.
        stops = np.array([(0.267, 0.005, 0.329), (0.229, 0.322, 0.546), (0.128, 0.567, 0.551),
                          (0.369, 0.789, 0.383), (0.993, 0.906, 0.144)]) * 255
        u = np.linspace(0, 1, 201)
        table = np.array([np.interp(u * 4, np.arange(5), stops[:, k]) for k in range(3)]).T

        def place(rgb):  # where on the scale a colour lies, and how far off it
            dist = np.abs(table - rgb).sum(axis=1)
            return u[dist.argmin()], dist.min()

        # Each atom's colour, shaded, is its value's place on the scale times a light factor.
        for y, value in [(-3.0, 0.0), (0.0, 5.0), (3.0, 10.0)]:
            row = int(WINDOW / 2 - y * s * DRAWUNITS * WINDOW / (2 * HALF))
            rgb = img[row, WINDOW // 2 - 8]  # off the highlight
            best = min(((np.abs(table[k] * f - rgb).sum(), k) for k in range(201)
                        for f in np.linspace(0.3, 1.2, 46)))
            self.assertAlmostEqual(u[best[1]], value / 10, delta=0.08, msg=str(rgb))
        # The bar at the right runs down from the top of the scale to its bottom.
        column = img[:, WINDOW - 96 + 8]
        on = [(y,) + place(column[y]) for y in range(WINDOW)]
        on = [(y, v) for y, v, off in on if off < 12]
        self.assertGreater(len(on), 100)
        ys, vs = np.array(on).T
        self.assertGreater(vs[:3].min(), 0.95)
        self.assertLess(vs[-3:].max(), 0.05)
        self.assertTrue(np.all(np.diff(vs) <= 0.02), vs)
        self.assertEqual(ys[-1] - ys[0] + 1, len(ys))  # one unbroken bar

    def test_picking_finds_the_front_atom_in_a_dense_cluster(self):
        # 6 x 6 x 6 atoms 1 A apart, three species, spheres overlapping.
        names = ["C", "Cu", "O"]
        atoms = []
        for i in range(216):
            x, y, z = i % 6 - 2.5, (i // 6) % 6 - 2.5, i // 36 - 2.5
            atoms.append((names[(i * 7 + i // 6) % 3], x + 0.13 * ((i * 5) % 3), y, z))
        xyz(os.path.join(self.dir, "dense.xyz"), [atoms], lattice=9.0)
        p = self.play("dense.xyz")
        s = self.scale(p)
        c = s * DRAWUNITS
        rng = np.random.default_rng(4)
        checked = 0
        for _ in range(40):
            wx, wy = int(rng.integers(150, 350)), int(rng.integers(150, 350))
            X = (wx + 0.5 - WINDOW / 2) * 2 * HALF / WINDOW
            Y = -(wy + 0.5 - WINDOW / 2) * 2 * HALF / WINDOW
            # The nearest surface along the view ray, over every atom.
            hits = []
            for k, (sp, x, y, z) in enumerate(atoms):
                R = c * RADIUS[sp]
                q = R * R - (X - c * x) ** 2 - (Y - c * y) ** 2
                if q >= 0:
                    hits.append((c * z + math.sqrt(q), k))
            hits.sort(reverse=True)
            if not hits or (len(hits) > 1 and hits[0][0] - hits[1][0] < 0.05 * c):
                continue  # on a seam: either answer is right
            n = len(p.err_lines())
            p.move(wx, wy)
            p.xdo("click", "3")
            i = p.wait_err(r"^\(Atom \d+", after=n)
            line = p.err_lines()[i]
            self.assertEqual(int(re.match(r"\(Atom (\d+)", line).group(1)), hits[0][1], line)
            checked += 1
        self.assertGreater(checked, 15)
        # Off the cluster nothing is picked.
        n = len(p.err_lines())
        p.move(20, 480)
        p.xdo("click", "3")
        p.wait_err(r"^\(No atom under the pointer\.\)$", after=n)

    def test_a_paused_player_with_idle_wait_draws_only_what_changes(self):
        # the second atom 1.5 A up in the second frame
        xyz(os.path.join(self.dir, "two.xyz"), [[("C", -2, 0, 0), ("C", 2, 0, 0)],
                                                [("C", -2, 0, 0), ("C", 2, 1.5, 0)]])
        p = Program(self.xs, self.dir, [VIEWER, "--play", "two.xyz", "--idle-wait"])
        self.addCleanup(p.stop)
        p.window()
        s = self.scale(p)
        p.wait_err(r"^\(two\.xyz: 2 frames\.\)$")
        p.at_rest()
        # paused: next to nothing drawn, next to no processor time
        t0, c0 = time.monotonic(), cpu_seconds(p.proc.pid)
        self.assertLessEqual(p.count_frames(lambda: time.monotonic() - t0 >= 2.0), 1)
        used = cpu_seconds(p.proc.pid) - c0
        self.assertLess(used / (time.monotonic() - t0), 0.05, "%.3f s of CPU" % used)
        # the next frame still shows
        k = s * DRAWUNITS * WINDOW / (2 * HALF)  # pixels per angstrom
        old = (round(WINDOW / 2 + 2 * k), WINDOW // 2)
        new = (old[0], round(WINDOW / 2 - 1.5 * k))
        self.assertGreater(p.shot()[old[1], old[0]].sum(), 150)
        self.line(p, "n", r"^\(Frame 1/2: ")
        wait_for(lambda: (lambda img: img[new[1], new[0]].sum() > 150 and
                          img[old[1], old[0]].sum() < 60)(p.shot()), what="the second frame")

    def test_files_it_cannot_play(self):
        with open(os.path.join(self.dir, "bad.xyz"), "w") as f:
            f.write("2\n\nC 0 0 0\nC nan 0 0\n")
        for args, line in [(["--play", "none.xyz"], "none.xyz: cannot open: No such file or directory"),
                           (["--play", "bad.xyz"],
                            'bad.xyz: frame 0: atom line 2: the coordinate "nan" is not a finite number'),
                           (["--play"], "--play : a trajectory file must follow.")]:
            r = subprocess.run([VIEWER] + args, cwd=self.dir, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, timeout=STEP, env=self.xs.env())
            self.assertEqual((r.returncode, r.stderr.decode().splitlines()), (255, [line]))
        # A fault after the first frame: one line, and the frames before it play.
        good = [("C", 0.0, 0.0, 0.0), ("C", 1.4, 0.0, 0.0)]
        xyz(os.path.join(self.dir, "cut.xyz"), [good, good, good])
        with open(os.path.join(self.dir, "cut.xyz"), "a") as f:
            f.write("2\n\nC 0 0 0\n")
        p = self.play("cut.xyz")
        p.wait_err(r"^cut\.xyz: frame 3: the file ends after 1 of its 2 atom lines; "
                   r"the trajectory ends at frame 2\.$")
        self.line(p, "E", r"^\(Frame 2/3: ")
        self.assertTrue(p.alive())


class PlayLammps(ViewerCase):
    def test_the_dump_of_a_lammps_export(self):
        # The export's own step-0 dump has the columns of the run's trajectory.
        atoms = [(1, 0.1 * i - 0.2, 0.0, 0.0) for i in range(5)] + [(4, 0.0, 0.3, 0.0)]
        write_model(self.dir, atoms=atoms, cell=(2e-9, 2e-9, 2e-9), nsg=50, gstep=5)
        r = subprocess.run([BATCH, "--export-lammps", "lmp"], cwd=self.dir,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=STEP)
        self.assertEqual(r.returncode, 0, r.stderr)
        p = Program(self.xs, self.dir, [VIEWER, "--play", "lmp/zarncarbon-step0.dump"])
        self.addCleanup(p.stop)
        p.window()
        p.wait_err(r"^\(lmp/zarncarbon-step0\.dump: 1 frame\.\)$")
        self.assertIn("(Playing lmp/zarncarbon-step0.dump: 6 atoms in the first frame.)",
                      p.err_lines())
        # Every per-atom column can colour the atoms; vx comes first after the positions.
        n = len(p.err_lines())
        p.key("a")
        p.wait_err(r"^\(Colours: by vx\.\)$", after=n)
        p.key("Escape")
        self.assertEqual(p.wait_exit(), 0)
