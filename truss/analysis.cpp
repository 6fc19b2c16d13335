// Force analysis of the cantilever truss by the method of sections, bar
// sizing in two passes, angles and bar-length extremes: the float instance of
// the formulas in truss/analysis_formulas.hpp.
#include "truss/analysis.hpp"

#include <span>

#include "truss/analysis_formulas.hpp"

namespace structural::truss::detail {

float SHDRCK2(float& p, const float& q, const float& r) {
  std::uint32_t unused = 0;
  return analysis::heron_altitude(p, q, r, unused);
}

void SMAIN_STATIK2(StatikBlock& STATIK, const float (&DESIGN)[DESIGN_SIZE], float& WEIGHT,
                   const float& PANEL_LENGTH, const float& TRUSS_HEIGHT, std::span<float, 6> ANGLES, float& MINDIST,
                   float& MAXDIST, std::span<float, NUM_BARS> FORCES, std::span<float, NUM_BARS> RADII,
                   std::span<float, NUM_BARS> LENGTHS, std::span<float, NUM_BARS> INNER_RADII,
                   std::span<float, NUM_BARS> BAR_WEIGHTS, AnalysisNotes& NOTES) {
  smain_statik(STATIK, DESIGN, WEIGHT, PANEL_LENGTH, TRUSS_HEIGHT, ANGLES, MINDIST, MAXDIST, FORCES, RADII, LENGTHS,
               INNER_RADII, BAR_WEIGHTS, NOTES);
}

}  // namespace structural::truss::detail
