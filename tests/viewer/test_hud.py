"""The information layer: off it leaves every picture and line as they are; on,
its status line, plots, legend, colours and key table show the run's state."""

import csv
import os
import re
import shutil
import subprocess

import numpy as np

from harness import STEP, VIEWER, ViewerCase, wait_for

BATCH = os.environ.get("ZC_BATCH", "zarncarbon-batch")
EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
LAYER_KEYS = ["t", "t", "e", "e", "v", "v", "T", "T", "a", "a", "a", "a"]


def lit_colour(rgb):
    """Shade of a front face facing the viewer: the 0.14 ambient floor plus the colour."""
    return tuple(min(255, round(255 * (0.14 + c))) for c in rgb)


def near(pixel, rgb, tol):
    return all(abs(int(p) - c) <= tol for p, c in zip(pixel, rgb))


def white_pixels(img):
    return int((img.min(axis=2) == 255).sum())


class Log:
    """The layer's own record of what it drew, one block a frame."""

    def __init__(self, path):
        self.path = path

    def blocks(self):
        if not os.path.exists(self.path):
            return []
        with open(self.path) as f:
            text = f.read()
        out = []
        for m in re.finditer(r"^frame (\d+)\n(.*?)^end\n", text, re.S | re.M):
            out.append((int(m.group(1)), m.group(2).splitlines()))
        return out

    def last(self, after=-1):
        """The latest block drawn after frame number after."""
        def get():
            b = self.blocks()
            return b[-1] if b and b[-1][0] > after else None
        return wait_for(get, what="a frame of the layer")

    @staticmethod
    def lines(block, kind):
        return [l[len(kind) + 1:] for l in block[1] if l.startswith(kind + " ")]


class Hud(ViewerCase):
    def example(self, name):
        shutil.copytree(os.path.join(EXAMPLES, name, "data"), os.path.join(self.dir, "data"))

    def test_off_leaves_the_picture_and_the_lines_as_they_are(self):
        for name in sorted(os.listdir(EXAMPLES)):
            with self.subTest(example=name):
                shutil.rmtree(os.path.join(self.dir, "data"), ignore_errors=True)
                self.example(name)
                p = self.start()
                before = p.shot()
                lines = p.err_lines()
                # every part of the layer on and off again, the colouring round its cycle
                for k in LAYER_KEYS:
                    p.key(k)
                    p.drawn()
                after = p.shot()
                self.assertTrue(np.array_equal(before, after), name)
                self.assertEqual(p.err_lines(), lines)
                self.assertEqual(p.stdout().splitlines(),
                                 ["SUBROUTINE PARAME", "SUBROUTINE INPUT", "SUBROUTINE INTER"])
                p.key("Escape")
                self.assertEqual(p.wait_exit(), 0)
                p.stop()

    def test_on_it_leaves_the_picture_below_it_as_it_is(self):
        # the status line over a zoomed model in perspective with stress ellipsoids: the
        # frames under it are drawn as without it (no GL state of its own left behind)
        self.example("carbon-on-copper")
        p = self.start()
        p.key("u", "l", "p")
        p.drawn()
        p.key("s")
        p.wait_err(r"^\(step/10\)4\(")
        p.key("z")
        p.wait_err(r"^\(Calculation stops\.\)$")
        p.drawn()
        before = p.shot()
        p.key("t")
        p.drawn()
        on = p.shot()
        self.assertGreater(white_pixels(on[:76]), 300)
        self.assertTrue(np.array_equal(before[80:], on[80:]))

    def test_status_line_shows_the_printed_and_logged_numbers(self):
        self.example("c60")
        log = Log(os.path.join(self.dir, "hud.txt"))
        p = self.start(["--hud", "--hud-log", "hud.txt"])
        p.key("s")
        p.wait_err(r"^\(step/10\)8\(")
        p.key("z")
        p.wait_err(r"^\(Calculation stops\.\)$")
        p.drawn()
        block = log.last()
        status = Log.lines(block, "status")
        self.assertEqual(len(status), 5, block)
        m = re.match(r"step (\d+)/2000  t (\S+) fs  paused  ", status[0])
        self.assertTrue(m, status[0])
        step = int(m.group(1))
        self.assertGreaterEqual(step, 8)
        printed = {n: t for _, n, t in p.temps()}
        m = re.fullmatch(r"T (\S+) K  thermostat off \(target 0\.000 K\)", status[1])
        self.assertTrue(m, status[1])
        self.assertEqual(float(m.group(1)), printed[step])

        # the runner's log for the same frame step
        run = subprocess.run([BATCH, "--frames", str(step), "--log", "run.csv"], cwd=self.dir,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        self.assertEqual(run.returncode, 0)
        with open(os.path.join(self.dir, "run.csv")) as f:
            row = [r for r in csv.DictReader(f) if int(r["step"]) == step][0]
        ep, ek, et = (float(row[k]) for k in ("Ep_eV", "Ek_eV", "Etot_eV"))
        self.assertEqual(m.group(1), "%.3f" % float(row["Tcur_K"]))
        self.assertEqual(status[0].split()[3], "%.3f" % (float(row["time_s"]) * 1e15))
        self.assertEqual(status[2], "Epot %.4f  Ekin %.4f  Etot %.4f eV" % (ep, ek, et))
        self.assertEqual(status[3], "per atom: Epot %.5f  Ekin %.5f  Etot %.5f eV"
                         % (ep / 60, ek / 60, et / 60))
        self.assertEqual(status[4], "60 atoms  drag single  ortho  stress off   T: keys")

        # the text is drawn in the band at the top, and goes with the key
        img = p.shot()
        self.assertGreater(white_pixels(img[:76, :250]), 300)
        p.key("t", "h", "u")
        p.drawn()
        self.assertEqual(white_pixels(p.shot()[:76, :250]), 0)
        p.key("t")
        p.drawn()
        self.assertTrue(Log.lines(log.last(), "status")[4]
                        .startswith("60 atoms  drag group  ortho  stress on"))

    def test_plots_move_while_running_and_hold_while_paused(self):
        self.example("c60")
        log = Log(os.path.join(self.dir, "hud.txt"))
        p = self.start(["--hud", "--hud-log", "hud.txt"])
        corner = (slice(340, 500), slice(0, 230))

        def plot(block):
            return Log.lines(block, "plot")[0]

        p.key("s")
        p.wait_err(r"^\(step/10\)5\(")
        one = p.shot()[corner]
        first = plot(log.last())
        p.wait_err(r"^\(step/10\)25\(")
        two = p.shot()[corner]
        self.assertFalse(np.array_equal(one, two))
        self.assertNotEqual(plot(log.last()), first)

        p.key("z")
        p.wait_err(r"^\(Calculation stops\.\)$")
        p.drawn()
        held = log.last()
        three = p.shot()[corner]
        p.drawn(10)
        self.assertTrue(np.array_equal(three, p.shot()[corner]))
        self.assertEqual(plot(log.last(held[0])), plot(held))

        # the history goes on from where the pause left it
        n = int(re.search(r"n=(\d+)", plot(held)).group(1))
        p.key("x")
        p.wait_err(r"^\(Calculation continues\.\)$")
        p.drawn(5)
        later = int(re.search(r"n=(\d+)", plot(log.last())).group(1))
        self.assertGreater(later, n)

    def test_species_colouring_puts_each_colour_on_its_atom(self):
        species = [(1, (0.55, 0.55, 0.55)), (2, (0.30, 0.50, 0.90)), (4, (0.85, 0.50, 0.20))]
        atoms = [(sp, x, 0.0, 0.0) for (sp, _), x in zip(species, (-0.4, 0.0, 0.4))]
        p = self.start(atoms=atoms, sphere0=1.5, args=["--hud-log", "hud.txt"])
        centres = [(250 + round(x * 1e-9 * 1.5e10 * 12.5), 249) for _, x, _, _ in atoms]
        p.key("a")
        p.drawn()
        img = p.shot()
        for (sp, rgb), (x, y) in zip(species, centres):
            self.assertTrue(near(img[y, x], lit_colour(rgb), 8), (sp, img[y, x]))
        legend = Log.lines(Log(os.path.join(self.dir, "hud.txt")).last(), "legend")
        self.assertEqual(legend, ["carbon, first body", "carbon, second body", "copper"])
        # round the cycle, back to the one colour of every atom
        p.key("a", "a", "a")
        p.drawn()
        img = p.shot()
        for x, y in centres:
            self.assertTrue(near(img[y, x], lit_colour((0.8, 0.7, 0.5)), 6), img[y, x])

    def test_energy_scale_spans_the_per_atom_energies_the_runner_writes(self):
        self.example("carbon-on-copper")
        log = Log(os.path.join(self.dir, "hud.txt"))
        p = self.start(["--hud-log", "hud.txt"])
        p.key("a", "a")
        p.drawn()
        scale = Log.lines(log.last(), "scale")
        self.assertEqual(scale[0], "Epot per atom [eV]")
        run = subprocess.run([BATCH, "--frames", "0", "--xyz", "start.xyz"], cwd=self.dir,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        self.assertEqual(run.returncode, 0)
        with open(os.path.join(self.dir, "start.xyz")) as f:
            lines = f.read().splitlines()
        # the column of the per-atom energies, from the frame's Properties
        props = re.search(r"Properties=(\S+)", lines[1]).group(1).split(":")
        col = 0
        for name, _, width in zip(props[0::3], props[1::3], props[2::3]):
            if name == "energies":
                break
            col += int(width)
        energies = [float(r.split()[col]) for r in lines[2:2 + int(lines[0])]]
        self.assertEqual(scale[1:], ["%.4g" % max(energies), "%.4g" % min(energies)])
        p.key("a")
        p.drawn()
        scale = Log.lines(log.last(), "scale")
        self.assertEqual(scale[0], "pressure [GPa], averaged")
        self.assertEqual(float(scale[1]), -float(scale[2]))

    def test_legend_and_key_table(self):
        log = Log(os.path.join(self.dir, "hud.txt"))
        p = self.start(["--hud", "--hud-log", "hud.txt"])
        legend = Log.lines(log.last(), "legend")
        self.assertEqual(legend[:6], ["x axis", "y axis", "z axis", "cell box: cell x 0.20",
                                      "inner box: times zoom 1", "grabbed atom"])
        # the x label where the red axis leaves the window, clear of the line itself
        img = p.shot()
        red = (img[..., 0] == 255) & (img[..., 1] == 0) & (img[..., 2] == 0)
        self.assertGreater(int(red[230:247, 470:500].sum()), 3)
        p.key("u", "l", "l")
        p.drawn()
        legend = Log.lines(log.last(), "legend")
        self.assertIn("inner box: over zoom 2.25", legend)
        self.assertIn("all 3 principal stresses tensile", legend)
        self.assertIn("axis = r0 (1 + s/S0), S0 1 GPa", legend)

        # the key table is --help's
        helped = subprocess.run([VIEWER, "--help"], stdout=subprocess.PIPE, timeout=STEP,
                                check=True).stdout.decode().splitlines()
        rows = [l.strip() for l in helped if re.match(r"  [^ -]", l)]
        p.key("T")
        p.drawn()
        shown = Log.lines(log.last(), "help")
        self.assertEqual([re.sub(r"\s+", " ", r) for r in rows],
                         [re.sub(r"^(.*?): ", r"\1 ", r) for r in shown])
        for key in ("t", "e", "v", "a", "T"):
            self.assertTrue(any(r.startswith(key + ": ") for r in shown), key)
        self.assertGreater(white_pixels(p.shot()[100:480, 10:120]), 200)

        # taller than a 500-pixel window at full row height: G turns the pages
        page, count = map(int, Log.lines(log.last(), "helppage")[0].split())
        self.assertEqual(page, 1)
        self.assertGreater(count, 1)
        for k in list(range(2, count + 1)) + [1]:
            p.key("G")
            wait_for(lambda: Log.lines(log.last(), "helppage") == ["%d %d" % (k, count)] or None,
                     what="key table page %d" % k)
        p.key("T")
        wait_for(lambda: not Log.lines(log.last(), "helppage") or None, what="key table hidden")

    def test_options_and_the_bare_argument(self):
        # an atom at the centre: invisible with one band, drawn with the default four
        table = [(["--hud", "1"], False), (["1", "--hud"], False), (["--hud"], True)]
        for args, visible in table:
            with self.subTest(args=args):
                p = self.start(args, atoms=[(1, 0.0, 0.0, 0.0)], sphere0=1.5)
                img = p.shot()
                self.assertEqual(near(img[249, 249], lit_colour((0.8, 0.7, 0.5)), 8), visible)
                p.key("Escape")
                p.wait_exit()
                p.stop()
        p = self.start(["--bogus"], window=False)
        self.assertEqual(p.wait_exit(), 255)
        self.assertEqual(p.err_lines(), ["--bogus : unknown option; zarncarbon --help lists them."])
        p = self.start(["--hud-log", os.path.join(self.dir, "no", "such.txt")], window=False)
        self.assertEqual(p.wait_exit(), 255)
        self.assertEqual(len(p.err_lines()), 1)
        self.assertRegex(p.err_lines()[0], r"no/such\.txt : cannot be written")
