#pragma once
// The beam's batch in groups of LANES designs, one design per lane of a
// FloatPack through the model's one template (beam/beam_formulas.hpp).
// Included by beam_batch.cpp and, on x86-64, by a copy compiled for AVX2.
#include <structural/beam.hpp>

#include <cstddef>

#include "beam/beam_formulas.hpp"
#include "library/evaluate_one.hpp"
#include "library/pack.hpp"

namespace structural::beam::detail {

// Designs [begin, end) into results, LANES at a time; a design with a NaN
// among its values, and the designs of a last short group, through the
// single form. Where two NaNs meet in an operation the one the result
// carries depends on the operand order the compiler chose for the single
// form; without NaN inputs every NaN an operation makes is the same default
// NaN, so the lanes give the single form's bits whatever the order.
inline void evaluate_in_lanes(const Design* designs, Result* results, std::size_t begin, std::size_t end) {
  using structural::detail::pack::FloatPack;
  using structural::detail::pack::LANES;
  std::size_t i = begin;
  for (; i + LANES <= end; i += LANES) {
    FloatPack heights[SEGMENTS]{}, widths[SEGMENTS]{}, volume, constraints[CONSTRAINTS];
    structural::detail::pack::FloatMask nan{};
    for (int k = 0; k < SEGMENTS; ++k) {
      for (int l = 0; l < LANES; ++l) {
        heights[k].v[l] = designs[i + l].heights[k];
        widths[k].v[l] = designs[i + l].widths[k];
      }
      nan |= nan_lanes(heights[k]) | nan_lanes(widths[k]);
    }
    evaluate_beam<FloatPack>(heights, widths, STANDARD_BEAM, volume, constraints);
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
