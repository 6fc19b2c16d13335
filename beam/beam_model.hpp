#pragma once
#include <span>

#include <structural/beam.hpp>

// The stepped cantilever: five rectangular segments of length 100, clamped at
// segment 1, a point load at the free end of segment 5. Pure computation.
//
// The beam's names in upper case are those its description fixes, and only
// those: the routine EVALUATE_BEAM, its constants TIP_LOAD, MODULUS,
// ALLOW_STRESS and ALLOW_DEFLECTION, the quantities HEIGHT, WIDTH, INERTIA,
// SLOPE, DEFLECTION, MOMENT, STRESS, VOLUME and CONSTRAINTS with the symbols
// of their formulas (P, E), and the run's NVALUES, LABELS, XVALUES and IOS.
// Constants are upper case as everywhere in the project; every other name is
// in the house style.

namespace structural::beam::detail {

struct BeamConstants {
  float TIP_LOAD;
  float MODULUS;
  float ALLOW_STRESS;
  float ALLOW_DEFLECTION;
};

// The program's constants: the library's.
inline constexpr BeamConstants STANDARD_BEAM{TIP_LOAD, MODULUS, ALLOWABLE_STRESS, ALLOWABLE_DEFLECTION};

// Volume and the 21 normalised constraint values of the beam with the given
// segment heights and widths. Never fails: zero or negative sizes give
// infinities and NaNs as the arithmetic gives them.
void EVALUATE_BEAM(std::span<const float, SEGMENTS> HEIGHT, std::span<const float, SEGMENTS> WIDTH,
                   const BeamConstants& constants, float& VOLUME,
                   std::span<float, beam::CONSTRAINTS> CONSTRAINTS);

}  // namespace structural::beam::detail
