#pragma once
#include "truss/statik.hpp"

namespace truss {

// Altitude of the triangle with sides p, q, r onto side p (Heron's formula).
// Floors the area term at 1e-8 and raises p to 1e-8 in the caller's storage.
float SHDRCK2(float& p, const float& q, const float& r);

void SMAIN_STATIK2(const float (&DESIGN)[DESIGN_SIZE], float& WEIGHT,
                   const float& PANEL_LENGTH, const float& TRUSS_HEIGHT,
                   float (&ANGLES)[6], float& MINDIST, float& MAXDIST,
                   float (&FORCES)[NUM_BARS], float (&RADII)[NUM_BARS],
                   float (&LENGTHS)[NUM_BARS]);

}  // namespace truss
