#!/usr/bin/python3
"""Draws the frame table of frame_shots for every bundled example with two
builds and compares them pixel for pixel (and the pick records line for line).

    compare_shots.py OLD/frame_shots NEW/frame_shots [--keep DIR]

Exit status 0 when every picture and every pick record is identical; each
difference is listed with the number of pixels that differ.
"""

import argparse
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "viewer"))
from harness import XServer  # noqa: E402


def pixels_differing(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        da, db = fa.read(), fb.read()
    if len(da) != len(db):
        return -1
    head = len(b"P6\n500 500\n255\n")
    return sum(1 for k in range(head, len(da), 3) if da[k:k + 3] != db[k:k + 3])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--keep", help="keep the pictures in this folder")
    ap.add_argument("--examples", nargs="*", help="example names (all by default)")
    args = ap.parse_args()
    out = os.path.abspath(args.keep or tempfile.mkdtemp(prefix="zc-shots-"))
    examples = args.examples or sorted(os.listdir(os.path.join(ROOT, "examples")))
    xs = XServer()
    same = differ = 0
    try:
        for ex in examples:
            model = os.path.join(ROOT, "examples", ex)
            for tag, exe in (("old", args.old), ("new", args.new)):
                d = os.path.join(out, ex, tag)
                os.makedirs(d, exist_ok=True)
                p = subprocess.run([os.path.abspath(exe), d], cwd=model, env=xs.env(),
                                   timeout=600)
                if p.returncode != 0:
                    print("%s: %s ended with status %d" % (ex, exe, p.returncode))
                    return 2
            od, nd = os.path.join(out, ex, "old"), os.path.join(out, ex, "new")
            for name in sorted(os.listdir(od)):
                a, b = os.path.join(od, name), os.path.join(nd, name)
                if filecmp.cmp(a, b, shallow=False):
                    same += 1
                    continue
                differ += 1
                n = pixels_differing(a, b) if name.endswith(".ppm") else "records"
                print("%s/%s differs (%s)" % (ex, name, n))
    finally:
        xs.close()
        if not args.keep:
            shutil.rmtree(out, ignore_errors=True)
    print("%d identical, %d different" % (same, differ))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
