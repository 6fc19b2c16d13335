#include "beam/beam_model.hpp"
#include "scalar/model_scalar.hpp"
  #  include <truss/statik.hpp>
