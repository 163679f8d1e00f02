"""Capacities of the program, lattice constants, cutoffs and the program's
physical constants, as the generator takes them."""

NMAX = 200          # atoms the program holds
NBMAX = 50          # boundary records
NGMAX = 5           # groups
BOND = 1.42         # graphene C-C, the equilibrium of the built-in potential
DIAMOND_A = 3.557   # diamond lattice constant with 1.54 A bonds, the same potential
COPPER_A = 3.615    # fcc copper
C60_SINGLE = 1.45   # pentagon-hexagon bond
C60_DOUBLE = 1.40   # hexagon-hexagon bond
RC_BOND = 2.0       # carbon bond cutoff (A)
RC_CC12 = 8.530355226  # Lennard-Jones cutoff between carbon species 1 and 2
RC_CU = 5.7         # end of the copper switching range
MIN_BODY_GAP = 2.0  # closest allowed approach of atoms of two bodies (A)
MIN_TUBE_BOND = 1.38  # a thinner tube squeezes its bonds more than 3 %
ROW_TOL = 0.5       # default thickness of a "row" selector (A)

# Constants the program uses for masses and temperature, so that the
# temperature it measures at start-up is the one asked for here.
BOLTZ = 1.380658e-23
UNITM = 1.6605e-27
TMAS = {1: 12.011, 2: 12.011, 4: 63.546}
AA = 1e-10

AXES = "xyz"
