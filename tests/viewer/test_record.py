"""Recording the interactive run: the trajectory (--record, D), read back by ASE
and compared with the headless runner's --xyz of the same model; its end at a
file-size limit; the plotted series as CSV (--record-plots, P) against the
status line and the runner's log; the plot sets of E."""

import csv
import os
import re
import resource
import shutil
import subprocess

import numpy as np

from harness import Program, ViewerCase, VIEWER, _die_with_parent, wait_for

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
EXAMPLES = os.path.join(ROOT, "examples")
BATCH = os.environ.get("ZC_BATCH", "zarncarbon-batch")
EV_A3_GPA = 160.218  # 1 eV/A^3 in GPa, with the program's electronvolt (1.60218e-19 J)
STOPPED = r"^\(Recording stopped: (\d+) frames in %s\.\)$"


def batch(d, *args):
    p = subprocess.run([BATCH, "--dir", d] + list(args), capture_output=True, text=True,
                       timeout=300)
    assert p.returncode == 0, p.stderr[-500:]


def frames_text(path):
    """The frames of an extended-XYZ file as texts, by frame step."""
    with open(path) as f:
        lines = f.read().split("\n")
    out, k = {}, 0
    while k < len(lines) and lines[k]:
        n = int(lines[k])
        step = int(re.search(r" step=(\d+) ", lines[k + 1]).group(1))
        out[step] = "\n".join(lines[k:k + 2 + n])
        k += 2 + n
    return out


def read_frames(path):
    import ase.io
    return ase.io.read(path, ":", format="extxyz")


def has_step(path, step):
    try:
        with open(path) as f:
            return (" step=%d " % step) in f.read()
    except FileNotFoundError:
        return False


class Record(ViewerCase):
    def example(self, name):
        d = os.path.join(self.dir, name)
        shutil.copytree(os.path.join(EXAMPLES, name), d)
        return d

    def viewer(self, d, *args, fsize=None):
        def setup():
            _die_with_parent()
            if fsize is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (fsize, fsize))

        # The streams live beside the model, out of the limit's way only if small.
        p = Program.__new__(Program)
        p.xs, p.cwd, p.wid, p.watch = self.xs, d, None, None
        p._out = open(os.path.join(d, "stdout.txt"), "wb")
        p._err = open(os.path.join(d, "stderr.txt"), "wb")
        # SIGXFSZ keeps its default (restore_signals): the viewer must not die of it.
        p.proc = subprocess.Popen([VIEWER] + list(args), cwd=d, env=self.xs.env(),
                                  stdin=subprocess.DEVNULL, stdout=p._out, stderr=p._err,
                                  preexec_fn=setup)
        self.addCleanup(p.stop)
        p.window()
        p.move(250, 250)
        p.drawn()
        return p

    def test_trajectory_is_the_runners_and_reads_back_in_ase(self):
        d = self.example("c60")
        p = self.viewer(d, "--record", "rec.xyz", "--record-every", "50")
        p.wait_err(r"^\(Recording the trajectory to rec\.xyz: every 50 frame steps\.\)$")
        rec = os.path.join(d, "rec.xyz")
        p.key("s")
        wait_for(lambda: has_step(rec, 200), what="frame step 200 in the recording")
        at = len(p.err_lines())
        p.key("D")
        i = p.wait_err(STOPPED % r"rec\.xyz", after=at)
        nframes = int(re.match(STOPPED % r"rec\.xyz", p.err_lines()[i]).group(1))
        p.key("Q")
        self.assertEqual(p.wait_exit(), 0)

        got = read_frames(rec)
        self.assertEqual(len(got), nframes)
        self.assertGreaterEqual(nframes, 5)
        self.assertEqual([a.info["step"] for a in got], [50 * k for k in range(nframes)])
        for a in got:
            self.assertEqual(a.get_chemical_symbols(), ["C"] * 60)
            self.assertEqual(list(a.arrays["type"]), [1] * 60)
            self.assertTrue(all(np.isfinite(v).all() for v in a.arrays.values()
                                if v.dtype.kind == "f"))

        # The runner writes frames 0, 100 and 200 (Nsg 100): the same frames, to the byte.
        peer = os.path.join(self.dir, "c60-runner")
        shutil.copytree(os.path.join(EXAMPLES, "c60"), peer)
        batch(peer, "--frames", "201", "--xyz", os.path.join(peer, "run.xyz"))
        want = frames_text(os.path.join(peer, "run.xyz"))
        have = frames_text(rec)
        self.assertEqual(sorted(want), [0, 100, 200])
        for step in want:
            self.assertEqual(have[step], want[step], "frame step %d" % step)
        runner = {a.info["step"]: a for a in read_frames(os.path.join(peer, "run.xyz"))}
        for a in got:
            b = runner.get(a.info["step"])
            if b is None:
                continue
            for key in ("positions", "velo", "momenta", "forces", "energies", "stresses"):
                np.testing.assert_array_equal(a.arrays[key], b.arrays[key], key)
            np.testing.assert_array_equal(a.cell.array, b.cell.array)
            self.assertEqual(a.info["energy"], b.info["energy"])

    def test_D_starts_numbered_recordings_and_resumes_a_named_one(self):
        for named in (False, True):
            with self.subTest(named=named):
                d = os.path.join(self.dir, "named" if named else "numbered")
                shutil.copytree(os.path.join(EXAMPLES, "c60"), d)
                p = self.viewer(d, *(["--record", "mine.xyz"] if named else []))
                first, second = ("mine.xyz", "mine.xyz") if named else \
                    ("record001.xyz", "record002.xyz")
                if not named:
                    p.key("D")
                p.wait_err(r"^\(Recording the trajectory to %s: every frame step\.\)$"
                           % re.escape(first))
                p.key("s")
                p.wait_err(r"^\(step/10\)5\(")
                p.key("D")
                at = p.wait_err(STOPPED % re.escape(first))
                # a few frame steps unrecorded
                for k in range(5):
                    at = p.wait_err(r"^\(step/10\)", after=at + 1)
                p.key("D")
                at = p.wait_err(r"^\(Recording the trajectory to %s: every frame step\.\)$"
                                % re.escape(second), after=at)
                p.wait_err(r"^\(step/10\)", after=at + 5)
                p.key("D")
                i = p.wait_err(STOPPED % re.escape(second), after=at)
                p.key("Q")
                self.assertEqual(p.wait_exit(), 0)
                a = [f.info["step"] for f in read_frames(os.path.join(d, first))]
                if named:
                    # one file: the frame steps from both parts, a gap between them
                    gap = next(k for k in range(1, len(a)) if a[k] != a[k - 1] + 1)
                    self.assertEqual(a[:gap], list(range(gap)))
                    self.assertEqual(a[gap:], list(range(a[gap], a[gap] + len(a) - gap)))
                    self.assertGreater(a[gap], a[gap - 1] + 1)
                    n = int(re.match(STOPPED % "mine\\.xyz", p.err_lines()[i]).group(1))
                    self.assertEqual(n, len(a))
                else:
                    b = [f.info["step"] for f in read_frames(os.path.join(d, second))]
                    self.assertEqual(a, list(range(len(a))))
                    self.assertEqual(b, list(range(b[0], b[0] + len(b))))
                    self.assertGreater(b[0], a[-1] + 1)

    def test_every_single_step_is_recorded_however_the_keys_come(self):
        d = self.example("c60")
        p = self.viewer(d, "--record", "rec.xyz", "--record-plots", "p.csv")
        # Keys sent at once may be handled in one batch, with one frame after them.
        p.xdo("key", "--clearmodifiers", "--delay", "0", "n", "n", "n", "n", "n", "n")
        p.wait_err(r"^\(Single step 6\.\)$")
        p.drawn()
        at = len(p.err_lines())
        p.key("P")
        i = p.wait_err(r"^\(Plots written to p\.csv: ", after=at)
        self.assertEqual(p.err_lines()[i], "(Plots written to p.csv: 7 frame steps.)")
        with open(os.path.join(d, "p.csv")) as f:
            self.assertEqual([int(r["step"]) for r in csv.DictReader(f)], list(range(7)))
        p.key("D")
        p.wait_err(STOPPED % r"rec\.xyz")
        self.assertEqual([a.info["step"] for a in read_frames(os.path.join(d, "rec.xyz"))],
                         list(range(7)))

    def test_file_size_limit_stops_the_recording_and_the_viewer_runs_on(self):
        d = self.example("c60")
        limit = 120000  # about seven frames of 60 atoms
        p = self.viewer(d, "--record", "rec.xyz", fsize=limit)
        p.key("s")
        line = r"^rec\.xyz : write error \(File too large\); the recording stops, whole " \
               r"frames kept: (\d+)\.$"
        i = p.wait_err(line)
        kept = int(re.match(line, p.err_lines()[i]).group(1))
        step = max(t[1] for t in p.temps())
        # still running: later frame steps come
        p.wait_err(r"^\(step/10\)%d\(" % (step + 20), after=i)
        self.assertTrue(p.alive())
        self.assertEqual(sum(1 for l in p.err_lines() if re.match(line, l)), 1)
        got = read_frames(os.path.join(d, "rec.xyz"))
        self.assertEqual(len(got), kept)
        self.assertGreater(kept, 2)
        self.assertEqual([a.info["step"] for a in got], list(range(kept)))
        self.assertTrue(all(len(a) == 60 for a in got))
        size = os.path.getsize(os.path.join(d, "rec.xyz"))
        self.assertLessEqual(size, limit)
        with open(os.path.join(d, "rec.xyz"), "rb") as f:
            self.assertTrue(f.read().endswith(b"\n"))

    def test_plot_series_as_csv_are_the_status_lines_and_the_runners(self):
        d = self.example("graphene-flake")
        p = self.viewer(d, "--hud", "--hud-log", "hud.log", "--record-plots", "plots.csv")
        p.key("s")
        p.wait_err(r"^\(step/10\)40\(")
        p.key("z")
        p.wait_err(r"^\(Calculation stops\.\)$")
        at = len(p.err_lines())
        p.key("P")
        line = r"^\(Plots written to plots\.csv: (\d+) frame steps\.\)$"
        i = p.wait_err(line, after=at)
        with open(os.path.join(d, "plots.csv")) as f:
            rows = list(csv.DictReader(f))
        self.assertEqual(len(rows), int(re.match(line, p.err_lines()[i]).group(1)))
        self.assertEqual(list(rows[0]), ["step", "time_s", "T_K", "target_K", "Etot_eV", "Ep_eV",
                                          "Ek_eV", "P_GPa"])
        steps = [int(r["step"]) for r in rows]
        self.assertEqual(steps, list(range(len(rows))))
        by = {int(r["step"]): r for r in rows}

        # Every status line the layer drew, against the row of its frame step.
        seen = 0
        with open(os.path.join(d, "hud.log")) as f:
            log = f.read()
        for frame in log.split("frame ")[1:]:
            m = re.search(r"status step (\d+)/", frame)
            t = re.search(r"status T (\S+) K  target (\S+) K", frame)
            e = re.search(r"status Epot (\S+)  Ekin (\S+)  Etot (\S+) eV", frame)
            r = by.get(int(m.group(1)))
            if r is None:
                continue
            seen += 1
            for shown, key, half in ((t.group(1), "T_K", 5e-4), (t.group(2), "target_K", 5e-4),
                                     (e.group(1), "Ep_eV", 5e-5), (e.group(2), "Ek_eV", 5e-5),
                                     (e.group(3), "Etot_eV", 5e-5)):
                self.assertLessEqual(abs(float(shown) - float(r[key])), half * (1 + 1e-9),
                                     (m.group(1), key))
        self.assertGreater(seen, 10)

        # The runner's log of the same model: the same numbers in the same digits.
        peer = os.path.join(self.dir, "flake-runner")
        shutil.copytree(os.path.join(EXAMPLES, "graphene-flake"), peer)
        batch(peer, "--frames", "101", "--log", os.path.join(peer, "run.csv"), "--xyz",
              os.path.join(peer, "run.xyz"))
        with open(os.path.join(peer, "run.csv")) as f:
            for w in csv.DictReader(f):
                r = by.get(int(w["step"]))
                if r is None:
                    continue
                self.assertEqual(float(w["time_s"]), float(r["time_s"]))
                for a, b in (("Tcur_K", "T_K"), ("Ep_eV", "Ep_eV"), ("Ek_eV", "Ek_eV"),
                             ("Etot_eV", "Etot_eV")):
                    self.assertEqual(w[a], r[b], (w["step"], a))
                self.assertEqual(float(r["target_K"]), 300.0)
        # The pressure from the runner's per-atom stresses (all carbon: equal volumes).
        for a in read_frames(os.path.join(peer, "run.xyz")):
            r = by.get(a.info["step"])
            if r is None:
                continue
            s = a.arrays["stresses"]
            want = -(s[:, 0] + s[:, 1] + s[:, 2]).mean() / 3 * EV_A3_GPA
            self.assertAlmostEqual(float(r["P_GPa"]), want, delta=1e-7 * abs(want) + 1e-9)

        # At the end the file is written again, whole, with nothing beside it.
        at = len(p.err_lines())
        p.key("Q")
        self.assertEqual(p.wait_exit(), 0)
        self.assertTrue(any(re.match(line, l) for l in p.err_lines()[at:]))
        self.assertEqual(sorted(f for f in os.listdir(d) if f.startswith("plots")),
                         ["plots.csv"])

    def test_plots_lost_at_the_end_make_the_status_255_and_leave_nothing(self):
        d = self.example("c60")
        # room for the streams, not for the CSV of 400 frame steps
        p = self.viewer(d, "--record-plots", "plots.csv", fsize=40000)
        p.key("s")
        p.wait_err(r"^\(step/10\)400\(")
        p.key("Q")
        self.assertEqual(p.wait_exit(), 255)
        self.assertEqual(p.err_lines()[-2:], ["(Quit Button 'Q' has pressed. Forced quit.)",
                                              "plots.csv : not written (File too large)."])
        self.assertEqual(sorted(os.listdir(d)), ["README", "data", "stderr.txt", "stdout.txt"])

    def test_plot_sets_cycle_and_the_first_is_the_plain_picture(self):
        d = self.example("c60")
        p = self.viewer(d, "--hud-log", "hud.log")
        p.key("e")
        p.key("s")
        p.wait_err(r"^\(step/10\)30\(")
        p.key("z")
        p.wait_err(r"^\(Calculation stops\.\)$")
        p.drawn()
        shots = [p.save_shot("plots0.png")]
        for k in (1, 2, 3):
            p.key("E")
            p.drawn()
            shots.append(p.save_shot("plots%d.png" % k))
        self.assertTrue((shots[0] == shots[3]).all())
        for k in (1, 2):
            self.assertFalse((shots[0] == shots[k]).all())
            # only the plots' corner changed
            diff = np.nonzero((shots[0] != shots[k]).any(axis=2))
            self.assertGreater(diff[0].min(), 500 * 0.6)
            self.assertLess(diff[1].max(), 500 * 0.5)
        with open(os.path.join(d, "hud.log")) as f:
            log = f.read().split("frame ")
        sets = [re.search(r"plotset (\d) ", fr) for fr in log[1:]]
        kinds = [int(m.group(1)) if m else 0 for m in sets]
        # the sets in turn, each for a run of frames
        order = [k for j, k in enumerate(kinds) if j == 0 or k != kinds[j - 1]]
        self.assertEqual(order, [0, 1, 2, 0])
        last1 = [fr for fr, k in zip(log[1:], kinds) if k == 1][-1]
        m = re.search(r"plotset 1 Epot \[eV\]=(\S+) Ekin \[eV\]=(\S+)", last1)
        e = re.search(r"plot n=\d+ step=\d+ \S+ \S+ T=\S+ E=(\S+)", last1)
        self.assertAlmostEqual(float(m.group(1)) + float(m.group(2)), float(e.group(1)), places=9)

    def test_bad_options_end_with_one_line(self):
        cases = [
            (["--record-every", "0"], r"^0 : is not a frame-step count"),
            (["--record-every", "2x"], r"^2x : is not a frame-step count"),
            (["--record"], r"^--record : needs a value\.$"),
            (["--record", "no/such/dir/rec.xyz"],
             r"^no/such/dir/rec\.xyz : cannot be written \(No such file or directory\)\.$"),
            (["--record-plots", "no/such/dir/p.csv"],
             r"^no/such/dir/p\.csv : cannot be written \(No such file or directory\)\.$"),
        ]
        for args, line in cases:
            with self.subTest(args=args):
                d = os.path.join(self.dir, "m%d" % cases.index((args, line)))
                shutil.copytree(os.path.join(EXAMPLES, "c60"), d)
                p = subprocess.run([VIEWER] + args, cwd=d, env=self.xs.env(), capture_output=True,
                                   text=True, timeout=60)
                self.assertEqual(p.returncode, 255)
                self.assertEqual(p.stdout, "")
                self.assertRegex(p.stderr, line)
                self.assertEqual(len(p.stderr.splitlines()), 1, p.stderr)
                self.assertEqual(sorted(os.listdir(d)), ["README", "data"])


class LargeCapture(ViewerCase):
    def test_C_saves_the_model_alone_larger_and_the_window_is_unchanged(self):
        from PIL import Image
        from harness import blobs, lit, warm
        d = os.path.join(self.dir, "c60")
        shutil.copytree(os.path.join(EXAMPLES, "c60"), d)
        p = Program(self.xs, d, [VIEWER, "--hud", "--shot-scale", "3"])
        self.addCleanup(p.stop)
        p.window()
        p.move(250, 250)
        p.drawn()
        p.key("s")
        p.wait_err(r"^\(step/10\)10\(")
        p.key("z")
        p.wait_err(r"^\(Calculation stops\.\)$")
        p.drawn()
        before = p.save_shot("before.png")
        step = max(t[1] for t in p.temps())
        at = len(p.err_lines())
        p.key("C")
        i = p.wait_err(r"^\(Large capture saved: ", after=at)
        self.assertEqual(p.err_lines()[i],
                         "(Large capture saved: shot001.tif, 1500 x 1500 pixels, without the layer.)")
        p.drawn()
        # the window's picture as it was (below the status line's first row, whose
        # frame rate changes)
        self.assertTrue((p.shot()[20:] == before[20:]).all())
        self.assertEqual(max(t[1] for t in p.temps()), step)  # and no step taken
        with Image.open(os.path.join(d, "shot001.tif")) as img:
            self.assertEqual(img.size, (1500, 1500))
            big = np.asarray(img.convert("RGB")).astype(int)
        Image.fromarray(big.astype(np.uint8)).save(os.path.join(d, "shot001.png"))
        # The same atoms in the same places, three times as large (the capture shows
        # the state after the step whose frame the window shows: atoms move by < 1 px).
        ys, xs = np.nonzero(warm(before[150:340, 150:350]))
        bys, bxs = np.nonzero(warm(big[450:1020, 450:1050]))
        self.assertLessEqual(abs(xs.mean() - (bxs.mean() - 1) / 3), 1.0)
        self.assertLessEqual(abs(ys.mean() - (bys.mean() - 1) / 3), 1.0)
        self.assertAlmostEqual(len(bxs) / 9 / len(xs), 1.0, delta=0.15)
        # No layer: the window's status line and plots are there, the capture's corners dark.
        white = lambda img: img.min(axis=2) > 200  # the layer's text
        self.assertTrue(white(before[:20, :]).any())
        self.assertFalse(white(big[:200, :]).any())
        self.assertFalse(lit(big[-400:, :600]).any())
        # The c key still writes its own numbered image of the window.
        p.key("c")
        wait_for(lambda: "Write image name : image001.tif" in p.stdout(), what="capture")
