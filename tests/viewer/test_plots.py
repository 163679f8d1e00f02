"""The live plots: ranges that are those of what is plotted, and time labels
that never run into each other."""

import os
import re

from harness import ViewerCase, wait_for
from test_hud import Log


class Plots(ViewerCase):
    def test_ranges_cover_what_is_plotted(self):
        log = Log(os.path.join(self.dir, "hud.txt"))
        # two atoms 1.4 A apart in a 1 nm cell, the thermostat at 300 K
        p = self.start(["--hud", "--hud-log", "hud.txt"],
                       atoms=[(1, 0.0, 0.0, 0.0), (1, 0.14, 0.0, 0.0)],
                       velocities=[(500.0, 0.0, 0.0), (-500.0, 0.0, 0.0)], iprob=1, temp=300.0,
                       gstep=1, nsg=50)
        p.key("s")
        p.wait_err(r"^\(step/1\)20\(")
        p.key("b", "b", "b")  # the target to 300 x 4^3 K
        p.wait_err(r"^\(step/1\)80\(")
        p.key("z")
        p.wait_err(r"^\(Calculation stops\.\)$")
        p.drawn()
        blocks = log.blocks()
        block = blocks[-1]
        n = int(re.search(r"n=(\d+)", Log.lines(block, "plot")[0]).group(1))
        ranges = Log.lines(block, "plot")[1].split()
        self.assertEqual(ranges[0], "ranges")
        tlo, thi = float(ranges[2]), float(ranges[3])
        # every sample the plot holds: each frame logs its latest; they are the
        # temperature lines' numbers (the first frame step prints none)
        sampled = {}
        for b in blocks:
            m = re.search(r"step=(\d+) .* T=(\S+)", Log.lines(b, "plot")[0])
            sampled[int(m.group(1))] = float(m.group(2))
        self.assertEqual(len(sampled), n)
        for step, t in [(t[1], t[2]) for t in p.temps()]:
            self.assertAlmostEqual(sampled[step], t, delta=1e-3)
        temps = list(sampled.values())
        targets = [300.0 * 4 ** k for k in range(4)]
        # the samples come with six decimals (T=%.6f): near 0 K that is all they say
        self.assertAlmostEqual(tlo, min(temps + targets), delta=max(abs(tlo) * 1e-5, 1e-6))
        self.assertAlmostEqual(thi, max(temps + targets), delta=max(abs(thi) * 1e-5, 1e-6))
        self.assertGreaterEqual(tlo, 0.0)

    def test_time_labels_never_overlap(self):
        log = Log(os.path.join(self.dir, "hud.txt"))
        p = self.start(["--hud", "--hud-log", "hud.txt"], atoms=[(1, 0.0, 0.0, 0.0)], gstep=1,
                       nsg=50, dt=1e-16)
        p.key("s")
        last = -1
        # from one sample to a full history of 4000 steps: the caption shows
        # only where it fits
        for steps in (10, 4100):
            p.wait_err(r"^\(step/1\)%d\(" % steps, timeout=600)
            block = log.last(last)
            last = block[0]
            times = Log.lines(block, "plot")[2]
            m = re.fullmatch(r'times (\d+)-(\d+) caption (\d+)-(\d+) "(.*)" (\d+)-(\d+)', times)
            a0, a1, c0, c1, text, b0, b1 = m.groups()
            a1, c0, c1, b0 = int(a1), int(c0), int(c1), int(b0)
            if text:
                self.assertLess(a1, c0)
                self.assertLess(c1, b0)
            self.assertLess(a1, b0)
        self.assertEqual(Log.lines(block, "plot")[0].split()[0], "n=4000")
