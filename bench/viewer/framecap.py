"""Frames per second of the viewer under each frame-rate cap (the r key), on
the bundled C60 example under a private Xvfb, counted from the temperature
lines, one per frame step. Run by hand after a build:

    python3 bench/viewer/framecap.py build/zarncarbon [seconds per cap]
"""
import os
import shutil
import sys
import tempfile
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "viewer"))
from harness import Program, XServer, wait_for  # noqa: E402

CAPS = [0, 60, 30, 10, 2]


def main():
    viewer = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/zarncarbon")
    span = float(sys.argv[2]) if len(sys.argv) > 2 else 4.0
    xs = XServer()
    work = tempfile.mkdtemp(prefix="zc-framecap-")
    try:
        shutil.copytree(os.path.join(ROOT, "examples", "c60"), os.path.join(work, "m"))
        p = Program(xs, os.path.join(work, "m"), [viewer])
        try:
            p.window()
            p.wait_err(r"^\(step/10\)0\(")
            p.key("s")
            print("%-10s %10s" % ("cap", "frames/s"))
            for k, cap in enumerate(CAPS):
                if k:
                    seen = len(p.err_lines())
                    p.key("r")
                    p.wait_err(r"^\(Frame rate: ", after=seen)
                # Count from a frame step begun under the new cap.
                start = len(p.temps()) + 2
                wait_for(lambda: len(p.temps()) >= start, what="frame steps under the cap")
                n0, t0 = len(p.temps()), time.monotonic()
                time.sleep(span)
                n1, t1 = len(p.temps()), time.monotonic()
                print("%-10s %10.1f" % (cap or "none", (n1 - n0) / (t1 - t0)))
        finally:
            p.stop()
    finally:
        xs.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
