#!/usr/bin/env python3
"""How long the player takes to open a very large trajectory, and how much
memory it holds while it indexes it: writes a dump of SIZE gigabytes (one
frame of 10^6 atoms from gentraj.py, repeated), starts zarncarbon --play on
it, times the first frame on screen (its fit line) and the end of the
indexing, samples the resident memory meanwhile, and deletes the file.
Needs an X display with GLX (run it under xvfb-run).

  python3 bench/play/open_big.py build/zarncarbon --gb 10 [--dir /tmp]
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("viewer")
    ap.add_argument("--gb", type=float, default=10.0)
    ap.add_argument("--atoms", type=int, default=1000000)
    ap.add_argument("--dir", default=tempfile.gettempdir())
    o = ap.parse_args()
    work = tempfile.mkdtemp(prefix="zcopen-", dir=o.dir)
    one = os.path.join(work, "one.dump")
    big = os.path.join(work, "big.dump")
    try:
        here = os.path.dirname(os.path.abspath(__file__))
        subprocess.run([sys.executable, os.path.join(here, "gentraj.py"), one, "--atoms",
                        str(o.atoms), "--frames", "1"], check=True)
        frame = open(one, "rb").read()
        copies = int(o.gb * 1e9 / len(frame)) + 1
        with open(big, "wb") as f:
            for _ in range(copies):
                f.write(frame)
        size = os.path.getsize(big)
        print("file: %.2f GB, %d frames of %d atoms" % (size / 1e9, copies, o.atoms))
        subprocess.run(["sync"])
        err = open(os.path.join(work, "stderr.txt"), "wb")
        t0 = time.monotonic()
        p = subprocess.Popen([o.viewer, "--play", big], stderr=err, stdout=subprocess.DEVNULL)
        shown = indexed = None
        rss = []
        while p.poll() is None and time.monotonic() - t0 < 600:
            text = open(os.path.join(work, "stderr.txt")).read()
            now = time.monotonic() - t0
            if shown is None and "(Fit view:" in text:
                shown = now
            if indexed is None and " frames.)" in text:
                indexed = now
                break
            try:
                for line in open("/proc/%d/status" % p.pid):
                    if line.startswith("VmRSS:"):
                        rss.append(int(line.split()[1]) / 1024)
            except OSError:
                pass
            time.sleep(0.05)
        p.kill()
        p.wait()
        print("first frame on screen after %.3f s" % shown)
        print("indexed after %.1f s (%.2f GB/s)" % (indexed, size / 1e9 / indexed) if indexed
              else "not indexed within the time")
        print("resident memory while indexing: at most %.0f MB (median %.0f MB, %d samples)"
              % (max(rss), sorted(rss)[len(rss) // 2], len(rss)))
        print(open(os.path.join(work, "stderr.txt")).read().strip())
    finally:
        for f in (one, big, os.path.join(work, "stderr.txt")):
            if os.path.exists(f):
                os.remove(f)
        os.rmdir(work)


if __name__ == "__main__":
    main()
