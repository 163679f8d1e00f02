#!/usr/bin/env python3
"""cmake --install, into a staging directory (DESTDIR), from this build tree
and from a fresh tree built as run.sh builds it (the two programs only):
the programs, the KIM model (its user collection, under DESTDIR) and the
Python package land, and each works from where it landed.

usage: test_install.py BUILD_DIR [PROGRAM...]   (the programs the tree makes)
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.environ["ZC_SOURCE_DIR"]
PYTHON = "/usr/bin/python3"
failures = []


def run(cmd, **kw):
    p = subprocess.run(cmd, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                       timeout=900, **kw)
    if p.returncode != 0:
        sys.exit(f"FAIL: {' '.join(cmd)} -> {p.returncode}\n{p.stdout[-3000:]}\n{p.stderr[-3000:]}")
    return p


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def installed(tree, dest, programs, kim):
    env = dict(os.environ, DESTDIR=dest)
    run(["cmake", "--install", tree, "--prefix", "/usr/local"], env=env)
    label = os.path.basename(tree)
    for prog in programs:
        path = os.path.join(dest, "usr/local/bin", prog)
        check(os.access(path, os.X_OK), f"{label}: {path} not installed")
    batch = os.path.join(dest, "usr/local/bin/zarncarbon-batch")
    if os.access(batch, os.X_OK):
        out = os.path.join(dest, "c60.csv")
        run([batch, "--dir", os.path.join(SOURCE, "examples", "c60"), "--frames", "1",
             "--log", out])
        check(os.path.getsize(out) > 0, f"{label}: the installed runner wrote no log")
    # The user collection lies in a hidden folder of the home directory.
    models = [os.path.join(d, "libkim-api-portable-model.so") for d, _, files in os.walk(dest)
              if os.path.basename(d) == "zarncarbon_C_Cu" and "libkim-api-portable-model.so" in files]
    if kim:
        check(len(models) == 1, f"{label}: KIM model installed as {models}")
    if models:
        env = dict(os.environ, KIM_API_PORTABLE_MODELS_DIR=os.path.dirname(os.path.dirname(models[0])),
                   KIM_API_CONFIGURATION_FILE=os.path.join(dest, "no-kim-config"))
        info = run(["/usr/libexec/kim-api/kim-api-collections-info", "metadata", "zarncarbon_C_Cu"],
                   env=env).stdout
        check("kimspec.edn" in info and "PhysRevB.42.9458" in info,
              f"{label}: the installed model carries no metadata:\n{info[:500]}")
    pkgs = glob.glob(os.path.join(dest, "usr/local/lib/python3*/dist-packages/zarncarbon"))
    check(len(pkgs) == 1, f"{label}: Python package installed as {pkgs}")
    if pkgs:
        code = ("import zarncarbon.ase as z, ase\n"
                "a = ase.Atoms('C2', positions=[(0, 0, 0), (1.315, 0, 0)])\n"
                "a.calc = z.ZarnCarbon()\n"
                "print(z.__file__, a.get_potential_energy())\n")
        env = dict(os.environ, PYTHONPATH=os.path.dirname(pkgs[0]))
        out = run([PYTHON, "-c", code], env=env, cwd=dest).stdout.split()
        check(out[0].startswith(pkgs[0]), f"{label}: imported {out[0]}, not the installed package")
        check(abs(float(out[1]) + 6.325) < 1e-12, f"{label}: installed calculator gives {out[1]}")
    print(f"{label}: installed {len(programs)} programs, the KIM model ({len(models)}), "
          f"the Python package ({len(pkgs)})")


def main():
    build, programs = sys.argv[1], sys.argv[2:]
    kim = os.path.isdir(os.path.join(build, "kim-collection"))
    tmp = tempfile.mkdtemp(prefix="zc-install-")
    try:
        installed(build, os.path.join(tmp, "from-build"), programs, kim)
        # As run.sh configures and builds build-run/.
        fresh = os.path.join(tmp, "build-run")
        run(["cmake", "-S", SOURCE, "-B", fresh, "-DCMAKE_BUILD_TYPE=Release", "-DZC_TESTS=OFF",
             "-DZC_BENCH=OFF"] + (["-DZC_CORE_ONLY=ON"] if "zarncarbon" not in programs else []))
        run(["cmake", "--build", fresh, "-j", str(min(os.cpu_count() or 1, 6)), "--target"] + programs)
        installed(fresh, os.path.join(tmp, "from-build-run"), programs, kim)
    finally:
        if not os.environ.get("ZC_KEEP"):
            shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        sys.exit("FAIL: " + "; ".join(failures))


if __name__ == "__main__":
    main()
