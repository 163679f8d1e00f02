"""The model generator's parts: structures, their placement in a cell, velocities
and the writer of the model files (tools/genmodel.py is its command line)."""
