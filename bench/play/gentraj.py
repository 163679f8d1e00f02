#!/usr/bin/env python3
"""Writes a large trajectory for trying and timing the player: stacked
rippled graphene sheets (bodies alternating) over a copper slab, a wave
running through them from frame to frame, with a per-atom column (the
height) to colour by.

  python3 bench/play/gentraj.py OUT --atoms 100000 --frames 20 [--format dump|xyz]
"""

import argparse
import math

import numpy as np


def sheet(nx, ny):
    a = 1.42
    ax, ay = a * math.sqrt(3), 3 * a
    base = np.array([(0, 0), (ax / 2, a / 2), (ax / 2, 1.5 * a), (0, 2 * a)])
    i, j = np.meshgrid(np.arange(nx), np.arange(ny), indexing="ij")
    xy = (np.stack([i * ax, j * ay], -1)[:, :, None, :] + base).reshape(-1, 2)
    return xy, nx * ax, ny * ay


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--atoms", type=int, default=100000)
    ap.add_argument("--frames", type=int, default=20)
    ap.add_argument("--format", choices=("dump", "xyz"), default="dump")
    o = ap.parse_args()
    layers = 4
    per = int(o.atoms * 0.8 / layers)
    side = int(math.sqrt(per / 4 / 1.73))
    xy, lx, ly = sheet(int(side * 1.73), side)
    n_sheet = len(xy)
    # Copper below: the rest of the atoms, fcc-ish, 2.55 A apart.
    n_cu = max(o.atoms - layers * n_sheet, 0)
    m = max(int(math.sqrt(n_cu / 4 / (lx * ly) * 2.55 ** 2)), 1)
    cx = int(lx / 2.55)
    cy = int(ly / 2.55)
    k = np.arange(n_cu)
    cu = np.stack([(k % cx) * 2.55, ((k // cx) % cy) * 2.55, -8.0 - (k // (cx * cy)) * 2.2], -1)
    lz = 40.0 + 2.2 * (n_cu // max(cx * cy, 1))
    with open(o.out, "w") as f:
        for t in range(o.frames):
            pos, species, types = [], [], []
            for layer in range(layers):
                z = layer * 3.35 + 1.2 * np.sin(2 * math.pi * (xy[:, 0] / lx * 2 - t / o.frames)
                                                 + layer) * np.cos(2 * math.pi * xy[:, 1] / ly)
                pos.append(np.column_stack([xy, z]))
                types.append(np.full(n_sheet, 1 + layer % 2))
            pos.append(cu)
            types.append(np.full(n_cu, 3))
            pos = np.concatenate(pos)
            types = np.concatenate(types)
            n = len(pos)
            elem = np.where(types == 3, "Cu", "C")
            height = pos[:, 2]
            if o.format == "dump":
                f.write("ITEM: TIMESTEP\n%d\nITEM: NUMBER OF ATOMS\n%d\n" % (100 * t, n))
                f.write("ITEM: BOX BOUNDS pp pp mm\n0 %g\n0 %g\n%g %g\n" % (lx, ly, pos[:, 2].min(), lz))
                f.write("ITEM: ATOMS id type element x y z c_height\n")
                cols = np.column_stack([np.arange(1, n + 1), types, elem, pos.round(4), height.round(3)])
                np.savetxt(f, cols, fmt="%s")
            else:
                f.write("%d\n" % n)
                f.write('Lattice="%g 0 0 0 %g 0 0 0 %g" Origin="0 0 %g" '
                        "Properties=species:S:1:type:I:1:pos:R:3:height:R:1 step=%d time=%g\n"
                        % (lx, ly, lz - pos[:, 2].min(), pos[:, 2].min(), 100 * t, 0.1 * t))
                cols = np.column_stack([elem, types, pos.round(4), height.round(3)])
                np.savetxt(f, cols, fmt="%s")


if __name__ == "__main__":
    main()
