"""The runner's extended-XYZ trajectory read back by ASE: the C60 fixture's
frames, and a copper dimer whose velocities, forces and per-atom stresses
are worked out by hand from the Lennard-Jones parameters."""
import math
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import ase.io
    import ase.units
except ImportError:
    print("ASE is not installed")
    sys.exit(77)

batch, fixture = sys.argv[1], sys.argv[2]


def run(model_dir, tmp, frames):
    path = os.path.join(tmp, "run.xyz")
    log = os.path.join(tmp, "run.csv")
    subprocess.run([batch, "--dir", model_dir, "--frames", str(frames), "--xyz", path,
                    "--log", log], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(log) as f:
        rows = [l.strip().split(",") for l in f][1:]
    return ase.io.read(path, index=":"), rows


def close(a, b, rel, what):
    assert abs(a - b) <= rel * max(abs(a), abs(b), 1e-300), (what, a, b)


with tempfile.TemporaryDirectory() as tmp:
    frames, _ = run(fixture, tmp, 60)
    assert len(frames) == 2, len(frames)  # after start-up and at frame step 50
    for a in frames:
        assert len(a) == 60
        assert set(a.get_chemical_symbols()) == {"C"}
        assert a.cell.lengths().round(6).tolist() == [30.0, 30.0, 30.0], a.cell
        assert not any(a.pbc)
        assert a.get_stresses().shape == (60, 6)
        for key in ("type", "velo", "energies"):
            assert key in a.arrays or key in a.calc.results, key
        # A C60 is about 7 A across and sits at the centre of the cell.
        pos = a.get_positions()
        span = pos.max(axis=0) - pos.min(axis=0)
        assert all(6.0 < s < 8.0 for s in span), span
        # ASE's velocities are the velo column (angstrom/fs).
        v = a.get_velocities() * ase.units.fs
        gap = abs(v - a.arrays["velo"]).max()
        assert gap < 1e-9 * abs(v).max(), gap
    f1 = frames[1]
    assert abs(f1.get_forces().sum(axis=0)).max() < 1e-6, f1.get_forces().sum(axis=0)
    assert int(f1.info["step"]) == 50, f1.info

# Two copper atoms 2.6 A apart along (0, 1, 1) in an open cell, moving apart.
R, SIG, EPS = 2.6, 2.327548166, 5213.029203 * 1.380658e-23  # A, A, J
VY, VZ = 120.0, -70.0  # m/s, atom 2 has the opposite
with tempfile.TemporaryDirectory() as tmp:
    model = os.path.join(tmp, "model")
    data = os.path.join(model, "data")
    os.makedirs(data)
    h = R / (2 * math.sqrt(2)) / 20.0  # half the separation on y and z, in 20 A cell units
    files = {
        "fort3": "2 Nmole\n2e-9 2e-9 2e-9 Celx,Y,Z\n1 1 1 IpbcX,Y,Z\n1e-16 Dt\n"
                 "10 1 50 Nstep,Nse,Nsg\n0 Iprob\n",
        "fort1": "1 4 0 %r %r\n2 4 0 %r %r\n0 %r %r\n0 %r %r\n"
                 % (-h, -h, h, h, -VY, -VZ, VY, VZ),
        "fort12": "0\n", "fort2": "", "param": "0.5 1e10 0 0 60 10\n",
    }
    for name, text in files.items():
        with open(os.path.join(data, name), "w") as f:
            f.write(text)
    frames, rows = run(model, tmp, 1)
    a = frames[0]  # after start-up: free mode, the velocities as given
    assert a.get_chemical_symbols() == ["Cu", "Cu"]
    v = a.get_velocities() * ase.units.fs * 1e5  # m/s
    for got, want in zip(v.ravel(), [0, -VY, -VZ, 0, VY, VZ]):
        close(got, want, 1e-9, "velocity")
    # The runner's own kinetic energy; the two sets of constants (amu, eV)
    # differ by 2.6e-5.
    close(a.get_kinetic_energy(), float(rows[0][4]), 1e-4, "kinetic energy")
    # dE/dr of 4 eps ((sig/r)^12 - (sig/r)^6), in J/m.
    dedr = 4 * EPS * (-12 * SIG**12 / R**13 + 6 * SIG**6 / R**7) * 1e10
    u = 1 / math.sqrt(2)
    f = dedr / 1.60218e-19 * 1e-10  # eV/A along the unit vector from atom 1 to atom 2
    forces = a.get_forces()
    for got, want in zip(forces.ravel(), [0, f * u, f * u, 0, -f * u, -f * u]):
        close(got, want, 1e-7, "force")
    # Per-atom stress: half the pair's r_a r_b / r dE/dr over the copper
    # volume per atom, in eV/A^3, Voigt order xx yy zz yz xz xy.
    vol = (3.615e-10) ** 3 / 4
    s = 0.5 * (R * 1e-10) ** 2 * 0.5 / (R * 1e-10) * dedr / vol * 1e-30 / 1.60218e-19
    st = a.get_stresses()
    for atom in range(2):
        for got, want in zip(st[atom], [0, s, s, s, 0, 0]):
            close(got, want, 1e-7, "stress")
    print("read", len(frames), "frame of the copper dimer; stress yy = yz =", s, "eV/A^3")
