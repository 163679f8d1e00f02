"""The atom counts a structure file declares, checked before ASE sees the
file: ASE allocates and skips by the count a file gives, so a short file that
declares 10^11 atoms would take the machine's memory or hours."""

from .errors import refuse

XYZ = ("xyz", "extxyz")


def _int(token):
    try:
        return int(token)
    except ValueError:
        return None


def _cap(name, what, n, cap):
    if n is not None and n > cap:
        refuse("%s: %s declares %d atoms; at most %d can be imported" % (name, what, n, cap))
    if n is not None and n < 0:
        refuse("%s: %s declares %d atoms" % (name, what, n))


def _xyz(lines, name, cap):
    i, frame = 0, 1
    while i < len(lines):
        head = lines[i].strip()
        if not head:
            i += 1
            continue
        n = _int(head)
        if n is None:
            return  # not a count: ASE says what is wrong
        _cap(name, "frame %d" % frame, n, cap)
        i += n + 2
        frame += 1


def _vasp(lines, name, cap):
    for row in lines[5:7]:
        counts = []
        for t in row.split():
            n = _int(t)
            if n is None:
                break
            counts.append(n)
        if counts:
            for n in counts:
                _cap(name, "an element count", n, cap)
            _cap(name, "the count line", sum(counts), cap)
            return


def _lammps_data(lines, name, cap):
    """The lower corner of the box, which ASE drops."""
    lo = [0.0, 0.0, 0.0]
    for line in lines[1:]:
        words = line.split("#")[0].split()
        if len(words) == 1 and words[0][0].isalpha():
            break  # the first section: the header is over
        if len(words) == 2 and words[1] == "atoms":
            _cap(name, "the header", _int(words[0]), cap)
        for k, a in enumerate("xyz"):
            if words[2:] == [a + "lo", a + "hi"]:
                try:
                    lo[k] = float(words[0])
                except ValueError:
                    pass  # ASE says what is wrong
    return lo


def _lammps_dump(lines, name, cap):
    """The type of each atom of the last frame, in the order of the atom ids:
    ASE drops the type column when an element column is there."""
    types, i, frame = None, 0, 0
    n = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("ITEM: NUMBER OF ATOMS") and i + 1 < len(lines):
            frame += 1
            n = _int(lines[i + 1].strip())
            _cap(name, "frame %d" % frame, n, cap)
            i += 2
            continue
        if line.startswith("ITEM: ATOMS"):
            cols = line.split()[2:]
            rows = [r.split() for r in lines[i + 1:i + 1 + (n or 0)]]
            types = None
            if "id" in cols and "type" in cols:
                ci, ct = cols.index("id"), cols.index("type")
                try:
                    types = [t for _, t in sorted((int(r[ci]), int(r[ct])) for r in rows)]
                except (ValueError, IndexError):
                    types = None
            i += 1 + (n or 0)
            continue
        i += 1
    return types


def prescan(fmt, text, name, cap):
    """Refuses a declared count above cap; returns the types of the last
    frame of a LAMMPS dump, the box corner of LAMMPS data."""
    lines = text.split("\n")
    if fmt in XYZ:
        _xyz(lines, name, cap)
    elif fmt == "vasp":
        _vasp(lines, name, cap)
    elif fmt == "lammps-data":
        return _lammps_data(lines, name, cap)
    elif fmt == "lammps-dump-text":
        return _lammps_dump(lines, name, cap)
    return None
