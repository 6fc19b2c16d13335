// The beam model's library entry points: EVALUATE_BEAM with the program's
// constants, one design (the batch form is in beam_batch.cpp, so that a
// program that evaluates one design links no thread code).
#include <structural/beam.hpp>

#include "beam/beam_model.hpp"
#include "library/evaluate_one.hpp"
#include "library/fp_environment.hpp"

namespace structural::beam {

Result detail::evaluate_one(const Design& design) noexcept {
  Result r;
  EVALUATE_BEAM(design.heights, design.widths, STANDARD_BEAM, r.volume, r.constraints);
  return r;
}

Result evaluate(const Design& design) noexcept {
  structural::detail::StandardFloatingPoint environment;
  return detail::evaluate_one(design);
}

}  // namespace structural::beam
