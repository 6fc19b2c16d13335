#pragma once
// The beam's batch in groups of BEAM_LANES designs, one design per lane of a
// float pack through the model's one template (beam/beam_formulas.hpp).
// Compiled once, for the target's baseline vector registers (SSE2 on
// x86-64, Advanced SIMD on aarch64). A group's time goes to the divisions
// and the conversions between single and double precision, which share one
// unit on some x86-64 cores; 256-bit AVX2 operations do not widen it where
// the core splits them into 128-bit halves (there, 256-bit doubles were
// measured slower than pairs), so the batch has no AVX2 copy.
#include <structural/beam.hpp>

#include <cstddef>

#include "beam/beam_formulas.hpp"
#include "library/evaluate_one.hpp"
#include "library/pack.hpp"

namespace structural::beam::detail {

// Designs a group holds: two pairs of lanes, so that the divisions of one
// pair run while the other's wait for theirs (a group's formulas are one
// long chain of divisions, conversions and sums).
inline constexpr int BEAM_LANES = 2 * structural::detail::pack::LANES;

// Designs [begin, end) into results, BEAM_LANES at a time; a design with a NaN
// among its values, and the designs of a last short group, through the
// single form. Where two NaNs meet in an operation the one the result
// carries depends on the operand order the compiler chose for the single
// form; without NaN inputs every NaN an operation makes is the same default
// NaN, so the lanes give the single form's bits whatever the order.
inline void evaluate_in_lanes(const Design* designs, Result* results, std::size_t begin, std::size_t end) {
  using Pack = structural::detail::pack::BasicFloatPack<BEAM_LANES>;
  constexpr int LANES = BEAM_LANES;
  std::size_t i = begin;
  for (; i + LANES <= end; i += LANES) {
    Pack heights[SEGMENTS]{}, widths[SEGMENTS]{}, volume, constraints[CONSTRAINTS];
    Pack::FloatMask nan{};
    for (int k = 0; k < SEGMENTS; ++k) {
      for (int l = 0; l < LANES; ++l) {
        heights[k].v[l] = designs[i + l].heights[k];
        widths[k].v[l] = designs[i + l].widths[k];
      }
      nan |= nan_lanes(heights[k]) | nan_lanes(widths[k]);
    }
    evaluate_beam<Pack>(heights, widths, STANDARD_BEAM, volume, constraints);
    for (int l = 0; l < LANES; ++l) {
      Result& r = results[i + l];
      if (nan[l] != 0) {
        r = evaluate_one(designs[i + l]);
        continue;
      }
      r.volume = volume.v[l];
      for (int c = 0; c < CONSTRAINTS; ++c) r.constraints[c] = constraints[c].v[l];
    }
  }
  for (; i < end; ++i) results[i] = evaluate_one(designs[i]);
}

}  // namespace structural::beam::detail
