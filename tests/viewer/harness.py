"""Runs the real programs under a private Xvfb and drives them with xdotool.

Every step has a time limit, every server and program is torn down whatever
happens (and dies with the test process if that is killed), and each test
process gets a display number of its own from Xvfb itself (-displayfd), so
test processes can run side by side.
"""

import ctypes
import io
import os
import re
import resource
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import numpy as np
from PIL import Image

# Seconds any single step may take: a bound that only a hang reaches, even on
# a machine loaded many times over (every wait ends as soon as its condition holds).
STEP = 60.0
VIEWER = os.environ.get("ZC_VIEWER", "zarncarbon")
WMCLOSE = os.environ.get("ZC_WMCLOSE", "wmclose")
# The five path echo lines every start-up begins with.
PATH_LINES = [
    "(coord.)data/fort1",
    "(b.c.  )data/fort2",
    "(param.)data/fort3",
    "(group)data/fort12",
    "(graphic paramter)data/param",
]

_libc = ctypes.CDLL("libc.so.6", use_errno=True)
_x11 = None
_xdamage = None


def _die_with_parent():
    _libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def _program_setup():
    """A program under test dies with the test, and leaves a core file should it
    crash, so that a crash seen once can be read."""
    _die_with_parent()
    resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


def wait_for(pred, timeout=STEP, what="condition", interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        v = pred()
        if v:
            return v
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(interval)


def cpu_seconds(pid):
    """The processor time a process has used so far, all its threads."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")  # utime, stime


def _xlibs():
    """libX11 and libXdamage, loaded on first use; X errors (a window gone while it
    is watched) are ignored instead of ending the test process."""
    global _x11, _xdamage
    if _x11 is None:
        try:
            x11 = ctypes.CDLL("libX11.so.6")
            xd = ctypes.CDLL("libXdamage.so.1")
        except OSError as e:
            raise AssertionError("watching a window needs libX11 and libXdamage: %s" % e)
        vp, ul, i = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
        x11.XOpenDisplay.restype = vp
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name in ("XCloseDisplay", "XPending", "XConnectionNumber", "XFlush"):
            getattr(x11, name).argtypes = [vp]
        x11.XSync.argtypes = [vp, i]
        x11.XNextEvent.argtypes = [vp, vp]
        x11.XSetErrorHandler.restype = vp
        x11.XSetErrorHandler.argtypes = [vp]
        xd.XDamageQueryExtension.argtypes = [vp, ctypes.POINTER(i), ctypes.POINTER(i)]
        xd.XDamageCreate.restype = ul
        xd.XDamageCreate.argtypes = [vp, ul, i]
        xd.XDamageSubtract.argtypes = [vp, ul, ul, ul]
        handler = ctypes.CFUNCTYPE(i, vp, vp)(lambda d, e: 0)
        x11.XSetErrorHandler(ctypes.cast(handler, vp))
        x11.ignore_errors = handler  # kept alive as long as the library
        _x11, _xdamage = x11, xd
    return _x11, _xdamage


class FrameWatch:
    """Counts what reaches a window, from the X server's damage reports: every
    buffer swap puts the whole frame into it. Each report is cleared as soon as
    it is read, so each one counted is of drawing later than the one before."""

    NON_EMPTY = 3  # XDamageReportNonEmpty: one report until the damage is cleared

    def __init__(self, display, wid):
        self.x11, self.xd = _xlibs()
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise AssertionError("cannot open %s to watch the window" % display)
        base, error = ctypes.c_int(), ctypes.c_int()
        if not self.xd.XDamageQueryExtension(self.dpy, ctypes.byref(base), ctypes.byref(error)):
            self.close()
            raise AssertionError("the X server has no DAMAGE extension")
        self.notify = base.value  # XDamageNotify, the extension's first event
        self.damage = self.xd.XDamageCreate(self.dpy, int(wid), self.NON_EMPTY)
        self.event = ctypes.create_string_buffer(192)  # an XEvent
        self.clear()

    def _reports(self):
        got = False
        while self.x11.XPending(self.dpy):
            self.x11.XNextEvent(self.dpy, self.event)
            got |= ctypes.c_int.from_buffer(self.event).value == self.notify
        return got

    def clear(self):
        """Forgets the drawing so far: what is counted from here on came after."""
        self.xd.XDamageSubtract(self.dpy, self.damage, 0, 0)
        self.x11.XSync(self.dpy, 0)
        # What was waiting may include a report of drawing after the first
        # clearing; dropped, it must be cleared too, or no report would follow.
        self._reports()
        self.xd.XDamageSubtract(self.dpy, self.damage, 0, 0)
        self.x11.XFlush(self.dpy)

    def next(self, timeout):
        """True when more drawing reached the window within timeout."""
        if not self.x11.XPending(self.dpy):
            select.select([self.x11.XConnectionNumber(self.dpy)], [], [], timeout)
        if not self._reports():
            return False
        self.xd.XDamageSubtract(self.dpy, self.damage, 0, 0)
        self.x11.XFlush(self.dpy)
        return True

    def close(self):
        if self.dpy:
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None


class XServer:
    def __init__(self, glx=True):
        r, w = os.pipe()
        # -noreset: a lone server would otherwise reset, and refuse connections
        # for a moment, each time its last client (a program under test) leaves.
        args = ["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24",
                "-nolisten", "tcp", "-noreset", "+extension" if glx else "-extension", "GLX"]
        self.proc = subprocess.Popen(args, pass_fds=(w,), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     preexec_fn=_die_with_parent)
        os.close(w)
        try:
            num = b""
            deadline = time.monotonic() + STEP
            while not num.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([r], [], [], left)[0]:
                    raise RuntimeError("Xvfb did not report its display")
                chunk = os.read(r, 16)
                if not chunk:
                    raise RuntimeError("Xvfb ended before reporting its display")
                num += chunk
            self.display = ":" + num.decode().strip()
        except BaseException:
            self.close()
            raise
        finally:
            os.close(r)

    def env(self, **extra):
        e = dict(os.environ)
        e["DISPLAY"] = self.display
        # Several programs share the machine; a few rasteriser threads each will do.
        e.setdefault("LP_NUM_THREADS", "2")
        e.update(extra)
        return e

    def run(self, *args, timeout=STEP, check=True):
        """Runs an X client (xdotool, import, ...) to completion."""
        p = subprocess.run(args, env=self.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=timeout, preexec_fn=_die_with_parent)
        if check and p.returncode != 0:
            raise AssertionError("%s failed (%d): %s" % (args[0], p.returncode,
                                                         p.stderr.decode(errors="replace")))
        return p

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class Program:
    """One run of a windowed program in a working directory, its streams in files."""

    def __init__(self, xs, cwd, argv, env=None):
        self.xs = xs
        self.cwd = cwd
        self.wid = None
        self.watch = None
        self._out = open(os.path.join(cwd, "stdout.txt"), "wb")
        self._err = open(os.path.join(cwd, "stderr.txt"), "wb")
        self.argv = argv
        self.proc = subprocess.Popen(argv, cwd=cwd, env=xs.env(**(env or {})),
                                     stdin=subprocess.DEVNULL, stdout=self._out, stderr=self._err,
                                     preexec_fn=_program_setup)

    # --- streams ---
    def _read(self, name):
        with open(os.path.join(self.cwd, name), "rb") as f:
            return f.read().decode(errors="replace")

    def stdout(self):
        return self._read("stdout.txt")

    def stderr(self):
        return self._read("stderr.txt")

    def err_lines(self):
        return self.stderr().splitlines()

    def wait_err(self, pattern, timeout=STEP, after=0):
        """Waits for a stderr line matching pattern among the lines from index after on;
        returns its index."""
        rx = re.compile(pattern)

        def find():
            lines = self.err_lines()
            for i in range(after, len(lines)):
                if rx.search(lines[i]):
                    return i + 1
            if self.proc.poll() is not None:
                raise AssertionError("program ended (%s) before %r appeared; stderr tail: %r"
                                     % (self.ended(), pattern, lines[-5:]))
            return None

        return wait_for(find, timeout, "stderr line " + pattern) - 1

    def temps(self):
        """(Gstep, Ns, T) of every temperature line so far."""
        out = []
        for line in self.err_lines():
            m = re.fullmatch(r"\(step/(\d+)\)(-?\d+)\(Sys\.temp\.\)\s*(\S+)", line)
            if m:
                out.append((int(m.group(1)), int(m.group(2)), float(m.group(3))))
        return out

    # --- life ---
    def wait_exit(self, timeout=STEP):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("program did not end; stderr tail: %r" % self.err_lines()[-5:])

    def alive(self):
        return self.proc.poll() is None

    def ended(self):
        """The status of a program that has ended, and, when a signal ended it and
        left a core file, the backtrace of every thread in it."""
        rc = self.proc.returncode
        if rc is None or rc >= 0:
            return "%s" % rc
        for name in ("core.%d" % self.proc.pid, "core"):
            core = os.path.join(self.cwd, name)
            if os.path.exists(core):
                break
        else:
            return "%d, no core file" % rc
        if not shutil.which("gdb"):
            return "%d, core file %s" % (rc, core)
        p = subprocess.run(["gdb", "-batch", "-nx", "-ex", "thread apply all bt 30", self.argv[0],
                            core], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=STEP)
        return "%d; backtrace:\n%s" % (rc, p.stdout.decode(errors="replace")[-6000:])

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.watch:
            self.watch.close()
        self._out.close()
        self._err.close()

    # --- window ---
    def _find(self, name, deadline):
        """Waits, bounded, for a visible window of that name and gives its id."""
        out = b""
        while not out.split():
            p = subprocess.Popen(["xdotool", "search", "--sync", "--onlyvisible", "--name", name],
                                 env=self.xs.env(), stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, preexec_fn=_die_with_parent)
            try:
                while True:
                    try:
                        p.wait(timeout=0.05)
                        break
                    except subprocess.TimeoutExpired:
                        pass
                    if self.proc.poll() is not None:
                        raise AssertionError("program ended (%s) before its window showed; "
                                             "stderr: %r" % (self.ended(),
                                                             self.err_lines()[-5:]))
                    if time.monotonic() > deadline:
                        raise AssertionError("window %r did not show" % name)
            finally:
                if p.poll() is None:
                    p.kill()
                out = p.communicate()[0]
            if not out.split():
                if time.monotonic() > deadline:
                    raise AssertionError("window %r did not show" % name)
                self._wait_end(0.05)
        return out.split()[0].decode()

    def _wait_end(self, seconds):
        """Waits up to seconds for the program to end, so that a retry loop
        neither spins nor outlives the program."""
        try:
            self.proc.wait(seconds)
        except subprocess.TimeoutExpired:
            pass

    def window(self, name=r"zarncarbon$", timeout=STEP):
        """Waits, bounded, for the program's visible window and gives it the focus."""
        deadline = time.monotonic() + timeout
        while True:
            self.wid = self._find(name, deadline)
            # The window found can be gone before it takes the focus (seen once
            # under Wine with a loaded machine, a BadWindow): look again.
            if self.xs.run("xdotool", "windowfocus", self.wid, check=False).returncode == 0:
                break
            if time.monotonic() > deadline:
                raise AssertionError("window %r did not take the focus" % name)
            self._wait_end(0.05)
        self.watch = FrameWatch(self.xs.display, self.wid)
        return self.wid

    def drawn(self, frames=3, timeout=STEP):
        """Waits, bounded, until frames more frames have reached the window. A
        program that draws without pause takes every waiting event between two
        frames, so by the third the picture shows what all input sent before
        the call did: the first may have been on its way already, the second
        drawn while the input arrived."""
        self.watch.clear()

        def one():
            if self.watch.next(0.05):
                return True
            if self.proc.poll() is not None:
                raise AssertionError("program ended (%s) while a frame was awaited; stderr tail: %r"
                                     % (self.ended(), self.err_lines()[-5:]))
            return False

        deadline = time.monotonic() + timeout
        for k in range(frames):
            wait_for(one, deadline - time.monotonic(), "frame %d of %d" % (k + 1, frames), 0)

    def count_frames(self, done, settle=0.0):
        """The frames that reach the window until done() holds, and settle seconds
        more: each counted apart when they are 10 ms apart or more."""
        self.watch.clear()
        n, end = 0, None
        while end is None or time.monotonic() < end:
            if self.watch.next(0.01):
                n += 1
            if end is None and done():
                end = time.monotonic() + settle
        return n

    def at_rest(self, quiet=0.6):
        """Waits, bounded, until nothing reaches the window for quiet seconds."""
        wait_for(lambda: not self.watch.next(quiet), what="a window at rest")

    def xdo(self, *args):
        return self.xs.run("xdotool", *args)

    def key(self, *names):
        for n in names:
            self.xdo("key", "--clearmodifiers", n)

    def move(self, x, y):
        self.xdo("mousemove", "--window", self.wid, str(x), str(y))

    def path(self, points, pause=0.04):
        """Moves the pointer through window points, a pause after each, one xdotool run
        (for a program that draws only when asked)."""
        args = []
        for x, y in points:
            args += ["mousemove", "--window", self.wid, str(x), str(y), "sleep", str(pause)]
        self.xdo(*args)

    def walk(self, points):
        """Moves the pointer through window points with a frame drawn at each, so a
        program that draws without pause sees every step."""
        for x, y in points:
            self.move(x, y)
            self.drawn()

    def press(self, button):
        self.xdo("mousedown", str(button))

    def release(self, button):
        self.xdo("mouseup", str(button))

    def click(self, button, x, y):
        self.move(x, y)
        self.xdo("click", str(button))

    def close_window(self):
        self.xs.run(WMCLOSE, self.wid)

    def shot(self):
        """The window's contents as an RGB array (rows top to bottom)."""
        p = self.xs.run("import", "-window", self.wid, "png:-")
        return np.asarray(Image.open(io.BytesIO(p.stdout)).convert("RGB")).astype(int)

    def save_shot(self, name):
        img = self.shot()
        Image.fromarray(img.astype(np.uint8)).save(os.path.join(self.cwd, name))
        return img


# --- models ---

def write_model(d, atoms, velocities=None, cell=(1e-9, 1e-9, 1e-9), pbc=(1, 1, 1), dt=1e-15,
                nstep=1000000, nse=1000000, nsg=50, iprob=0, temp=300.0, dtemp=0.0,
                groups=(), show=None, sphere0=1.5, stress0=1.0e9, eye=(0.0, 0.0, 100.0),
                gstep=10, param=True):
    """Writes data/ for a model: atoms are (species, x, y, z) in cell units of Celx,
    velocities in m/s, groups lists of 1-based atom numbers, show 0-based numbers."""
    data = os.path.join(d, "data")
    os.makedirs(data, exist_ok=True)
    n = len(atoms)
    with open(os.path.join(data, "fort3"), "w") as f:
        f.write("%d Nmole\n" % n)
        f.write("%.6e %.6e %.6e Celx,Y,Z\n" % cell)
        f.write("%d %d %d IpbcX,Y,Z\n" % pbc)
        f.write("%.6e Dt\n" % dt)
        f.write("%d %d %d Nstep,Nse,Nsg\n" % (nstep, nse, nsg))
        f.write("%d Iprob\n" % iprob)
        if iprob > 0:
            f.write("%.6e %.6e Temp,Dtemp\n" % (temp, dtemp))
    with open(os.path.join(data, "fort1"), "w") as f:
        for i, (s, x, y, z) in enumerate(atoms):
            f.write("%d %d %.12e %.12e %.12e\n" % (i + 1, s, x, y, z))
        for v in velocities or [(0.0, 0.0, 0.0)] * n:
            f.write("%.12e %.12e %.12e\n" % tuple(v))
    with open(os.path.join(data, "fort12"), "w") as f:
        if groups:
            f.write("%d\n" % len(groups))
            for g in groups:
                f.write("%d %s\n" % (len(g), " ".join(str(m) for m in g)))
    open(os.path.join(data, "fort2"), "w").close()
    if show is not None:
        with open(os.path.join(data, "fort13"), "w") as f:
            f.write("%d %s\n" % (len(show), " ".join(str(a) for a in show)))
    if param:
        with open(os.path.join(data, "param"), "w") as f:
            f.write("%r\n%r\n%r %r %r\n%d\n" % (sphere0, stress0, eye[0], eye[1], eye[2], gstep))


def layer_blocks(path):
    """The --hud-log file's blocks so far, one list of lines per frame drawn."""
    if not os.path.exists(path):
        return []
    with open(path) as f:
        text = f.read()
    return [m.group(1).splitlines()
            for m in re.finditer(r"^frame \d+\n(.*?)^end\n", text, re.S | re.M)]


# --- pictures ---

def warm(img):
    """Pixels of atoms in colset1 (0.8, 0.7, 0.5) lit: red above blue, not an axis colour."""
    r, g, b = img[..., 0], img[..., 1], img[..., 2]
    return (r > 70) & (r - b > 20) & (g > 40) & (g - b > 10) & (b > 25)


def picked(img):
    """Pixels of atoms in colset0 (1.0, 0.0, 0.2) lit: red with the 0.14 floor in green."""
    r, g, b = img[..., 0], img[..., 1], img[..., 2]
    return (r > 90) & (g > 20) & (g < 60) & (r - g > 50)


def lit(img):
    """Pixels that are not background."""
    return img.max(axis=2) > 20


def solid(img):
    """Pixels of lit atoms down to their outline, which never lacks the ambient
    floor in green and blue, unlike the unlit axes and the white cell indicator."""
    return lit(img) & (img[..., 1] > 15) & (img[..., 2] > 15) & (img.min(axis=2) < 255)


def whole(mask):
    """A mask of atoms mended where an axis line drawn in front cuts through them."""
    from scipy import ndimage
    return ndimage.binary_closing(mask, iterations=2)


def blobs(mask, min_pixels=20, min_side=4):
    """Connected regions of a mask as (centre x, centre y, width, height, pixels),
    largest first; lines (thinner than min_side) left out."""
    from scipy import ndimage
    lab, n = ndimage.label(mask)
    out = []
    for k in range(1, n + 1):
        ys, xs = np.nonzero(lab == k)
        w, h = xs.max() - xs.min() + 1, ys.max() - ys.min() + 1
        if len(xs) >= min_pixels and min(w, h) >= min_side:
            out.append((xs.mean(), ys.mean(), w, h, len(xs)))
    out.sort(key=lambda b: -b[4])
    return out


def nearest(found, x, y):
    """The blob whose centre is nearest to (x, y)."""
    return min(found, key=lambda b: (b[0] - x) ** 2 + (b[1] - y) ** 2)


class ViewerCase(unittest.TestCase):
    """One Xvfb for the whole class; every test runs the viewer in a fresh directory."""

    glx = True

    @classmethod
    def setUpClass(cls):
        cls.xs = XServer(glx=cls.glx)
        cls.addClassCleanup(cls.xs.close)

    def setUp(self):
        keep = os.environ.get("ZC_VIEWER_KEEP")  # a folder to keep the runs in, for a look
        if keep:
            self.dir = os.path.join(keep, self.id())
            os.makedirs(self.dir, exist_ok=True)
        else:
            tmp = tempfile.TemporaryDirectory(prefix="zcview-")
            self.addCleanup(tmp.cleanup)
            self.dir = tmp.name

    def start(self, args=(), window=True, **model):
        """Runs the viewer with args, on the model described (a single atom at the
        centre by default) or, with no description, on the model already written."""
        if model or not os.path.exists(os.path.join(self.dir, "data")):
            model.setdefault("atoms", [(1, 0.0, 0.0, 0.0)])
            write_model(self.dir, **model)
        prog = Program(self.xs, self.dir, [VIEWER] + [str(a) for a in args])
        self.addCleanup(prog.stop)
        if window:
            prog.window()
            prog.move(250, 250)
            # The first frame may be drawn before the first reshape. Frames come
            # from the loop, so all the start-up lines are out by then too.
            prog.drawn()
        return prog

