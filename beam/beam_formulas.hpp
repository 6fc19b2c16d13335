#pragma once
// The beam's formulas, written once over the scalar type T
// (scalar/model_scalar.hpp): EVALUATE_BEAM is the float instance, the
// derivatives take the double instance's values.
#include <span>

#include "beam/beam_model.hpp"
#include "scalar/model_scalar.hpp"

namespace structural::beam::detail {

using structural::detail::Constant;
using structural::detail::d;
using structural::detail::stored;

// Moment arm of each segment's clamped-side end from the load.
inline constexpr float ARM[SEGMENTS] = {500.0f, 400.0f, 300.0f, 200.0f, 100.0f};
// Integral of the moment arm over each of segments 1 to 4 (slope terms).
inline constexpr float SLOPE_COEFF[SEGMENTS - 1] = {45000.0f, 35000.0f, 25000.0f, 15000.0f};
// Deflection terms of each segment: whole numbers, as the model defines them.
inline constexpr float DEFLECTION_COEFF[SEGMENTS] = {2333333.0f, 1833333.0f, 1333333.0f, 833333.0f, 333333.0f};

// EVALUATE_BEAM over the scalar type T: every formula is evaluated from
// widened operands and stored once.
template <class T>
void evaluate_beam(std::span<const T, SEGMENTS> HEIGHT, std::span<const T, SEGMENTS> WIDTH,
                   const BeamConstants& constants, T& VOLUME, std::span<T, beam::CONSTRAINTS> CONSTRAINTS) {
  const float P = constants.TIP_LOAD;
  const float E = constants.MODULUS;
  T INERTIA[SEGMENTS];
  T SLOPE[SEGMENTS - 1];
  T DEFLECTION[SEGMENTS];
  Constant<T> MOMENT[SEGMENTS];
  T STRESS[SEGMENTS];

  for (int k = 0; k < SEGMENTS; ++k)
    INERTIA[k] = stored<T>((((d(HEIGHT[k]) * d(HEIGHT[k])) * d(HEIGHT[k])) * d(WIDTH[k])) / d(12.0f));

  // Slopes and deflections build up from the clamped end, where both are 0.
  SLOPE[0] = stored<T>(((d(P) * d(SLOPE_COEFF[0])) / d(E)) / d(INERTIA[0]));
  for (int k = 1; k < SEGMENTS - 1; ++k)
    SLOPE[k] = stored<T>((((d(P) * d(SLOPE_COEFF[k])) / d(E)) / d(INERTIA[k])) + d(SLOPE[k - 1]));

  DEFLECTION[0] = stored<T>(((d(P) * d(DEFLECTION_COEFF[0])) / d(E)) / d(INERTIA[0]));
  for (int k = 1; k < SEGMENTS; ++k) {
    // The slope at the start of segment k carried over the segment's length.
    DEFLECTION[k] = stored<T>(((((d(P) * d(DEFLECTION_COEFF[k])) / d(E)) / d(INERTIA[k])) +
                               (d(SLOPE[k - 1]) * d(SEGMENT_LENGTH))) +
                              d(DEFLECTION[k - 1]));
  }

  for (int k = 0; k < SEGMENTS; ++k) MOMENT[k] = stored<Constant<T>>(d(P) * d(ARM[k]));
  for (int k = 0; k < SEGMENTS; ++k)
    STRESS[k] = stored<T>(((d(MOMENT[k]) * d(0.5f)) * d(HEIGHT[k])) / d(INERTIA[k]));

  // One formula: the partial sums are not rounded.
  VOLUME = stored<T>((((((d(WIDTH[0]) * d(HEIGHT[0])) + (d(WIDTH[1]) * d(HEIGHT[1]))) +
                        (d(WIDTH[2]) * d(HEIGHT[2]))) +
                       (d(WIDTH[3]) * d(HEIGHT[3]))) +
                      (d(WIDTH[4]) * d(HEIGHT[4]))) *
                     d(SEGMENT_LENGTH));

  for (int k = 0; k < SEGMENTS; ++k)
    CONSTRAINTS[k] = stored<T>((d(STRESS[k]) / d(constants.ALLOW_STRESS)) - d(1.0f));
  CONSTRAINTS[5] = stored<T>((d(DEFLECTION[4]) / d(constants.ALLOW_DEFLECTION)) - d(1.0f));
  for (int k = 0; k < SEGMENTS; ++k) {
    CONSTRAINTS[6 + k] = stored<T>(d(HEIGHT[k]) - (d(WIDTH[k]) * d(20.0f)));  // height at most 20 widths
    CONSTRAINTS[11 + k] = stored<T>(d(1.0f) - d(WIDTH[k]));                   // width at least 1
    CONSTRAINTS[16 + k] = stored<T>(d(5.0f) - d(HEIGHT[k]));                  // height at least 5
  }
}

}  // namespace structural::beam::detail
