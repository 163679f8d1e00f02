"""An ASE calculator with zarncarbon's potential, the KIM model's own kernel:

    from zarncarbon.ase import ZarnCarbon
    atoms.calc = ZarnCarbon()

Carbon (C) and copper (Cu), any number of atoms, periodic or not, any cell.
Carbon belongs to the first body unless the atoms say otherwise: a "type"
array of 2 (as zarncarbon-batch's --xyz writes it) or a tag of 2 puts it in
the second body, which also feels the first through the Lennard-Jones term.
Results: energy, free_energy, energies, forces, stress and stresses (per-atom
virials over the cell volume, summing to the stress; both need a cell of
three dimensions).
"""
import numpy as np
from ase.data import chemical_symbols
from ase.calculators.calculator import (CalculationFailed, Calculator, PropertyNotImplementedError,
                                        all_changes)

from . import kernel


def species_codes(atoms):
    """The kernel's species code of every atom; ValueError for any element
    but C and Cu."""
    z = atoms.numbers
    copper = z == 29
    if not (copper | (z == 6)).all():
        other = set(np.unique(z).tolist()) - {6, 29}
        raise ValueError("zarncarbon knows carbon and copper only, not " +
                         ", ".join(sorted(chemical_symbols[k] for k in other)))
    if "type" in atoms.arrays:
        body2 = np.asarray(atoms.arrays["type"]) == 2
    else:
        body2 = atoms.get_tags() == 2
    codes = np.where(copper, kernel.COPPER,
                     np.where(body2, kernel.CARBON2, kernel.CARBON1))
    return codes.astype(np.intc)


def _identical(a, b):
    """The same cell, periodic axes and arrays to the bit."""
    return (np.array_equal(a.cell.array, b.cell.array) and np.array_equal(a.pbc, b.pbc) and
            a.arrays.keys() == b.arrays.keys() and
            all(np.array_equal(v, b.arrays[k]) for k, v in a.arrays.items()))


class ZarnCarbon(Calculator):
    implemented_properties = ["energy", "free_energy", "energies", "forces", "stress", "stresses"]
    nolabel = True

    def check_state(self, atoms, tol=1e-15):
        # Atoms unchanged to the bit (the forces asked for right after the
        # energy): what ASE's comparison finds, without its tolerance arithmetic.
        if self.atoms is not None and _identical(self.atoms, atoms):
            return []
        return super().check_state(atoms, tol)

    def calculate(self, atoms=None, properties=("energy",), system_changes=all_changes):
        super().calculate(atoms, properties, system_changes)
        a = self.atoms
        want_stress = any(p in properties for p in ("stress", "stresses"))
        if want_stress and a.cell.rank != 3:
            raise PropertyNotImplementedError("the stress needs a cell of three dimensions")
        # The virials cost a third of the time: only when a stress is asked for
        # (a later request computes again, to the same numbers).
        try:
            r = kernel.compute(species_codes(a), a.positions, a.cell.array, a.pbc, virial=want_stress)
        except kernel.KernelError as e:
            raise CalculationFailed(f"zarncarbon: {e}") from e
        self.results = {"energy": r["energy"], "free_energy": r["energy"],
                        "energies": r["energies"], "forces": r["forces"]}
        if want_stress:
            # The library's volume: ASE's comes through LAPACK.
            vol = r["volume"]
            if vol == 0.0:
                raise PropertyNotImplementedError("the stress needs a cell of three dimensions")
            self.results["stress"] = r["virial"] / vol
            self.results["stresses"] = r["virials"] / vol
