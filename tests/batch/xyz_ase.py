"""The runner's extended-XYZ trajectory read back by ASE."""
import os
import subprocess
import sys
import tempfile

try:
    import ase.io
except ImportError:
    print("ASE is not installed")
    sys.exit(77)

batch, fixture = sys.argv[1], sys.argv[2]
with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, "run.xyz")
    subprocess.run([batch, "--dir", fixture, "--frames", "60", "--xyz", path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    frames = ase.io.read(path, index=":")
    assert len(frames) == 2, len(frames)  # after start-up and at frame step 50
    for a in frames:
        assert len(a) == 60
        assert set(a.get_chemical_symbols()) == {"C"}
        assert a.cell.lengths().round(6).tolist() == [30.0, 30.0, 30.0], a.cell
        assert not any(a.pbc)
        v = a.get_velocities()
        assert v.shape == (60, 3)
        for key in ("type", "forces", "energies", "stress"):
            assert key in a.arrays or key in (a.calc.results if a.calc else {}), key
        # A C60 is about 7 A across and sits at the centre of the cell.
        pos = a.get_positions()
        span = pos.max(axis=0) - pos.min(axis=0)
        assert all(6.0 < s < 8.0 for s in span), span
    f1 = frames[1]
    forces = f1.calc.results["forces"] if f1.calc and "forces" in f1.calc.results else f1.arrays["forces"]
    assert abs(forces.sum(axis=0)).max() < 1e-6, forces.sum(axis=0)
    assert int(f1.info["step"]) == 50, f1.info
    print("read", len(frames), "frames of", len(frames[0]), "atoms")
