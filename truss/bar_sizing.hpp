#pragma once
// Sizing of the bars as solid rods or thin-walled tubes, and their weights.
#include <span>

#include <structural/truss.hpp>

#include "truss/bar_sizing_formulas.hpp"

namespace structural::truss::detail {

// The sizing of a bar in single precision, as the program sizes it (the
// formulas over any scalar type are in truss/bar_sizing_formulas.hpp).
using BarSize = BasicBarSize<float>;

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

// SBARWGT2 of a bar whose checks gave `size` (size_bar, size_bars): writes
// the weight of the bar at its lower-limited radius to BAR_WEIGHT; RADIUS,
// the reference radius coming in, gets that radius only for a solid rod.
inline void SBARWGT2(float& BAR_WEIGHT, const BarSize& size, const float& LENGTH, float& RADIUS) {
  const float r = lower_limited(size, RADIUS);
  BAR_WEIGHT = bar_weight(size, r, LENGTH);
  // A tube reports no radius of its own: RADIUS keeps the reference.
  if (size.solid) RADIUS = r;
}

}  // namespace structural::truss::detail
