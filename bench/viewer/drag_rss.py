#!/usr/bin/python3
"""Resident memory of the viewer while the right button drags an atom round
and round for a while, sampled every few seconds.

    drag_rss.py [--seconds 60] VIEWER [VIEWER ...]

Each viewer runs in turn on the bundled graphene flake under a private Xvfb;
prints RSS (MiB) at each sample and the growth from the first sample.
"""

import argparse
import math
import os
import re
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "viewer"))
from harness import Program, XServer, blobs, picked, wait_for  # noqa: E402


def rss_mib(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"^VmRSS:\s+(\d+) kB", f.read(), re.M).group(1)) / 1024


def one(xs, viewer, seconds, every):
    d = tempfile.mkdtemp(prefix="zc-drag-")
    try:
        shutil.copytree(os.path.join(ROOT, "examples", "graphene-flake", "data"),
                        os.path.join(d, "data"))
        p = Program(xs, d, [viewer])
        try:
            p.window()
            p.move(250, 250)
            p.drawn()
            # the first atom found on a spiral out from the centre
            for k in range(200):
                x = round(250 + 2 * k * math.cos(k / 3))
                y = round(250 + 2 * k * math.sin(k / 3))
                p.move(x, y)
                p.press(3)
                p.drawn()
                if blobs(picked(p.shot())):
                    break
                p.release(3)
            else:
                raise SystemExit("no atom to pick")
            ring = [(round(x + 30 * math.cos(a / 10)), round(y - 30 + 30 * math.sin(a / 10)))
                    for a in range(63)]
            p.path(ring[:20], pause=0.02)
            samples = []
            t0 = time.monotonic()
            while True:
                t = time.monotonic() - t0
                if not samples or t >= len(samples) * every:
                    samples.append((t, rss_mib(p.proc.pid)))
                if t >= seconds:
                    break
                p.path(ring, pause=0.01)
            p.release(3)
            return samples
        finally:
            p.stop()
    finally:
        shutil.rmtree(d, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("viewers", nargs="+")
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--every", type=float, default=5)
    args = ap.parse_args()
    xs = XServer()
    try:
        for v in args.viewers:
            samples = one(xs, os.path.abspath(v), args.seconds, args.every)
            print(v)
            for t, m in samples:
                print("  %5.1f s  RSS %8.1f MiB  (%+.1f)" % (t, m, m - samples[0][1]))
    finally:
        xs.close()


if __name__ == "__main__":
    main()
