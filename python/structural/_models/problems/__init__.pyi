# structural._models.problems: the models as optimisation problems over flat
# float64 vectors, one submodule per model.
from . import beam as beam, truss as truss
