// The fixed part of the truss: straight-chord and wall nodes, loads; the
// float instance of sinit_statik (truss/analysis_formulas.hpp).
#include "truss/statik.hpp"

#include "truss/analysis_formulas.hpp"

namespace structural::truss::detail {

[[gnu::flatten]] void SINIT_STATIK2(StatikBlock& STATIK, const Design& DESIGN) { sinit_statik(STATIK, DESIGN); }

}  // namespace structural::truss::detail
