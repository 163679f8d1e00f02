#!/usr/bin/env python3
"""The KIM model in LAMMPS against zarncarbon-batch (double-precision pi).

  step0               step-0 energy, forces, per-atom energies and virials of
                      the bundled examples and a table of small cases
  parallel            mpirun -np 4 against -np 1 on a replicated model
  nve                 energy drift of a 10,000-atom sheet over 1,000 steps
  export              refusals of --export-lammps and what the script holds
  fixes               held atoms and the thermostat in a short LAMMPS run
  finite_difference   the model through the KIM API, by a driver of our own
  kim_init            the README's hand-written kim init script on an exported
                      model, and LAMMPS's default skin refused
  stock_fd            the KIM API's own utility_forces_numer_deriv (Debian's
                      libkim-api-doc), with utility_forces_numer_deriv.patch

Exit status 77 (skip) when lmp or the KIM model is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

SKIP = 77
NKTV2P = 1.6021765e6  # bar A^3 per eV (LAMMPS metal units)
COLLECTION = os.environ.get("ZC_KIM_COLLECTION", "")
BATCH = os.environ["ZC_BATCH_DPI"]
SOURCE = os.environ["ZC_SOURCE_DIR"]
FD = os.environ.get("ZC_KIM_FD", "")


def skip(why):
    print("SKIP:", why)
    sys.exit(SKIP)


def lmp_env(tmp):
    # Open MPI's hwloc must not reach for an X server; KIM reads no user file.
    e = dict(os.environ)
    e.pop("DISPLAY", None)
    e["HWLOC_COMPONENTS"] = "-gl"
    e["KIM_API_PORTABLE_MODELS_DIR"] = COLLECTION
    e["KIM_API_CONFIGURATION_FILE"] = os.path.join(tmp, "no-kim-config")
    e["OMPI_ALLOW_RUN_AS_ROOT"] = "1"
    e["OMPI_ALLOW_RUN_AS_ROOT_CONFIRM"] = "1"
    e["OMPI_MCA_rmaps_base_oversubscribe"] = "1"
    e["OMP_NUM_THREADS"] = "1"
    return e


def need_peer():
    if not COLLECTION or not os.path.isdir(COLLECTION):
        skip("the KIM API was not found at build time, so the KIM model is not built")
    if shutil.which("lmp") is None:
        skip("lmp (LAMMPS) is not on PATH")


def run(cmd, cwd, env=None, ok=True):
    p = subprocess.run(cmd, cwd=cwd, env=env, capture_output=True, text=True,
                       stdin=subprocess.DEVNULL, timeout=500)
    if ok and p.returncode != 0:
        sys.exit(f"FAIL: {' '.join(cmd)} -> {p.returncode}\n{p.stdout[-3000:]}\n{p.stderr[-3000:]}")
    return p


def lmp(tmp, cwd, script, np_=1):
    with open(os.path.join(cwd, "test.lmp"), "w") as f:
        f.write(script)
    cmd = ["lmp", "-in", "test.lmp", "-log", "log.lammps", "-screen", "none"]
    if np_ > 1:
        if shutil.which("mpirun") is None:
            skip("mpirun is not on PATH")
        cmd = ["mpirun", "-np", str(np_)] + cmd
    p = run(cmd, cwd, lmp_env(tmp), ok=False)
    if p.returncode != 0:
        log = os.path.join(cwd, "log.lammps")
        tail = open(log).read()[-3000:] if os.path.exists(log) else ""
        sys.exit(f"FAIL: {' '.join(cmd)} in {cwd} -> {p.returncode}\n{tail}\n{p.stderr[-2000:]}")


# --- models -----------------------------------------------------------------


def write_model(d, atoms, cell, pbc=(1, 1, 1), vel=None, bound=(), iprob=0, temp=0.0,
                nstep=10, gstep=10):
    """atoms: (species, x, y, z) in A; cell in A; pbc flags 0 = periodic."""
    os.makedirs(os.path.join(d, "data"), exist_ok=True)
    cx = cell[0]
    with open(os.path.join(d, "data", "fort3"), "w") as f:
        f.write(f"{len(atoms)} Nmole\n")
        f.write(f"{cell[0] * 1e-10:.17e} {cell[1] * 1e-10:.17e} {cell[2] * 1e-10:.17e} Celx,Y,Z\n")
        f.write(f"{pbc[0]} {pbc[1]} {pbc[2]} IpbcX,Y,Z\n2.5e-16 Dt\n{nstep} 10 100 Nstep,Nse,Nsg\n")
        f.write(f"{iprob} Iprob\n")
        if iprob > 0:
            f.write(f"{temp} 0 Temp,Dtemp\n")
    with open(os.path.join(d, "data", "fort1"), "w") as f:
        for i, (s, x, y, z) in enumerate(atoms):
            f.write(f"{i + 1} {s} {x / cx:.17g} {y / cx:.17g} {z / cx:.17g}\n")
        for i in range(len(atoms)):
            v = vel[i] if vel is not None else (0.0, 0.0, 0.0)
            f.write(f"{v[0]:.17g} {v[1]:.17g} {v[2]:.17g}\n")
    with open(os.path.join(d, "data", "fort12"), "w") as f:
        f.write("0\n")
    with open(os.path.join(d, "data", "fort2"), "w") as f:
        for b in bound:
            f.write(" ".join(str(x) for x in b) + "\n")
    with open(os.path.join(d, "data", "param"), "w") as f:
        f.write(f"0.6 1e+10 0 0 60 {gstep}\n")


def genmodel(d, *args):
    run([sys.executable, os.path.join(SOURCE, "tools", "genmodel.py"), "-o", d] + list(args), os.path.dirname(d))


def small_cases(tmp):
    """(name, directory) of hand-built models, each aimed at one part of the potential."""
    cases = []

    def case(name, atoms, cell, **kw):
        d = os.path.join(tmp, "case-" + name.replace(" ", "-"))
        write_model(d, atoms, cell, **kw)
        cases.append((name, d))

    rng = np.random.default_rng(7)
    case("dimer", [(1, 0.0, 0.0, 0.0), (1, 1.39, 0.2, 0.1)], (30, 30, 30))
    # Bonds 1.7 .. 2.0 A, where the cutoff function (and pi) acts, with angles.
    case("bonds in the cutoff shell",
         [(1, 0.0, 0.0, 0.0), (1, 1.75, 0.0, 0.0), (1, 2.6, 1.55, 0.1), (1, -0.9, 1.7, 0.3),
          (2, 1.2, -1.5, 0.4), (1, 2.4, -1.2, -1.0)], (30, 30, 30))
    # Two carbon bodies within 8.53 A of each other, one pair bonded too.
    case("both carbon bodies within 8.53 A",
         [(1, 0.0, 0.0, 0.0), (1, 1.42, 0.0, 0.0), (1, 2.1, 1.2, 0.0),
          (2, 0.3, 0.2, 3.4), (2, 1.7, 0.1, 3.5), (2, 5.0, 4.0, 5.5), (2, 2.2, 1.3, 1.45)],
         (30, 30, 30))
    # Copper pairs across the whole switch, 5.0 .. 5.7 A.
    cu = [(1, 0.0, 0.0, 0.0), (1, 1.4, 0.0, 0.0), (4, 0.0, 5.0, 0.0), (4, 1.4, 5.3, 0.2),
          (4, -0.3, 0.1, 5.45), (4, 0.7, -5.6, 0.1), (2, 5.65, 0.0, 0.0), (4, 5.65, 5.2, 0.0)]
    case("copper within the switch", cu, (30, 30, 30))
    # Periodic x and y (edges over twice the 8.53 A reach), open z.
    sheet = []
    for i in range(7):
        for j in range(5):
            for (u, v) in ((0.0, 0.0), (1.23, 0.71), (1.23, 2.13), (0.0, 2.84)):
                sheet.append((1, -8.61 + 2.46 * i + u + rng.normal(0, 0.03),
                              -10.65 + 4.26 * j + v + rng.normal(0, 0.03), rng.normal(0, 0.05)))
    extra = [(2, 0.5, 0.3, 3.3), (2, 1.9, 0.4, 3.4), (4, -3.0, 2.0, 3.0), (4, 8.0, 9.8, 2.6)]
    case("periodic x y, open z", sheet + extra, (17.22, 21.3, 30), pbc=(0, 0, 1))
    return cases


def examples():
    root = os.path.join(SOURCE, "examples")
    return [(n, os.path.join(root, n)) for n in sorted(os.listdir(root))
            if os.path.isdir(os.path.join(root, n, "data"))]


# --- export, LAMMPS run 0, comparison ----------------------------------------


def export(model, out, rep=None, ok=True, log=None):
    cmd = [BATCH, "--dir", model, "--export-lammps", out] + (["--log", log] if log else [])
    if rep:
        cmd += ["--replicate"] + [str(r) for r in rep]
    return run(cmd, model, ok=ok)


def step0_script(out):
    """The exported script up to its run, with a run 0 that prints the totals."""
    with open(os.path.join(out, "in.lmp")) as f:
        lines = f.read().splitlines()
    keep = []
    for ln in lines:
        if ln.startswith("fix integrate"):
            break
        if ln.startswith("thermo_style"):
            keep.append("compute pv all pressure NULL virial")
            ln += " c_pv[1] c_pv[2] c_pv[3] c_pv[4] c_pv[5] c_pv[6]"
        keep.append(ln)
    keep += ["run 0",
             'print "PE $(pe:%.17g)" file totals.txt',
             'print "KE $(f_measure[2]:%.17g) $(f_measure[1]:%.17g)" append totals.txt',
             'print "W $(c_pv[1]*vol/%r:%%.17g) $(c_pv[2]*vol/%r:%%.17g) $(c_pv[3]*vol/%r:%%.17g) '
             '$(c_pv[4]*vol/%r:%%.17g) $(c_pv[5]*vol/%r:%%.17g) $(c_pv[6]*vol/%r:%%.17g)" '
             'append totals.txt' % ((NKTV2P,) * 6)]
    return "\n".join(keep) + "\n"


def read_dump(path):
    """The first frame of a LAMMPS text dump: columns by name, rows sorted by id."""
    with open(path) as f:
        lines = f.read().splitlines()
    k = next(i for i, ln in enumerate(lines) if ln.startswith("ITEM: ATOMS"))
    n = int(lines[lines.index("ITEM: NUMBER OF ATOMS") + 1])
    cols = lines[k].split()[2:]
    rows = [ln.split() for ln in lines[k + 1:k + 1 + n]]
    data = {}
    for c_i, c in enumerate(cols):
        if c == "element":
            continue
        data[c] = np.array([float(r[c_i]) for r in rows])
    order = np.argsort(data["id"])
    return {c: v[order] for c, v in data.items()}


def read_totals(path):
    t = {}
    with open(path) as f:
        for ln in f:
            w = ln.split()
            t[w[0]] = np.array([float(x) for x in w[1:]])
    return t


SA = ["c_sa[%d]" % k for k in range(1, 7)]


def rel(a, b):
    scale = np.max(np.abs(b))
    return float(np.max(np.abs(a - b)) / scale) if scale > 0 else float(np.max(np.abs(a - b)))


def agreement(ref, got, tot):
    """Relative differences: total energy, forces, per-atom energies, global virial
    (LAMMPS's own, from f.r), per-atom virials; the kinetic energy and the
    temperature of the free atoms are checked by the caller."""
    f_ref = np.stack([ref[c] for c in ("fx", "fy", "fz")])
    f_got = np.stack([got[c] for c in ("fx", "fy", "fz")])
    w_ref = np.array([ref[c].sum() for c in SA]) / NKTV2P
    sa_ref = np.stack([ref[c] for c in SA])
    sa_got = np.stack([got[c] for c in SA])
    e_ref = ref["c_pe"].sum()
    return {
        "energy": abs(tot["PE"][0] - e_ref) / abs(e_ref),
        "forces": rel(f_got, f_ref),
        "atom energies": rel(got["c_pe"], ref["c_pe"]),
        # LAMMPS's virial sum r f is positive under compression.
        "virial": rel(-tot["W"], w_ref),
        "atom virials": rel(sa_got, sa_ref),
    }


def step0_compare(tmp, name, model, tol, rep=None, np_=1):
    out = os.path.join(tmp, "export-" + os.path.basename(model) + ("-np%d" % np_))
    log = os.path.join(tmp, os.path.basename(out) + ".csv")
    export(model, out, rep, log=log)
    lmp(tmp, out, step0_script(out), np_)
    ref = read_dump(os.path.join(out, "zarncarbon-step0.dump"))
    got = read_dump(os.path.join(out, "traj.lammpstrj"))
    if not np.array_equal(ref["id"], got["id"]):
        sys.exit(f"FAIL {name}: LAMMPS lost atoms ({len(got['id'])} of {len(ref['id'])})")
    tot = read_totals(os.path.join(out, "totals.txt"))
    g = agreement(ref, got, tot)
    print(f"{name:34s} atoms {len(ref['id']):6d}  " +
          "  ".join(f"{k} {v:.1e}" for k, v in g.items()))
    bad = [k for k, v in g.items() if not v <= tol]
    # The kinetic energy and temperature of the exported velocities by
    # zarncarbon's formula and constants; and, with the thermostat off (the
    # start-up scaled nothing), step 0 of the runner's log, of the cell tiled
    # (each tile has the model's kinetic energy).
    ek, tk = zarncarbon_kinetic(out)
    checks = [("kinetic energy", ek, tot["KE"][0]), ("temperature", tk, tot["KE"][1])]
    with open(os.path.join(model, "data", "fort3")) as f:
        iprob = float(f.read().split()[16])
    if iprob <= 0:
        with open(log) as f:
            row = f.read().splitlines()[1].split(",")
        copies = int(np.prod(rep)) if rep else 1
        # The log prints 13 digits of the energy, the temperature to 1e-6 K.
        checks += [("logged kinetic energy", float(row[4]) * copies, tot["KE"][0]),
                   ("logged temperature", float(row[2]), tot["KE"][1])]
    dk = []
    for label, want, have in checks:
        d = abs(have - want) / want if want else abs(have)
        dk.append(f"{label} {d:.1e}")
        tol = 5e-7 / want if label == "logged temperature" and want else 1e-12
        if not d <= tol:
            bad.append(f"{label} {have} against {want}")
    print(f"{'':34s} " + "  ".join(dk))
    return bad, out


def zarncarbon_kinetic(out):
    """Ek (eV) and temperature of the free atoms of data.lmp, as zarncarbon
    measures them: 1/2 m v^2 with its atomic mass unit and electronvolt,
    (2/3) Ek / (k N) with its Boltzmann constant."""
    unitm, ev, boltz = 1.6605e-27, 1.60218e-19, 1.380658e-23
    tmas = {1: 12.011, 2: 12.011, 3: 63.546}
    with open(os.path.join(out, "data.lmp")) as f:
        lines = f.read().splitlines()
    n = int(lines[2].split()[0])
    a = lines.index("Atoms # atomic") + 2
    v = lines.index("Velocities") + 2
    types = {int(w[0]): int(w[1]) for w in (ln.split() for ln in lines[a:a + n])}
    held = set()
    with open(os.path.join(out, "in.lmp")) as f:
        for ln in f:
            if ln.startswith("group held") and " id " in ln:
                held.update(int(x) for x in ln.split()[3:])
    ek, nfree = 0.0, 0
    for w in (ln.split() for ln in lines[v:v + n]):
        i = int(w[0])
        if i in held:
            continue
        nfree += 1
        v2 = sum((float(x) * 100.0) ** 2 for x in w[1:4])  # A/ps -> m/s
        ek += 0.5 * tmas[types[i]] * unitm * v2
    return ek / ev, (2.0 / 3.0) * ek / (boltz * nfree)


def test_step0(tmp):
    need_peer()
    failed = []
    for name, model in examples() + small_cases(tmp):
        bad, _ = step0_compare(tmp, name, model, 1e-12)
        failed += [f"{name}: {b}" for b in bad]
    if failed:
        sys.exit("FAIL: above 1e-12 relative: " + "; ".join(failed))


def mixed_cell(tmp):
    """A periodic sheet with a second carbon body and copper above it: every
    term of the potential crosses the processor boundaries."""
    d = os.path.join(tmp, "mixed-cell")
    cases = dict(small_cases(tmp))
    shutil.copytree(cases["periodic x y, open z"], d)
    return d


def test_parallel(tmp):
    need_peer()
    model = mixed_cell(tmp)
    rep = (9, 9, 1)
    # Against the tiled step-0 file the global virial, a sum over 10^4 atoms
    # with much cancellation, keeps about 1e-12.
    bad1, one = step0_compare(tmp, "replicated, 1 rank", model, 1e-11, rep, 1)
    bad4, four = step0_compare(tmp, "replicated, 4 ranks", model, 1e-11, rep, 4)
    if bad1 or bad4:
        sys.exit(f"FAIL: replicated model against zarncarbon: {bad1} {bad4}")
    a = read_dump(os.path.join(one, "traj.lammpstrj"))
    b = read_dump(os.path.join(four, "traj.lammpstrj"))
    n = len(a["id"])
    if n < 10000 or not np.array_equal(a["id"], b["id"]):
        sys.exit(f"FAIL: {n} atoms, ids equal {np.array_equal(a['id'], b['id'])}")
    ea = read_totals(os.path.join(one, "totals.txt"))["PE"][0]
    eb = read_totals(os.path.join(four, "totals.txt"))["PE"][0]
    de = abs(ea - eb) / abs(ea)
    df = rel(np.stack([b[c] for c in ("fx", "fy", "fz")]), np.stack([a[c] for c in ("fx", "fy", "fz")]))
    dp = rel(b["c_pe"], a["c_pe"])
    dv = rel(np.stack([b[c] for c in SA]), np.stack([a[c] for c in SA]))
    print(f"-np 4 vs -np 1, {n} atoms: energy {de:.1e}  forces {df:.1e}  "
          f"atom energies {dp:.1e}  atom virials {dv:.1e}")
    if not (de <= 1e-12 and df <= 1e-12 and dp <= 1e-12 and dv <= 1e-12):
        sys.exit("FAIL: -np 4 differs from -np 1 by more than 1e-12")


def test_nve(tmp):
    need_peer()
    model = os.path.join(tmp, "sheet")
    os.makedirs(model)
    genmodel(model, "graphene:nx=10,ny=5,periodic=1", "--temp", "300", "--thermostat", "free",
             "--frames", "100", "--gstep", "10", "--no-groups")
    out = os.path.join(tmp, "nve")
    export(model, out, (7, 8, 1))
    with open(os.path.join(out, "in.lmp")) as f:
        script = f.read()
    # 1,000 steps of the exported NVE run (100 frame steps would be 994).
    script = script.replace("run 994", "run 1000")
    script = script.replace("thermo 10", "thermo 100\nthermo_modify format float %.12g")
    lmp(tmp, out, script, 4)
    rows = []
    with open(os.path.join(out, "log.lammps")) as f:
        on = False
        for ln in f:
            w = ln.split()
            if w[:1] == ["Step"]:
                on = True
                continue
            if on and w and w[0].isdigit() and len(w) == 5:
                rows.append([float(x) for x in w])
            elif on and rows:
                on = False
    rows = np.array(rows)
    n = 11200
    e = rows[:, 4] / n
    dev = float(np.max(np.abs(e - e[0])))
    late = float(e[-1] - e[1])  # after the first 100 steps, once equipartition has set in
    print(f"NVE, {n} atoms, {int(rows[-1, 0])} steps of 0.25 fs from 300 K: total energy "
          f"{e[0]:.6f} eV/atom, change {e[-1] - e[0]:+.2e} eV/atom (relative "
          f"{abs((e[-1] - e[0]) / e[0]):.1e}), largest excursion {dev:.2e}, "
          f"drift over steps 100..1000 {late:+.2e} eV/atom")
    if int(rows[-1, 0]) != 1000:
        sys.exit("FAIL: the run did not reach 1,000 steps")
    if not dev < 2e-5 or not abs(late) < 1e-5:
        sys.exit("FAIL: total energy not conserved")


def test_export(tmp):
    """Refusals leave nothing behind; the script carries the model's settings."""
    m = os.path.join(tmp, "m")
    genmodel(m, "tube:n=5,m=5,cells=8", "--temp", "300", "--thermostat", "ramp", "--rate=-1e15",
             "--fix", "ymin", "--no-groups")
    failures = []

    def refused(label, model, rep, needle):
        out = os.path.join(tmp, "refused-" + label)
        p = export(model, out, rep, ok=False)
        lines = p.stderr.strip().splitlines()
        last = lines[-1] if lines else ""
        if p.returncode != 255 or needle not in last or os.path.exists(out):
            failures.append(f"{label}: status {p.returncode}, last line '{last}', "
                            f"directory left: {os.path.exists(out)}")

    refused("open axis", m, (1, 2, 1), "cannot replicate along the open y axis")
    short = os.path.join(tmp, "short")
    write_model(short, [(1, 0, 0, 0), (2, 1.4, 0, 0)], (16.0, 30, 30), pbc=(0, 1, 1))
    refused("short edge", short, None, "periodic x edge 16")
    # A refusal before writing keeps an existing directory and its files.
    keep = os.path.join(tmp, "keep")
    os.makedirs(keep)
    open(os.path.join(keep, "notes"), "w").close()
    p = export(short, keep, None, ok=False)
    if p.returncode != 255 or sorted(os.listdir(keep)) != ["notes"]:
        failures.append(f"existing directory: status {p.returncode}, holds {os.listdir(keep)}")

    out = os.path.join(tmp, "tube")
    export(m, out, (3, 1, 1))
    with open(os.path.join(out, "in.lmp")) as f:
        script = f.read()
    want = ["boundary p m m", "pair_style kim zarncarbon_C_Cu", "pair_coeff * * C user01 Cu",
            "timestep 0.00025", "move linear 0 0 0", "temp/rescale 10 v_target",
            'variable ramp equal "300 + -1000 * time"',
            "velocity free set 0.0 0.0 0.0",
            "thermo_style custom step f_measure[1] pe f_measure[2] v_etotal",
            "compute_modify tfree extra/dof", "traj.lammpstrj", "neighbor 1.0 bin",
            "# Written by zarncarbon-batch "]
    failures += [f"in.lmp lacks '{w}'" for w in want if w not in script]
    ref = read_dump(os.path.join(out, "zarncarbon-step0.dump"))
    if len(ref["id"]) != 3 * 160:
        failures.append(f"replicated step-0 file holds {len(ref['id'])} atoms")
    # The reference and the trajectory open in ASE like any LAMMPS dump.
    from ase.io import read
    a = read(os.path.join(out, "zarncarbon-step0.dump"), format="lammps-dump-text")
    if len(a) != 480 or not list(a.pbc) == [True, False, False]:
        failures.append(f"ASE reads {len(a)} atoms, pbc {a.pbc}")
    if failures:
        sys.exit("FAIL: " + "; ".join(failures))
    print("export: refusals and the script's settings as expected")


def test_fixes(tmp):
    """The boundary records and the thermostat in a short LAMMPS run: held atoms
    stay, the free atoms' temperature is the target after each rescaling, and
    ASE opens the trajectory."""
    need_peer()
    model = os.path.join(SOURCE, "examples", "graphene-flake")
    out = os.path.join(tmp, "flake")
    export(model, out)
    with open(os.path.join(out, "in.lmp")) as f:
        script = f.read()
    script = script.replace("run 19994", "run 40").replace("dump traj all custom 1000",
                                                            "dump traj all custom 40")
    script = script.replace("thermo 10", "thermo 10\nthermo_modify format float %.12g")
    # The thermo line's own temperature is measured before the rescaling; c_tfree
    # at output time is the one after it.
    style = "thermo_style custom step f_measure[1] pe f_measure[2] v_etotal"
    if style not in script:
        sys.exit("FAIL: in.lmp lacks '%s'" % style)
    script = script.replace(style, style + " c_tfree")
    lmp(tmp, out, script)
    from ase.io import read
    frames = read(os.path.join(out, "traj.lammpstrj"), index=":", format="lammps-dump-text")
    held = []
    with open(os.path.join(model, "data", "fort2")) as f:
        held = [int(ln.split()[0]) - 1 for ln in f if ln.strip()]
    a, b = frames[0].get_positions(), frames[-1].get_positions()
    moved = np.linalg.norm(b - a, axis=1)
    free = np.setdiff1d(np.arange(len(a)), held)
    temps, before = [], []
    with open(os.path.join(out, "log.lammps")) as f:
        for ln in f:
            w = ln.split()
            if len(w) == 6 and w[0] in ("10", "20", "30", "40"):
                temps.append(float(w[5]))
                before.append(float(w[1]))
    print(f"held atoms moved at most {moved[held].max():.1e} A, free atoms up to "
          f"{moved[free].max():.3f} A; temperature after each rescaling {temps}, "
          f"before it (the thermo line) {before}")
    if not before or max(abs(t - 300.0) for t in before) < 1e-3:
        sys.exit("FAIL: the thermo line shows the target, not the temperature before rescaling")
    if len(frames) != 2 or moved[held].max() > 1e-12 or moved[free].max() < 1e-3:
        sys.exit("FAIL: held atoms moved or free atoms did not")
    if len(temps) != 4 or max(abs(t - 300.0) for t in temps) > 1e-6:
        sys.exit("FAIL: temp/rescale did not hold the free atoms at 300 K")


def test_finite_difference(tmp):
    if not FD or not COLLECTION:
        skip("the KIM API was not found at build time")
    env = dict(os.environ)
    env["KIM_API_PORTABLE_MODELS_DIR"] = COLLECTION
    env["KIM_API_CONFIGURATION_FILE"] = os.path.join(tmp, "no-kim-config")
    p = run([FD], tmp, env, ok=False)
    print(p.stdout, end="")
    if p.returncode != 0:
        sys.exit(f"FAIL: {p.stderr}")


# The README's snippet, word for word apart from the file name.
KIM_INIT = """kim init zarncarbon_C_Cu metal
boundary p p p
atom_style atomic
read_data data.lmp
kim interactions C user01 Cu
# the bond-order list reaches 2 A: the skin must stay below it
neighbor 1.0 bin
neigh_modify delay 0 every 1 check yes
"""


def test_kim_init(tmp):
    need_peer()
    model = os.path.join(SOURCE, "examples", "c60-on-graphene")
    out = os.path.join(tmp, "snippet")
    log = os.path.join(tmp, "snippet.csv")
    export(model, out, log=log)
    with open(log) as f:
        want = float(f.read().splitlines()[1].split(",")[3])
    tail = 'run 0\nprint "PE $(pe:%.17g)" file totals.txt\n'
    lmp(tmp, out, KIM_INIT.replace("boundary p p p", "boundary m m m") + tail)
    got = read_totals(os.path.join(out, "totals.txt"))["PE"][0]
    print(f"kim init script: potential energy {got:.12f} eV, zarncarbon-batch {want:.12e}")
    if not abs(got - want) <= 1e-12 * abs(want):
        sys.exit(f"FAIL: kim init gives {got}, the runner {want}")
    # Without the neighbor line LAMMPS keeps its metal skin of 2 A and stops.
    default = KIM_INIT.replace("boundary p p p", "boundary m m m").replace("neighbor 1.0 bin\n", "")
    with open(os.path.join(out, "default.lmp"), "w") as f:
        f.write(default + "run 0\n")
    p = run(["lmp", "-in", "default.lmp", "-log", "default.log", "-screen", "none"], out,
            lmp_env(tmp), ok=False)
    text = open(os.path.join(out, "default.log")).read()
    print("with the default skin:", [ln for ln in text.splitlines() if "ERROR" in ln])
    if p.returncode == 0 or "force cutoff <= skin" not in text:
        sys.exit("FAIL: LAMMPS ran with the default skin; the README's advice is stale")


STOCK_FD = "/usr/share/doc/libkim-api-dev/examples/simulators/utility_forces_numer_deriv"


def test_stock_fd(tmp):
    """The stock utility takes one neighbour list; the patch lets its one list,
    which reaches the largest cutoff, serve both of the model's. Its cluster
    is an fcc lattice at 0.75 of the largest cutoff (6.4 A), so it checks the
    Lennard-Jones terms; kim_fd_check covers the bond order."""
    if not COLLECTION:
        skip("the KIM API was not found at build time")
    for need in ("gfortran", "patch"):
        if shutil.which(need) is None:
            skip(f"{need} is not on PATH")
    if not os.path.isdir(STOCK_FD):
        skip(f"{STOCK_FD} is missing (Debian: libkim-api-doc)")
    src = os.path.join(tmp, "utility")
    shutil.copytree(STOCK_FD, src)
    patch = os.path.join(SOURCE, "tests", "kim", "utility_forces_numer_deriv.patch")
    run(["patch", "-p1", "-i", patch], src)
    build = os.path.join(tmp, "utility-build")
    run(["cmake", "-S", src, "-B", build], tmp)
    run(["cmake", "--build", build], tmp)
    env = dict(os.environ)
    env["KIM_API_PORTABLE_MODELS_DIR"] = COLLECTION
    env["KIM_API_CONFIGURATION_FILE"] = os.path.join(tmp, "no-kim-config")
    p = subprocess.run([os.path.join(build, "utility_forces_numer_deriv")], cwd=tmp, env=env,
                       input="zarncarbon_C_Cu\n", capture_output=True, text=True, timeout=500)
    out = p.stdout + p.stderr
    alphas = [float(ln.split("=")[-1].split()[0]) for ln in out.splitlines()
              if ln.startswith("alpha =")]
    sums = []
    lines = out.splitlines()
    for k, ln in enumerate(lines):
        if "Sum Contrib. Energies" in ln:
            e, s, _ = (float(v) for v in lines[k + 1].split())
            sums.append(abs(e - s) / abs(e))
    for ln in lines:
        if ln.startswith("alpha =") or ln.startswith("Maximum term") or ln.startswith("Configuration"):
            print(ln)
    print(f"energy against the sum of the particle energies: {sums}")
    # The utility ends with status 0 even after an error: its lines decide.
    if p.returncode != 0 or "Error" in out or len(alphas) != 2 or len(sums) != 2:
        sys.exit(f"FAIL: the utility did not run through (status {p.returncode}):\n{out[-3000:]}")
    if max(alphas) > 1e-10 or max(sums) > 1e-12:
        sys.exit(f"FAIL: alpha {alphas}, energy sums {sums}")


def main():
    tests = {"step0": test_step0, "parallel": test_parallel, "nve": test_nve,
             "export": test_export, "fixes": test_fixes,
             "finite_difference": test_finite_difference, "stock_fd": test_stock_fd,
             "kim_init": test_kim_init}
    if len(sys.argv) != 2 or sys.argv[1] not in tests:
        sys.exit(f"usage: {sys.argv[0]} {'|'.join(tests)}")
    tmp = tempfile.mkdtemp(prefix="zc-kim-")
    try:
        tests[sys.argv[1]](tmp)
    finally:
        if not os.environ.get("ZC_KEEP"):
            shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
