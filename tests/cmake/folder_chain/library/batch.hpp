#pragma once
#include "beam/beam_formulas.hpp"
#include <structural/beam.hpp>
