"""The Win32 core under Wine against the native one, on every bundled example
and fixture: the same text as a native build with the Win32 build's
double-precision pi, and against the X11 build's single-precision pi a
difference only where pi enters (reported)."""

import csv
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor

import winetools as wt
from winetools import setUpModule, tearDownModule  # noqa: F401  (one Wine prefix per module)

NATIVE = os.environ.get("ZC_NATIVE_BATCH", "zarncarbon-batch")
NATIVE_DPI_BATCH = os.path.join(wt.NATIVE_DPI, "zarncarbon-batch")
NATIVE_DPI_DIGESTS = os.path.join(wt.NATIVE_DPI, "record_digests")
WIN32_DIGESTS = os.path.join(wt.BUILD, "record_digests.exe")
RECORD_TIME = 900
TIMING = re.compile(r"^(CPU TIME    \[s\]=|ELAPSED TIME\[s\]=)")
TEMPLINE = re.compile(r"^\(step/\d+\)-?\d+\(Sys\.temp\.\)\s*(\S+)$")
STEP = 120


class Run:
    """One headless run in a copy of a model: both streams and the energy log."""

    def __init__(self, argv, model, wine=False):
        with tempfile.TemporaryDirectory(prefix="zc-w32-") as d:
            shutil.copytree(os.path.join(model, "data"), os.path.join(d, "data"))
            p = subprocess.run(argv + ["--log", "log.csv"], cwd=d, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=STEP)
            self.status = p.returncode
            decode = (lambda b: wt.clean(b.decode(errors="replace"))) if wine else \
                (lambda b: b.decode(errors="replace"))
            self.out, self.err = decode(p.stdout), decode(p.stderr)
            with open(os.path.join(d, "log.csv"), "rb") as f:
                self.log = list(csv.DictReader(io.StringIO(decode(f.read()))))

    def text(self):
        """Both streams without the clock readings, which differ from run to run."""
        return [l for l in (self.out + "\n--\n" + self.err).split("\n") if not TIMING.match(l)]


def rel(a, b):
    a, b = float(a), float(b)
    return abs(a - b) / max(abs(a), abs(b), 1e-300)


def drift(a, b):
    first = next((int(x["step"]) for x, y in zip(a, b) if x != y), None)
    if first is None:
        return "none"
    dt = max(abs(float(x["Tcur_K"]) - float(y["Tcur_K"])) for x, y in zip(a, b))
    dep = max(abs(float(x["Ep_eV"]) - float(y["Ep_eV"])) for x, y in zip(a, b))
    return "from frame %d, |dT| <= %.1e K, |dEp| <= %.1e eV" % (first, dt, dep)


class AgainstNative(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            jobs = {name: (pool.submit(Run, [wt.WINE, wt.BATCH], d, True),
                           pool.submit(Run, [NATIVE_DPI_BATCH], d),
                           pool.submit(Run, [NATIVE], d)) for name, d in wt.models()}
            cls.runs = {name: tuple(j.result() for j in js) for name, js in jobs.items()}
        # Two effects, told apart: pi (native double-pi build against the X11
        # one, same C library) and the C library (Wine against native double pi).
        print("\nWin32 against X11: printed lines that differ; then where the energy log"
              " first differs and by how much at most", file=sys.stderr)
        for name, (win, dpi, x11) in cls.runs.items():
            lines = [(a, b) for a, b in zip(win.text(), x11.text()) if a != b]
            print("  %-18s %4d frames, %d printed lines differ; pi: %s; C library: %s"
                  % (name, len(win.log) - 1, len(lines), drift(dpi.log, x11.log),
                     drift(win.log, dpi.log)), file=sys.stderr)
            for a, b in lines:
                print("      %s  (X11: %s)" % (a, b), file=sys.stderr)

    def test_runs_end_normally(self):
        for name, runs in self.runs.items():
            with self.subTest(model=name):
                self.assertEqual([r.status for r in runs], [0, 0, 0])
                self.assertTrue(any(TIMING.match(l) for l in runs[0].out.split("\n")))

    def test_text_is_that_of_a_native_double_pi_build(self):
        for name, (win, dpi, _) in self.runs.items():
            with self.subTest(model=name):
                self.assertEqual(win.text(), dpi.text())

    def test_energy_log_is_that_of_a_native_double_pi_build(self):
        # The core's exp, pow, cos and sin are its own, correctly rounded: the
        # C library (mingw's against glibc) changes no bit of a run.
        for name, (win, dpi, _) in self.runs.items():
            with self.subTest(model=name):
                self.assertEqual(win.log, dpi.log)

    def test_only_temperatures_differ_from_single_pi_and_little(self):
        for name, (win, _, x11) in self.runs.items():
            with self.subTest(model=name):
                a, b = win.text(), x11.text()
                self.assertEqual(len(a), len(b))
                for la, lb in zip(a, b):
                    if la != lb:
                        ma, mb = TEMPLINE.match(la), TEMPLINE.match(lb)
                        self.assertTrue(ma and mb, (la, lb))
                        self.assertLess(rel(ma.group(1), mb.group(1)), 1e-4, (la, lb))

    def test_pi_is_the_double_one_in_the_cross_build(self):
        # The ring fixture holds a bond inside the cutoff's switching zone from
        # the start, so the start-up energy already shows which pi was used.
        win, dpi, x11 = self.runs["ring"]
        self.assertEqual(win.log[0]["Ep_eV"], dpi.log[0]["Ep_eV"])
        self.assertNotEqual(win.log[0]["Ep_eV"], x11.log[0]["Ep_eV"])


class Record(unittest.TestCase):
    def test_state_digests_are_those_of_a_native_double_pi_build(self):
        # The bit-identity record's runs (tests/core/digests.h): the whole state
        # after every frame step of 1000, on every model of the record, under
        # Wine against the native build with the same pi. Wine's drive Z: is /.
        with ThreadPoolExecutor(max_workers=2) as pool:
            win = pool.submit(subprocess.run, [wt.WINE, WIN32_DIGESTS, "Z:" + wt.SOURCE],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=RECORD_TIME)
            dpi = pool.submit(subprocess.run, [NATIVE_DPI_DIGESTS, wt.SOURCE],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=RECORD_TIME)
            win, dpi = win.result(), dpi.result()
        self.assertEqual((win.returncode, dpi.returncode), (0, 0), wt.clean(win.stderr.decode()))
        want = dpi.stdout.decode().splitlines()
        with open(os.path.join(wt.SOURCE, "tests/core/bitident-hashes.txt")) as f:
            record = [l.split()[:2] for l in f if l.strip() and not l.startswith("#")]
        self.assertEqual(sorted(l.split()[:2] for l in want), sorted(record))  # every model and checkpoint
        self.assertEqual(wt.clean(win.stdout.decode()).splitlines(), want)


class Imports(unittest.TestCase):
    def test_programs_need_only_windows_own_dlls(self):
        system = {"kernel32.dll", "msvcrt.dll", "user32.dll", "gdi32.dll", "opengl32.dll",
                  "glu32.dll", "advapi32.dll", "shell32.dll", "ucrtbase.dll", "ws2_32.dll"}
        objdump = shutil.which("x86_64-w64-mingw32-objdump")
        if not objdump:
            self.skipTest("no x86_64-w64-mingw32-objdump")
        for exe in (wt.BATCH, wt.ZARN30):
            if not os.path.exists(exe):
                continue
            with self.subTest(program=os.path.basename(exe)):
                dump = subprocess.run([objdump, "-p", exe], stdout=subprocess.PIPE, text=True,
                                      check=True).stdout
                dlls = {m.lower() for m in re.findall(r"DLL Name: (\S+)", dump)}
                self.assertTrue(dlls, dump[:200])
                self.assertLessEqual(dlls, system)
                self.assertRegex(dump, r"Subsystem\s+00000003")  # the console


if __name__ == "__main__":
    wt.need(wt.BATCH, NATIVE_DPI_BATCH, NATIVE, WIN32_DIGESTS, NATIVE_DPI_DIGESTS)
    unittest.main()
