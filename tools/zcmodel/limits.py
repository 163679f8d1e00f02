"""The program's own capacities, ranges and cutoffs, read from its C++ headers
so that the tools refuse exactly what the program refuses, with no copy of a
number to drift. Each value is a line `inline constexpr <type> NAME = <expr>;`
whose expression is a literal or a product, quotient, sum or shift of
literals and names defined above it."""

import ast
import os
import re

CORE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                     "core"))

# Header, names wanted from it (and the name they go by here when it differs).
HEADERS = {
    "modellimits.h": ("EDGEMIN", "EDGEMAX", "DTMAX", "CLIGHT", "OPENMARGIN", "TEMPMAX", "RAMPMAX"),
    "state.h": ("NMAX", "NBMAX", "NGMAX", "NGMEM", "NSMAX"),
    "infile.h": ("FILEMAX",),
    "overlap.h": ("MINSEP",),
    "params.h": ("kAa", "kRc2", "kRcljc", "kRcljccu", "kBoltz", "kUnitm", "kMassC",
                 "kMassCu"),
}

LINE = re.compile(r"^\s*inline\s+constexpr\s+[\w:\s]+?\s(\w+)\s*=\s*([^;]+);")
OPS = {ast.Add: lambda a, b: a + b, ast.Sub: lambda a, b: a - b,
       ast.Mult: lambda a, b: a * b, ast.Div: lambda a, b: a / b,
       ast.LShift: lambda a, b: a << b}


def _value(node, known):
    if isinstance(node, ast.Constant) and isinstance(node.value, (int, float)):
        return node.value
    if isinstance(node, ast.Name) and node.id in known:
        return known[node.id]
    if isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.USub):
        return -_value(node.operand, known)
    if isinstance(node, ast.BinOp) and type(node.op) in OPS:
        a, b = _value(node.left, known), _value(node.right, known)
        if isinstance(node.op, ast.Div) and isinstance(a, int) and isinstance(b, int):
            return a // b  # C++ integer division (the operands here are positive)
        return OPS[type(node.op)](a, b)
    raise ValueError("not a constant expression")


def read_header(path):
    """NAME -> value of every constant line of the header that can be evaluated."""
    known = {}
    with open(path) as f:
        for line in f:
            m = LINE.match(line)
            if not m:
                continue
            expr = re.sub(r"(?<=[0-9.])[uUlLfF]+\b", "", m.group(2).strip())
            try:
                known[m.group(1)] = _value(ast.parse(expr, mode="eval").body, known)
            except (SyntaxError, ValueError):
                pass
    return known


def load(core=CORE):
    out = {}
    for header, names in HEADERS.items():
        path = os.path.join(core, header)
        try:
            known = read_header(path)
        except OSError as e:
            raise RuntimeError("cannot read the program's limits from %s: %s" % (path, e.strerror))
        for name in names:
            if name not in known:
                raise RuntimeError("%s does not define %s in the form the tools read" % (path, name))
            out[name] = known[name]
    return out


_L = load()
EDGEMIN = _L["EDGEMIN"]        # m
EDGEMAX = _L["EDGEMAX"]        # m
DTMAX = _L["DTMAX"]            # s
CLIGHT = _L["CLIGHT"]          # m/s, speeds must stay below
OPENMARGIN = _L["OPENMARGIN"]  # m beyond every face of the cell
TEMPMAX = _L["TEMPMAX"]        # K
RAMPMAX = _L["RAMPMAX"]        # K/s
NMAX = _L["NMAX"]              # atoms
NBMAX = _L["NBMAX"]            # boundary records
NGMAX = _L["NGMAX"]            # groups
NGMEM = _L["NGMEM"]            # members of a group
NSMAX = _L["NSMAX"]            # shown atoms
FILEMAX = _L["FILEMAX"]        # bytes of one model file
MINSEP = _L["MINSEP"]          # A, closest approach of two atoms
AA = _L["kAa"]                 # m
RC_BOND = _L["kRc2"]           # A, carbon bond cutoff
RC_CC12 = _L["kRcljc"]         # A, between carbon species 1 and 2
RC_CU = _L["kRcljccu"]         # A, end of the copper switch
BOLTZ = _L["kBoltz"]           # J/K
UNITM = _L["kUnitm"]           # kg
MASS_C = _L["kMassC"]          # amu
MASS_CU = _L["kMassCu"]        # amu
