"""The two structural models of stepspan and latticemass, in-process.

structural.beam   the stepped cantilever beam: evaluate(heights, widths)
structural.truss  the cantilever truss: evaluate(nodes, panel_length, height, loads)
structural.files  the programs' input and result files, and runs of the programs
structural.plot   pictures of a design and its result (matplotlib, imported on use)

Every number comes from the compiled C++ library: the same bits as the
programs write. __version__ is the project's version, as the package's
metadata gives it.
"""
from . import beam, files, plot, truss
from ._version import __version__ as __version__

__all__ = ["beam", "truss", "files", "plot"]
