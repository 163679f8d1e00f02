"""zarn30 under Wine on a private Xvfb: its window opens and draws, its text is
the core's, and `s`, `c`, `Q`, Escape and closing the window do what they do
in zarncarbon."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import numpy as np
from PIL import Image

import winetools as wt
from winetools import load_tests, setUpModule, tearDownModule  # noqa: F401  (one Wine prefix per module)

sys.path.insert(0, os.environ.get("ZC_HARNESS", os.path.join(os.path.dirname(__file__), "../viewer")))
from harness import PATH_LINES, STEP, Program, ViewerCase, wait_for, warm  # noqa: E402

RING = os.path.join(wt.FIXTURES, "ring")
TEMPLINE = re.compile(r"^\(step/\d+\)\d+\(Sys\.temp\.\)")


def copy_model(src, dst, nstep=None):
    shutil.copytree(os.path.join(src, "data"), os.path.join(dst, "data"), dirs_exist_ok=True)
    if nstep is not None:
        fort3 = os.path.join(dst, "data", "fort3")
        with open(fort3) as f:
            text = f.read()
        text, n = re.subn(r"^\s*\d+(\s+\d+\s+\d+\s+Nstep)", r"%d\1" % nstep, text, flags=re.M)
        assert n == 1, "no Nstep line in " + fort3
        with open(fort3, "w") as f:
            f.write(text)


class Zarn30(ViewerCase):
    def start(self, model=RING, nstep=None, window=True, env=None, args=()):
        copy_model(model, self.dir, nstep)
        p = Program(self.xs, self.dir, [wt.WINE, wt.ZARN30] + list(args), env=env)
        self.addCleanup(p.stop)
        if window:
            p.window(name=r"zarn30\.exe$")
            p.move(250, 250)
            p.wait_err(r"^\(step/\d+\)0\(Sys\.temp\.\)")
            p.drawn()  # the first frame may come before the first reshape
        return p

    def fresh_dir(self):
        tmp = tempfile.TemporaryDirectory(prefix="zcwin-")
        self.addCleanup(tmp.cleanup)
        self.dir = tmp.name

    def err(self, p):
        return wt.clean(p.stderr()).splitlines()

    def out(self, p):
        return wt.clean(p.stdout()).splitlines()

    def batch(self, model=RING, nstep=None):
        """The Win32 core's own run of the model, headless."""
        d = os.path.join(self.dir, "batch")
        copy_model(model, d, nstep)
        r = subprocess.run([wt.WINE, wt.BATCH], cwd=d, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=STEP)
        self.assertEqual(r.returncode, 0)
        return (wt.clean(r.stdout.decode()).splitlines(), wt.clean(r.stderr.decode()).splitlines())

    def test_window_draws_and_a_run_prints_what_the_core_prints(self):
        # Our fixture in full, and the bundled examples cut short.
        table = [("ring", RING, None)] + [(name, d, 40) for name, d in wt.models()
                                          if os.path.dirname(d) == wt.EXAMPLES]
        timing = re.compile(r"^(CPU TIME    |ELAPSED TIME)\[s\]= +\d+\.\d\d$")
        for name, model, nstep in table:
            with self.subTest(model=name):
                self.fresh_dir()
                out, err = self.batch(model, nstep)
                p = self.start(model, nstep)
                start = next(i for i, l in enumerate(err) if TEMPLINE.match(l)) + 1
                self.assertEqual(self.err(p), err[:start])
                self.assertEqual(self.out(p), out[:3])
                self.assertGreater(warm(p.shot()).sum(), 100)  # the atoms are drawn

                p.key("s")
                self.assertEqual(p.wait_exit(), 0)  # the run ends after its Nstep frames
                self.assertEqual(self.err(p), err[:start] + ["(Calculation starts.)"] + err[start:])
                mine = self.out(p)
                self.assertEqual(mine[:3], ["SUBROUTINE PARAME", "SUBROUTINE INPUT",
                                            "SUBROUTINE INTER"])
                self.assertEqual(len(mine), 5)
                self.assertTrue(all(timing.match(l) for l in mine[3:]), mine)

    def test_c_writes_a_500_by_500_rgb_tiff_of_the_window(self):
        p = self.start(nstep=100000)
        shown = p.shot()  # paused: every frame is the same picture
        p.key("c")
        wait_for(lambda: "Write image name : image001.tif" in self.out(p), what="capture line")
        path = os.path.join(self.dir, "image001.tif")
        with open(path, "rb") as f:
            head = f.read(10)
        self.assertEqual(head, bytes.fromhex("49492a00080000000d00"))
        self.assertEqual(os.path.getsize(path), 192 + 500 * 500 * 3)
        info = subprocess.run(["tiffinfo", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True, timeout=STEP)
        self.assertEqual(info.returncode, 0, info.stderr)
        self.assertEqual(info.stderr, "")
        for field in ["Image Width: 500 Image Length: 500", "Bits/Sample: 8",
                      "Compression Scheme: None", "Photometric Interpretation: RGB color",
                      "Samples/Pixel: 3", "Rows/Strip: 500"]:
            self.assertIn(field, info.stdout)
        with Image.open(path) as img:
            self.assertTrue((np.asarray(img.convert("RGB")).astype(int) == shown).all())
        p.key("c")
        wait_for(lambda: "Write image name : image002.tif" in self.out(p), what="second capture")

    def test_Q_quits_at_once_without_the_timing_report(self):
        p = self.start(nstep=100000)
        p.key("s")
        p.wait_err(r"^\(step/\d+\)3\(Sys\.temp\.\)")
        p.key("Q")
        self.assertEqual(p.wait_exit(), 0)
        err = self.err(p)
        self.assertEqual(err[-1], "(Quit Button 'Q' has pressed. Forced quit.)")
        self.assertTrue(all(TEMPLINE.match(l) for l in err[err.index("(Calculation starts.)") + 1:-1]))
        self.assertEqual(self.out(p), ["SUBROUTINE PARAME", "SUBROUTINE INPUT", "SUBROUTINE INTER"])

    def test_recording_and_the_plots_written_as_Q_quits(self):
        p = self.start(nstep=100000, args=["--record", "rec.xyz", "--record-plots", "p.csv"])
        p.key("s")
        p.wait_err(r"^\(step/\d+\)5\(Sys\.temp\.\)")
        p.key("Q")
        self.assertEqual(p.wait_exit(), 0)
        self.assertRegex(self.err(p)[-1], r"^\(Plots written to p\.csv: \d+ frame steps\.\)$")
        with open(os.path.join(self.dir, "p.csv")) as f:
            rows = f.read().splitlines()
        self.assertEqual(rows[0], "step,time_s,T_K,target_K,Etot_eV,Ep_eV,Ek_eV,P_GPa")
        self.assertEqual([int(r.split(",")[0]) for r in rows[1:]], list(range(len(rows) - 1)))
        self.assertGreaterEqual(len(rows), 7)
        with open(os.path.join(self.dir, "rec.xyz")) as f:
            steps = [int(m) for m in re.findall(r" step=(\d+) ", f.read())]
        self.assertEqual(steps, list(range(len(steps))))
        self.assertGreaterEqual(len(steps), 6)

    def test_C_saves_a_larger_capture_off_screen(self):
        p = self.start(args=["--shot-scale", "2"])
        p.key("C")
        p.wait_err(r"^\(Large capture ")
        self.assertIn("(Large capture saved: shot001.tif, 1000 x 1000 pixels, without the layer.)",
                      self.err(p))
        with Image.open(os.path.join(self.dir, "shot001.tif")) as img:
            self.assertEqual(img.size, (1000, 1000))
            self.assertTrue(warm(np.asarray(img.convert("RGB")).astype(int)).any())

    def test_escape_and_closing_end_with_status_0_silently(self):
        for how in ["escape", "close"]:
            with self.subTest(how=how):
                p = self.start(nstep=100000)
                p.key("s")
                p.wait_err(r"^\(step/\d+\)3\(Sys\.temp\.\)")
                if how == "escape":
                    p.key("Escape")
                else:
                    p.close_window()
                self.assertEqual(p.wait_exit(), 0)
                err = self.err(p)
                after = err[err.index("(Calculation starts.)") + 1:]
                self.assertTrue(all(TEMPLINE.match(l) for l in after), after[-3:])
                self.assertEqual(self.out(p),
                                 ["SUBROUTINE PARAME", "SUBROUTINE INPUT", "SUBROUTINE INTER"])

    def test_status_line_drawn_in_the_system_font(self):
        p = self.start(nstep=100000, args=["--hud", "--hud-log", "hud.txt"])
        band = p.shot()[:70, :250]
        self.assertGreater(int((band.min(axis=2) > 200).sum()), 200)  # white text
        with open(os.path.join(self.dir, "hud.txt")) as f:
            status = [l for l in f.read().splitlines() if l.startswith("status T ")]
        printed = [l for l in self.err(p) if TEMPLINE.match(l)][-1].split(")")[-1].strip()
        self.assertTrue(status[-1].startswith("status T %s K" % printed), (status[-1], printed))
        p.key("t")
        p.drawn()
        self.assertEqual(int((p.shot()[:70, :250].min(axis=2) > 200).sum()), 0)

    @wt.without_display
    def test_without_a_display_one_line_after_the_parameters_and_status_255(self):
        p = self.start(window=False, env={"DISPLAY": ""})
        self.assertEqual(p.wait_exit(), 255)
        err = self.err(p)
        self.assertEqual(err[:5], PATH_LINES)
        self.assertEqual(err[8], "(Gstep)10")
        self.assertEqual(len(err), 10, err)
        self.assertRegex(err[9], r"^zarn30: cannot open an OpenGL window: no window\b")
        self.assertEqual(self.out(p), [])

    def test_wheel_and_snapshot(self):
        p = self.start()
        p.xdo("click", "4")
        p.wait_err(r"^scale= 1\.500e\+00$")
        p.key("d")
        p.wait_err(r"^\(Snapshot saved: snapshot001/data/fort3, fort1, fort12, fort2, param and ")
        snap = os.path.join(self.dir, "snapshot001")
        self.assertEqual(sorted(os.listdir(os.path.join(snap, "data"))),
                         ["fort1", "fort12", "fort2", "fort3", "param"])
        self.assertTrue(os.path.exists(os.path.join(snap, "snapshot.xyz")))

    def test_size_aspect_inspection_and_the_idle_wait(self):
        p = self.start(model=os.path.join(wt.FIXTURES, "ring"),
                       args=["--size", "700x400", "--keep-aspect", "--idle-wait"], window=False)
        p.window(name=r"zarn30\.exe$")
        p.xdo("windowmove", p.wid, "0", "0")
        p.move(350, 200)
        def drawn():
            i = p.shot()
            return [i] if i.shape[:2] == (400, 700) and warm(i).any() else None

        img = wait_for(drawn, what="the 700 x 400 window drawn")[0]
        ys, xs = warm(img).nonzero()
        # the ring is round: as wide as it is high, in a window that is not square
        self.assertAlmostEqual(xs.ptp() / ys.ptp(), 1.0, delta=0.1)
        # paused with nothing changing, no frame reaches the window
        p.watch.clear()
        t0 = time.monotonic()
        wait_for(lambda: time.monotonic() - t0 >= 2.0, what="two seconds")
        self.assertFalse(p.watch.next(0))
        # Ctrl with a left click names the atom under the pointer
        # the topmost atom, a few pixels into it
        x, y = xs[np.argmin(ys)], ys.min() + 3
        p.move(int(x), int(y))
        p.xdo("keydown", "ctrl", "click", "1", "keyup", "ctrl")
        p.wait_err(r"^\(Atom \d+: species 1 \(carbon, first body\)")
        # and selects it for a measurement: with the lowest atom, their distance
        n = len(p.err_lines())
        p.move(int(xs[np.argmax(ys)]), int(ys.max() - 3))
        p.xdo("keydown", "ctrl", "click", "1", "keyup", "ctrl")
        line = p.err_lines()[p.wait_err(r"^\(Measure: atoms \d+ \d+: distance", after=n)]
        m = re.fullmatch(r"\(Measure: atoms (\d+) (\d+): distance (\d+\.\d{4}) A\.\)", line)
        self.assertTrue(m, line)
        with open(os.path.join(wt.FIXTURES, "ring", "data", "fort1")) as f:
            pos = [[float(t) for t in l.split()[2:5]] for l in f.read().splitlines()[:8]]
        a, b = (np.array(pos[int(m.group(k))]) * 15.0 for k in (1, 2))  # Celx 1.5 nm
        self.assertEqual(m.group(3), "%.4f" % np.linalg.norm(a - b))


if __name__ == "__main__":
    wt.need(wt.ZARN30, wt.BATCH)
    unittest.main()
