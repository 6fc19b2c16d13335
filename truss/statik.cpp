// The fixed part of the truss: bar table, straight-chord and wall nodes, loads
// (the formulas are sinit_statik of truss/analysis_formulas.hpp).
#include "truss/statik.hpp"

#include "truss/analysis_formulas.hpp"

namespace structural::truss::detail {

void SINIT_STATIK2(StatikBlock& STATIK, const float (&DESIGN)[DESIGN_SIZE], const float& PANEL_LENGTH,
                   const float& TRUSS_HEIGHT) {
  sinit_statik(STATIK, DESIGN, PANEL_LENGTH, TRUSS_HEIGHT);
}

}  // namespace structural::truss::detail
