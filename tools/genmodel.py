#!/usr/bin/env python3
"""Write a zarncarbon model directory (data/fort3, fort1, fort12, fort2, param
and optionally fort13) for a sheet, a tube, a fullerene or a cluster, alone
or with a second body placed above or beside it."""

import sys

from zcmodel.cli import main

if __name__ == "__main__":
    sys.exit(main())
