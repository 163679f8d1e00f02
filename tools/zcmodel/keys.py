"""The KEY=VALUE options of a body: checked, converted, refused when wrong."""

import math

from .constants import AXES
from .errors import refuse


def check_keys(opts, allowed, what):
    bad = sorted(set(opts) - allowed)
    if bad:
        refuse("%s: unknown key %s (allowed: %s)" % (what, bad[0], ", ".join(sorted(allowed))))


def _value(opts, key, convert, kind):
    v = opts.get(key)
    if v is None:
        refuse("missing key %s=" % key)
    try:
        return v, convert(v)
    except ValueError:
        refuse("%s=%s is not %s" % (key, v, kind))


def pos_int(opts, key):
    v, n = _value(opts, key, int, "an integer")
    if n < 1:
        refuse("%s=%s must be at least 1" % (key, v))
    return n


def nonneg_int(opts, key):
    v, n = _value(opts, key, int, "an integer")
    if n < 0:
        refuse("%s=%s must not be negative" % (key, v))
    return n


def pos_float(opts, key):
    v, x = _value(opts, key, float, "a number")
    if not (x > 0 and math.isfinite(x)):
        refuse("%s=%s must be positive" % (key, v))
    return x


def bool_key(opts, key, default):
    v = opts.get(key)
    if v is None:
        return default
    if v.lower() in ("1", "yes", "true", "on"):
        return True
    if v.lower() in ("0", "no", "false", "off"):
        return False
    refuse("%s=%s: use 1 or 0" % (key, v))


def axis_key(opts, key, default):
    v = opts.get(key)
    if v is None:
        return default
    if v.lower() not in ("x", "y", "z"):
        refuse("%s=%s: use x, y or z" % (key, v))
    return AXES.index(v.lower())
