// The beam model's library entry points: EVALUATE_BEAM with the program's
// constants, one design or a batch.
#include <structural/beam.hpp>

#include "beam/beam_model.hpp"
#include "library/batch.hpp"

namespace structural::beam {
namespace {

static_assert(::beam::SEGMENTS == SEGMENTS && ::beam::NUM_CONSTRAINTS == CONSTRAINTS);
// Compared at compile time, so changing a constant on one side alone stops the build.
static_assert(::beam::STANDARD_BEAM.TIP_LOAD == TIP_LOAD && ::beam::STANDARD_BEAM.MODULUS == MODULUS &&
              ::beam::STANDARD_BEAM.ALLOW_STRESS == ALLOWABLE_STRESS &&
              ::beam::STANDARD_BEAM.ALLOW_DEFLECTION == ALLOWABLE_DEFLECTION);

// Leaves the floating-point environment alone: the single form sets it up before calling, and the
// batch form passes this function to evaluate_batch.
Result evaluate_design(const Design& design) noexcept {
  Result r;
  ::beam::EVALUATE_BEAM(design.heights, design.widths, ::beam::STANDARD_BEAM, r.volume, r.constraints);
  return r;
}

}  // namespace

Result evaluate(const Design& design) noexcept {
  // Declared before the call and alive until the return, so the whole evaluation runs within its
  // scope.
  detail::StandardFloatingPoint environment;
  return evaluate_design(design);
}

void evaluate(std::span<const Design> designs, std::span<Result> results, unsigned threads) {
  detail::evaluate_batch("structural::beam::evaluate", designs, results, threads, evaluate_design);
}

}  // namespace structural::beam
