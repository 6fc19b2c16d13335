// Force analysis of the cantilever truss by the method of sections, bar
// sizing in two passes, angles and bar-length extremes: the float instance of
// smain_statik (truss/analysis_formulas.hpp).
#include "truss/analysis.hpp"

namespace structural::truss::detail {

// Flattened: every phase laid out in place in the one routine, as the
// program's own code is, so that its machine code (down to which operand of
// an operation passes its NaN on) does not depend on the inliner's choices.
[[gnu::flatten]] void SMAIN_STATIK2(StatikBlock& STATIK, const Design& DESIGN, Result& result) {
  smain_statik(STATIK, DESIGN, result);
}

}  // namespace structural::truss::detail
