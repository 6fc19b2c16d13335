#pragma once
#include <span>

#include "truss/statik.hpp"

namespace structural::truss::detail {

// A bar's kind and radius as its force and length ask for them, before the
// lower limit that the reference radius sets, over the model's scalar type.
// The sizing fills every field.
template <class Scalar>
struct BasicBarSize {
  bool solid;  // a solid rod, else a thin-walled tube of inner radius r
  Scalar r;
  bool settled;  // false when a tube's iteration used all its updates
};
using BarSize = BasicBarSize<float>;

// The sizing checks of one bar: stress for its axial force (positive in
// compression), and buckling of the pin-ended bar of its length.
BarSize size_bar(const float& FORCE, const float& LENGTH);

// size_bar for every bar of the truss, the tubes' buckling iterations made
// two at a time.
void size_bars(std::span<const float, NUM_BARS> FORCES, std::span<const float, NUM_BARS> LENGTHS,
               std::span<BarSize, NUM_BARS> SIZES);

// The buckling iteration of a tube, Newton's method from an inner radius of
// 0.2: for each G[i], the inner radius RADII[i] of the tube with
// (inner radius + t)^4 - (inner radius)^4 = G[i], and SETTLED[i] false where
// it used all its updates. The tubes go two at a time; each gets the radius
// it would get on its own.
void tube_radii_for_buckling(std::span<const float> G, std::span<float> RADII, std::span<bool> SETTLED);

// Material and section constants of the finish, each the single-precision
// value the sizing rounds against.
namespace sizing {
inline constexpr float DENSITY = 7850.0f;   // weight per unit volume
inline constexpr float PI = 3.1415927f;     // in all area and stress formulas
inline constexpr float T = 0.001f;          // tube wall thickness
inline constexpr float T2 = 1.0000001e-6f;  // single-precision square of T
// No bar may be thinner than this fraction of the reference radius.
inline constexpr float MIN_FRACTION = 0.2f;
}  // namespace sizing

// Sizes one bar as a solid rod or a thin-walled tube for its axial force
// (positive in compression) and length; writes BAR_WEIGHT always and RADIUS
// only for a solid rod. The same as size_bar, then finish_bar.
void SBARWGT2(float& BAR_WEIGHT, const float& FORCE, const float& LENGTH, float& RADIUS);

}  // namespace structural::truss::detail
