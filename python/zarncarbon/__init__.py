"""zarncarbon's potential for Python: the KIM model's kernel through a small
shared library (kernel), an ASE calculator over it (ase.ZarnCarbon), and a
reader of zarncarbon model directories (model.read_model)."""
