#pragma once
#include <span>

// The stepped cantilever: five rectangular segments of length 100, clamped at
// segment 1, a point load at the free end of segment 5. Pure computation.

namespace structural::beam::detail {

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

}  // namespace structural::beam::detail
