"""What the Wine tests share: where the cross-build is, a private Wine prefix,
and the text of Wine runs without Wine's own lines."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SKIP = 77
SOURCE = os.environ.get("ZC_SOURCE", os.path.abspath(os.path.join(os.path.dirname(__file__), "../..")))
BUILD = os.environ.get("ZC_WIN32_BUILD") or os.environ.get(
    "ZC_WIN32_BUILD_DEFAULT", os.path.join(SOURCE, "build-win32"))
NATIVE_DPI = os.path.join(BUILD, "native-dpi")
WINE = shutil.which("wine") or shutil.which("wine64")
WINESERVER = shutil.which("wineserver")
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
EXAMPLES = os.path.join(SOURCE, "examples")

ZARN30 = os.path.join(BUILD, "zarn30.exe")
BATCH = os.path.join(BUILD, "zarncarbon-batch.exe")
AUXPROBE = os.path.join(BUILD, "win32", "auxprobe.exe")
READATPROBE = os.path.join(BUILD, "win32", "readatprobe.exe")

# Wine's own diagnostics, whatever WINEDEBUG says about the channels.
_NOISE = re.compile(r"^(wine: |[0-9a-f]{4}:(fixme|err|warn|trace):|(fixme|err|warn):|"
                    r"it looks like wine32|multiarch needs|execute \"dpkg|apt-get install wine32)")


def clean(text):
    """A Windows program's text as lines: CR LF made LF, Wine's lines dropped."""
    lines = text.replace("\r\n", "\n").split("\n")
    return "\n".join(l for l in lines if not _NOISE.match(l))


def need(*paths):
    """Ends the test program as skipped when Wine or a built program is missing."""
    missing = [p for p in paths if not os.path.exists(p)]
    if not WINE or not WINESERVER or missing:
        print("skipped: %s" % ("no Wine" if not WINE else "not built: " + ", ".join(missing)))
        sys.exit(SKIP)


class Prefix:
    """A Wine prefix of our own, set up with a bounded wait and removed afterwards.
    The variables go into os.environ, so every child run sees them.

    Its server and its desktop are kept for the whole module. Left to itself, a
    server shuts down 3 s after the last program on it ends: it closes its
    socket, tells the desktop and services to go, kills whatever is still
    attached 2 s later (SIGKILL half a second after) and exits 4 s later
    whoever is attached; and the desktop lives on the display of the program
    that happened to start it. On a loaded machine the pause between two tests'
    programs reaches 3 s, and the next program meets a server, or a desktop, on
    its way out. Here the server is persistent, and the desktop and services
    are started by the set-up on a display of the module's own, so nothing
    ends on a clock or with a test's display."""

    def __init__(self, display, timeout=600):
        self.dir = tempfile.mkdtemp(prefix="zc-wine-")
        os.environ.update({
            "WINEPREFIX": self.dir,
            "WINEARCH": "win64",
            "WINEDEBUG": "-all",
            # No Mono or Gecko installer dialogs while the prefix is made.
            "WINEDLLOVERRIDES": "mscoree=;mshtml=",
        })
        self.env = dict(os.environ)
        self.env["DISPLAY"] = display
        try:
            # -p: persistent; the command returns once the server listens.
            subprocess.run([WINESERVER, "-p"], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=timeout, check=True)
            # What it starts stays for the module, holding these streams rather
            # than those of a test's first program.
            subprocess.run(["wineboot", "-i"], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=timeout, check=True)
        except BaseException:
            self.close()
            raise

    def close(self, timeout=120):
        for flag in ("-k", "-w"):  # kill everything, then wait for the server to end
            try:
                subprocess.run([WINESERVER, flag], env=self.env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               timeout=timeout)
            except (subprocess.TimeoutExpired, OSError):
                pass
        shutil.rmtree(self.dir, ignore_errors=True)


# A test module that imports these two gets one prefix, one server and one
# desktop (on an X server of its own) for all its tests.
_module = []


def setUpModule():
    sys.path.insert(0, os.environ.get("ZC_HARNESS", os.path.join(os.path.dirname(__file__), "../viewer")))
    from harness import XServer
    xs = XServer()
    _module.append(xs.close)
    _module.append(Prefix(xs.display).close)


def tearDownModule():
    while _module:
        _module.pop()()


def without_display(test):
    """Marks a test that runs a program without a display."""
    test.without_display = True
    return test


def load_tests(loader, tests, pattern):
    """A test module's load_tests: the runs without a display go last. Wine keeps
    the display settings in the prefix, and a program run without a display
    leaves them such that a window program started soon after may find no
    graphics driver ("no window"; seen about once in fifteen runs)."""
    def flat(suite):
        for t in suite:
            yield from flat(t) if isinstance(t, unittest.TestSuite) else [t]

    def last(t):
        return getattr(getattr(t, t._testMethodName, None), "without_display", False)

    return unittest.TestSuite(sorted(flat(tests), key=last))


def models():
    """(name, directory) of the bundled examples and of our fixtures."""
    out = []
    for base in (EXAMPLES, FIXTURES):
        if os.path.isdir(base):
            for name in sorted(os.listdir(base)):
                d = os.path.join(base, name)
                if os.path.isfile(os.path.join(d, "data", "fort3")):
                    out.append((name, d))
    return out
