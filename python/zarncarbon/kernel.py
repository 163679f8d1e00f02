"""The KIM model's kernel over ctypes, with the periodic images and neighbour
lists a simulator would supply.

Species codes: CARBON1 (first carbon body), CARBON2 (second body), COPPER.
"""
import ctypes
import os

import numpy as np

CARBON1, CARBON2, COPPER = 0, 1, 2
ABI = 2

_c_int_p = np.ctypeslib.ndpointer(dtype=np.intc, flags="C_CONTIGUOUS")
_c_dbl_p = ctypes.POINTER(ctypes.c_double)


def _load():
    lib = ctypes.CDLL(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                   "libzarncarbon_kernel.so"))
    lib.zc_kernel_abi.restype = ctypes.c_int
    lib.zc_kernel_influence.restype = ctypes.c_double
    lib.zc_kernel_cutoff.restype = ctypes.c_double
    lib.zc_kernel_cutoff.argtypes = [ctypes.c_int]
    lib.zc_kernel_compute_images.restype = ctypes.c_int
    lib.zc_kernel_compute_images.argtypes = [ctypes.c_int, ctypes.c_int, _c_int_p, _c_dbl_p,
                                             _c_int_p, ctypes.c_int, _c_dbl_p, _c_dbl_p,
                                             _c_dbl_p, _c_dbl_p, _c_dbl_p,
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
    # Which atoms each shift along each axis keeps, worked out once per axis:
    # frac + shift as a whole array would add the same numbers.
    inside = [{s: (frac[:, a] + float(s) >= -reach[a]) & (frac[:, a] + float(s) <= 1.0 + reach[a])
               for s in range(-reps[a], reps[a] + 1)} if pbc[a] else None for a in range(3)]
    out_f, owner = [frac], [np.arange(n)]
    for i in range(-reps[0], reps[0] + 1):
        for j in range(-reps[1], reps[1] + 1):
            for k in range(-reps[2], reps[2] + 1):
                if i == j == k == 0:
                    continue
                keep = np.ones(n, dtype=bool)
                for a, s in enumerate((i, j, k)):
                    if pbc[a]:
                        keep &= inside[a][s]
                if keep.any():
                    out_f.append(frac[keep] + np.array([i, j, k], dtype=float))
                    owner.append(np.nonzero(keep)[0])
    allf = np.concatenate(out_f)
    return allf @ cell, np.concatenate(owner)


def compute(species, positions, cell, pbc, virial=True):
    """Energy (eV), forces (n x 3, eV/A), per-atom energies (n), and with
    virial the virial (xx yy zz yz xz xy, eV) and per-atom virials (n x 6),
    the images' shares given to their atoms. Raises KernelError."""
    species = np.ascontiguousarray(species, dtype=np.intc)
    n = len(species)
    bad = np.nonzero(~np.isfinite(np.asarray(positions, dtype=float)).all(axis=1))[0]
    if len(bad):
        raise KernelError(f"the coordinates of particle {bad[0]} are not finite")
    pos, owner = images(positions, cell, pbc)
    total = len(pos)
    spe = np.ascontiguousarray(species[owner], dtype=np.intc)
    x = np.ascontiguousarray(pos, dtype=float)
    own = np.ascontiguousarray(owner, dtype=np.intc)
    present = set(np.unique(species).tolist())
    with_lj = int(COPPER in present or {CARBON1, CARBON2} <= present)

    energy = np.zeros(1)
    forces = np.zeros((max(n, 1), 3))
    pe = np.zeros(max(n, 1))
    vir = np.zeros(6) if virial else None
    pv = np.zeros((max(n, 1), 6)) if virial else None
    msg = ctypes.create_string_buffer(256)
    st = _lib.zc_kernel_compute_images(n, total, spe if total else np.zeros(1, dtype=np.intc),
                                       _ptr(x if total else np.zeros(3)),
                                       own if total else np.zeros(1, dtype=np.intc), with_lj,
                                       _ptr(energy), _ptr(forces), _ptr(pe), _ptr(vir), _ptr(pv),
                                       msg, len(msg))
    if st != 0:
        raise KernelError(msg.value.decode())
    out = {"energy": float(energy[0]), "forces": forces[:n].copy(), "energies": pe[:n].copy()}
    if virial:
        out["virial"], out["virials"] = vir.copy(), pv[:n].copy()
    return out
