# The extension module structural._models, for type checkers: its two
# submodules hold the library's batch forms and constants (the package's
# modules structural.beam and structural.truss are their interface).
from . import beam as beam, truss as truss
