"""A zarncarbon model directory (data/fort3, fort1, fort2) as ASE atoms."""
import os

import numpy as np
from ase import Atoms
from ase.constraints import FixCartesian

SYMBOLS = {1: "C", 2: "C", 4: "Cu"}


def _tokens(path):
    with open(path) as f:
        return f.read().split()


def read_model(directory):
    """The atoms of the model: positions in A (the cell centred on the
    origin, as zarncarbon keeps it), the cell, the periodic axes, the species
    code in the "type" array, and the prescribed velocity components fixed."""
    data = os.path.join(directory, "data")
    t3 = _tokens(os.path.join(data, "fort3"))
    n = int(t3[0])
    edges = np.array([float(v) for v in t3[2:5]]) * 1e10
    pbc = [t3[k] == "0" for k in (6, 7, 8)]
    t1 = _tokens(os.path.join(data, "fort1"))
    rows = np.array(t1[:5 * n], dtype=float).reshape(n, 5)
    types = rows[:, 1].astype(int)
    atoms = Atoms([SYMBOLS[t] for t in types], positions=rows[:, 2:5] * edges[0],
                  cell=np.diag(edges), pbc=pbc)
    atoms.new_array("type", types)
    fort2 = os.path.join(data, "fort2")
    t2 = _tokens(fort2) if os.path.exists(fort2) else []
    fixes = []
    for k in range(0, len(t2) - 6, 7):
        mask = [t2[k + 1 + c] == "1" for c in range(3)]
        if any(mask):
            fixes.append(FixCartesian(int(t2[k]) - 1, mask))
    if fixes:
        atoms.set_constraint(fixes)
    return atoms
