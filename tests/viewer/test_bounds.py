"""What the viewer refuses so that nothing runs off to infinity: heating and
zoom past their bounds, sphere subdivisions past 64, an atom inserted on
another; memory that stays flat while an atom is dragged; and cells that are
not cubic, drawn, picked, dragged and filled in one length unit."""

import math
import os
import re
import time
import unittest

import numpy as np

from harness import ViewerCase, blobs, nearest, picked, solid, wait_for, whole

PX = 12.5  # pixels per drawing unit in the default view


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"^VmRSS:\s+(\d+) kB", f.read(), re.M).group(1))


def f32(x):
    return float(np.float32(x))


class Bounds(ViewerCase):
    def test_heating_stops_at_its_bound_and_the_run_goes_on(self):
        # 300 K times 4 per press: the sixth press would pass 1e6 K.
        atoms = [(1, -0.07, 0.0, 0.0), (1, 0.07, 0.0, 0.0)]
        p = self.start(atoms=atoms, velocities=[(300.0, 0.0, 0.0), (-300.0, 0.0, 0.0)],
                       iprob=1, temp=300.0, dt=1e-17)
        p.key("s")
        p.wait_err(r"^\(step/10\)3\(")
        p.xdo("key", "--repeat", "12", "b")
        refusal = r"^\(Heating refused: the target would be 1\.229e\+06 K, above 1e\+06 K\.\)$"
        wait_for(lambda: sum(bool(re.match(refusal, l)) for l in p.err_lines()) == 7,
                 what="seven refusals")
        self.assertEqual(p.err_lines().count("********  Heating  ********"), 5)
        n = len(p.temps())
        wait_for(lambda: len(p.temps()) > n + 5, what="the run going on")
        self.assertTrue(all(math.isfinite(t) for _, _, t in p.temps()))
        self.assertTrue(p.alive())

    def test_zoom_stays_within_its_bounds(self):
        p = self.start(atoms=[(1, 0.0, 0.0, 0.0)], sphere0=0.5)
        p.xdo("key", "--repeat", "14", "l")
        wait_for(lambda: sum("Zoom refused" in l for l in p.err_lines()) == 3,
                 what="three refused zooms in")
        scale, accepted = 1.0, []
        for _ in range(11):
            scale = f32(scale * 1.5)
            accepted.append(scale)
        lines = [l for l in p.err_lines() if "scale=" in l]
        self.assertEqual([float(l.split("=")[1]) for l in lines[:11]],
                         [float("%10.3e" % s) for s in accepted])
        self.assertEqual(lines[11], "(Zoom refused: scale= 1.297e+02 would be outside "
                                    "1e-02 .. 1e+02.)")
        p.xdo("key", "--repeat", "40", "k")
        wait_for(lambda: sum("Zoom refused" in l for l in p.err_lines()) >= 4,
                 what="a refused zoom out")
        wait_for(lambda: len([l for l in p.err_lines() if "scale" in l]) == 14 + 40,
                 what="every zoom line")
        values = [float(re.search(r"scale=\s*(\S+?)(\s|$)", l).group(1))
                  for l in p.err_lines() if "scale=" in l and "refused" not in l]
        self.assertTrue(all(0.01 <= v <= 100 for v in values), values)
        self.assertLess(values[-1], 0.015)
        # zoomed out as far as it goes, an insertion lands within reach of the cell
        p.move(400, 100)
        p.drawn()
        n = len(p.err_lines())
        p.xdo("click", "2")
        wait_for(lambda: len(p.err_lines()) >= n + 9, what="the insertion lines")
        x, y, z = (float(v) for v in p.err_lines()[n + 8].split())
        self.assertTrue(all(math.isfinite(v) and abs(v) < 1e3 for v in (x, y, z)))
        self.assertTrue(p.alive())

    def test_sphere_subdivision_is_capped_at_64(self):
        model = dict(atoms=[(1, 0.0, 0.0, 0.0)], sphere0=3.0)
        p = self.start(args=[1073741824], **model)
        self.assertIn("(spdiv 1073741824 is above 64: 64 is used.)", p.err_lines())
        capped = p.shot()
        p.stop()
        q = self.start(args=[64], **model)
        self.assertFalse(any("spdiv" in l for l in q.err_lines()))
        self.assertTrue(np.array_equal(q.shot(), capped))
        self.assertGreater(len(blobs(solid(capped))), 0)

    def test_two_insertions_at_one_pixel_make_one_atom(self):
        p = self.start(atoms=[(1, -0.8, -0.8, 0.0)], sphere0=0.5)
        p.move(320, 170)
        p.drawn()
        n = len(p.err_lines())
        p.xdo("click", "2")
        wait_for(lambda: len(p.err_lines()) >= n + 9, what="the insertion lines")
        self.assertEqual(p.err_lines()[n + 4], "(Nmole)2")
        p.xdo("click", "2")
        line = p.wait_err(r"^\(New atom refused: ", after=n + 9)
        self.assertRegex(p.err_lines()[line],
                         r"^\(New atom refused: 0\.0000 A from atom 2, closer than 0\.5 A\.\)$")
        p.key("s")
        p.wait_err(r"^\(step/10\)3\(")
        self.assertFalse(any(l.startswith("(Nmole)3") for l in p.err_lines()))
        self.assertTrue(all(math.isfinite(t) for _, _, t in p.temps()))

    # The sanitizers' allocator holds freed blocks back for a while on purpose.
    @unittest.skipIf(os.environ.get("ZC_SANITIZED") == "1", "resident memory means nothing sanitized")
    def test_memory_stays_flat_while_an_atom_is_dragged(self):
        p = self.start(atoms=[(1, 0.0, 0.0, 0.0)], sphere0=1.5, gstep=50)
        p.move(250, 250)
        p.press(3)
        wait_for(lambda: blobs(picked(p.shot())), what="the picked atom")
        # round and round, never back at the press position
        ring = [(round(250 + 40 * math.cos(a / 10)), round(200 + 40 * math.sin(a / 10)))
                for a in range(63)]
        p.path(ring[:20], pause=0.02)
        start = rss_kib(p.proc.pid)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            p.path(ring, pause=0.01)
        grown = rss_kib(p.proc.pid) - start
        self.assertTrue(blobs(picked(p.shot())), "the atom is still held")
        p.release(3)
        self.assertLess(grown, 8 * 1024, "RSS grew by %d KiB in 10 s of dragging" % grown)


class NonCubic(ViewerCase):
    """A cell 1 nm along x and 2 nm along y and z: positions are in units of the
    x edge, 15 drawing units, on every axis."""

    CELL = dict(cell=(1e-9, 2e-9, 2e-9))

    def test_drawn_picked_dragged_and_inserted_in_x_edge_units(self):
        p = self.start(atoms=[(1, 0.0, 0.5, 0.0), (1, 0.5, 0.0, 0.0)], sphere0=1.0,
                       **self.CELL)
        img = p.shot()
        found = blobs(whole(solid(img)))
        for x, y in [(0.0, 0.5), (0.5, 0.0)]:
            b = nearest(found, 249.5 + x * 15 * PX, 249.5 - y * 15 * PX)
            self.assertAlmostEqual(b[0], 249.5 + x * 15 * PX, delta=1.5)
            self.assertAlmostEqual(b[1], 249.5 - y * 15 * PX, delta=1.5)
            self.assertLessEqual(abs(b[2] - b[3]), 1)  # round, not stretched
        # picked where it is drawn, and it follows the pointer
        top = (250, round(249.5 - 0.5 * 15 * PX))
        p.move(*top)
        p.press(3)
        wait_for(lambda: blobs(picked(p.shot())), what="the picked atom")
        p.walk([(top[0] + 4 * k, top[1] + 3 * k) for k in range(1, 9)])
        held = blobs(picked(p.shot()))[0]
        self.assertAlmostEqual(held[0], top[0] + 32 - 0.5, delta=2)
        self.assertAlmostEqual(held[1], top[1] + 24 - 0.5, delta=2)
        p.release(3)
        p.drawn()
        # an inserted atom appears under the pointer
        p.move(150, 350)
        p.drawn()
        before = whole(solid(p.shot()))
        n = len(p.err_lines())
        p.xdo("click", "2")
        wait_for(lambda: len(p.err_lines()) >= n + 9, what="the insertion lines")
        p.drawn()
        a = nearest(blobs(whole(solid(p.shot())) & ~before), 150.5, 350.5)
        self.assertAlmostEqual(a[0], 150.5, delta=1.5)
        self.assertAlmostEqual(a[1], 350.5, delta=1.5)
        xc, yc = (float(v) for v in p.err_lines()[n + 3].split())
        self.assertAlmostEqual(xc, (-20 + 40 * 150.5 / 500) / 15, places=5)
        self.assertAlmostEqual(yc, (20 - 40 * 350.5 / 500) / 15, places=5)
