"""The KIM model's kernel over ctypes. The library itself wraps the atoms
into the cell, makes their periodic images and the neighbour lists, in plain
double arithmetic of a fixed order: the results depend on its source alone,
not on the linear algebra NumPy links.

Species codes: CARBON1 (first carbon body), CARBON2 (second body), COPPER.
"""
import ctypes
import os

import numpy as np

CARBON1, CARBON2, COPPER = 0, 1, 2
ABI = 3

_c_int_p = np.ctypeslib.ndpointer(dtype=np.intc, flags="C_CONTIGUOUS")
_c_dbl_in = np.ctypeslib.ndpointer(dtype=np.double, flags="C_CONTIGUOUS")
_c_dbl_p = ctypes.POINTER(ctypes.c_double)


def _load():
    lib = ctypes.CDLL(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                   "libzarncarbon_kernel.so"))
    lib.zc_kernel_abi.restype = ctypes.c_int
    lib.zc_kernel_influence.restype = ctypes.c_double
    lib.zc_kernel_cutoff.restype = ctypes.c_double
    lib.zc_kernel_cutoff.argtypes = [ctypes.c_int]
    lib.zc_kernel_compute_cell.restype = ctypes.c_int
    lib.zc_kernel_compute_cell.argtypes = [ctypes.c_int, _c_int_p, _c_dbl_in, _c_dbl_in, _c_int_p,
                                           _c_dbl_p, _c_dbl_p, _c_dbl_p, _c_dbl_p, _c_dbl_p,
                                           _c_dbl_p, ctypes.c_char_p, ctypes.c_int]
    if lib.zc_kernel_abi() != ABI:
        raise ImportError("libzarncarbon_kernel.so does not match this package")
    return lib


_lib = _load()
INFLUENCE = _lib.zc_kernel_influence()
CUTOFFS = (_lib.zc_kernel_cutoff(0), _lib.zc_kernel_cutoff(1))


class KernelError(RuntimeError):
    """The kernel refused the configuration (coincident atoms, non-finite
    coordinates or results, a cell it cannot make images of)."""


def _ptr(a):
    return a.ctypes.data_as(_c_dbl_p) if a is not None else None


def compute(species, positions, cell, pbc, virial=True):
    """Energy (eV), forces (n x 3, eV/A), per-atom energies (n), the volume
    of the cell (A^3, 0 when its vectors span none), and with virial the
    virial (xx yy zz yz xz xy, eV) and per-atom virials (n x 6), the images'
    shares given to their atoms. Raises KernelError."""
    species = np.ascontiguousarray(species, dtype=np.intc)
    n = len(species)
    x = np.ascontiguousarray(positions, dtype=np.double)
    if x.shape != (n, 3):
        raise KernelError(f"{x.shape} positions for {n} atoms")
    box = np.ascontiguousarray(cell, dtype=np.double)
    flags = np.ascontiguousarray(pbc, dtype=np.intc)
    if box.shape != (3, 3) or flags.shape != (3,):
        raise KernelError("a cell needs three vectors of three components and three periodic flags")
    energy, volume = np.zeros(1), np.zeros(1)
    forces = np.empty((n, 3))
    pe = np.empty(n)
    vir = np.empty(6) if virial else None
    pv = np.empty((n, 6)) if virial else None
    msg = ctypes.create_string_buffer(256)
    st = _lib.zc_kernel_compute_cell(n, species, x, box, flags, _ptr(energy), _ptr(forces), _ptr(pe),
                                     _ptr(vir), _ptr(pv), _ptr(volume), msg, len(msg))
    if st != 0:
        raise KernelError(msg.value.decode())
    out = {"energy": float(energy[0]), "forces": forces, "energies": pe, "volume": float(volume[0])}
    if virial:
        out["virial"], out["virials"] = vir, pv
    return out
