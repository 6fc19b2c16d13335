#pragma once
// The evaluation of one design over its block: SMAIN_STATIK2, and SHDRCK2,
// the altitude it takes its lever arms from.
#include <cstdint>

#include <structural/truss.hpp>

#include "truss/analysis_formulas.hpp"
#include "truss/statik.hpp"

namespace structural::truss::detail {

// SHDRCK2: the altitude of the triangle with sides p, q, r onto side p
// (Heron's formula), in single precision (heron_altitude). Floors the area
// term at 1e-8 and raises p to 1e-8 in the caller's storage, and notes in
// `guards` which floor acted (Guard::area_floor, Guard::length_floor).
// Inline, so that the analysis lays each of its altitudes out in place.
inline float SHDRCK2(float& p, const float& q, const float& r, std::uint32_t& guards) {
  return heron_altitude(p, q, r, guards);
}

// The evaluation of one design over its block, set up by SINIT_STATIK2:
// places the design nodes in the block, finds lengths and forces, sizes the
// bars in two passes and fills the result, all of it but the outline (the plot
// path, fill_plot_points).
void SMAIN_STATIK2(StatikBlock& STATIK, const Design& DESIGN, Result& result);

}  // namespace structural::truss::detail
