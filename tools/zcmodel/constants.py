"""Capacities of the program, lattice constants, cutoffs and the program's
physical constants, as the generator takes them."""

# The program's own capacities, cutoffs and constants.
from .limits import AA, BOLTZ, MASS_C, MASS_CU, NBMAX, NGMAX, NMAX, UNITM  # noqa: F401
from .limits import RC_BOND, RC_CC12, RC_CU  # noqa: F401

BOND = 1.42         # graphene C-C, the equilibrium of the built-in potential
DIAMOND_A = 3.557   # diamond lattice constant with 1.54 A bonds, the same potential
COPPER_A = 3.615    # fcc copper
C60_SINGLE = 1.45   # pentagon-hexagon bond
C60_DOUBLE = 1.40   # hexagon-hexagon bond
MIN_BODY_GAP = 2.0  # closest allowed approach of atoms of two bodies (A)
MIN_TUBE_BOND = 1.38  # a thinner tube squeezes its bonds more than 3 %
ROW_TOL = 0.5       # default thickness of a "row" selector (A)

# Masses by species code, so that the temperature the program measures at
# start-up is the one asked for here.
TMAS = {1: MASS_C, 2: MASS_C, 4: MASS_CU}

AXES = "xyz"
