# The extension module structural._models, for type checkers: its submodules
# beam and truss hold the library's batch forms and constants, problems the
# problem objects' evaluations (the package's modules structural.beam and
# structural.truss are their interface), files the programs' reading of
# their input files (structural.files); cores() is the library's core count.
from . import beam as beam, files as files, problems as problems, truss as truss

def cores() -> int: ...
