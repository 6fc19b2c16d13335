#pragma once
// The evaluation of one design over its block: SMAIN_STATIK2, and SHDRCK2,
// the altitude it takes its lever arms from.
#include <cmath>
#include <cstdint>

#include <structural/truss.hpp>

#include "truss/statik.hpp"

namespace structural::truss::detail {

inline constexpr float AREA_FLOOR = 1e-8f;  // floor of Heron's squared-area term
inline constexpr float SIDE_FLOOR = 1e-8f;  // floor of the side an altitude stands on

// Altitude of the triangle with sides p, q, r onto side p (Heron's formula).
// Floors the area term at 1e-8 and raises p to 1e-8 in the caller's storage,
// and notes in `guards` which floor acted (Guard::area_floor,
// Guard::length_floor). Inline, so that the analysis lays each of its
// altitudes out in place.
inline float SHDRCK2(float& p, const float& q, const float& r, std::uint32_t& guards) {
  const auto stored = [](double x) { return static_cast<float>(x); };
  const float s = stored((double(p) + double(q) + double(r)) * 0.5);
  float Q = stored((double(s) - double(r)) * (((double(s) - double(p)) * double(s)) * (double(s) - double(q))));
  // A flat triangle (or rounding below zero) keeps a small positive area so
  // the lever arm, and the force divided by it, stays finite.
  if (Q < AREA_FLOOR) {
    Q = AREA_FLOOR;
    guards |= Guard::area_floor;
  }
  // A bar of zero length is given a tiny length; the caller's bar length
  // keeps the raised value.
  if (p < SIDE_FLOOR) {
    p = SIDE_FLOOR;
    guards |= Guard::length_floor;
  }
  return stored(std::sqrt(double(Q)) * (2.0 / double(p)));
}

// The evaluation of one design over its block, set up by SINIT_STATIK2:
// places the design nodes in the block, finds lengths and forces, sizes the
// bars in two passes and fills the result, all of it but the outline (the plot
// path, fill_plot_points).
void SMAIN_STATIK2(StatikBlock& STATIK, const Design& DESIGN, Result& result);

}  // namespace structural::truss::detail
