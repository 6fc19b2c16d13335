#pragma once
// Sizing of the bars as solid rods or thin-walled tubes, and their weights.
#include <span>

#include <structural/truss.hpp>

namespace structural::truss::detail {

// A bar's kind and radius as its force and length ask for them, before the
// lower limit that the reference radius sets. The sizing fills every field.
struct BarSize {
  bool solid;    // a solid rod, else a thin-walled tube of inner radius r
  float r;
  bool settled;  // false when a tube's iteration used all its updates
};

// The sizing checks of one bar: stress for its axial force (positive in
// compression), and buckling of the pin-ended bar of its length.
BarSize size_bar(const float& FORCE, const float& LENGTH);

// size_bar for every bar of the truss, the tubes' buckling iterations made
// two at a time.
void size_bars(std::span<const float, BARS_COUNT> FORCES, std::span<const float, BARS_COUNT> LENGTHS,
               std::span<BarSize, BARS_COUNT> sizes);

// The buckling iteration of a tube, Newton's method from an inner radius of
// 0.2: for each g[i], the inner radius radii[i] of the tube with
// (inner radius + t)^4 - (inner radius)^4 = g[i], and settled[i] false where
// it used all its updates. The tubes go two at a time; each gets the radius
// it would get on its own.
void tube_radii_for_buckling(std::span<const float> g, std::span<float> radii, std::span<bool> settled);

// The sizing's constants: the material and section data of
// <structural/truss.hpp> under the symbols of the sizing's formulas, and the
// values derived from them, each the single-precision value the sizing rounds
// against.
namespace sizing {
inline constexpr float SIGMA = ALLOWABLE_STRESS;  // allowable stress
inline constexpr float E = MODULUS;               // elastic modulus (210000003072)
inline constexpr float T = TUBE_WALL;             // tube wall thickness
inline constexpr float PI = 3.1415927f;           // in all area and stress formulas
inline constexpr float T2 = 1.0000001e-6f;        // single-precision square of T
static_assert(T2 == static_cast<float>(double(T) * double(T)));
}  // namespace sizing

// The bar's radius raised to the lower limit, MIN_RADIUS_FRACTION times the
// reference radius RADIUS.
inline float lower_limited(const BarSize& size, const float& RADIUS) {
  const float Rmin = static_cast<float>(double(RADIUS) * double(MIN_RADIUS_FRACTION));
  return size.r < Rmin ? Rmin : size.r;
}

// SBARWGT2 of a bar whose checks gave `size` (size_bar, size_bars): writes
// the weight of the bar at its lower-limited radius to BAR_WEIGHT; RADIUS,
// the reference radius coming in, gets that radius only for a solid rod.
inline void SBARWGT2(float& BAR_WEIGHT, const BarSize& size, const float& LENGTH, float& RADIUS) {
  const double L = LENGTH;
  const double PI = sizing::PI;
  const double RHO = DENSITY;
  const float r = lower_limited(size, RADIUS);
  if (size.solid) {
    BAR_WEIGHT = static_cast<float>(double(r) * PI * double(r) * L * RHO);
    RADIUS = r;
  } else {
    // A tube reports no radius of its own: RADIUS keeps the reference.
    BAR_WEIGHT = static_cast<float>((double(r) * 2.0 * double(sizing::T) + double(sizing::T2)) * PI * L * RHO);
  }
}

}  // namespace structural::truss::detail
