"""The model files as text, the one-line description, and writing them out."""

import os
import shutil
import tempfile

from .constants import AA


def fmt_g(x):
    return "%.10e" % x


def render(model, args):
    cell = model["cell"]
    celx = cell[0]
    n = len(model["pos"])
    mode = {"free": 0, "fixed": 1, "ramp": 2}[args.thermostat]
    target = args.temp if args.target is None else args.target
    f3 = ["%d Nmole" % n,
          "%s %s %s Celx,Y,Z" % tuple(fmt_g(c * AA) for c in cell),
          "%d %d %d IpbcX,Y,Z" % tuple(model["pbc"]),
          "%s Dt" % fmt_g(args.dt * 1e-15),
          "%d %d %d Nstep,Nse,Nsg" % (args.frames, args.nse, args.nsg),
          "%d Iprob" % mode]
    if mode > 0:
        f3.append("%.10g %.10g Temp,Dtemp" % (target, args.rate))
    f1 = []
    for i, (p, s) in enumerate(zip(model["pos"], model["spe"])):
        f1.append("%d %d %.12f %.12f %.12f" % (i + 1, s, p[0] / celx, p[1] / celx, p[2] / celx))
    for v in model["vel"]:
        f1.append("%.9e %.9e %.9e" % v)
    f12 = ["%d" % len(model["groups"])]
    for g in model["groups"]:
        f12.append("%d" % len(g))
        for k in range(0, len(g), 10):
            f12.append(" ".join("%d" % (a + 1) for a in g[k:k + 10]))
    f2 = ["%d 1 1 1 %.9e %.9e %.9e" % ((a + 1,) + v) for a, v in model["bound"]]
    param = ["%.10g" % args.sphere0, "%.10g" % args.stress0,
             "%.10g %.10g %.10g" % tuple(args.eye), "%d" % args.gstep]
    files = {"fort3": f3, "fort1": f1, "fort12": f12, "fort2": f2, "param": param}
    if model["shown"] is not None:
        f13 = ["%d" % len(model["shown"])]
        sh = model["shown"]
        for k in range(0, len(sh), 10):
            f13.append(" ".join("%d" % a for a in sh[k:k + 10]))
        files["fort13"] = f13
    return {k: "".join(line + "\n" for line in v) for k, v in files.items()}


def describe(model, args):
    parts = []
    for b in model["bodies"]:
        parts.append("%s (%d atoms, species %d)" % (b.label, len(b.pos), b.species))
    text = " above ".join(reversed(parts)) if args.place == "above" else " beside ".join(parts)
    if args.approach and len(parts) == 2:
        text += ", approaching at %g m/s" % args.approach
    mode = {"free": "thermostat off", "fixed": "thermostat at %g K",
            "ramp": "thermostat ramped from %g K at %g K/s"}[args.thermostat]
    target = args.temp if args.target is None else args.target
    if args.thermostat == "fixed":
        mode = mode % target
    elif args.thermostat == "ramp":
        mode = mode % (target, args.rate)
    extra = ""
    if model["bound"]:
        extra = ", %d atoms held" % len(model["bound"])
    return "%s; %g K at start, %s%s." % (text[0].upper() + text[1:], args.temp, mode, extra)


def write(outdir, files, readme):
    """DIR/data and DIR/README whole or not at all: written into a staging
    folder beside DIR, which then takes DIR's place (or, when DIR is there
    already, whose data/ takes the place of DIR/data, so that no file of an
    older model is read with the new one)."""
    outdir = os.path.abspath(outdir)
    parent, base = os.path.split(outdir)
    os.makedirs(parent, exist_ok=True)
    stage = tempfile.mkdtemp(prefix=".%s.staging-" % base, dir=parent)
    old, placed = None, False
    try:
        os.mkdir(os.path.join(stage, "data"))
        for name, text in files.items():
            with open(os.path.join(stage, "data", name), "w") as f:
                f.write(text)
        with open(os.path.join(stage, "README"), "w") as f:
            f.write(readme + "\n")
        if not os.path.lexists(outdir):
            os.rename(stage, outdir)
            return
        data = os.path.join(outdir, "data")
        if os.path.lexists(data):
            old = tempfile.mkdtemp(prefix=".data.old-", dir=outdir)
            os.rename(data, os.path.join(old, "data"))
        os.rename(os.path.join(stage, "data"), data)
        placed = True
        os.replace(os.path.join(stage, "README"), os.path.join(outdir, "README"))
    except OSError:
        if old and not placed:
            try:
                os.rename(os.path.join(old, "data"), os.path.join(outdir, "data"))
            except OSError:
                old = None  # the older model stays where it was moved, whole
        raise
    finally:
        shutil.rmtree(stage, ignore_errors=True)
        if old:
            shutil.rmtree(old, ignore_errors=True)
