"""The KIM model's kernel over ctypes, with the periodic images and neighbour
lists a simulator would supply.

Species codes: CARBON1 (first carbon body), CARBON2 (second body), COPPER.
"""
import ctypes
import itertools
import os

import numpy as np
from scipy.spatial import cKDTree

CARBON1, CARBON2, COPPER = 0, 1, 2
ABI = 1
# Pairs within a hair of a cutoff still reach the kernel, which decides.
LIST_MARGIN = 1e-6  # A

_c_int_p = np.ctypeslib.ndpointer(dtype=np.intc, flags="C_CONTIGUOUS")
_c_dbl_p = ctypes.POINTER(ctypes.c_double)


def _load():
    lib = ctypes.CDLL(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                   "libzarncarbon_kernel.so"))
    lib.zc_kernel_abi.restype = ctypes.c_int
    lib.zc_kernel_influence.restype = ctypes.c_double
    lib.zc_kernel_cutoff.restype = ctypes.c_double
    lib.zc_kernel_cutoff.argtypes = [ctypes.c_int]
    lib.zc_kernel_compute.restype = ctypes.c_int
    lib.zc_kernel_compute.argtypes = [ctypes.c_int, _c_int_p, _c_int_p, _c_dbl_p,
                                      _c_int_p, _c_int_p, _c_int_p, _c_int_p,
                                      _c_dbl_p, _c_dbl_p, _c_dbl_p, _c_dbl_p, _c_dbl_p,
                                      ctypes.c_char_p, ctypes.c_int]
    if lib.zc_kernel_abi() != ABI:
        raise ImportError("libzarncarbon_kernel.so does not match this package")
    return lib


_lib = _load()
INFLUENCE = _lib.zc_kernel_influence()
CUTOFFS = (_lib.zc_kernel_cutoff(0), _lib.zc_kernel_cutoff(1))


class KernelError(RuntimeError):
    """The kernel refused the configuration (coincident atoms, non-finite
    coordinates or results)."""


def _ptr(a):
    return a.ctypes.data_as(_c_dbl_p) if a is not None else None


def images(positions, cell, pbc):
    """All particles the kernel needs: the atoms (wrapped into the cell along
    periodic axes) and, after them, their periodic images within the
    influence distance of the cell. Returns (positions, owner index)."""
    pos = np.asarray(positions, dtype=float)
    n = len(pos)
    pbc = np.asarray(pbc, dtype=bool)
    if not pbc.any() or n == 0:
        return pos.copy(), np.arange(n)
    cell = np.asarray(cell, dtype=float)
    frac = np.linalg.solve(cell.T, pos.T).T
    frac[:, pbc] -= np.floor(frac[:, pbc])
    # Distance between the two faces of the cell across each axis.
    vol = abs(np.linalg.det(cell))
    spacing = np.array([vol / np.linalg.norm(np.cross(cell[(k + 1) % 3], cell[(k + 2) % 3]))
                        for k in range(3)])
    reach = INFLUENCE / spacing
    reps = [int(np.ceil(reach[k])) if pbc[k] else 0 for k in range(3)]
    out_f, owner = [frac], [np.arange(n)]
    for i in range(-reps[0], reps[0] + 1):
        for j in range(-reps[1], reps[1] + 1):
            for k in range(-reps[2], reps[2] + 1):
                if i == j == k == 0:
                    continue
                f = frac + np.array([i, j, k], dtype=float)
                keep = np.ones(n, dtype=bool)
                for a in range(3):
                    if pbc[a]:
                        keep &= (f[:, a] >= -reach[a]) & (f[:, a] <= 1.0 + reach[a])
                if keep.any():
                    out_f.append(f[keep])
                    owner.append(np.nonzero(keep)[0])
    allf = np.concatenate(out_f)
    return allf @ cell, np.concatenate(owner)


def _lists(tree, pos, who, total, cutoff):
    """Offsets and indices of the neighbours of the particles in who (in
    increasing order; the others get empty lists), each list by index."""
    nbrs = tree.query_ball_point(pos[who], cutoff + LIST_MARGIN, return_sorted=True)
    nbrs = [[j for j in nb if j != i] for i, nb in zip(who, nbrs)]
    counts = np.zeros(total, dtype=np.intc)
    counts[who] = [len(nb) for nb in nbrs]
    off = np.zeros(total + 1, dtype=np.intc)
    np.cumsum(counts, out=off[1:])
    idx = np.fromiter(itertools.chain.from_iterable(nbrs), dtype=np.intc, count=int(off[-1]))
    return off, np.append(idx, np.intc(0))


def compute(species, positions, cell, pbc, virial=True):
    """Energy (eV), forces (n x 3, eV/A), per-atom energies (n), and with
    virial the virial (xx yy zz yz xz xy, eV) and per-atom virials (n x 6),
    the images' shares given to their atoms. Raises KernelError."""
    species = np.ascontiguousarray(species, dtype=np.intc)
    n = len(species)
    # The k-d tree cannot take them; the kernel would refuse them in the same words.
    bad = np.nonzero(~np.isfinite(np.asarray(positions, dtype=float)).all(axis=1))[0]
    if len(bad):
        raise KernelError(f"the coordinates of particle {bad[0]} are not finite")
    pos, owner = images(positions, cell, pbc)
    total = len(pos)
    spe = np.ascontiguousarray(species[owner], dtype=np.intc)
    contrib = np.zeros(total, dtype=np.intc)
    contrib[:n] = 1
    x = np.ascontiguousarray(pos, dtype=float)
    tree = cKDTree(x) if total else None
    everyone = np.arange(total)
    if total:
        off0, idx0 = _lists(tree, x, everyone, total, CUTOFFS[0])
    else:
        off0, idx0 = np.zeros(1, dtype=np.intc), np.zeros(1, dtype=np.intc)
    present = set(np.unique(species).tolist())
    if COPPER in present or {CARBON1, CARBON2} <= present:
        off1, idx1 = _lists(tree, x, everyone[:n], total, CUTOFFS[1])
    else:
        off1, idx1 = np.zeros(total + 1, dtype=np.intc), np.zeros(1, dtype=np.intc)

    energy = np.zeros(1)
    forces = np.zeros((max(total, 1), 3))
    pe = np.zeros(max(total, 1))
    vir = np.zeros(6) if virial else None
    pv = np.zeros((max(total, 1), 6)) if virial else None
    msg = ctypes.create_string_buffer(256)
    st = _lib.zc_kernel_compute(total, spe if total else np.zeros(1, dtype=np.intc),
                                contrib if total else np.zeros(1, dtype=np.intc),
                                _ptr(x if total else np.zeros(3)), off0, idx0, off1, idx1,
                                _ptr(energy), _ptr(forces), _ptr(pe), _ptr(vir), _ptr(pv),
                                msg, len(msg))
    if st != 0:
        raise KernelError(msg.value.decode())
    f = np.zeros((n, 3))
    np.add.at(f, owner, forces[:total])
    out = {"energy": float(energy[0]), "forces": f, "energies": pe[:n].copy()}
    if virial:
        w = np.zeros((n, 6))
        np.add.at(w, owner, pv[:total])
        out["virial"], out["virials"] = vir.copy(), w
    return out
