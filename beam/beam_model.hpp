#pragma once
#include <span>

#include "library/model_scalar.hpp"

// The stepped cantilever: five rectangular segments of length 100, clamped at
// segment 1, a point load at the free end of segment 5. Pure computation.

namespace beam {

inline constexpr int SEGMENTS = 5;
inline constexpr int NUM_CONSTRAINTS = 21;

struct BeamConstants {
  float TIP_LOAD;
  float MODULUS;
  float ALLOW_STRESS;
  float ALLOW_DEFLECTION;
};

inline constexpr BeamConstants STANDARD_BEAM{50000.0f, 2.0e8f, 14000.0f, 0.5f};

// Volume and the 21 normalised constraint values of the beam with the given
// segment heights and widths. Never fails: zero or negative sizes give
// infinities and NaNs as the arithmetic gives them.
void EVALUATE_BEAM(std::span<const float, SEGMENTS> HEIGHT, std::span<const float, SEGMENTS> WIDTH,
                   const BeamConstants& constants, float& VOLUME,
                   std::span<float, NUM_CONSTRAINTS> CONSTRAINTS);

namespace model {

using structural::detail::Constant;
using structural::detail::d;
using structural::detail::stored;

// Moment arm of each segment's clamped-side end from the load.
inline constexpr float ARM[SEGMENTS] = {500.0f, 400.0f, 300.0f, 200.0f, 100.0f};
// Integral of the moment arm over each of segments 1 to 4 (slope terms).
inline constexpr float SLOPE_COEFF[SEGMENTS - 1] = {45000.0f, 35000.0f, 25000.0f, 15000.0f};
// Deflection terms of each segment: whole numbers, as the model defines them.
inline constexpr float DEFLECTION_COEFF[SEGMENTS] = {2333333.0f, 1833333.0f, 1333333.0f, 833333.0f, 333333.0f};
inline constexpr float SEGMENT_LENGTH = 100.0f;

// EVALUATE_BEAM over the scalar type T (library/model_scalar.hpp): every
// formula is evaluated from widened operands and stored once; the float
// instance is EVALUATE_BEAM itself.
template <class T>
void evaluate_beam(std::span<const T, SEGMENTS> HEIGHT, std::span<const T, SEGMENTS> WIDTH,
                   const BeamConstants& constants, T& VOLUME, std::span<T, NUM_CONSTRAINTS> CONSTRAINTS) {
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

}  // namespace model
}  // namespace beam
