#pragma once
#include <cstdint>
#include <span>

#include "truss/statik.hpp"

namespace structural::truss::detail {

// What an analysis tells besides the program's results: which guards acted
// (structural::truss::Guard flags), each bar's kind and the reference radius
// of the second sizing pass.
// Over the model's scalar type T; the program's are AnalysisNotes.
template <class T>
struct BasicAnalysisNotes {
  std::uint32_t GUARDS = 0;
  bool TUBE[NUM_BARS] = {};
  T REFERENCE_RADIUS = T(0.0f);
};
using AnalysisNotes = BasicAnalysisNotes<float>;

// Altitude of the triangle with sides p, q, r onto side p (Heron's formula).
// Floors the area term at 1e-8 and raises p to 1e-8 in the caller's storage.
// The analysis takes it inline and notes which floor acted.
float SHDRCK2(float& p, const float& q, const float& r);

// The evaluation of one design over its block, set up by SINIT_STATIK2:
// places the design nodes, finds lengths and forces, sizes the bars in two
// passes and fills the results; besides the program's, each bar's inner
// radius (0 for a rod) and weight. The result tables are spans so that they
// may be a caller's arrays of either kind. The float instance of
// smain_statik (truss/analysis_formulas.hpp).
void SMAIN_STATIK2(StatikBlock& STATIK, const float (&DESIGN)[DESIGN_SIZE], float& WEIGHT,
                   const float& PANEL_LENGTH, const float& TRUSS_HEIGHT, std::span<float, 6> ANGLES, float& MINDIST,
                   float& MAXDIST, std::span<float, NUM_BARS> FORCES, std::span<float, NUM_BARS> RADII,
                   std::span<float, NUM_BARS> LENGTHS, std::span<float, NUM_BARS> INNER_RADII,
                   std::span<float, NUM_BARS> BAR_WEIGHTS, AnalysisNotes& NOTES);

}  // namespace structural::truss::detail
