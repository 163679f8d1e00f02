"""A structure file read by ASE in a child process that cannot outrun its
bounds: the file is read here first (a regular file of at most IMPORTMAX
bytes), its declared counts are checked, and ASE parses it from memory in a
forked child held to CHILD_MEMORY of address space and CHILD_CPU seconds of
processor time, and killed after CHILD_WALL seconds. What comes back is plain
numbers, checked by the caller."""

import io
import json
import os
import resource
import select
import signal
import stat
import time

from .errors import Refusal, refuse
from .prescan import prescan

IMPORTMAX = 32 << 20      # bytes: a trajectory of some 600 frames of 200 atoms
CHILD_MEMORY = 1 << 30    # bytes of address space: ASE and numpy take about 100 MB
CHILD_CPU = 20            # s
CHILD_WALL = 60           # s, for a child that sleeps instead of computing
REPLYMAX = 16 << 20       # bytes: the numbers of a few hundred atoms take far less
LAMMPS_TITLE = "LAMMPS data\n"


def read_file(path):
    """The bytes of a regular file, refused beyond IMPORTMAX."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    except FileNotFoundError:
        refuse("%s: no such file" % path)
    except OSError as e:
        refuse("%s: cannot be opened (%s)" % (path, e.strerror))
    try:
        st = os.fstat(fd)
        if not stat.S_ISREG(st.st_mode):
            refuse("%s: not a regular file" % path)
        if st.st_size > IMPORTMAX:
            refuse("%s: larger than %d bytes" % (path, IMPORTMAX))
        chunks, size = [], 0
        while True:
            b = os.read(fd, 1 << 20)
            if not b:
                break
            size += len(b)
            if size > IMPORTMAX:
                refuse("%s: larger than %d bytes" % (path, IMPORTMAX))
            chunks.append(b)
    except OSError as e:
        refuse("%s: cannot be read (%s)" % (path, e.strerror))
    finally:
        os.close(fd)
    return b"".join(chunks)


def _first_line(e):
    text = str(e)
    return text.splitlines()[0] if text.strip() else type(e).__name__


class _Named(io.BytesIO):
    """The bytes under the file's name, for ASE's guess of the format."""
    def __init__(self, data, name):
        super().__init__(data)
        self.name = name


def _floats(value, n=None):
    import numpy as np
    a = np.asarray(value, dtype=float)
    return a.reshape(-1).tolist() if n is None else a.reshape(n, -1).tolist()


def _parse(data, path, fmt, cap, types):
    """In the child: the structure as plain numbers, or {"refuse": line}."""
    try:
        import ase.io
        import ase.units
        from ase.io.formats import filetype, ioformats
    except ImportError:
        refuse("ASE is needed to read structure files (Debian: python3-ase)")
    if fmt is None:
        try:
            fmt = filetype(_Named(data, path))
        except Exception as e:  # ASE raises whatever its guess meets
            refuse("%s: the format cannot be told (%s); name it with --format"
                   % (path, _first_line(e)))
    if fmt not in ioformats or not ioformats[fmt].can_read:
        refuse("%s: ASE cannot read the format '%s'" % (path, fmt))
    f = ioformats[fmt]
    if not f.acceptsfd:
        refuse("%s: ASE reads the format '%s' only from a path; convert it first (ase convert)"
               % (path, fmt))
    text = None
    if not f.isbinary:
        text = data.decode("utf-8", errors="replace")
    found = prescan(fmt, text if text is not None else "", path, cap)
    kw = {}
    if fmt == "lammps-data":
        kw["style"] = "atomic"
        if types:
            from ase.data import atomic_numbers
            kw["Z_of_type"] = {k + 1: atomic_numbers[t] for k, t in enumerate(types)}
        # The title line is free text, but ASE takes a count from it when it
        # holds a header word ("... 60 atoms tiled ...").
        text = LAMMPS_TITLE + text.split("\n", 1)[1] if "\n" in text else LAMMPS_TITLE
    if fmt == "lammps-dump-text":
        kw["order"] = True
        if types:
            kw["specorder"] = types  # used when the dump has no element column
    src = io.StringIO(text) if text is not None else io.BytesIO(data)
    try:
        atoms = ase.io.read(src, format=fmt, index=-1, **kw)
    except Refusal:
        raise
    except MemoryError:
        refuse("%s: needs more than %d MB to read" % (path, CHILD_MEMORY >> 20))
    except Exception as e:  # ASE raises whatever its readers raise
        refuse("%s: cannot be read as a structure (%s: %s)" % (path, type(e).__name__,
                                                               _first_line(e)))
    n = len(atoms)
    if n > cap:
        refuse("%s: holds %d atoms; at most %d can be imported" % (path, n, cap))
    out = {"format": fmt, "n": n, "symbols": [str(s) for s in atoms.get_chemical_symbols()],
           "positions": _floats(atoms.positions, n) if n else [],
           "cell": _floats(atoms.cell.array, 3), "pbc": [bool(p) for p in atoms.pbc],
           "celldisp": _floats(atoms.get_celldisp()), "origin": None, "types": None,
           "velocities": None, "masses": None}
    if "Origin" in atoms.info:
        try:
            out["origin"] = _floats(atoms.info["Origin"])
        except (TypeError, ValueError):
            refuse("%s: Origin=%s is not three numbers" % (path, atoms.info["Origin"]))
    if fmt == "lammps-data":
        out["celldisp"] = found
    if fmt == "lammps-dump-text":
        out["types"] = found
    elif "type" in atoms.arrays:
        try:
            out["types"] = [int(t) for t in atoms.arrays["type"].reshape(-1)]
        except (TypeError, ValueError):
            refuse("%s: the type column holds something other than integers" % path)
    if "velo" in atoms.arrays:
        v = atoms.arrays["velo"]
        if v.ndim != 2 or v.shape[1] != 3:
            refuse("%s: the velo column has %d components per atom, not 3"
                   % (path, v.shape[1] if v.ndim == 2 else 1))
        out["velocities"] = [[c * 1e5 for c in r] for r in _floats(v, n)]  # A/fs -> m/s
    elif "momenta" in atoms.arrays:
        p = atoms.arrays["momenta"]
        if p.ndim != 2 or p.shape[1] != 3:
            refuse("%s: the momenta column has %d components per atom, not 3"
                   % (path, p.shape[1] if p.ndim == 2 else 1))
        f = 1e-10 * ase.units.s  # A per ASE time unit -> m/s
        out["velocities"] = [[c * f for c in r] for r in _floats(atoms.get_velocities(), n)]
    if "masses" in atoms.arrays:
        out["masses"] = _floats(atoms.get_masses())
    return out


def _child(w, data, path, fmt, cap, types):
    try:
        os.environ["OPENBLAS_NUM_THREADS"] = "1"
        os.environ["OMP_NUM_THREADS"] = "1"
        resource.setrlimit(resource.RLIMIT_AS, (CHILD_MEMORY, CHILD_MEMORY))
        resource.setrlimit(resource.RLIMIT_CPU, (CHILD_CPU, CHILD_CPU + 1))
        resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        null = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(null, fd)
        try:
            reply = _parse(data, path, fmt, cap, types)
        except Refusal as e:
            reply = {"refuse": str(e)}
        except MemoryError:
            reply = {"refuse": "%s: needs more than %d MB to read" % (path, CHILD_MEMORY >> 20)}
        except Exception as e:  # a reader's fault is still one line about the file
            reply = {"refuse": "%s: cannot be read as a structure (%s: %s)"
                     % (path, type(e).__name__, _first_line(e))}
        b = json.dumps(reply).encode()
        while b:
            b = b[os.write(w, b):]
    finally:
        os._exit(0)


def read_structure(path, fmt, cap, types=None):
    """The structure in path as a dict of plain lists (see _parse); types
    names the element of each LAMMPS atom type, from 1."""
    data = read_file(path)
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(r)
        _child(w, data, path, fmt, cap, types)
    os.close(w)
    chunks, size, late = [], 0, False
    end = time.monotonic() + CHILD_WALL
    try:
        while True:
            left = end - time.monotonic()
            if left <= 0 or not select.select([r], [], [], left)[0]:
                late = True
                break
            b = os.read(r, 1 << 16)
            if not b:
                break
            size += len(b)
            if size > REPLYMAX:
                break
            chunks.append(b)
    finally:
        os.close(r)
        if late or size > REPLYMAX:
            os.kill(pid, signal.SIGKILL)
        _, status = os.waitpid(pid, 0)
    if late:
        refuse("%s: reading took more than %d s" % (path, CHILD_WALL))
    if os.WIFSIGNALED(status):
        sig = os.WTERMSIG(status)
        if sig in (signal.SIGXCPU, signal.SIGKILL):
            refuse("%s: reading took more than %d s of processor time" % (path, CHILD_CPU))
        refuse("%s: the reader stopped on signal %d" % (path, sig))
    try:
        reply = json.loads(b"".join(chunks).decode())
    except (ValueError, UnicodeDecodeError):
        refuse("%s: the reader gave no answer (out of memory?)" % path)
    if not isinstance(reply, dict):
        refuse("%s: the reader gave no answer" % path)
    if "refuse" in reply:
        refuse(str(reply["refuse"]))
    return reply
